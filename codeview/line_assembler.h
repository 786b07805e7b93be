// The line assembler: V850/V850E instruction text to halfwords through the disassembler's own
// instruction tables, and the A command that patches target code with it.
#pragma once

#include <cstdint>

// Where the next A without an address assembles; it follows the PC after start-up.
extern uint32_t gAssembleAddress;

// Operand codes and values as parsed from an operand text (codes in the template alphabet).
struct OperandList {
    uint8_t codes[9] = {};  // NUL-terminated
    int codeCount = 0;
    uint32_t values[8] = {};
    int valueCount = 0;
};

// Assembles one line at `address` into the halfwords of gInstruction (hw1, hw2 with its
// has-second word, hw3 and hw4 with the extra count). On failure gErrorFlag is set.
void AssembleInstruction(const char* text, uint32_t address);

// Splits the operand text into codes and values; false on a token it cannot read.
bool ParseOperands(const char* text, OperandList& out);
// Parses the operands and returns the number of the template they form (0 without operands),
// or -1 when they form none.
int MatchOperandTemplate(const char* text, OperandList& out);
// "r0"-"r31" at text (two letters at most after the r, no identifier character after them):
// the number, and *length the characters used; -1 otherwise.
int ParseRegisterNumber(const char* text, int* length);
// Encodes the mnemonic with operands already matched to template `templateNumber`; false when
// no row takes them.
bool EncodeInstruction(const char* mnemonic, int templateNumber, const OperandList& operands);

// A [address]: interactive assembly into target memory.
void AssembleCommand();
