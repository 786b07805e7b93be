/*
 * Funnels the library calls through CallProbe, so that the stack switch and the handle are dealt
 * with in one place and a wrapper only names its library function and arguments.
 */
#include "target/probe/probe_calls.h"

#include "engine/coroutine.h"

// Set by OpenEmulator and zeroed by CloseEmulator; CallProbe reads it afresh on every call.
uint32_t gEmuHandle = 0;

namespace {

// Call and Args are deduced from what the wrapper passes, and the arguments follow the handle in
// the order given. Nothing returns between the two stack calls, which keeps them paired; an early
// return added here would skip LeaveGuiStack.
template <class Call, class... Args>
uint32_t CallProbe(Call call, Args... args) {
  EnterGuiStack();
  uint32_t result = call(gEmuHandle, args...);
  LeaveGuiStack();
  return result;
}

}  // namespace

// Also used after a failed QmxOpen, when gEmuHandle is 0.
uint32_t EmuGetErrorString(uint32_t code, char* buffer, uint32_t size) {
  return CallProbe(QmxGetErrorString, code, buffer, size);
}
uint32_t EmuInit() { return CallProbe(QmxInit); }
uint32_t EmuReset() { return CallProbe(QmxReset); }
uint32_t EmuClose() { return CallProbe(QmxClose); }
// The buffer carries the command in and the reply out: OpenEmulator puts a command byte at index 0
// and then reads the banner from the same place.
uint32_t EmuCommand(uint8_t* buffer, uint32_t mode) { return CallProbe(QmxCommand, buffer, mode); }
// The count is passed by pointer and has to be set before the call, as PeekBytes does.
uint32_t EmuReadMemory(const uint8_t* access, uint32_t* count, uint8_t* data) {
  return CallProbe(QmxReadMemory, access, count, data);
}
uint32_t EmuWriteMemory(const uint8_t* access, uint32_t* count, const uint8_t* data) {
  return CallProbe(QmxWriteMemory, access, count, data);
}
uint32_t EmuReadRTRM(const uint8_t* access, uint32_t* count, uint8_t* data) {
  return CallProbe(QmxReadRTRM, access, count, data);
}
uint32_t EmuFillMemory(const uint8_t* access, uint32_t length, uint32_t patternLength,
                       const uint8_t* pattern) {
  return CallProbe(QmxFillMemory, access, length, patternLength, pattern);
}
uint32_t EmuRun() { return CallProbe(QmxRun); }
uint32_t EmuStep() { return CallProbe(QmxStep); }
uint32_t EmuBreak() { return CallProbe(QmxBreak); }
// ChangeExecutionBreak takes this function and EmuRemoveBreakPoint as pointers of one type, so
// their signatures must stay alike.
uint32_t EmuSetBreakpoint(const uint8_t* spec) { return CallProbe(QmxSetBreakpoint, spec); }
uint32_t EmuRemoveBreakPoint(const uint8_t* spec) { return CallProbe(QmxRemoveBreakPoint, spec); }
uint32_t EmuGetBreakStatus(uint32_t* status) { return CallProbe(QmxGetBreakStatus, status); }
uint32_t EmuInfo(uint8_t* info) { return CallProbe(QmxInfo, info); }
uint32_t EmuGetEnv(uint8_t* info, uint8_t* settings) { return CallProbe(QmxGetEnv, info, settings); }
uint32_t EmuSetEnv(const uint8_t* settings) { return CallProbe(QmxSetEnv, settings); }
uint32_t EmuMapList(uint8_t* entries, uint32_t* count) { return CallProbe(QmxMapList, entries, count); }
// The array needs room for QMX_REGISTER_CELLS values, which are indexed by library register
// number.
uint32_t EmuReadAllReg(uint32_t* cells) { return CallProbe(QmxReadAllReg, cells); }
// The number is the library's register number, not a row of gRegisterTable.
uint32_t EmuGetReg(uint32_t number, uint32_t* value) { return CallProbe(QmxGetReg, number, value); }
uint32_t EmuSetReg(uint32_t number, uint32_t value) { return CallProbe(QmxSetReg, number, value); }
uint32_t EmuGetReg64(uint32_t number, uint32_t* low, uint32_t* high) {
  return CallProbe(QmxGetReg64, number, low, high);
}
uint32_t EmuSetReg64(uint32_t number, uint32_t low, uint32_t high) {
  return CallProbe(QmxSetReg64, number, low, high);
}
uint32_t EmuSetTrigPointEx(const uint8_t* record) { return CallProbe(QmxSetTrigPointEx, record); }
uint32_t EmuGetTrigPointEx(uint8_t* record) { return CallProbe(QmxGetTrigPointEx, record); }
uint32_t EmuTrace(uint32_t on) { return CallProbe(QmxTrace, on); }
uint32_t EmuOpenTraceEx2(const uint8_t* request) { return CallProbe(QmxOpenTraceEx2, request); }
uint32_t EmuReadTraceEx2(uint8_t* frame) { return CallProbe(QmxReadTraceEx2, frame); }
uint32_t EmuGetDataEx(uint32_t kind, uint8_t* buffer, uint32_t size) {
  return CallProbe(QmxGetDataEx, kind, buffer, size);
}
uint32_t EmuSetDataEx(uint32_t kind, const uint8_t* buffer, uint32_t size) {
  return CallProbe(QmxSetDataEx, kind, buffer, size);
}
