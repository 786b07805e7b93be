/*
 * Turns one line of V850 or V850E text into one to four halfwords left in gInstruction. The
 * operand text is reduced to a code string plus values, and the string must equal one of the
 * templates; mnemonic and template number then select candidate rows, extension rows first. A
 * row's handler ORs the operand fields into its pattern, and the result counts only if the decoder
 * reads the same instruction back. Encoding takes the address from gInstruction, so that is set
 * first, and the decoder works in the same global, which is saved around the check. Failure is
 * reported through gErrorFlag.
 */
#include "codeview/line_assembler.h"

#include <cstring>

#include "codeview/disassembler.h"
#include "codeview/number_text.h"
#include "debuginfo/expressions/expression_evaluator.h"
#include "engine/engine_state.h"
#include "engine/text_routines.h"

namespace {

constexpr int kEncoded = 0;
// A rejected row lets WalkRows go on to the next row, while an encode error ends the walk of that
// table.
constexpr int kEncodeError = 1;
constexpr int kRowRejected = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Halfwords under construction for one row, and what they must decode back to: the assembler
// refuses an encoding that the disassembler would read as another instruction or other values.
struct Encoding {
    const MnemonicRow* row = nullptr;
    uint32_t address = 0;
    const uint32_t* v = nullptr;  // operand values in template order
    uint16_t condition = 0;
    uint16_t hw[4] = {};
    int halfwords = 1;
    // Differs from row only when Immediate5 turns MOV into the MOVEA row. The read-back is
    // compared with the meant fields, not with row and v.
    const MnemonicRow* meantRow = nullptr;
    int meantTemplate = 0;
    uint32_t meant[4] = {};
};

unsigned Field5(uint32_t v) { return v & 0x1F; }
uint16_t Reg2Field(uint32_t v) { return static_cast<uint16_t>(Field5(v) << 11); }
uint16_t Low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
bool InRange(uint32_t v, int32_t low, int32_t high)
{
    int32_t s = static_cast<int32_t>(v);
    return s >= low && s <= high;
}

// The 12-bit register list of PREPARE and DISPOSE: bit 11 in hw1 bit 0, bits 0-10 in hw2 5-15.
void PutRegisterList12(Encoding& e, uint32_t list)
{
    e.hw[0] |= (list >> 11) & 1;
    e.hw[1] |= static_cast<uint16_t>((list & 0x7FF) << 5);
}

// The ep-relative forms keep their scaled displacement in the low bits the row leaves free.
uint16_t ShortDisplacementField(const MnemonicRow& row, uint32_t disp, uint32_t scale)
{
    // Only bits outside the row's mask are kept, so an oversized displacement loses its top bits
    // here and is caught when the halfwords are read back. For SLD.W with displacement 8 and scale
    // 2, the quotient 4 passes the free bits 0x7E unchanged.
    return static_cast<uint16_t>((disp / scale) & ~row.mask & 0x7F);
}

const MnemonicRow* FindBaseRow(uint16_t pattern, uint16_t handler)
{
    // Immediate5 depends on the base table keeping a row with pattern 0x0620 and handler 9.
    for (const MnemonicRow& row : BaseRows())
        if (row.pattern == pattern && row.handler == handler) return &row;
    return nullptr;
}

// Encode handlers, indexed like the decode handlers: OR the operand fields into e.hw.
using EncodeHandler = int (*)(Encoding&);

int NoFields(Encoding&) { return kEncoded; }

int Reg1Reg2(Encoding& e)
{
    // ADD r1,r2 gives 0x01C0 | 0x0001 | 0x1000 = 0x11C1.
    e.hw[0] |= Field5(e.v[0]) | Reg2Field(e.v[1]);
    return kEncoded;
}

int Reg2Reg1(Encoding& e)
{
    e.hw[0] |= Reg2Field(e.v[0]) | Field5(e.v[1]);
    return kEncoded;
}

int Reg1Only(Encoding& e)
{
    e.hw[0] |= Field5(e.v[0]);
    return kEncoded;
}

int TrapVector(Encoding& e)
{
    if (e.v[0] > 31) return kEncodeError;
    return Reg1Only(e);
}

int ShiftImmediate(Encoding& e)
{
    if (e.v[0] > 31) return kEncodeError;
    return Reg1Reg2(e);
}

// imm5 forms; MOV with a wider immediate becomes MOVEA from r0, or the 48-bit MOV.
int Immediate5(Encoding& e)
{
    if (InRange(e.v[0], -16, 15)) return Reg1Reg2(e);
    // 0x0200 is MOV; the other mnemonics with this handler, such as ADD and CMP, are not widened
    // and fail.
    if (e.row->pattern != 0x0200) return kEncodeError;
    const MnemonicRow* movea = FindBaseRow(0x0620, 9);
    e.meantRow = movea;
    e.hw[0] = movea->pattern;
    e.hw[1] = Low16(e.v[0]);
    // MOV 0x1234,r10 becomes 0x5620 0x1234, a MOVEA with r0 as source, so the expected operands
    // change to 0x1234, 0 and 10.
    if (InRange(e.v[0], -0x8000, 0x7FFF)) {
        e.hw[0] |= Reg2Field(e.v[1]);
        e.halfwords = 2;
        e.meantTemplate = 8;
        e.meant[0] = e.v[0];
        e.meant[1] = 0;
        e.meant[2] = e.v[1];
    } else {
        // The 48-bit form shares MOVEA's pattern but leaves the reg2 field zero and puts the
        // target in the low five bits; the immediate follows, low halfword first. MOV
        // 0x12345678,r10 gives 0x062A 0x5678 0x1234. The expected values stay those TryRow copied.
        e.hw[0] |= Field5(e.v[1]);
        e.hw[2] = static_cast<uint16_t>(e.v[0] >> 16);
        e.halfwords = 3;
        e.meantTemplate = 5;
    }
    return kEncoded;
}

int BranchConditional(Encoding& e)
{
    // The operand is an absolute target. The unsigned subtraction wraps for a backward branch, and
    // InRange reads the result as signed.
    uint32_t disp = e.v[0] - e.address;
    if (!InRange(disp, -256, 255)) return kEncodeError;
    // Bit 0 of the displacement has no place in the code, so an odd one fails the read-back.
    // Displacement 0x12 puts 1 in bits 4-6 and 1 in bits 11-15, which makes BR 0x0D95.
    e.hw[0] |= static_cast<uint16_t>(((disp >> 1) & 7) << 4 | ((disp >> 4) & 0x1F) << 11);
    return kEncoded;
}

int Immediate16(Encoding& e)
{
    // The range admits signed and unsigned spellings, yet -1 and 0xFFFF produce the same halfword.
    // The read-back compares full 32-bit values, so at most one of the two is accepted.
    if (!InRange(e.v[0], -0x8000, 0xFFFF)) return kEncodeError;
    e.hw[0] |= Field5(e.v[1]) | Reg2Field(e.v[2]);
    e.hw[1] = Low16(e.v[0]);
    return kEncoded;
}

int JumpDisp22(Encoding& e)
{
    uint32_t disp = e.v[0] - e.address;
    if (!InRange(disp, -0x200000, 0x1FFFFF)) return kEncodeError;
    // The top six bits go into the first halfword: displacement 0x12344 puts 1 there and 0x2344 in
    // the second.
    e.hw[0] |= static_cast<uint16_t>((disp >> 16) & 0x3F);
    if (e.row->templateNumber == 5) e.hw[0] |= Reg2Field(e.v[1]);
    e.hw[1] = Low16(disp);
    return kEncoded;
}

// Relies on a two-letter stem and a dot, as in LD.W and ST.W; SLD.W has its size letter one place
// later.
bool IsWordForm(const MnemonicRow& row) { return row.name[3] == 'W'; }

int LoadByte(Encoding& e)
{
    uint32_t disp = e.v[0];
    if (!InRange(disp, -0x8000, 0x7FFF)) return kEncodeError;
    e.hw[0] |= Field5(e.v[1]) | Reg2Field(e.v[2]);
    if (e.row->mask2 & 1) {  // LD.BU: bit 0 of the displacement lives in hw1 bit 5
        e.hw[0] |= static_cast<uint16_t>((disp & 1) << 5);
        disp &= ~1u;
    }
    e.hw[1] |= Low16(disp);
    return kEncoded;
}

int LoadHalfOrWord(Encoding& e)
{
    if (!InRange(e.v[0], -0x8000, 0x7FFF)) return kEncodeError;
    e.hw[0] |= Field5(e.v[1]) | Reg2Field(e.v[2]);
    e.hw[1] |= Low16(e.v[0]);
    // Bit 0 tells LD.W from LD.H, whose rows are otherwise equal: LD.W 8[r3],r10 gives 0x5723
    // 0x0009.
    if (IsWordForm(*e.row)) e.hw[1] |= 1;
    return kEncoded;
}

int StoreDisp16(Encoding& e)
{
    if (!InRange(e.v[1], -0x8000, 0x7FFF)) return kEncodeError;
    e.hw[0] |= Reg2Field(e.v[0]) | Field5(e.v[2]);
    e.hw[1] = Low16(e.v[1]);
    if (e.row->handler == 17 && IsWordForm(*e.row)) e.hw[1] |= 1;
    return kEncoded;
}

int BitOnMemory(Encoding& e)
{
    // The bit number fills bits 11-13, and bits 14-15 select the operation: a bit number of 8
    // would turn SET1 0x07C0 into NOT1 0x47C0.
    if (e.v[0] > 7) return kEncodeError;
    return StoreDisp16(e);
}

int SetOnCondition(Encoding& e)
{
    e.hw[0] |= Reg2Field(e.v[0]) | (e.condition & 0xF);
    return kEncoded;
}

int ShortLoad(Encoding& e, uint32_t scale)
{
    // The short forms have no field for the base register; r30 is implied, so no other base can be
    // encoded by this row.
    if (e.v[1] != 30) return kRowRejected;
    e.hw[0] |= ShortDisplacementField(*e.row, e.v[0], scale) | Reg2Field(e.v[2]);
    return kEncoded;
}

int ShortStore(Encoding& e, uint32_t scale)
{
    if (e.v[2] != 30) return kRowRejected;
    e.hw[0] |= Reg2Field(e.v[0]) | ShortDisplacementField(*e.row, e.v[1], scale);
    return kEncoded;
}

// The scaled forms need a displacement their scale divides: SLD.W and SST.W keep bit 1 too.
uint32_t ShortScale(const MnemonicRow& row) { return (row.mask & 1) ? 4 : 2; }

int ShortLoadByte(Encoding& e) { return ShortLoad(e, 1); }
int ShortStoreByte(Encoding& e) { return ShortStore(e, 1); }
int ShortLoadHalf(Encoding& e)
{
    // The field is built with scale 2 for words too, but their rows fix bit 0, so SLD.W with
    // displacement 6 would lose a bit; demanding a multiple of 4 stops that early. A base other
    // than r30 skips this test and is reported as a rejected row by ShortLoad.
    if (e.v[1] == 30 && e.v[0] % ShortScale(*e.row) != 0) return kEncodeError;
    return ShortLoad(e, 2);
}
int ShortStoreHalf(Encoding& e)
{
    if (e.v[2] == 30 && e.v[1] % ShortScale(*e.row) != 0) return kEncodeError;
    return ShortStore(e, 2);
}

int CallTable(Encoding& e)
{
    if (e.v[0] > 63) return kEncodeError;
    e.hw[0] |= static_cast<uint16_t>(e.v[0]);
    return kEncoded;
}

int Dispose(Encoding& e)
{
    if (e.v[0] > 31 || e.v[1] > 0xFFF) return kEncodeError;
    e.halfwords = 2;  // the row with the jump register leaves its second halfword open
    e.hw[0] |= static_cast<uint16_t>(e.v[0] << 1);
    PutRegisterList12(e, e.v[1]);
    if (e.row->templateNumber == 13) e.hw[1] |= Field5(e.v[2]);
    return kEncoded;
}

int ByteSwap(Encoding& e)
{
    e.hw[0] |= Reg2Field(e.v[0]);
    e.hw[1] |= Reg2Field(e.v[1]);
    return kEncoded;
}

int ConditionalMove(Encoding& e)
{
    if (e.row->handler == 28 && !InRange(e.v[0], -16, 15)) return kEncodeError;
    e.hw[0] |= Field5(e.v[0]) | Reg2Field(e.v[1]);
    // The condition sits in bits 1-4 because bit 0 belongs to the pattern.
    e.hw[1] |= Reg2Field(e.v[2]) | static_cast<uint16_t>((e.condition & 0xF) << 1);
    return kEncoded;
}

int ThreeRegisters(Encoding& e)
{
    e.hw[0] |= Field5(e.v[0]) | Reg2Field(e.v[1]);
    e.hw[1] |= Reg2Field(e.v[2]);
    return kEncoded;
}

// MUL takes -256..255; MULU's immediate is unsigned, 0..511.
int MultiplyImm9(Encoding& e)
{
    bool isUnsigned = e.row->pattern2 & 2;
    if (isUnsigned ? e.v[0] > 511 : !InRange(e.v[0], -256, 255)) return kEncodeError;
    e.hw[0] |= Field5(e.v[0]) | Reg2Field(e.v[1]);
    // The nine bits are split: 300 is 0x12C, so 0x0C goes into the first halfword and 9 into bits
    // 2-5 of the second.
    e.hw[1] |= static_cast<uint16_t>(((e.v[0] >> 5) & 0xF) << 2) | Reg2Field(e.v[2]);
    return kEncoded;
}

int Prepare(Encoding& e)
{
    if (e.v[0] > 0xFFF || e.v[1] > 31) return kEncodeError;
    PutRegisterList12(e, e.v[0]);
    e.hw[0] |= static_cast<uint16_t>(e.v[1] << 1);
    // The row's second halfword already holds 3 in its low five bits, so the register operand is
    // only checked: it must be sp.
    if (e.row->templateNumber == 13 && e.v[2] != 3) return kEncodeError;
    if (e.row->templateNumber != 17) return kEncoded;
    uint32_t value = e.v[2];
    e.hw[1] &= ~0x18;
    // Bits 3-4 of the second halfword tell how the value is stored: 01 for a sign-extended
    // halfword, 10 for an upper halfword alone, 11 for all 32 bits, low half first. The value 0
    // fits the first two tests and takes the first; 0x12340000 takes the second and stores 0x1234.
    if (InRange(value, -0x8000, 0x7FFF)) {
        e.hw[1] |= 0x08;
        e.hw[2] = Low16(value);
        e.halfwords = 3;
    } else if (Low16(value) == 0) {
        e.hw[1] |= 0x10;
        e.hw[2] = static_cast<uint16_t>(value >> 16);
        e.halfwords = 3;
    } else {
        e.hw[1] |= 0x18;
        e.hw[2] = Low16(value);
        e.hw[3] = static_cast<uint16_t>(value >> 16);
        e.halfwords = 4;
    }
    return kEncoded;
}

// A row's handler number indexes this table directly, so every row must use 1-31 and the entries
// must keep their places.
constexpr EncodeHandler kEncodeHandlers[32] = {
    nullptr,            // 0
    NoFields,           // 1
    Reg1Reg2,           // 2  reg, reg
    Reg1Only,           // 3  JMP
    Immediate5,         // 4  imm5, reg
    TrapVector,         // 5  TRAP
    Reg2Reg1,           // 6  V850E bit operations on [reg]
    Reg1Reg2,           // 7  LDSR, STSR
    BranchConditional,  // 8  Bcond
    Immediate16,        // 9  imm16 forms
    JumpDisp22,         // 10 JARL
    LoadByte,           // 11 LD.B, LD.BU
    StoreDisp16,        // 12 ST.B
    BitOnMemory,        // 13 bit operations on disp[reg]
    SetOnCondition,     // 14 SETF, SASF
    JumpDisp22,         // 15 JR
    LoadHalfOrWord,     // 16 LD.H, LD.W, LD.HU
    StoreDisp16,        // 17 ST.H, ST.W
    ShortLoadByte,      // 18 SLD.B, SLD.BU
    ShortStoreByte,     // 19 SST.B
    ShortLoadHalf,      // 20 SLD.H, SLD.W, SLD.HU
    ShortStoreHalf,     // 21 SST.H, SST.W
    ShiftImmediate,     // 22 shifts by imm5
    CallTable,          // 23 CALLT
    Dispose,            // 24 DISPOSE
    Reg1Only,           // 25 SWITCH, SXB, SXH, ZXB, ZXH
    ByteSwap,           // 26 BSH, BSW, HSW
    ConditionalMove,    // 27 CMOV reg
    ConditionalMove,    // 28 CMOV imm5
    ThreeRegisters,     // 29 DIV, MUL and friends
    MultiplyImm9,       // 30 MUL, MULU imm9
    Prepare,            // 31 PREPARE
};

// Compares contents and not row addresses, so that aliases pass: BL encodes to bits that are read
// back as the BC row.
bool SameRowShape(const MnemonicRow& a, const MnemonicRow& b)
{
    return a.pattern == b.pattern && a.mask == b.mask && a.handler == b.handler &&
           a.pattern2 == b.pattern2 && a.mask2 == b.mask2;
}

int TemplateValueCount(int templateNumber)
{
    int n = 0;
    for (char c : OperandTemplate(templateNumber)) {
        uint8_t code = static_cast<uint8_t>(c);
        if (code == kOpRegister || code == kOpSystemRegister || code == kOpSigned || code == kOpHex)
            ++n;
    }
    return n;
}

bool HasConditionField(const MnemonicRow& row)
{
    // Bcond is left out because its condition is part of each row's pattern. TakesConditionSuffix
    // tests the same handlers, and the two must agree.
    return row.handler == 14 || row.handler == 27 || row.handler == 28;
}

// The halfwords read back through the disassembler's decoder as the instruction that was meant.
bool DecodesAsMeant(const Encoding& e)
{
    // Decoding overwrites the global state. Restoring it whatever the outcome keeps the address
    // that TryRow reads for the next candidate row.
    InstructionState saved = gInstruction;
    InstructionState& s = gInstruction;
    s.address = e.address;
    s.hw1 = e.hw[0];
    s.hw2 = e.hw[1];
    s.hw3 = e.hw[2];
    s.hw4 = e.hw[3];
    bool same = DecodeInstruction();
    if (same) {
        int length = s.hasSecond != 0 ? 2 + s.extraCount : 1;
        same = length == e.halfwords && SameRowShape(*s.row, *e.meantRow) &&
               s.templateNumber == e.meantTemplate;
        int count = TemplateValueCount(e.meantTemplate);
        for (int i = 0; same && i < count && i < 4; ++i) same = s.operands[i] == e.meant[i];
        if (same && HasConditionField(*e.meantRow)) same = s.condition == e.condition;
    }
    gInstruction = saved;
    return same;
}

int TryRow(const MnemonicRow& row, uint16_t condition, int templateNumber, const OperandList& ops)
{
    Encoding e;
    e.row = &row;
    e.address = gInstruction.address;
    e.v = ops.values;
    e.condition = condition;
    e.hw[0] = row.pattern;
    // The 0xFFFF marker with mask 0 becomes 0 here, leaving the halfword clear for the handler,
    // while the next line still counts it as present.
    e.hw[1] = row.pattern2 & row.mask2;
    e.halfwords = (row.pattern2 != 0 || row.mask2 != 0) ? 2 : 1;
    e.meantRow = &row;
    e.meantTemplate = templateNumber;
    for (int i = 0; i < 4; ++i) e.meant[i] = ops.values[i];
    int result = kEncodeHandlers[row.handler](e);
    if (result != kEncoded) return result;
    // A mismatch rejects only this row, so a later row with the same mnemonic and template may
    // still fit.
    if (!DecodesAsMeant(e)) return kRowRejected;
    InstructionState& s = gInstruction;
    s.hw1 = e.hw[0];
    s.hw2 = e.hw[1];
    s.hw3 = e.hw[2];
    s.hw4 = e.hw[3];
    s.hasSecond = e.halfwords >= 2 ? -1 : 0;
    // Counts the halfwords beyond the second: 1 for the 48-bit MOV, 2 for PREPARE with a full
    // 32-bit value.
    s.extraCount = e.halfwords > 2 ? e.halfwords - 2 : 0;
    return kEncoded;
}

// Rows whose mnemonic carries a condition name after the row's name.
bool TakesConditionSuffix(const MnemonicRow& row)
{
    return row.handler == 14 || row.handler == 27 || row.handler == 28;
}

// kEncoded, kRowRejected when no row was a candidate or all rejected, kEncodeError otherwise.
int WalkRows(std::span<const MnemonicRow> rows, const char* mnemonic, int templateNumber,
             const OperandList& ops)
{
    int outcome = kRowRejected;
    for (const MnemonicRow& row : rows) {
        if (row.templateNumber != templateNumber) continue;
        size_t nameLength = strnlen(row.name, sizeof row.name);
        // This is only a prefix match, so MULU also gets past the MUL row here, and the leftover U
        // then rules it out. For SETFNZ the leftover NZ is the condition, code 10.
        if (std::strncmp(mnemonic, row.name, nameLength) != 0) continue;
        const char* rest = mnemonic + nameLength;
        uint16_t condition = 0;
        if (TakesConditionSuffix(row)) {
            if (*rest == '\0') continue;
            condition = ParseConditionName(rest);
            if (condition == 0xFFFF) continue;
        } else if (*rest != '\0') {
            continue;
        }
        int result = TryRow(row, condition, templateNumber, ops);
        if (result == kEncoded) return kEncoded;
        if (result != kRowRejected) return kEncodeError;
    }
    return outcome;
}

struct WordToken {
    const char* text;
    uint8_t value;
};
// Register names besides rN and the aliases the disassembler knows.
constexpr WordToken kRegisterWords[] = {
    {"zero", 0}, {"hp", 2}, {"sp", 3}, {"gp", 4}, {"tp", 5}, {"fp", 29}, {"lp", 31},
};

// Length of word at text when text starts with it (any case) and no identifier character
// follows; 0 otherwise.
size_t MatchWord(const char* text, std::string_view word)
{
    for (size_t i = 0; i < word.size(); ++i)
        if (UpperAscii(text[i]) != UpperAscii(word[i])) return 0;
    return IsSymbolChar(text[word.size()]) ? 0 : word.size();
}

void AddOperand(OperandList& out, uint8_t code)
{
    // Eight codes and the NUL fill the array; ParseOperands checks for room before each token.
    out.codes[out.codeCount++] = code;
    out.codes[out.codeCount] = 0;
}

void AddValue(OperandList& out, uint8_t code, uint32_t value)
{
    AddOperand(out, code);
    out.values[out.valueCount++] = value;
}

// A register or system register name at text: its code and value, and the length used.
size_t ParseRegisterToken(const char* text, uint8_t* code, uint32_t* value)
{
    *code = kOpRegister;
    int alias = ParseRegisterAlias(text);
    if (alias >= 0) {
        *value = static_cast<uint32_t>(alias);
        return 2;
    }
    for (const WordToken& t : kRegisterWords) {
        if (size_t n = MatchWord(text, t.text)) {
            *value = t.value;
            return n;
        }
    }
    for (unsigned number = 0; number < 32; ++number) {
        std::string_view name = SystemRegisterName(number);
        if (name.empty()) continue;
        if (size_t n = MatchWord(text, name)) {
            *code = kOpSystemRegister;
            *value = number;
            return n;
        }
    }
    int length = 0;
    int number = ParseRegisterNumber(text, &length);
    if (number < 0) return 0;
    *value = static_cast<uint32_t>(number);
    return static_cast<size_t>(length);
}

// An expression up to a comma, a blank or "[", evaluated whole.
const char* ParseExpression(const char* text, uint32_t* value)
{
    const char* end = text;
    while (*end && *end != ',' && *end != '[' && !IsBlank(*end)) ++end;
    char buffer[256];
    size_t length = static_cast<size_t>(end - text);
    // A blank ends the token, so an expression has to be written without spaces. An empty token or
    // one of 256 characters or more fails.
    if (length == 0 || length >= sizeof buffer) return nullptr;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    const char* cursor = buffer;
    // Cleared so that an earlier error does not fail this operand. Text left over after evaluation
    // fails it even when the flag stays clear.
    gErrorFlag = 0;
    *value = EvaluateNumeric(&cursor);
    if (gErrorFlag || *cursor != '\0') return nullptr;
    return end;
}

}  // namespace

uint32_t gAssembleAddress = 0;

int ParseRegisterNumber(const char* text, int* length)
{
    if (UpperAscii(text[0]) != 'R' || text[1] < '0' || text[1] > '9') return -1;
    int number = text[1] - '0';
    int n = 2;
    if (text[2] >= '0' && text[2] <= '9') {
        number = number * 10 + (text[2] - '0');
        n = 3;
    }
    // Only two digits are read, so r100 fails on the character after r10.
    if (number > 31 || IsSymbolChar(text[n])) return -1;
    *length = n;
    return number;
}

bool ParseOperands(const char* text, OperandList& out)
{
    out = OperandList{};
    const char* p = text;
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == '\0') return true;
        if (out.codeCount == 8) return false;
        if (*p == ',' || *p == '[' || *p == ']') {
            AddOperand(out, *p == ',' ? kOpComma : *p == '[' ? kOpOpenBracket : kOpCloseBracket);
            ++p;
            continue;
        }
        uint8_t code = 0;
        uint32_t value = 0;
        // Registers are tried first, so a symbol that shares a register's name is read as the
        // register unless # precedes it.
        if (size_t n = ParseRegisterToken(p, &code, &value)) {
            AddValue(out, code, value);
            p += n;
            continue;
        }
        if (*p == '#') ++p;
        p = ParseExpression(p, &value);
        if (!p) return false;
        AddValue(out, kOpSigned, value);
    }
}

int MatchOperandTemplate(const char* text, OperandList& out)
{
    if (!ParseOperands(text, out)) return -1;
    if (out.codeCount == 0) return 0;
    std::string_view codes(reinterpret_cast<const char*>(out.codes), out.codeCount);
    // The text 8[r3],r10 gives 60 51 01 52 50 01, which is template 9. The whole string must
    // match, so a missing or spare comma yields -1.
    for (int t = 1; t <= kOperandTemplateCount; ++t)
        if (OperandTemplate(t) == codes) return t;
    return -1;
}

bool EncodeInstruction(const char* mnemonic, int templateNumber, const OperandList& operands)
{
    int result = WalkRows(V850ERows(), mnemonic, templateNumber, operands);
    // The base table is searched even after an encode error in the extension table, and its result
    // then decides.
    if (result != kEncoded) result = WalkRows(BaseRows(), mnemonic, templateNumber, operands);
    return result == kEncoded;
}

void AssembleInstruction(const char* text, uint32_t address)
{
    gErrorFlag = 0;
    while (IsBlank(*text)) ++text;
    char mnemonic[16];
    size_t length = 0;
    while (text[length] && !IsBlank(text[length])) {
        if (length + 1 >= sizeof mnemonic) {
            gErrorFlag = 1;
            return;
        }
        mnemonic[length] = UpperAscii(text[length]);
        ++length;
    }
    mnemonic[length] = '\0';
    OperandList operands;
    int templateNumber = length ? MatchOperandTemplate(text + length, operands) : -1;
    // TryRow takes the address from here for relative branches, so it must be set before
    // EncodeInstruction runs.
    gInstruction.address = address;
    bool encoded = templateNumber >= 0 && EncodeInstruction(mnemonic, templateNumber, operands);
    gErrorFlag = encoded ? 0 : 1;
}
