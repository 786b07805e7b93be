/*
 * Keeps the one probe that calls work on, and decides when its machine runs and stops. Static
 * checks first tie the simulator's codes to those of the probe interface. The probe is made on
 * first use with the default board, or replaced whole for another one. A CallScope settles at its
 * start whether a call is refused, and Done records the outcome when the journal is on. Advance
 * runs the machine in slices for as long as the running flag is set, and the stop functions clear
 * that flag.
 */
#include "platform/probe/probe_state.h"

#include "platform/probe/byte_codec.h"

// The simulator's codes pass through the probe unchanged.
namespace {
template <typename A, typename B>
constexpr bool Same(A a, B b) {
  // Both sides are cast to uint32_t, so that enumerators of different types can be compared.
  return static_cast<uint32_t>(a) == static_cast<uint32_t>(b);
}
}  // namespace
// A code changed on one side alone stops the build here, instead of reaching a caller with another
// meaning.
static_assert(Same(v850sim::kStopTraceEnded, QMX_BRK_TRACE_ENDED) && Same(v850sim::kStopAccessBreak, QMX_BRK_ACCESS) &&
              Same(v850sim::kStopEventBreak, QMX_BRK_EVENT) && Same(v850sim::kStopSoftwareBreak, QMX_BRK_SOFTWARE) &&
              Same(v850sim::kStopStepEnd, QMX_BRK_STEP) && Same(v850sim::kStopForced, QMX_BRK_FORCED) &&
              Same(v850sim::kStopIllegal, QMX_BRK_ILLEGAL) && Same(v850sim::kStopAccessError, QMX_BRK_ACCESS_ERROR) &&
              Same(v850sim::kStopHalt, QMX_BRK_HALT) && Same(v850sim::kStopDbtrap, QMX_BRK_DBTRAP));
static_assert(Same(v850sim::kFrameTrigger, QMX_FRAME_TRIGGER) && Same(v850sim::kFrameOverflow, QMX_FRAME_OVERFLOW) &&
              Same(v850sim::kFrameBranchTarget, QMX_FRAME_BRANCH_TARGET) &&
              Same(v850sim::kFrameBranchBoth, QMX_FRAME_BRANCH_BOTH) &&
              Same(v850sim::kFrameBranchTaken, QMX_FRAME_BRANCH_TAKEN) && Same(v850sim::kFrameWrite1, QMX_FRAME_WRITE_1) &&
              Same(v850sim::kFrameRead1, QMX_FRAME_READ_1) && Same(v850sim::kFrameWrite2, QMX_FRAME_WRITE_2) &&
              Same(v850sim::kFrameRead2, QMX_FRAME_READ_2) && Same(v850sim::kFramePlain, QMX_FRAME_PLAIN) &&
              Same(v850sim::kFrameBusFetch, QMX_FRAME_BUS_FETCH) && Same(v850sim::kFrameBusData, QMX_FRAME_BUS_DATA));
static_assert(Same(v850sim::kBusFetch, QMX_BUS_EVENT_FETCH) && Same(v850sim::kBusRead, QMX_BUS_EVENT_READ) &&
              Same(v850sim::kBusWrite, QMX_BUS_EVENT_WRITE) && Same(v850sim::kBusExternalRam, QMX_BUS_REGION_EXTRAM) &&
              Same(v850sim::kBusNoEvent, QMX_BUS_EVENT_NONE) && Same(v850sim::kBusStatusWrite, QMX_BUS_STATUS_WRITE) &&
              Same(v850sim::kBusStatusFetch, QMX_BUS_STATUS_FETCH) &&
              Same(v850sim::kBusSizeCode, QMX_FRAME_BUS_SIZE_CODE));
static_assert(Same(v850sim::kBranchTrap, QMX_BRANCH_TRAP) && Same(v850sim::kBranchReti, QMX_BRANCH_RETI) &&
              Same(v850sim::kBranchJmp, QMX_BRANCH_JMP) && Same(v850sim::kBranchJr, QMX_BRANCH_JR) &&
              Same(v850sim::kBranchJarl, QMX_BRANCH_JARL) && Same(v850sim::kBranchBcond, QMX_BRANCH_BCOND) &&
              Same(v850sim::kBranchCallt, QMX_BRANCH_CALLT) && Same(v850sim::kBranchSwitch, QMX_BRANCH_SWITCH) &&
              Same(v850sim::kBranchDispose, QMX_BRANCH_DISPOSE) && Same(v850sim::kBranchCtret, QMX_BRANCH_CTRET));
static_assert(Same(v850sim::kTraceException, QMX_TRC_EXP) && Same(v850sim::kTraceReti, QMX_TRC_RETI) &&
              Same(v850sim::kTraceJmp, QMX_TRC_JMP) && Same(v850sim::kTraceJr, QMX_TRC_JR) &&
              Same(v850sim::kTraceJarl, QMX_TRC_JARL) && Same(v850sim::kTraceCallt, QMX_TRC_CALLT) &&
              Same(v850sim::kTraceSwitch, QMX_TRC_SWITCH) && Same(v850sim::kTraceDispose, QMX_TRC_DISPOSE) &&
              Same(v850sim::kTraceCtret, QMX_TRC_CTRET) && Same(v850sim::kTraceRead1, QMX_TRC_RD1) &&
              Same(v850sim::kTraceWrite1, QMX_TRC_WR1) && Same(v850sim::kTraceRead2, QMX_TRC_RD2) &&
              Same(v850sim::kTraceWrite2, QMX_TRC_WR2) && Same(v850sim::kTraceTrigger, QMX_TRC_TRG) &&
              Same(v850sim::kTraceEventTrigger, QMX_TRC_TEUTRG) &&
              Same(v850sim::kTraceAll, QMX_TRC_ALL));
static_assert(Same(v850sim::RegionKind::kRam, QMX_MAP_RAM) &&
              Same(v850sim::RegionKind::kFlash, QMX_MAP_FLASH) &&
              Same(v850sim::RegionKind::kIo, QMX_MAP_IO) &&
              Same(v850sim::RegionKind::kRom, QMX_MAP_ROM));
// The last pair ties kAnyAsid to 0xFFFF, the value that the constructor below writes into the ASID
// fields.
static_assert(Same(v850sim::kActionBreak, QMX_ACTION_BREAK) &&
              Same(v850sim::kActionSequencerClear, QMX_ACTION_SEQUENCER_CLEAR) &&
              Same(v850sim::kActionSwitch1, QMX_ACTION_SWITCH_1) && Same(v850sim::kActionSwitch4, QMX_ACTION_SWITCH_4) &&
              Same(v850sim::kActionTraceStart, QMX_ACTION_TRACE_START) &&
              Same(v850sim::kActionTraceStop, QMX_ACTION_TRACE_STOP) &&
              Same(v850sim::kActionSection, QMX_ACTION_TRACE_SECTION) &&
              Same(v850sim::kActionExternalOutput, QMX_ACTION_EXTERNAL_OUTPUT) &&
              Same(v850sim::kActionTrigger, QMX_ACTION_TRIGGER) && Same(v850sim::kAnyAsid, 0xFFFF));
static_assert(Same(v850sim::kAccessExecute, QMX_ABP_EXECUTE) && Same(v850sim::kAccessRead, QMX_ABP_READ) &&
              Same(v850sim::kAccessWrite, QMX_ABP_WRITE) && Same(v850sim::kAccessAny, QMX_ABP_ANY) &&
              Same(v850sim::kCombineAfter, QMX_ABP_AFTER) && Same(v850sim::kCombineAnd, QMX_ABP_AND));

namespace qmx_impl {

using qmx::put_u16;
using qmx::put_u32;

// Sets the starting values of the records; fields not written here keep what the members
// themselves start with.
Probe::Probe(const v850sim::BoardConfig& config)
    : machine(std::make_unique<v850sim::Machine>(config)) {
  env[QMX_ENV_MODEL_BYTE] = 0x90;
  put_u16(env.data(), QMX_ENV_TRACE_HARDWARE, 1);
  put_u16(trigger.data(), QMX_TRIGGER_SELECTOR, 1);
  for (size_t off : {QMX_TRIGGER_ASID, QMX_TRIGGER_DT1_ASID, QMX_TRIGGER_DT2_ASID}) put_u16(trigger.data(), off, 0xFFFF);
  put_u32(trace_mode.data(), QMX_TRC_CONDITIONS, QMX_TRC_ALL);
  for (size_t asid : {QMX_TRC_START_ASID, QMX_TRC_STOP_ASID}) put_u16(trace_mode.data(), asid, 0xFFFF);
  // Breaks and events start off, and match any ASID, size and data once switched on.
  for (size_t entry : {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2}) {
    put_u16(access_break.data(), entry + QMX_ABP_ASID, 0xFFFF);
    put_u16(access_break.data(), entry + QMX_ABP_ACCESS_SIZE, QMX_SIZE_ANY);
    put_u32(access_break.data(), entry + QMX_ABP_DATA_MASK, 0xFFFFFFFF);
  }
  // One counter covers two tables. Indices below QMX_EVP_EXECUTION_SLOTS fall into the execution
  // table, and the rest count from 0 again in the access table, so i = QMX_EVP_EXECUTION_SLOTS
  // lands exactly on QMX_EVP_ACCESS.
  for (uint32_t i = 0; i < QMX_EVP_EXECUTION_SLOTS + QMX_EVP_ACCESS_SLOTS; ++i) {
    const size_t at = i < QMX_EVP_EXECUTION_SLOTS ? QMX_EVP_EXECUTION + i * QMX_EVP_SIZE
                                                   : QMX_EVP_ACCESS + (i - QMX_EVP_EXECUTION_SLOTS) * QMX_EVP_SIZE;
    put_u16(event_points.data(), at + QMX_EVP_ASID, 0xFFFF);
    put_u16(event_points.data(), at + QMX_EVP_ACCESS_KIND, QMX_EVA_ANY);
    put_u16(event_points.data(), at + QMX_EVP_ACCESS_SIZE, QMX_SIZE_ANY);
    put_u32(event_points.data(), at + QMX_EVP_DATA_MASK, 0xFFFFFFFF);
  }
  // Areas are numbered from 1, so emulation_rom[0] gets area 1.
  for (size_t i = 0; i < emulation_rom.size(); ++i) put_u16(emulation_rom[i].data(), QMX_ROM_AREA, static_cast<uint16_t>(i + 1));
}

namespace {
std::unique_ptr<Probe>& Instance() {
  static std::unique_ptr<Probe> instance;
  return instance;
}
}  // namespace

// The reference holds until the next ReplaceProbe, which destroys the object behind it, so fetch
// it anew rather than keep it.
Probe& probe() {
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<Probe>(v850sim::DefaultBoard());
  return *instance;
}

// The new probe is built before the old one is destroyed. The open handle, pending faults and
// journal of the old one do not carry over.
void ReplaceProbe(const v850sim::BoardConfig& config) { Instance() = std::make_unique<Probe>(config); }

// The order of the tests decides which refusal is given: the lost link, then a planned fault, then
// the handle. A call refused for the lost link does not use up a fault. With times = 2, the next
// two calls of this kind get fault.code and the third goes on to the handle check.
CallScope::CallScope(qmx_test::Call call, uint32_t handle, bool needs_handle) : call_(call) {
  Probe& p = probe();
  CallFault& fault = p.call_faults[static_cast<size_t>(call)];
  // kGetErrorString is the one call that a lost link does not refuse; it still goes through the
  // fault and handle checks.
  if (p.link_lost && call != qmx_test::Call::kGetErrorString) {
    refusal_ = QMX_ERR_LINK_LOST;
  } else if (fault.times > 0) {
    --fault.times;
    refusal_ = fault.code;
  } else if (needs_handle && (!p.open || handle != p.handle)) {
    refusal_ = QMX_ERR_NOT_OPEN;
  }
}

// Hands result back unchanged, so a call can return through it. Use it once per scope: data_ is
// moved into the journal entry, and a second entry would find it moved from.
uint32_t CallScope::Done(uint32_t result) {
  Probe& p = probe();
  if (p.journal_on) p.journal.push_back({call_, address_, size_, kind_, result, std::move(data_)});
  return result;
}

void Advance(uint64_t budget) {
  Probe& p = probe();
  if (!p.running) return;
  // A power fault ends the run before anything executes, even with a budget of 0.
  if (p.power_fault) {
    p.running = false;
    return;
  }
  if (budget == 0) return;  // the start's breakpoint stays untested until something runs
  const bool first = p.first_run_slice;
  // Cleared before the machine runs, so just one slice per start is the first. Budgets of 0, 100
  // and 100 after a start give no run, a run with first set, and a run without it.
  p.first_run_slice = false;
  // A true result from Execute ends the run; otherwise the flag stays set and the next Advance
  // goes on.
  if (p.machine->Execute(budget, first)) p.running = false;
}

// Bus tracing needs both a stored record and a nonzero enabled field in it. Call this again after
// changing either, as the machine is handed the combined result and not the record.
void ApplyBusTrace() {
  Probe& p = probe();
  p.machine->SetBusTrace(p.has_bus_trace && qmx::get_u16(p.bus_trace.data(), QMX_BUS_ENABLED) != 0);
}

void StopRun() {
  Probe& p = probe();
  p.running = false;
  // A start that was stopped before its first slice must not leave its mark behind.
  p.first_run_slice = false;
}

void StopAndClearTrace() {
  Probe& p = probe();
  // Stopping comes first: with running cleared, a later Advance returns early and adds nothing to
  // the cleared trace.
  StopRun();
  p.machine->SetTraceEnabled(false);
  p.machine->ClearTrace();
  p.trace_open = false;
}

}  // namespace qmx_impl
