// V850 and V850E instruction tables: one row per instruction, shared by the disassembler and the
// line assembler, plus the operand templates and the names the operands print with.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// What an instruction does to the flow of control (code view jump marks, trace annotations).
enum class BranchKind : uint16_t {
    None = 0,
    Conditional = 1,   // Bcond
    Jump = 2,          // BR, JR
    JumpAndLink = 3,   // JARL
    JumpRegister = 4,  // JMP
    CallOrTrap = 5,    // CALLT, DISPOSE, TRAP
    Return = 6,        // CTRET, RETI
};

struct MnemonicRow {
    char name[8];        // upper case, NUL-padded
    uint16_t pattern;    // first halfword matches when (hw1 & mask) == (pattern & mask)
    uint16_t mask;
    uint16_t handler;    // 1-31: decode handler, and encode handler of the assembler
    uint16_t templateNumber;  // operand template, 0 = no operands
    uint16_t pattern2;   // second halfword: (hw2 & mask2) == pattern2 when mask2 != 0;
    uint16_t mask2;      //   pattern2 0xFFFF with mask2 0 accepts any second halfword
    BranchKind kind;
};

// Tried in this order: the V850E extensions first, then the base instruction set.
std::span<const MnemonicRow> V850ERows();
std::span<const MnemonicRow> BaseRows();

// Operand template codes.
enum OperandCode : uint8_t {
    kOpRegister = 0x01,
    kOpSystemRegister = 0x42,
    kOpComma = 0x50,
    kOpOpenBracket = 0x51,
    kOpCloseBracket = 0x52,
    kOpSigned = 0x60,  // signed immediate, displacement or branch target
    kOpHex = 0x70,     // plain hexadecimal number
};

constexpr int kOperandTemplateCount = 19;
// Template n (1-19) as its codes; the string ends at the first 0.
std::string_view OperandTemplate(int number);

// "" for system register numbers without a name.
std::string_view SystemRegisterName(unsigned number);

struct ConditionName {
    char name[3];
    uint8_t code;
};
// In search order; the first entry for a code is the name the disassembler prints.
std::span<const ConditionName> ConditionNames();

struct RegisterAlias {
    char name[3];
    uint8_t number;
};
std::span<const RegisterAlias> RegisterAliases();
