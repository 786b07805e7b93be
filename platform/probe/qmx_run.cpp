// Run control: run, step, break, execution breakpoints and the stop status.
#include <algorithm>

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

using qmx_impl::CallScope;
using qmx_impl::probe;
using qmx_test::Call;

// Starts the target and executes a first slice of run_budget instructions before returning. QMX_OK
// therefore doesn't mean that the target has stopped: later QmxGetBreakStatus and QmxInfo calls
// move it on.
uint32_t QmxRun(uint32_t handle) {
  CallScope call(Call::kRun, handle);
  if (call.refusal()) return call.Done(call.refusal());
  qmx_impl::Probe& p = probe();
  if (p.running) return call.Done(QMX_ERR_RUNNING);
  // Cleared before the start, so that reasons left from an earlier stop aren't taken for this
  // run's.
  p.machine->set_break_status(0);
  p.running = true;
  p.first_run_slice = true;
  qmx_impl::Advance(p.run_budget);
  return call.Done(QMX_OK);
}

// Executes one instruction within the call; the running flag stays false throughout.
uint32_t QmxStep(uint32_t handle) {
  CallScope call(Call::kStep, handle);
  if (call.refusal()) return call.Done(call.refusal());
  qmx_impl::Probe& p = probe();
  if (p.running) return call.Done(QMX_ERR_RUNNING);
  p.machine->set_break_status(0);
  // Tested after the status was cleared, so a step refused for a power fault leaves a break status
  // of 0.
  if (p.power_fault) return call.Done(QMX_ERR_STEP_ABNORMAL);
  p.machine->Step();
  constexpr uint32_t kAbnormal = QMX_BRK_ILLEGAL | QMX_BRK_ACCESS_ERROR | QMX_BRK_HALT;
  // The status was zeroed above, so an abnormal bit seen here comes from this step.
  return call.Done((p.machine->break_status() & kAbnormal) ? QMX_ERR_STEP_ABNORMAL : QMX_OK);
}

// Breaking a stopped target succeeds and leaves its break status as it was. With ignore_break set
// the call also returns QMX_OK while the target runs on, so callers have to poll to learn whether
// it stopped.
uint32_t QmxBreak(uint32_t handle) {
  CallScope call(Call::kBreak, handle);
  if (call.refusal()) return call.Done(call.refusal());
  qmx_impl::Probe& p = probe();
  if (p.running && !p.ignore_break) {
    qmx_impl::StopRun();
    p.machine->add_break_status(QMX_BRK_FORCED);
  }
  return call.Done(QMX_OK);
}

namespace {

uint32_t ChangeBreakpoint(Call which, uint32_t handle, const uint8_t* spec, bool set) {
  CallScope call(which, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!spec) return call.Done(QMX_ERR_PARAMETER);
  qmx_impl::Probe& p = probe();
  const uint32_t address = qmx::get_u32(spec, QMX_BREAKPOINT_ADDRESS);
  call.Note(address, 0, qmx::get_u16(spec, QMX_BREAKPOINT_KIND));
  if (qmx::get_u16(spec, QMX_BREAKPOINT_KIND) != 0) return call.Done(QMX_ERR_PARAMETER);
  if (p.running) return call.Done(QMX_ERR_RUNNING);
  // Two bytes are one halfword, the shortest instruction.
  if (!p.machine->memory().Covered(address, 2)) return call.Done(QMX_ERR_ADDRESS);
  v850sim::BreakpointSet& set_of = p.machine->breakpoints();
  // Instructions start at even addresses. Dropping bit 0 makes 0x1001 and 0x1000 the same entry,
  // for setting as well as for removing.
  const uint32_t pc_address = address & ~1u;
  if (set) {
    // Fails only for a new address in a full table; setting a breakpoint twice succeeds, and so
    // does removing one that isn't there.
    if (!set_of.Add(pc_address)) return call.Done(QMX_ERR_BREAK_FULL);
  } else {
    set_of.Remove(pc_address);
  }
  p.machine->BreakpointsChanged();
  return call.Done(QMX_OK);
}

}  // namespace

uint32_t QmxSetBreakpoint(uint32_t handle, const uint8_t* spec) {
  return ChangeBreakpoint(Call::kSetBreakpoint, handle, spec, true);
}

uint32_t QmxRemoveBreakPoint(uint32_t handle, const uint8_t* spec) {
  return ChangeBreakpoint(Call::kRemoveBreakPoint, handle, spec, false);
}

uint32_t QmxGetBreakStatus(uint32_t handle, uint32_t* status) {
  CallScope call(Call::kGetBreakStatus, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!status) return call.Done(QMX_ERR_PARAMETER);
  // Polling is what carries a running target forward. Advancing before the read lets this call
  // report a break reached in its own slice.
  qmx_impl::Advance(probe().poll_budget);
  *status = probe().machine->break_status();
  return call.Done(QMX_OK);
}

uint32_t QmxInfo(uint32_t handle, uint8_t* info) {
  CallScope call(Call::kInfo, handle);
  // Cleared even before the refusal check, so a refused caller finds zeros and no stale record.
  // The null test is needed here because the parameter check comes later.
  if (info) std::fill(info, info + QMX_INFO_SIZE, 0);
  if (call.refusal()) return call.Done(call.refusal());
  if (!info) return call.Done(QMX_ERR_PARAMETER);
  qmx_impl::Probe& p = probe();
  qmx_impl::Advance(p.poll_budget);
  // The flags are gathered after Advance and describe the state at the end of the slice.
  uint8_t flags = 0;
  if (p.running) flags |= QMX_INFO_RUNNING;
  if (p.power_fault) flags |= QMX_INFO_PROBE_FAULT;
  if (p.machine->halted() && !p.running) flags |= QMX_INFO_HALTED;
  info[QMX_INFO_FLAGS] = flags;
  qmx::put_u32(info, QMX_INFO_BREAK_STATUS, p.machine->break_status());
  // The field has 32 bits, so the count wraps modulo 2^32.
  qmx::put_u32(info, QMX_INFO_INSTRUCTIONS, static_cast<uint32_t>(p.machine->instructions()));
  return call.Done(QMX_OK);
}
