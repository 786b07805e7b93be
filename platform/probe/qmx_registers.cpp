// Register access by library register number.
#include "platform/probe/probe_state.h"

using qmx_impl::CallScope;
using qmx_impl::probe;
using qmx_test::Call;

namespace {

// Numbers up to QMX_REG_PC are all valid. Above it the cell bound is tested first, so
// SystemRegisterExists is only asked about numbers inside the cell array.
bool RegisterExists(uint32_t number) {
  if (number <= QMX_REG_PC) return true;
  return number < QMX_REGISTER_CELLS && v850sim::SystemRegisterExists(number - QMX_REG_SYSTEM);
}

// Does no checking of its own: whatever lies above the PC is taken for a system register, so
// callers test RegisterExists first.
uint32_t ReadRegister(uint32_t number) {
  const v850sim::Machine& m = *probe().machine;
  if (number < QMX_REG_PC) return m.gpr(number);
  if (number == QMX_REG_PC) return m.pc();
  return m.sysreg(number - QMX_REG_SYSTEM);
}

void WriteRegister(uint32_t number, uint32_t value) {
  v850sim::Machine& m = *probe().machine;
  if (number < QMX_REG_PC) m.set_gpr(number, value);
  else if (number == QMX_REG_PC) m.set_pc(value);
  else m.set_sysreg(number - QMX_REG_SYSTEM, value);
}

// Shared body of QmxGetReg and QmxGetReg64. The checks run from refusal over pointer and run state
// to register number, so the first one that fails decides the code, and *value is written only on
// success.
uint32_t Get(Call which, uint32_t handle, uint32_t number, uint32_t* value, uint32_t* high) {
  CallScope call(which, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // Noted before the remaining checks, so a call rejected by them still carries its register
  // number.
  call.Note(0, 0, number);
  if (!value) return call.Done(QMX_ERR_PARAMETER);
  if (probe().running) return call.Done(QMX_ERR_RUNNING);
  if (!RegisterExists(number)) return call.Done(QMX_ERR_REGISTER);
  *value = ReadRegister(number);
  // QmxGetReg passes no high pointer. Registers hold 32 bits, so the upper half is zero.
  if (high) *high = 0;
  return call.Done(QMX_OK);
}

// A running target refuses the write, as it refuses reads, and nothing changes on an error.
uint32_t Set(Call which, uint32_t handle, uint32_t number, uint32_t value) {
  CallScope call(which, handle);
  if (call.refusal()) return call.Done(call.refusal());
  call.Note(0, 0, number);
  if (probe().running) return call.Done(QMX_ERR_RUNNING);
  if (!RegisterExists(number)) return call.Done(QMX_ERR_REGISTER);
  WriteRegister(number, value);
  return call.Done(QMX_OK);
}

}  // namespace

uint32_t QmxReadAllReg(uint32_t handle, uint32_t* cells) {
  CallScope call(Call::kReadAllReg, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!cells) return call.Done(QMX_ERR_PARAMETER);
  if (probe().running) return call.Done(QMX_ERR_RUNNING);
  // Numbers without a register give 0, so all QMX_REGISTER_CELLS entries of the caller's array are
  // written.
  for (uint32_t n = 0; n < QMX_REGISTER_CELLS; ++n) cells[n] = RegisterExists(n) ? ReadRegister(n) : 0;
  return call.Done(QMX_OK);
}

uint32_t QmxGetReg(uint32_t handle, uint32_t number, uint32_t* value) {
  return Get(Call::kGetReg, handle, number, value, nullptr);
}

uint32_t QmxSetReg(uint32_t handle, uint32_t number, uint32_t value) {
  return Set(Call::kSetReg, handle, number, value);
}

uint32_t QmxGetReg64(uint32_t handle, uint32_t number, uint32_t* low, uint32_t* high) {
  return Get(Call::kGetReg64, handle, number, low, high);
}

// The high word is accepted but ignored, since a register holds 32 bits.
uint32_t QmxSetReg64(uint32_t handle, uint32_t number, uint32_t low, uint32_t) {
  return Set(Call::kSetReg64, handle, number, low);
}
