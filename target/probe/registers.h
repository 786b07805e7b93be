// The host copy of the target's CPU registers: the register table, the transfers to and from the
// probe, and Peek/Poke, the raw target accessors that bypass the memory map.
#pragma once
#include <cstdint>

#include "platform/probe/qmx.h"

constexpr int kRegisterCount = 42;  // R0-R31, PC, nine system registers
constexpr int kGeneralRegisterCount = 33;  // R0-R31 and PC
constexpr int kSystemRegisterCount = kRegisterCount - kGeneralRegisterCount;
constexpr int kRowPsw = 38;
constexpr int kRowCtbp = 41;
// Rows that run control and the target's start-up name; kRowAllRegisters stands for every row.
constexpr int kRowAllRegisters = -1;
constexpr int kRowR1 = 1;
constexpr int kRowR2 = 2;
constexpr int kRowSp = 3;
constexpr int kRowPc = 32;

// Register kinds.
enum : uint16_t { kRegPlain = 0, kRegReadOnly = 1, kRegFields = 3, kRegReadOnlyFields = 4 };

// A flag group of a register's value, printed one digit a mask bit; a list ends with a null
// name. (No register of this target is 64 bits wide or has multi-bit fields with value texts.)
struct RegisterFieldDef {
  const char* name;
  uint32_t mask;
};

struct RegisterRow {
  const char* name;     // "" ends the table
  const char* alias;    // "" when none
  uint16_t kind;
  uint32_t* value;        // the cell in gTargetRegs
  uint16_t number;        // the library's register number
  uint32_t* targetValue;  // the cell in gLibraryRegs
  const RegisterFieldDef* fields;  // kinds 3 and 4
};

// What commands, views and the evaluator read and change, by table row.
extern uint32_t gTargetRegs[kRegisterCount];
// The PC as an instruction address: bit 0 is not part of it.
inline uint32_t InstructionPc() { return gTargetRegs[kRowPc] & ~1u; }
// The library's register buffer, by library register number: what the target holds.
extern uint32_t gLibraryRegs[QMX_REGISTER_CELLS];
// kRegisterCount rows and the end row.
extern const RegisterRow gRegisterTable[kRegisterCount + 1];

inline bool IsRegisterRow(int row) { return row >= 0 && row < kRegisterCount; }
inline bool IsReadOnlyRegister(int row) {
  return gRegisterTable[row].kind == kRegReadOnly || gRegisterTable[row].kind == kRegReadOnlyFields;
}

// row -1: every row whose value differs from the target's, first failure stops. The library
// cell takes the value even when the call failed. Returns 0 or the library result.
uint32_t WriteBackRegisters(int row);
// row -1: one QmxReadAllReg, a failure leaves the values alone. Returns 0 or the library result.
uint32_t ReadRegisters(int row);
// The PC for the status bar.
uint32_t GetProgramCounter();

// "NAME(alias)" or "NAME".
void RegisterLabel(int row, char* out, int size);

// Raw target accessors: no memory map, a failed call reported and a failed read giving 0.
uint8_t PeekTargetByte(uint32_t address);
uint16_t PeekTargetWord(uint32_t address);
uint32_t PeekTargetDword(uint32_t address);
void PeekTargetQword(uint32_t address, uint8_t* bytes);
void PokeTargetByte(uint32_t address, uint8_t value);
void PokeTargetWord(uint32_t address, uint16_t value);
void PokeTargetDword(uint32_t address, uint32_t value);
void PokeTargetQword(uint32_t address, const uint8_t* bytes);
