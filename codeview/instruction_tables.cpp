/*
 * Holds the constant data through which instruction text and halfwords are translated in both
 * directions. A row ties a mnemonic to the bits that identify it, a handler number for its fields
 * and a template number for the shape of its operands; the name lists link register and condition
 * codes with text. Row order is part of the data: the first match counts, so a special case must
 * stand before a general row that also covers it. The accessors return views of static arrays, so
 * pointers to rows stay valid for the whole run.
 */
#include "codeview/instruction_tables.h"

namespace {

using enum BranchKind;

// name, pattern, mask, handler, template, pattern2, mask2, kind
constexpr MnemonicRow kV850ERows[] = {
    {"CALLT", 0x0200, 0xFFC0, 23, 1, 0x0000, 0x0000, CallOrTrap},
    {"DISPOSE", 0x0640, 0xFFC0, 24, 12, 0x0000, 0x001F, CallOrTrap},
    {"DISPOSE", 0x0640, 0xFFC0, 24, 13, 0x0000, 0x0000, CallOrTrap},
    {"SWITCH", 0x0040, 0xFFE0, 25, 14, 0x0000, 0x0000, None},
    {"SXB", 0x00A0, 0xFFE0, 25, 14, 0x0000, 0x0000, None},
    {"SXH", 0x00E0, 0xFFE0, 25, 14, 0x0000, 0x0000, None},
    {"ZXB", 0x0080, 0xFFE0, 25, 14, 0x0000, 0x0000, None},
    {"ZXH", 0x00C0, 0xFFE0, 25, 14, 0x0000, 0x0000, None},
    {"BSH", 0x07E0, 0x07FF, 26, 4, 0x0342, 0x07FF, None},
    {"BSW", 0x07E0, 0x07FF, 26, 4, 0x0340, 0x07FF, None},
    {"HSW", 0x07E0, 0x07FF, 26, 4, 0x0344, 0x07FF, None},
    {"CMOV", 0x07E0, 0x07E0, 27, 15, 0x0320, 0x07E1, None},
    {"CMOV", 0x07E0, 0x07E0, 28, 8, 0x0300, 0x07E1, None},
    {"CTRET", 0x07E0, 0xFFFF, 1, 0, 0x0144, 0xFFFF, Return},
    {"DBRET", 0x07E0, 0xFFFF, 1, 0, 0x0146, 0xFFFF, None},
    {"DBTRAP", 0xF840, 0xFFFF, 1, 0, 0x0000, 0x0000, None},
    {"DIV", 0x07E0, 0x07E0, 29, 15, 0x02C0, 0x07FF, None},
    {"DIVH", 0x07E0, 0x07E0, 29, 15, 0x0280, 0x07FF, None},
    {"DIVHU", 0x07E0, 0x07E0, 29, 15, 0x0282, 0x07FF, None},
    {"DIVU", 0x07E0, 0x07E0, 29, 15, 0x02C2, 0x07FF, None},
    {"MUL", 0x07E0, 0x07E0, 29, 15, 0x0220, 0x07FF, None},
    {"MULU", 0x07E0, 0x07E0, 29, 15, 0x0222, 0x07FF, None},
    {"MUL", 0x07E0, 0x07E0, 30, 8, 0x0240, 0x07C3, None},
    {"MULU", 0x07E0, 0x07E0, 30, 8, 0x0242, 0x07C3, None},
    {"SASF", 0x07E0, 0x07E0, 14, 14, 0x0200, 0xFFFF, None},
    {"CLR1", 0x07E0, 0x07E0, 6, 16, 0x00E4, 0xFFFF, None},
    {"NOT1", 0x07E0, 0x07E0, 6, 16, 0x00E2, 0xFFFF, None},
    {"SET1", 0x07E0, 0x07E0, 6, 16, 0x00E0, 0xFFFF, None},
    {"TST1", 0x07E0, 0x07E0, 6, 16, 0x00E6, 0xFFFF, None},
    {"PREPARE", 0x0780, 0xFFC0, 31, 12, 0x0001, 0x001F, None},
    {"PREPARE", 0x0780, 0xFFC0, 31, 13, 0x0003, 0x001F, None},
    {"PREPARE", 0x0780, 0xFFC0, 31, 17, 0x0003, 0x0007, None},
    {"LD.BU", 0x0780, 0x07C0, 11, 9, 0x0001, 0x0001, None},
    {"LD.HU", 0x07E0, 0x07E0, 16, 9, 0x0001, 0x0001, None},
    {"SLD.BU", 0x0060, 0x07F0, 18, 9, 0x0000, 0x0000, None},
    {"SLD.HU", 0x0070, 0x07F0, 20, 9, 0x0000, 0x0000, None},
};

// NOP must stay before MOV: halfword 0x0000 also fits MOV's mask 0x07E0 and would read as MOV
// r0,r0. JR precedes JARL for the same reason, since JARL's mask leaves the register field open.
// Rows with equal bits are aliases, and the first name wins on decoding, so 0x0581 is BC although
// BL assembles to the same code. LD.H and LD.W share their bits too, as do ST.H and ST.W; bit 0 of
// the second halfword separates them, and the handlers deal with it.
constexpr MnemonicRow kBaseRows[] = {
    {"NOP", 0x0000, 0xFFFF, 1, 0, 0x0000, 0x0000, None},
    {"MOV", 0x0000, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"ADD", 0x01C0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SUB", 0x01A0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SUBR", 0x0180, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"CMP", 0x01E0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"OR", 0x0100, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"AND", 0x0140, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"XOR", 0x0120, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"NOT", 0x0020, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SATADD", 0x00C0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SATSUB", 0x00A0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SATSUBR", 0x0080, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"TST", 0x0160, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"MULH", 0x00E0, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"DIVH", 0x0040, 0x07E0, 2, 4, 0x0000, 0x0000, None},
    {"SHL", 0x07E0, 0x07E0, 2, 4, 0x00C0, 0xFFFF, None},
    {"SHR", 0x07E0, 0x07E0, 2, 4, 0x0080, 0xFFFF, None},
    {"SAR", 0x07E0, 0x07E0, 2, 4, 0x00A0, 0xFFFF, None},
    {"MOVEA", 0x0620, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"ADDI", 0x0600, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"ORI", 0x0680, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"ANDI", 0x06C0, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"XORI", 0x06A0, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"MOVHI", 0x0640, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"MULHI", 0x06E0, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"SATSUBI", 0x0660, 0x07E0, 9, 8, 0xFFFF, 0x0000, None},
    {"BV", 0x0580, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BC", 0x0581, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BL", 0x0581, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BZ", 0x0582, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BE", 0x0582, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNH", 0x0583, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BN", 0x0584, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BR", 0x0585, 0x078F, 8, 1, 0x0000, 0x0000, Jump},
    {"BLT", 0x0586, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BLE", 0x0587, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNV", 0x0588, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNC", 0x0589, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNL", 0x0589, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNZ", 0x058A, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BNE", 0x058A, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BH", 0x058B, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BP", 0x058C, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BSA", 0x058D, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BGE", 0x058E, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"BGT", 0x058F, 0x078F, 8, 1, 0x0000, 0x0000, Conditional},
    {"MOV", 0x0200, 0x07E0, 4, 5, 0x0000, 0x0000, None},
    {"ADD", 0x0240, 0x07E0, 4, 5, 0x0000, 0x0000, None},
    {"CMP", 0x0260, 0x07E0, 4, 5, 0x0000, 0x0000, None},
    {"SHL", 0x02C0, 0x07E0, 22, 5, 0x0000, 0x0000, None},
    {"SHR", 0x0280, 0x07E0, 22, 5, 0x0000, 0x0000, None},
    {"SAR", 0x02A0, 0x07E0, 22, 5, 0x0000, 0x0000, None},
    {"MULH", 0x02E0, 0x07E0, 4, 5, 0x0000, 0x0000, None},
    {"SATADD", 0x0220, 0x07E0, 4, 5, 0x0000, 0x0000, None},
    {"SETF", 0x07E0, 0x07E0, 14, 14, 0x0000, 0xFFFF, None},
    {"CLR1", 0x87C0, 0xC7E0, 13, 11, 0xFFFF, 0x0000, None},
    {"NOT1", 0x47C0, 0xC7E0, 13, 11, 0xFFFF, 0x0000, None},
    {"SET1", 0x07C0, 0xC7E0, 13, 11, 0xFFFF, 0x0000, None},
    {"TST1", 0xC7C0, 0xC7E0, 13, 11, 0xFFFF, 0x0000, None},
    {"DI", 0x07E0, 0xFFFF, 1, 0, 0x0160, 0xFFFF, None},
    {"EI", 0x87E0, 0xFFFF, 1, 0, 0x0160, 0xFFFF, None},
    {"HALT", 0x07E0, 0xFFFF, 1, 0, 0x0120, 0xFFFF, None},
    {"RETI", 0x07E0, 0xFFFF, 1, 0, 0x0140, 0xFFFF, Return},
    {"JR", 0x0780, 0xFFC0, 15, 1, 0xFFFF, 0x0000, Jump},
    {"JARL", 0x0780, 0x07C0, 10, 5, 0xFFFF, 0x0000, JumpAndLink},
    {"JMP", 0x0060, 0xFFE0, 3, 3, 0x0000, 0x0000, JumpRegister},
    {"SLD.B", 0x0300, 0x0780, 18, 9, 0x0000, 0x0000, None},
    {"SLD.H", 0x0400, 0x0780, 20, 9, 0x0000, 0x0000, None},
    {"SLD.W", 0x0500, 0x0781, 20, 9, 0x0000, 0x0000, None},
    {"SST.B", 0x0380, 0x0780, 19, 10, 0x0000, 0x0000, None},
    {"SST.H", 0x0480, 0x0780, 21, 10, 0x0000, 0x0000, None},
    {"SST.W", 0x0501, 0x0781, 21, 10, 0x0000, 0x0000, None},
    {"LD.B", 0x0700, 0x07E0, 11, 9, 0xFFFF, 0x0000, None},
    {"LD.H", 0x0720, 0x07E0, 16, 9, 0xFFFF, 0x0000, None},
    {"LD.W", 0x0720, 0x07E0, 16, 9, 0xFFFF, 0x0000, None},
    {"ST.B", 0x0740, 0x07E0, 12, 10, 0xFFFF, 0x0000, None},
    {"ST.H", 0x0760, 0x07E0, 17, 10, 0xFFFF, 0x0000, None},
    {"ST.W", 0x0760, 0x07E0, 17, 10, 0xFFFF, 0x0000, None},
    {"LDSR", 0x07E0, 0x07E0, 7, 6, 0x0020, 0xFFFF, None},
    {"STSR", 0x07E0, 0x07E0, 7, 7, 0x0040, 0xFFFF, None},
    // The vector is the only free field: reg2 must be r0 as for every other format-X form.
    {"TRAP", 0x07E0, 0xFFE0, 5, 1, 0x0100, 0xFFFF, CallOrTrap},
};

// Template n sits at index n-1. The codes follow the order of the operand text; register, system
// register and number codes take one value each, while commas and brackets take none. Template 9
// is 60 51 01 52 50 01, so 8[r3],r10 yields the values 8, 3 and 10. Encode handlers index their
// values by this order, so reordering a template means changing the handlers whose rows use it. No
// code may be 0, since a string is read up to its NUL.
constexpr const char* kTemplates[kOperandTemplateCount] = {
    "\x60",                          // 1  imm or target
    "\x70",                          // 2  hex
    "\x51\x01\x52",                  // 3  [reg]
    "\x01\x50\x01",                  // 4  reg,reg
    "\x60\x50\x01",                  // 5  imm,reg
    "\x01\x50\x42",                  // 6  reg,sysreg
    "\x42\x50\x01",                  // 7  sysreg,reg
    "\x60\x50\x01\x50\x01",          // 8  imm,reg,reg
    "\x60\x51\x01\x52\x50\x01",      // 9  disp[reg],reg
    "\x01\x50\x60\x51\x01\x52",      // 10 reg,disp[reg]
    "\x60\x50\x60\x51\x01\x52",      // 11 bit,disp[reg]
    "\x60\x50\x60",                  // 12 imm,imm
    "\x60\x50\x60\x50\x01",          // 13 imm,imm,reg
    "\x01",                          // 14 reg
    "\x01\x50\x01\x50\x01",          // 15 reg,reg,reg
    "\x01\x50\x51\x01\x52",          // 16 reg,[reg]
    "\x60\x50\x60\x50\x60",          // 17 imm,imm,imm
    "\x01\x50\x01\x50\x01\x50\x01",  // 18 reg,reg,reg,reg
    "\x60\x51\x01\x52",              // 19 disp[reg]
};

// The index is the register number, so the empty strings in the first line keep CTPC at 16. The
// list stops at DIR, number 21, and the language fills entries 22 to 31 with empty views. The
// assembler's name search skips empty entries.
constexpr std::string_view kSystemRegisters[32] = {
    "EIPC", "EIPSW", "FEPC", "FEPSW", "ECR", "PSW", "", "", "", "", "", "", "", "", "", "",
    "CTPC", "CTPSW", "DBPC", "DBPSW", "CTBP", "DIR",
};

// Where a code has two names the first one listed is printed: code 1 gives L and not C, code 10
// gives NE and not NZ. The branch rows choose separately, with BC ahead of BL. Code 5 has no
// entry; among the branch rows that value is BR, which is unconditional.
constexpr ConditionName kConditions[] = {
    {"GT", 15}, {"GE", 14}, {"LT", 6}, {"LE", 7}, {"H", 11}, {"NL", 9}, {"L", 1},
    {"NH", 3},  {"E", 2},   {"NE", 10}, {"V", 0}, {"NV", 8}, {"N", 4},  {"P", 12},
    {"C", 1},   {"NC", 9},  {"Z", 2},  {"NZ", 10}, {"SA", 13},
};

// Every alias must have exactly two letters, because the assembler advances by two characters
// after a hit. Longer register words such as zero belong in the assembler's own word list.
constexpr RegisterAlias kAliases[] = {{"sp", 3}, {"gp", 4}, {"tp", 5}, {"ep", 30}, {"lp", 31}};

}  // namespace

// Searching these rows first matters where patterns overlap: 0x0640 with a zero register field
// fits both DISPOSE here and MOVHI in the base table, and DISPOSE has to win.
std::span<const MnemonicRow> V850ERows() { return kV850ERows; }
std::span<const MnemonicRow> BaseRows() { return kBaseRows; }

std::string_view OperandTemplate(int number)
{
    // Number 0 means no operands and yields an empty view, as does a number past the last
    // template, so a caller can walk the result without a check.
    if (number < 1 || number > kOperandTemplateCount) return {};
    return kTemplates[number - 1];
}

std::string_view SystemRegisterName(unsigned number)
{
    // The parameter is unsigned, so a negative number arrives as a large one and this single
    // comparison guards both ends of the array.
    return number < 32 ? kSystemRegisters[number] : std::string_view{};
}

std::span<const ConditionName> ConditionNames() { return kConditions; }
std::span<const RegisterAlias> RegisterAliases() { return kAliases; }
