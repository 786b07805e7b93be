// The V850/V850E disassembler: decodes the halfwords in `gInstruction` against the instruction
// tables and prints mnemonic, a tab and the operands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codeview/instruction_tables.h"

struct InstructionState {
    uint32_t address = 0;
    uint16_t hw1 = 0;
    uint16_t hw2 = 0;
    int32_t hasSecond = 0;  // the matched row's pattern2, or -1 when a handler needs hw2
    uint16_t hw3 = 0;
    uint16_t hw4 = 0;
    int extraCount = 0;     // halfwords after the second one (0-2)
    BranchKind branchKind = BranchKind::None;
    const MnemonicRow* row = nullptr;
    int templateNumber = 0;
    uint32_t operands[4] = {};
    uint8_t condition = 0;
    bool calltFlag = false;
    bool symbolic = false;      // the immediate is a branch or call target
    uint32_t branchTarget = 0;  // target of the last Bcond, JR or JARL decoded
    char mnemonic[12] = {};
};

// The caller stores the halfwords at the address in hw1-hw4 before decoding.
extern InstructionState gInstruction;

// Table walk over gInstruction; false when no row matches.
bool DecodeInstruction();

// Text of the instruction at `address` ("????" when undefined); returns its length in halfwords.
int DisassembleInstruction(uint32_t address, std::string& text);

// A tab and the operands of the decoded instruction, appended.
void FormatOperands(std::string& out);
void FormatRegisterOperand(std::string& out, unsigned number, char letter);

// Appends the condition name of gInstruction.condition to its mnemonic (nothing for code 5).
void AppendConditionSuffix();

// " name " when a symbol starts at the address; with `always` also " name+offset ".
void AppendNearestSymbol(std::string& out, uint32_t address, bool always);
// " name " with the name cut at 29 characters and closed by the 0xFE attribute escape.
void AppendOperandName(std::string& out, std::string_view name);

// "sp" 3, "gp" 4, "tp" 5, "ep" 30, "lp" 31 when not followed by an identifier character; else -1.
int ParseRegisterAlias(std::string_view text);
// Code of a one- or two-letter condition name ended by a tab, blank, comma or the end; else 0xFFFF.
uint16_t ParseConditionName(std::string_view text);
