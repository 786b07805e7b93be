/*
 * Turns the halfwords of one V850 or V850E instruction into text, and reads register and condition
 * names back from text. DisassembleInstruction stores the address, and DecodeInstruction walks the
 * V850E rows and then the base rows. The first row whose patterns fit and whose handler accepts
 * fills mnemonic, operands and template number. FormatOperands then prints the operands as the
 * template directs, adding symbol and variable names obtained through gDisassemblerLinks. All
 * steps share the single gInstruction, so the caller must store hw1 to hw4 first, and a second
 * decode overwrites the first one's result.
 */
#include "codeview/disassembler.h"

#include <cstring>
#include <vector>

#include "codeview/disassembler_links.h"
#include "codeview/number_text.h"

InstructionState gInstruction;
DisassemblerLinks gDisassemblerLinks;

namespace {

constexpr unsigned kEpRegister = 30;
constexpr unsigned kGpRegister = 4;
// A system register number, read through links.systemRegister; the two constants above number
// general registers.
constexpr unsigned kCtbpRegister = 20;

// Register fields are five bits wide: hw1 = 0x2A06 gives Reg1 = 6 from bits 0-4 and Reg2 = 5 from
// bits 11-15. Reg3 sits in hw2 where Reg2 sits in hw1.
unsigned Reg1(const InstructionState& s) { return s.hw1 & 0x1F; }
unsigned Reg2(const InstructionState& s) { return s.hw1 >> 11; }
unsigned Reg3(const InstructionState& s) { return s.hw2 >> 11; }
// Operands are stored as uint32_t, so a negative value is kept in two's complement: 0xFFFC becomes
// 0xFFFFFFFC, and FormatOperands restores the minus sign.
uint32_t SignedHalf(uint16_t value) { return static_cast<uint32_t>(static_cast<int16_t>(value)); }
uint32_t SignedImm5(unsigned value) { return SignedHalf(SignExtend5(value)); }

// The 12-bit register list of PREPARE and DISPOSE: hw2 bits 5-15 with hw1 bit 0 on top.
uint32_t RegisterList12(const InstructionState& s)
{
    // The eleven bits from hw2 land in bits 0-10 and hw1 bit 0 moves to bit 11: hw2 = 0x0020 with
    // hw1 bit 0 set gives 0x801.
    return (s.hw2 >> 5) | ((s.hw1 << 11) & 0x800);
}

// The displacement counts from the instruction's own address, so s.address must be set before
// decoding. The unsigned sum wraps, which makes backward branches work: 0x1000 plus 0xFFFFFFFC
// gives 0xFFC. Setting symbolic has the operand printed as an unsigned address and looked up as a
// symbol.
void SetBranchTarget(InstructionState& s, uint32_t displacement)
{
    s.operands[0] = (s.address + displacement) & ~1u;
    s.symbolic = true;
    s.branchTarget = s.operands[0];
}

void SetMnemonic(InstructionState& s, const char* name)
{
    // The copy leaves room for handlers to change the name afterwards, by replacing a letter or
    // appending a condition; the line below guarantees the terminator for a name that fills the
    // array.
    std::strncpy(s.mnemonic, name, sizeof s.mnemonic - 1);
    s.mnemonic[sizeof s.mnemonic - 1] = '\0';
}

// Decode handlers: fill the operands of a matched row; false rejects the row.
using DecodeHandler = bool (*)(const MnemonicRow&, InstructionState&);

bool NoOperands(const MnemonicRow&, InstructionState&) { return true; }

bool FieldAndReg2(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = Reg1(s);
    s.operands[1] = Reg2(s);
    return true;
}

bool Imm5AndReg2(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = SignedImm5(s.hw1);
    s.operands[1] = Reg2(s);
    return true;
}

bool BitOnRegister(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = Reg2(s);
    s.operands[1] = Reg1(s);
    return true;
}

bool BranchConditional(const MnemonicRow&, InstructionState& s)
{
    // Bits 11-15 of hw1 become displacement bits 4-8, with the sign carried down by the arithmetic
    // shift, and bits 4-6 become bits 1-3. For hw1 = 0xFDE5 the first step gives -16 and the
    // second adds 12, so the branch goes back 4 bytes.
    int32_t disp9 = (static_cast<int16_t>(s.hw1) >> 7) & ~0xF;
    disp9 |= (s.hw1 >> 3) & 0xE;
    SetBranchTarget(s, static_cast<uint32_t>(disp9));
    return true;
}

bool Immediate16(const MnemonicRow& row, InstructionState& s)
{
    if ((s.hw1 & 0xFFE0) == 0x0620) {  // MOVEA into r0 is the 48-bit MOV
        SetMnemonic(s, "MOV");
        s.templateNumber = 5;
        // The 32-bit immediate is stored low half first: hw2 = 0x5678 and hw3 = 0x1234 give
        // 0x12345678. With extraCount 1 the length comes to three halfwords.
        s.operands[0] = (static_cast<uint32_t>(s.hw3) << 16) | s.hw2;
        s.operands[1] = Reg1(s);
        s.extraCount = 1;
        return true;
    }
    // MOVHI places its immediate in the upper half; ORI, ANDI and XORI are logical. ADDI, MOVEA,
    // SATSUBI and the signed multiply MULHI sign-extend theirs.
    bool isSigned = row.pattern == 0x0600 || row.pattern == 0x0620 || row.pattern == 0x0660 ||
                    row.pattern == 0x06E0;
    s.operands[0] = isSigned ? SignedHalf(s.hw2) : s.hw2;
    s.operands[1] = Reg1(s);
    s.operands[2] = Reg2(s);
    return true;
}

bool JumpDisp22(const MnemonicRow&, InstructionState& s)
{
    uint32_t high = s.hw1 & 0x3F;
    // Bit 5 is the sign of the six high displacement bits. With high = 0x3F and hw2 = 0xFFFC the
    // sum is 0xFFFFFFFC, a jump back by 4.
    if (high & 0x20) high |= ~0x3Fu;
    SetBranchTarget(s, (high << 16) + s.hw2);
    s.operands[1] = Reg2(s);
    return true;
}

bool LoadDisp16(const MnemonicRow&, InstructionState& s)
{
    uint16_t disp = s.hw2;
    // This form keeps displacement bit 0 in hw1 bit 5, because hw2 bit 0 belongs to the opcode.
    // With hw2 = 0x0011 and hw1 bit 5 clear the displacement is 0x10.
    if ((s.hw1 & 0x07C0) == 0x0780) disp = (disp & ~1) | ((s.hw1 >> 5) & 1);  // LD.BU
    s.operands[0] = SignedHalf(disp);
    s.operands[1] = Reg1(s);
    s.operands[2] = Reg2(s);
    return true;
}

bool StoreDisp16(const MnemonicRow&, InstructionState& s)
{
    // Operands follow the printed order, source first and then disp[base], the reverse of
    // LoadDisp16.
    s.operands[0] = Reg2(s);
    s.operands[1] = SignedHalf(s.hw2);
    s.operands[2] = Reg1(s);
    return true;
}

bool BitOnMemory(const MnemonicRow& row, InstructionState& s)
{
    StoreDisp16(row, s);
    // Only the low three bits of the Reg2 field are the bit number; the two above them are not
    // part of it.
    s.operands[0] &= 7;
    return true;
}

bool SetOnCondition(const MnemonicRow&, InstructionState& s)
{
    // Any other second halfword is not this instruction, so the row is refused before anything is
    // changed and the walk tries the next one.
    if (s.hw2 != 0 && s.hw2 != 0x0200) return false;
    s.operands[0] = Reg2(s);
    s.condition = s.hw1 & 0xF;
    AppendConditionSuffix();
    s.hasSecond = -1;
    return true;
}

// LD.H shares its row with LD.W and LD.HU: bit 0 of the displacement tells them apart.
bool LoadHalfOrWord(const MnemonicRow& row, InstructionState& s)
{
    LoadDisp16(row, s);
    // This bit marks LD.HU, whose displacement bit 0 is not part of the offset either, so it is
    // cleared without touching the mnemonic.
    if (s.hw1 & 0x80) {
        s.operands[0] &= ~1u;
    } else if (s.hw2 & 1) {
        // Index 3 is the size letter after the dot, so LD.H turns into LD.W. Bit 0 has done its
        // work as a selector and must not show up in the offset.
        s.mnemonic[3] = 'W';
        s.operands[0] &= ~1u;
    }
    return true;
}

bool StoreHalfOrWord(const MnemonicRow& row, InstructionState& s)
{
    StoreDisp16(row, s);
    if (s.hw2 & 1) {
        s.mnemonic[3] = 'W';
        s.operands[1] &= ~1u;
    }
    return true;
}

// The displacement of the ep-relative forms is the low bits that the row leaves free.
uint32_t ShortDisplacement(const MnemonicRow& row, const InstructionState& s)
{
    // For a row whose mask fixes bit 0, the free bits are 0x7E: low bits 0x06 scaled by 2 then
    // give offset 0xC, so word offsets come out as multiples of 4.
    return s.hw1 & ~row.mask & 0x7F;
}

bool ShortLoad(const MnemonicRow& row, InstructionState& s, uint32_t scale)
{
    // A zero register field is not a short load; refusing it lets later rows claim the same bits.
    if (Reg2(s) == 0) return false;
    s.operands[0] = ShortDisplacement(row, s) * scale;
    s.operands[1] = kEpRegister;
    s.operands[2] = Reg2(s);
    return true;
}

bool ShortLoadByte(const MnemonicRow& row, InstructionState& s) { return ShortLoad(row, s, 1); }
bool ShortLoadHalf(const MnemonicRow& row, InstructionState& s) { return ShortLoad(row, s, 2); }

bool ShortStore(const MnemonicRow& row, InstructionState& s, uint32_t scale)
{
    s.operands[0] = Reg2(s);
    s.operands[1] = ShortDisplacement(row, s) * scale;
    s.operands[2] = kEpRegister;
    return true;
}

bool ShortStoreByte(const MnemonicRow& row, InstructionState& s) { return ShortStore(row, s, 1); }
bool ShortStoreHalf(const MnemonicRow& row, InstructionState& s) { return ShortStore(row, s, 2); }

bool CallTable(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = s.hw1 & 0x3F;
    // The flag has FormatOperands look up the call table entry. DecodeInstruction clears it before
    // each walk.
    s.calltFlag = (s.hw1 & 0xFFC0) == 0x0200;
    return true;
}

bool Dispose(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = (s.hw1 >> 1) & 0x1F;
    s.operands[1] = RegisterList12(s);
    s.operands[2] = s.hw2 & 0x1F;
    // A nonzero register field selects the template that prints a third operand; with zero the
    // row's own template stays.
    if (s.operands[2] != 0) s.templateNumber = 13;
    s.hasSecond = -1;
    return true;
}

bool Reg1Only(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = Reg1(s);
    return true;
}

bool ByteSwap(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = Reg2(s);
    s.operands[1] = Reg3(s);
    // Forces a nonzero hasSecond whatever the row's pattern2 is, so that the length counts hw2.
    s.hasSecond = -1;
    return true;
}

bool ConditionalMove(InstructionState& s, uint32_t first)
{
    // The condition comes from bits 1-4 of hw2 here, unlike SetOnCondition, and must be stored
    // before the suffix is appended.
    s.condition = (s.hw2 >> 1) & 0xF;
    AppendConditionSuffix();
    s.operands[0] = first;
    s.operands[1] = Reg2(s);
    s.operands[2] = Reg3(s);
    s.hasSecond = -1;
    return true;
}

bool ConditionalMoveReg(const MnemonicRow&, InstructionState& s)
{
    return ConditionalMove(s, Reg1(s));
}

bool ConditionalMoveImm(const MnemonicRow&, InstructionState& s)
{
    return ConditionalMove(s, SignedImm5(s.hw1));
}

bool ThreeRegisters(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = Reg1(s);
    s.operands[1] = Reg2(s);
    s.operands[2] = Reg3(s);
    s.hasSecond = -1;
    return true;
}

// MUL sign-extends its 9-bit immediate; MULU (bit 1 of the sub-opcode) zero-extends it.
bool MultiplyImm9(const MnemonicRow& row, InstructionState& s)
{
    ThreeRegisters(row, s);
    // Reg1 supplies bits 0-4 and hw2 bits 2-5 supply bits 5-8. With all of them set the value is
    // 0x1FF, which MULU keeps as 511 and MUL extends to -1.
    uint32_t imm9 = Reg1(s) | ((s.hw2 & 0x3C) << 3);
    if (!(row.pattern2 & 2) && (s.hw2 & 0x20)) imm9 |= ~0x1FFu;
    s.operands[0] = imm9;
    return true;
}

bool Prepare(const MnemonicRow&, InstructionState& s)
{
    s.operands[0] = RegisterList12(s);
    s.operands[1] = (s.hw1 >> 1) & 0x1F;
    // The low five bits of hw2 choose the third operand: sp itself, a sign-extended halfword, a
    // halfword placed in the upper half, or a full 32-bit value held low half first. extraCount
    // must match the halfwords consumed, or the caller would continue in the middle of this
    // instruction.
    switch (s.hw2 & 0x1F) {
    case 0x03: s.operands[2] = 3; break;  // sp
    case 0x0B: s.operands[2] = SignedHalf(s.hw3); s.extraCount = 1; break;
    case 0x13: s.operands[2] = static_cast<uint32_t>(s.hw3) << 16; s.extraCount = 1; break;
    case 0x1B:
        s.operands[2] = (static_cast<uint32_t>(s.hw4) << 16) | s.hw3;
        s.extraCount = 2;
        break;
    }
    s.hasSecond = -1;
    return true;
}

// Indexed by the rows' handler number; 0 is unused.
constexpr DecodeHandler kDecodeHandlers[32] = {
    nullptr,            // 0
    NoOperands,         // 1
    FieldAndReg2,       // 2  reg, reg
    FieldAndReg2,       // 3  JMP
    Imm5AndReg2,        // 4  imm5, reg
    FieldAndReg2,       // 5  TRAP
    BitOnRegister,      // 6  V850E bit operations on [reg]
    FieldAndReg2,       // 7  LDSR, STSR
    BranchConditional,  // 8  Bcond
    Immediate16,        // 9  imm16 forms, 48-bit MOV
    JumpDisp22,         // 10 JARL
    LoadDisp16,         // 11 LD.B, LD.BU
    StoreDisp16,        // 12 ST.B
    BitOnMemory,        // 13 bit operations on disp[reg]
    SetOnCondition,     // 14 SETF, SASF
    JumpDisp22,         // 15 JR
    LoadHalfOrWord,     // 16 LD.H, LD.W, LD.HU
    StoreHalfOrWord,    // 17 ST.H, ST.W
    ShortLoadByte,      // 18 SLD.B, SLD.BU
    ShortStoreByte,     // 19 SST.B
    ShortLoadHalf,      // 20 SLD.H, SLD.W, SLD.HU
    ShortStoreHalf,     // 21 SST.H, SST.W
    FieldAndReg2,       // 22 shifts by imm5
    CallTable,          // 23 CALLT
    Dispose,            // 24 DISPOSE
    Reg1Only,           // 25 SWITCH, SXB, SXH, ZXB, ZXH
    ByteSwap,           // 26 BSH, BSW, HSW
    ConditionalMoveReg, // 27 CMOV reg
    ConditionalMoveImm, // 28 CMOV imm5
    ThreeRegisters,     // 29 DIV, MUL and friends
    MultiplyImm9,       // 30 MUL, MULU imm9
    Prepare,            // 31 PREPARE
};

// The rows a first halfword can match, by its opcode bits 5-10, in table order: the walk then
// tries a handful of rows instead of the whole table.
struct RowIndex {
    // Holds pointers into the row tables, which therefore have to outlive the index.
    std::vector<const MnemonicRow*> byOpcode[64];
    explicit RowIndex(std::span<const MnemonicRow> rows)
    {
        for (unsigned opcode = 0; opcode < 64; ++opcode) {
            uint16_t bits = static_cast<uint16_t>(opcode << 5);
            for (const MnemonicRow& row : rows) {
                // Compares only the opcode bits the row fixes, so a row leaving some free is
                // entered in several buckets. With mask 0x0780 and pattern 0x0580 it goes into
                // opcodes 0x2C to 0x2F.
                uint16_t mask = row.mask & 0x07E0;
                if ((bits & mask) == (row.pattern & mask)) byOpcode[opcode].push_back(&row);
            }
        }
    }
};

const std::vector<const MnemonicRow*>& CandidateRows(std::span<const MnemonicRow> rows, uint16_t hw1)
{
    // Both indexes are built on the first call and kept from then on.
    static const RowIndex v850e(V850ERows());
    static const RowIndex base(BaseRows());
    // The table is recognised by its data pointer, and anything other than the V850E table gets
    // the base index; a third table would need its own index here.
    const RowIndex& index = rows.data() == V850ERows().data() ? v850e : base;
    return index.byOpcode[(hw1 >> 5) & 0x3F];
}

bool WalkTable(std::span<const MnemonicRow> rows)
{
    InstructionState& s = gInstruction;
    for (const MnemonicRow* candidate : CandidateRows(rows, s.hw1)) {
        const MnemonicRow& row = *candidate;
        // The index looked at bits 5-10 only, so the full mask still has to be checked.
        if ((s.hw1 & row.mask) != (row.pattern & row.mask)) continue;
        // Set ahead of the hw2 test and the handler, since a handler may replace it with -1. A
        // failed row can leave its value behind, which the next row or DecodeInstruction
        // overwrites.
        s.hasSecond = row.pattern2;
        if (row.mask2 != 0 && (s.hw2 & row.mask2) != row.pattern2) continue;
        s.symbolic = false;
        s.row = &row;
        s.templateNumber = row.templateNumber;
        s.branchKind = row.kind;
        SetMnemonic(s, row.name);
        // The row's defaults are all in place by now, so a handler can override template, mnemonic
        // and hasSecond. Handler numbers must be 1 to 31, because entry 0 is a null pointer.
        if (kDecodeHandlers[row.handler](row, s)) return true;
        s.extraCount = 0;
    }
    return false;
}

}  // namespace

bool DecodeInstruction()
{
    gInstruction.extraCount = 0;
    gInstruction.calltFlag = false;
    // V850E rows take precedence; the base table is consulted only if none of them accepts the
    // halfwords.
    if (WalkTable(V850ERows()) || WalkTable(BaseRows())) return true;
    // After a failure only these fields are reset. Mnemonic, operands and branchTarget may still
    // hold data from earlier decodes, so callers must go by the return value.
    gInstruction.hasSecond = 0;
    gInstruction.row = nullptr;
    gInstruction.branchKind = BranchKind::None;
    return false;
}

int DisassembleInstruction(uint32_t address, std::string& text)
{
    gInstruction.address = address;
    if (!DecodeInstruction()) {
        text = "????";
        // An undefined pattern counts as one halfword, so a listing can still move forward.
        return 1;
    }
    text = gInstruction.mnemonic;
    if (gInstruction.templateNumber != 0) FormatOperands(text);
    // A 48-bit MOV gives 2 + 1 = 3 and a PREPARE with a 32-bit value 2 + 2 = 4. When hasSecond is
    // 0, extraCount is ignored.
    return gInstruction.hasSecond != 0 ? 2 + gInstruction.extraCount : 1;
}

void FormatRegisterOperand(std::string& out, unsigned number, char letter)
{
    out += letter;
    out += std::to_string(number & 0x1F);
}

void FormatOperands(std::string& out)
{
    const InstructionState& s = gInstruction;
    DisassemblerLinks& links = gDisassemblerLinks;
    out += '\t';
    // Each value-printing template code takes the next operand, so the order in which handlers
    // fill operands must agree with the template.
    int next = 0;
    uint32_t displacement = 0;  // the number in front of a bracket, for gp-relative names
    unsigned lastRegister = 0;
    for (char c : OperandTemplate(s.templateNumber)) {
        switch (static_cast<uint8_t>(c)) {
        case kOpRegister: {
            lastRegister = s.operands[next++];
            FormatRegisterOperand(out, lastRegister, 'r');
            std::string name = links.registerVariable(s.address, lastRegister);
            if (!name.empty()) AppendOperandName(out, name);
            break;
        }
        case kOpSystemRegister:
            out += SystemRegisterName(s.operands[next++]);
            break;
        case kOpComma:
            out += ',';
            displacement = 0;
            break;
        case kOpOpenBracket:
            out += '[';
            break;
        case kOpCloseBracket:
            out += ']';
            // The unsigned sum handles negative offsets: displacement 0xFFFFFFF0 with gp = 0x8000
            // looks up 0x7FF0. A data address seldom hits a symbol's start, so name+offset is
            // accepted here.
            if (lastRegister == kGpRegister)
                AppendNearestSymbol(out, displacement + links.generalRegister(kGpRegister), true);
            break;
        case kOpSigned: {
            uint32_t value = s.operands[next++];
            displacement = value;
            // Subtracting from 0u gives the magnitude without signed overflow, even for
            // 0x80000000. Branch targets skip this, as a high address is not a negative number.
            if (!s.symbolic && static_cast<int32_t>(value) < 0) {
                out += '-';
                FormatHexNoZeros(out, 0u - value);
            } else {
                FormatHexNoZeros(out, value);
            }
            bool symbolic = s.symbolic;
            uint32_t target = value;
            // Table entries are halfword offsets from the table base. With base 0x1000 and operand
            // 3 the entry is read at 0x1006; if it holds 0x0200, the target is 0x1200. Without a
            // stopped target only the operand itself is printed.
            if (s.calltFlag && links.targetStopped()) {
                uint32_t ctbp = links.systemRegister(kCtbpRegister);
                target = ctbp + links.readTargetWord(ctbp + 2 * value);
                out += " ; ";
                FormatHexNoZeros(out, target);
                symbolic = true;
            }
            if (symbolic) AppendNearestSymbol(out, target, false);
            break;
        }
        case kOpHex:
            FormatHexNoZeros(out, s.operands[next++]);
            break;
        }
    }
}

// Works on gInstruction rather than on a parameter, so handlers calling it must have been passed
// that same object. If several names share a code, the first in the table is used.
void AppendConditionSuffix()
{
    InstructionState& s = gInstruction;
    for (const ConditionName& c : ConditionNames()) {
        if (c.code != s.condition) continue;
        std::strncat(s.mnemonic, c.name, sizeof s.mnemonic - std::strlen(s.mnemonic) - 1);
        return;
    }
}

void AppendNearestSymbol(std::string& out, uint32_t address, bool always)
{
    std::vector<SymbolCandidate> candidates;
    gDisassemblerLinks.nearestSymbols(gInstruction.address, address, candidates);
    const SymbolCandidate* best = nullptr;
    for (const SymbolCandidate& c : candidates) {
        // Skipping symbols above the address also keeps the unsigned distances below from
        // wrapping. On equal distance the earlier candidate stays.
        if (c.address > address) continue;
        if (!best || address - c.address < address - best->address) best = &c;
    }
    if (!best) return;
    uint32_t offset = address - best->address;
    // For a symbol at 0x100 and address 0x104, nothing is added unless always is set, which gives
    // name+4.
    if (offset != 0 && !always) return;
    out += ' ';
    out += best->text;
    if (offset != 0) {
        out += '+';
        FormatHexNoZeros(out, offset);
    }
    out += ' ';
}

void AppendOperandName(std::string& out, std::string_view name)
{
    out += ' ';
    out += name.substr(0, 29);
    out += '\xFE';
    out += ' ';
}

namespace {

// True when text merely begins with name, ignoring ASCII case; callers must check the character
// that follows.
bool SameLetters(std::string_view text, std::string_view name)
{
    if (text.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char a = text[i], b = name[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

int ParseRegisterAlias(std::string_view text)
{
    for (const RegisterAlias& alias : RegisterAliases()) {
        if (!SameLetters(text, alias.name)) continue;
        // Relies on aliases being two characters long: "sp," is accepted, while "spx" is an
        // identifier and ends the search.
        if (text.size() > 2 && IsSymbolChar(text[2])) return -1;
        return alias.number;
    }
    return -1;
}

uint16_t ParseConditionName(std::string_view text)
{
    for (const ConditionName& c : ConditionNames()) {
        std::string_view name = c.name;
        if (!SameLetters(text, name)) continue;
        if (text.size() == name.size()) return c.code;
        char end = text[name.size()];
        // With any other following character the loop goes on, so a short name that begins a
        // longer one does not hide it.
        if (end == '\t' || end == ' ' || end == ',') return c.code;
    }
    return 0xFFFF;
}
