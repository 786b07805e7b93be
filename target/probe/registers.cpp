/*
 * Keeps two copies of the target's registers and moves values between them and the probe.
 * gTargetRegs, indexed by table row, is the copy the engine works with; gLibraryRegs, indexed by
 * library register number, is the reference it is compared with, and gRegisterTable ties the two
 * together. ReadRegisters fills both, and WriteBackRegisters sends the rows where they differ, so
 * a change must be written back before the next read overwrites it. The peek and poke functions
 * bypass both copies and access target memory directly.
 */
#include "target/probe/registers.h"

#include <cstring>

#include "engine/formatter.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

uint32_t gTargetRegs[kRegisterCount];
uint32_t gLibraryRegs[QMX_REGISTER_CELLS];

namespace {

// EIPSW, FEPSW, PSW and CTPSW.
const RegisterFieldDef kPswFields[] = {
    {"NP", 0x80}, {"EP", 0x40}, {"ID", 0x20}, {"SAT", 0x10},
    {"C", 0x08},  {"O", 0x04},  {"S", 0x02},  {"Z", 0x01},
    {nullptr, 0},
};

// The row selects the cell in gTargetRegs and the number the cell in gLibraryRegs: PC has row 32
// but library cell QMX_REG_PC.
constexpr RegisterRow Row(const char* name, const char* alias, uint16_t kind, int row, uint16_t number,
                          const RegisterFieldDef* fields = nullptr) {
  return {name, alias, kind, &gTargetRegs[row], number, &gLibraryRegs[number], fields};
}

}  // namespace

// An entry's position must equal its row argument, because the functions below index the table by
// row. The entry with null pointers ends the table.
const RegisterRow gRegisterTable[kRegisterCount + 1] = {
    Row("R0", "", kRegReadOnly, 0, 0),      Row("R1", "", kRegPlain, 1, 1),
    Row("R2", "hp", kRegPlain, 2, 2),       Row("R3", "sp", kRegPlain, 3, 3),
    Row("R4", "gp", kRegPlain, 4, 4),       Row("R5", "tp", kRegPlain, 5, 5),
    Row("R6", "", kRegPlain, 6, 6),         Row("R7", "", kRegPlain, 7, 7),
    Row("R8", "", kRegPlain, 8, 8),         Row("R9", "", kRegPlain, 9, 9),
    Row("R10", "", kRegPlain, 10, 10),      Row("R11", "", kRegPlain, 11, 11),
    Row("R12", "", kRegPlain, 12, 12),      Row("R13", "", kRegPlain, 13, 13),
    Row("R14", "", kRegPlain, 14, 14),      Row("R15", "", kRegPlain, 15, 15),
    Row("R16", "", kRegPlain, 16, 16),      Row("R17", "", kRegPlain, 17, 17),
    Row("R18", "", kRegPlain, 18, 18),      Row("R19", "", kRegPlain, 19, 19),
    Row("R20", "", kRegPlain, 20, 20),      Row("R21", "", kRegPlain, 21, 21),
    Row("R22", "", kRegPlain, 22, 22),      Row("R23", "", kRegPlain, 23, 23),
    Row("R24", "", kRegPlain, 24, 24),      Row("R25", "", kRegPlain, 25, 25),
    Row("R26", "", kRegPlain, 26, 26),      Row("R27", "", kRegPlain, 27, 27),
    Row("R28", "", kRegPlain, 28, 28),      Row("R29", "", kRegPlain, 29, 29),
    Row("R30", "ep", kRegPlain, 30, 30),    Row("R31", "lp", kRegPlain, 31, 31),
    Row("PC", "", kRegPlain, 32, QMX_REG_PC),
    Row("EIPC", "0", kRegPlain, 33, QMX_REG_EIPC),
    Row("EIPSW", "1", kRegFields, 34, QMX_REG_EIPSW, kPswFields),
    Row("FEPC", "2", kRegPlain, 35, QMX_REG_FEPC),
    Row("FEPSW", "3", kRegFields, 36, QMX_REG_FEPSW, kPswFields),
    Row("ECR", "4", kRegReadOnly, 37, QMX_REG_ECR),
    Row("PSW", "5", kRegFields, 38, QMX_REG_PSW, kPswFields),
    Row("CTPC", "16", kRegPlain, 39, QMX_REG_CTPC),
    Row("CTPSW", "17", kRegFields, 40, QMX_REG_CTPSW, kPswFields),
    Row("CTBP", "20", kRegPlain, 41, QMX_REG_CTBP),
    {"", "", 0, nullptr, 0, nullptr, nullptr},
};
static_assert(QMX_REG_DIR < QMX_REGISTER_CELLS, "every library number has its cell");

namespace {

uint32_t WriteBackRow(int row) {
  const RegisterRow& r = gRegisterTable[row];
  // Equal copies mean there is nothing to send, which saves a probe call.
  if (*r.value == *r.targetValue) return 0;
  uint32_t result = CheckEmuResult(EmuSetReg(r.number, *r.value));
  *r.targetValue = *r.value;
  return result;
}

}  // namespace

uint32_t WriteBackRegisters(int row) {
  if (row != -1) return IsRegisterRow(row) ? WriteBackRow(row) : 0;
  // Rows go out in table order up to the first nonzero result; changed rows after it are not sent.
  for (int i = 0; i < kRegisterCount; ++i)
    if (uint32_t result = WriteBackRow(i)) return result;
  return 0;
}

uint32_t ReadRegisters(int row) {
  if (row == -1) {
    // The read goes into a local array first, so a failure leaves both copies as they were.
    uint32_t cells[QMX_REGISTER_CELLS] = {};
    uint32_t result = EmuReadAllReg(cells);
    if (result) return CheckEmuResult(result);
    std::memcpy(gLibraryRegs, cells, sizeof gLibraryRegs);
    // Brings the cells from library number order into row order.
    for (int i = 0; i < kRegisterCount; ++i) *gRegisterTable[i].value = *gRegisterTable[i].targetValue;
    // Success is passed on as well, because that clears gEmuLinkLost.
    return CheckEmuResult(0);
  }
  if (!IsRegisterRow(row)) return 0;
  const RegisterRow& r = gRegisterTable[row];
  uint32_t value = 0;
  uint32_t result = EmuGetReg(r.number, &value);
  // Both copies take the value, so WriteBackRow sees the row as unchanged.
  if (result == 0) *r.value = *r.targetValue = value;
  return CheckEmuResult(result);
}

// Returns the engine's copy without asking the probe, so it is as old as the last read or change
// of PC.
uint32_t GetProgramCounter() { return gTargetRegs[kRowPc]; }

// Row 3 gives "R3(sp)" and row 32 just "PC". The caller must pass a valid row, as none is rejected
// here.
void RegisterLabel(int row, char* out, int size) {
  const RegisterRow& r = gRegisterTable[row];
  if (*r.alias)
    FormatToBuffer(out, size, "%s(%s)", r.name, r.alias);
  else
    FormatToBuffer(out, size, "%s", r.name);
}

namespace {

void PeekBytes(uint32_t address, uint8_t* bytes, uint16_t size) {
  // Cleared first, so that a failed read which delivers no data yields zeros; the error itself
  // goes to CheckEmuResult.
  std::memset(bytes, 0, size);
  // The size doubles as the access unit, so it must be 1, 2, 4 or 8.
  EmuAccess access(size, address);
  uint32_t count = size;
  // Only a failure is passed on, so a successful access leaves gEmuLinkLost unchanged.
  if (uint32_t result = EmuReadMemory(access.bytes, &count, bytes)) CheckEmuResult(result);
}

void PokeBytes(uint32_t address, const uint8_t* bytes, uint16_t size) {
  EmuAccess access(size, address);
  uint32_t count = size;
  if (uint32_t result = EmuWriteMemory(access.bytes, &count, bytes)) CheckEmuResult(result);
}

}  // namespace

uint8_t PeekTargetByte(uint32_t address) {
  uint8_t b[1];
  PeekBytes(address, b, 1);
  return b[0];
}
uint16_t PeekTargetWord(uint32_t address) {
  uint8_t b[2];
  PeekBytes(address, b, 2);
  return qmx::get_u16(b, 0);
}
uint32_t PeekTargetDword(uint32_t address) {
  uint8_t b[4];
  PeekBytes(address, b, 4);
  return qmx::get_u32(b, 0);
}
// The buffer must hold 8 bytes, which arrive as the probe delivers them, with no conversion to a
// number.
void PeekTargetQword(uint32_t address, uint8_t* bytes) { PeekBytes(address, bytes, 8); }

void PokeTargetByte(uint32_t address, uint8_t value) { PokeBytes(address, &value, 1); }
void PokeTargetWord(uint32_t address, uint16_t value) {
  uint8_t b[2];
  qmx::put_u16(b, 0, value);
  PokeBytes(address, b, 2);
}
void PokeTargetDword(uint32_t address, uint32_t value) {
  uint8_t b[4];
  qmx::put_u32(b, 0, value);
  PokeBytes(address, b, 4);
}
void PokeTargetQword(uint32_t address, const uint8_t* bytes) { PokeBytes(address, bytes, 8); }
