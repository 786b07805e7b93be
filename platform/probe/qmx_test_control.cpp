/*
 * Lets tests prepare and inspect the simulated probe from behind its library functions. Everything
 * goes through probe(), the same state the Qmx functions work on, so budgets and faults set here
 * act on the calls that follow. ResetProbe belongs at the start of a test: it replaces that state
 * and turns the journal on, and references obtained from Target or Journal should be fetched again
 * after it.
 */
#include "platform/probe/qmx_test_control.h"

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

namespace qmx_test {

using qmx_impl::probe;

// The table is indexed by the enum value, so both lists must keep the same order. The assertion
// compares only their lengths and would not notice two swapped names. kCount has no entry.
const char* CallName(Call call) {
  static constexpr const char* kNames[] = {
      "QmxSetIFNo", "QmxOpen", "QmxGetErrorString", "QmxInit", "QmxReset", "QmxClose", "QmxCommand",
      "QmxReadMemory", "QmxWriteMemory", "QmxReadRTRM", "QmxFillMemory",
      "QmxRun", "QmxStep", "QmxBreak", "QmxSetBreakpoint", "QmxRemoveBreakPoint", "QmxGetBreakStatus", "QmxInfo",
      "QmxGetEnv", "QmxSetEnv", "QmxMapList", "QmxReadAllReg", "QmxGetReg", "QmxSetReg", "QmxGetReg64", "QmxSetReg64",
      "QmxSetTrigPointEx", "QmxGetTrigPointEx", "QmxTrace", "QmxOpenTraceEx2", "QmxReadTraceEx2",
      "QmxGetDataEx", "QmxSetDataEx"};
  static_assert(std::size(kNames) == static_cast<size_t>(Call::kCount));
  return kNames[static_cast<size_t>(call)];
}

void ResetProbe(const v850sim::BoardConfig& board) {
  qmx_impl::ReplaceProbe(board);
  // Set after the replacement, because the flag lives in the probe that is being replaced.
  probe().journal_on = true;
}

v850sim::Machine& Target() { return *probe().machine; }

bool LoadBytes(uint32_t address, const uint8_t* data, size_t count) {
  v850sim::Memory& memory = probe().machine->memory();
  // The size is tested before the cast; otherwise a count of 0x100000004 would be checked and
  // copied as 4 bytes.
  if (count > UINT32_MAX || !memory.Covered(address, static_cast<uint32_t>(count))) return false;
  memory.Write(address, data, static_cast<uint32_t>(count));
  return true;
}

// On false the output buffer is left untouched.
bool Peek(uint32_t address, uint8_t* out, size_t count) {
  const v850sim::Memory& memory = probe().machine->memory();
  if (count > UINT32_MAX || !memory.Covered(address, static_cast<uint32_t>(count))) return false;
  memory.Read(address, out, static_cast<uint32_t>(count));
  return true;
}

// Returns 0 for an address outside memory, because the buffer starts zeroed and the result of Peek
// is dropped. Use Peek where that must be told from a stored 0.
uint32_t PeekWord(uint32_t address) {
  uint8_t b[4] = {};
  Peek(address, b, 4);
  return qmx::get_u32(b, 0);
}

void SetRunBudgets(uint64_t run, uint64_t poll) {
  probe().run_budget = run;
  probe().poll_budget = poll;
}

void SetProbeInterfaces(uint32_t mask) { probe().probe_interfaces = mask; }

void SetBusTraceFeature(bool present) {
  probe().has_bus_trace = present;
  qmx_impl::ApplyBusTrace();
}

uint32_t ExternalOutputs() { return probe().machine->external_outputs(); }

void FailCall(Call call, uint32_t code, uint32_t times) {
  // Replaces a fault still pending for this call; the counts don't add up.
  probe().call_faults[static_cast<size_t>(call)] = {code, times};
}

void SetLinkLost(bool lost) { probe().link_lost = lost; }
// Setting the fault stops a run at once, while lifting it doesn't resume that run.
void SetPowerFault(bool fault) {
  probe().power_fault = fault;
  if (fault) qmx_impl::StopRun();
}
void SetIgnoreBreak(bool ignore) { probe().ignore_break = ignore; }
void FailNextErase() { probe().machine->flash().FailNextErase(); }
void FailDataKind(uint32_t kind, uint32_t code, uint32_t times) { probe().kind_faults[kind] = {code, times}; }

void ClearFaults() {
  auto& p = probe();
  p.call_faults = {};
  p.kind_faults.clear();
  // FailNextErase arms the flash model and not the probe, hence the separate reset.
  p.machine->flash().Reset();
  p.link_lost = p.power_fault = p.ignore_break = false;
}

const std::vector<JournalEntry>& Journal() { return probe().journal; }
void ClearJournal() { probe().journal.clear(); }

// Searches from the newest entry back. The kind counts only for kSetDataEx: after records of kind
// 58 and then 60, asking for 58 passes over the newer one. The result is a copy, so it outlives
// ClearJournal.
std::vector<uint8_t> LastSentRecord(Call call, uint32_t kind) {
  const auto& journal = probe().journal;
  for (auto it = journal.rbegin(); it != journal.rend(); ++it)
    if (it->call == call && (call != Call::kSetDataEx || it->kind == kind)) return it->data;
  return {};
}

}  // namespace qmx_test
