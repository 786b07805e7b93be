/*
 * Does the work around each simulated instruction: decoding and memory accesses that miss the
 * cached region, then breaks, events and trace. FetchSlow, LoadSlow and StoreSlow look the region
 * up and leave it cached for the accesses that follow. While accesses are watched, ObserveAccess
 * collects the instruction's hits, and AfterInstruction turns them into stop bits and trace frames
 * and then clears them. UpdateModes derives from the settings which of this work is needed, so
 * each change to breaks, events or trace state must end with it.
 */
#include "platform/v850sim/machine.h"

#include <cstring>

namespace v850sim {

// Two ranges exist, 0 to 5 and 16 to 21; sysreg reads any other number as 0, and set_sysreg
// ignores it.
bool SystemRegisterExists(uint32_t number) { return number <= kPsw || (number >= kCtpc && number <= kDir); }

Machine::Machine(const BoardConfig& board)
    : board_(board), memory_(board.regions), flash_(memory_), trace_(board.trace_capacity) {
  accesses_.reserve(32);
  UpdateRecordedBranches();
  ResetCpu();
}

uint32_t Machine::sysreg(unsigned n) const { return SystemRegisterExists(n) ? sys_[n] : 0; }

void Machine::set_sysreg(unsigned n, uint32_t value) {
  switch (n) {
    case kEipsw:
    case kFepsw:
    case kPsw:
    case kCtpsw:
    case kDbpsw: sys_[n] = value & 0xFF; break;
    case kCtbp: sys_[n] = value & ~1u; break;
    case kEipc:
    case kFepc:
    case kEcr:
    case kCtpc:
    case kDbpc:
    case kDir: sys_[n] = value; break;
    default: break;
  }
}

void Machine::ResetCpu() {
  reg_.fill(0);
  sys_.fill(0);
  sys_[kPsw] = kPswId;
  pc_ = board_.reset_pc & ~1u;
  memory_.ResetIo();
  break_status_ = 0;
  halted_ = false;
  arrived_by_ = kBranchNone;
  after_hit_ = false;
  sequencer_.Reset(events_);
}

// A size of 0 makes the next load and store take the slow path, which looks at the current mode
// and region again.
void Machine::ResetDataCaches() {
  load_base_ = load_size_ = 0;
  load_data_ = nullptr;
  store_base_ = store_size_ = 0;
  store_data_ = nullptr;
  store_region_ = nullptr;
}

// Decodes the instruction at pc and points the code cache at its region. Returns null when pc is
// outside memory or the instruction needs bytes that memory does not have.
const Decoded* Machine::FetchSlow(uint32_t pc) {
  Region* region = memory_.Find(pc);
  if (!region) return nullptr;
  if (region->decoded.empty()) {
    Memory::PrepareCode(*region);
    ResetDataCaches();  // the store path must now see this region's code marks
  }
  code_base_ = region->start;
  code_size_ = region->size;
  code_decoded_ = region->decoded.data();
  code_bytes_ = region->bytes.data();

  // Read by halfwords, as the longest instruction may reach into the next region or past the end
  // of memory. Missing bytes stay 0 for the decoder; the length check below then refuses an
  // instruction that would need them.
  uint8_t bytes[8] = {};
  uint32_t available = 0;
  while (available < 8 && memory_.Covered(pc + available, 2)) {
    memory_.Read(pc + available, bytes + available, 2);
    available += 2;
  }
  uint16_t hw[4];
  for (int i = 0; i < 4; ++i) hw[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  const Decoded decoded = Decode(hw);
  if (decoded.len > available) return nullptr;
  const uint32_t off = pc - region->start;
  // In a region of 0x1000 bytes, a 4-byte instruction at offset 0xFFE ends at 0x1002 and takes
  // this path.
  if (off + decoded.len > region->size) {
    // It runs over into the next region: not cached, and the next fetch takes this way again.
    scratch_ = decoded;
    std::memcpy(scratch_code_, bytes, sizeof scratch_code_);
    // With the base at pc itself, code_bytes_ + (pc - code_base_) still gives this instruction's
    // bytes, now in the scratch copy.
    code_base_ = pc;
    code_size_ = 0;
    code_bytes_ = scratch_code_;
    return &scratch_;
  }
  region->decoded[off >> 1] = decoded;
  // The marks let a later write to these bytes find and drop the cached decoding.
  Memory::MarkCode(*region, off, decoded.len);
  return &region->decoded[off >> 1];
}

// Assembles the value with the lowest address as the low byte; bytes beyond size stay 0, so a
// short load comes back zero-extended.
bool Machine::LoadSlow(uint32_t address, unsigned size, uint32_t& value) {
  if (!memory_.Covered(address, size)) return false;
  uint8_t bytes[4] = {};
  memory_.Read(address, bytes, size);
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  // The region is not cached while watching, so that the next load comes here and is observed as
  // well.
  if (watch_) {
    ObserveAccess(address, size, value, false);
    return true;
  }
  Region* region = memory_.Find(address);
  load_base_ = region->start;
  load_size_ = region->size;
  load_data_ = region->bytes.data();
  return true;
}

bool Machine::StoreSlow(uint32_t address, unsigned size, uint32_t value) {
  if (!memory_.Covered(address, size)) return false;
  // The bus carries only the stored bytes, not the rest of the source register.
  if (watch_) ObserveAccess(address, size, value & SizeMask(size), true);
  // Each byte looks up its own region, since a store may straddle two of them, of which only one
  // may be writable.
  for (unsigned i = 0; i < size; ++i) {
    Region* region = memory_.Find(address + i);
    if (!region->Writable()) continue;  // the program cannot write flash or ROM
    const uint32_t off = address + i - region->start;
    region->bytes[off] = static_cast<uint8_t>(value >> (8 * i));
    Memory::InvalidateCode(*region, off, 1);
  }
  if (!watch_) {
    Region* region = memory_.Find(address);
    // Only a writable region may be cached. Stores to flash or ROM keep coming here, where they
    // are dropped but still count as done.
    if (region->Writable()) {
      store_base_ = region->start;
      store_size_ = region->size;
      store_data_ = region->bytes.data();
      store_region_ = region;
    }
  }
  return true;
}

// Bits add up over all accesses of one instruction until ForgetAccessHits. In ap_hits_, bits 0 to
// 7 are single points and bits from 8 on are range pairs: points 2 and 3 form pair 1, which sets
// bit 9.
void Machine::ObserveAccess(uint32_t address, unsigned size, uint32_t value, bool write) {
  for (int i = 0; i < 2; ++i)
    if (AccessMatches(access_breaks_.points[i], address, size, value, write)) access_hit_[i] = true;

  const auto& points = events_.access;
  const unsigned count = std::min<unsigned>(board_.access_points, kAccessPoints);
  for (unsigned i = 0; i < count; ++i)
    if (EventAccessMatches(points[i], address, size, value, write)) ap_hits_ |= 1u << i;
  for (unsigned pair = 0; 2 * pair + 1 < count; ++pair) {
    const EventPoint& lo = points[2 * pair];
    if (EventAccessKindMatches(lo, write) && EventRangeContains(lo, points[2 * pair + 1], address))
      ap_hits_ |= 1u << (8 + pair);
  }

  if (keep_accesses_) accesses_.push_back({address, value, static_cast<uint16_t>(size), write});
}

uint32_t Machine::ExecutionEventHits(uint32_t pc) const {
  uint32_t hits = 0;
  const auto& points = events_.execution;
  const unsigned count = std::min<unsigned>(board_.execution_points, kExecutionPoints);
  for (unsigned i = 0; i < count; ++i) {
    const EventPoint& p = points[i];
    if (p.in_use && EventAddressMatches(p, pc)) hits |= 1u << i;
  }
  for (unsigned pair = 0; 2 * pair + 1 < count; ++pair)
    if (EventRangeContains(points[2 * pair], points[2 * pair + 1], pc)) hits |= 1u << (16 + pair);
  return hits;
}

// Collects the slots whose points were hit, then lets the sequencer hold back those that wait for
// it.
uint32_t Machine::FireEvents(uint32_t pc) {
  const uint32_t exec_hits = ExecutionEventHits(pc);
  uint32_t hits = 0;
  for (unsigned slot = 0; slot < kActionSlots; ++slot) {
    const EventAction& a = events_.actions[slot];
    if ((a.ip & exec_hits & 0xFFFF) || (a.ir & (exec_hits >> 16)) || (a.ap & ap_hits_ & 0xFF) || (a.ar & (ap_hits_ >> 8)))
      hits |= 1u << slot;
  }
  // The switches move first, so that an action waiting for the sequencer fires at the hit
  // that makes its condition true.
  const bool held = sequencer_.Condition(events_);
  sequencer_.Advance(events_, hits);
  const bool holds = sequencer_.Condition(events_);
  uint32_t fired = hits;
  for (unsigned slot = 0; slot < kActionSlots; ++slot) {
    const EventAction& a = events_.actions[slot];
    if (!(kSequencedActions >> slot & 1) || a.seq == 0) continue;
    // A waiting action with points fires on its own hit while the condition holds. One without
    // points fires once, at the instruction where the condition turns from false to true, not at
    // each one after it.
    const bool fires = holds && ((hits >> slot & 1) || (!held && !a.HasPoints()));
    fired = fires ? fired | 1u << slot : fired & ~(1u << slot);
  }
  return fired;
}

namespace {

// The combination of the two access break points; `before` decides execution points,
// otherwise the data points of the instruction just executed.
bool AccessBreakFires(const AccessBreakConfig& config, const bool ie_hit[2], const bool data_hit[2], bool before,
                      bool& after_latch) {
  const auto& p = config.points;
  const bool on0 = p[0].kind != kAccessOff, on1 = p[1].kind != kAccessOff;
  auto hit_now = [&](int i) {
    return before ? (p[i].kind == kAccessExecute && ie_hit[i]) : (p[i].kind != kAccessExecute && data_hit[i]);
  };
  // With a single point switched on, the combination does not matter.
  if (!(on0 && on1) || config.combination == kCombineOr) return (on0 && hit_now(0)) || (on1 && hit_now(1));
  if (config.combination == kCombineAfter) {
    // Tested before the latch is set, so one test hitting both points does not fire by itself. An
    // execute point 0 latches before the instruction, though, so a data point 1 hit by that same
    // instruction does fire.
    const bool fire = hit_now(1) && after_latch;
    if (hit_now(0)) after_latch = true;
    return fire;
  }
  const bool both_execute = p[0].kind == kAccessExecute && p[1].kind == kAccessExecute;
  // AND is decided before the instruction only if both points are execute points. With a data
  // point it must wait until after the access, when ie_hit still holds the execute hit.
  if (before) return both_execute && ie_hit[0] && ie_hit[1];
  if (both_execute) return false;
  return (ie_hit[0] || data_hit[0]) && (ie_hit[1] || data_hit[1]);
}

}  // namespace

// Returns true when the run must stop with pc not yet executed. The hits stay in ie_hit_ for
// AfterInstruction, which combines them with data hits.
bool Machine::BeforeInstruction(uint32_t pc, bool first) {
  for (int i = 0; i < 2; ++i) {
    const AccessBreakPoint& p = access_breaks_.points[i];
    ie_hit_[i] = p.kind == kAccessExecute && AccessAddressMatches(p, pc);
  }
  // The run's first instruction does not stop on its execution point, but it still
  // counts as point 1 of an AFTER pair.
  if ((ie_hit_[0] || ie_hit_[1]) && AccessBreakFires(access_breaks_, ie_hit_, access_hit_, true, after_hit_) &&
      !first) {
    break_status_ |= kStopAccessBreak;
    return true;
  }
  if (trace_enabled_ && !recording_ && !trace_ended_ && trace_settings_.start_at_address &&
      pc == trace_settings_.start_address)
    StartRecording();
  return false;
}

// Settles everything this instruction caused and returns true if a break stops the run. The end of
// the trace sets its own status bit but does not by itself make the result true.
bool Machine::AfterInstruction(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time) {
  uint32_t stop = 0;
  if ((access_hit_[0] || access_hit_[1]) &&
      AccessBreakFires(access_breaks_, ie_hit_, access_hit_, false, after_hit_))
    stop |= kStopAccessBreak;
  const uint32_t fired = events_on_ ? FireEvents(pc) : 0;
  auto fires = [fired](unsigned slot) { return (fired >> slot & 1) != 0; };
  if (fires(kActionBreak)) stop |= kStopEventBreak;
  if (fires(kActionExternalOutput)) ++external_outputs_;
  // Comes before the recording block, so that the instruction that starts the trace is recorded
  // too.
  if (fires(kActionTraceStart)) StartRecording();
  if (recording_) {
    const uint32_t conditions = trace_settings_.conditions;
    if (!trace_settings_.section || fires(kActionSection)) {
      const bool trigger =
          (trigger_.trigger_enabled && pc == trigger_.trigger_address && (conditions & kTraceTrigger)) ||
          (fires(kActionTrigger) && (conditions & kTraceEventTrigger));
      RecordFrames(pc, d, next, time, trigger ? FrameForm::kTrigger : FrameForm::kInstruction);
    } else {
      arrived_by_ = TakenBranch(d, pc, next);  // the next recorded frame shows how it was reached
    }
    if (delaying_) {
      // With a delay count of 3, the stop address sets delay_left_ to 3; the next three
      // instructions count it to 0, and the third ends recording. Instructions outside the section
      // count too.
      if (delay_left_ == 0 || --delay_left_ == 0) EndRecording();
    } else if (trace_settings_.stop_at_address && pc == trace_settings_.stop_address) {
      if (trace_settings_.delay && trace_settings_.delay_count > 0) {
        delaying_ = true;
        delay_left_ = trace_settings_.delay_count;
      } else {
        EndRecording();
      }
    }
  }
  // The instruction that stops the trace is its last frame.
  if (fires(kActionTraceStop)) EndRecording();
  ForgetAccessHits();
  ie_hit_[0] = ie_hit_[1] = false;
  break_status_ |= stop;
  return stop != 0;
}

void Machine::ForgetAccessHits() {
  accesses_.clear();
  access_hit_[0] = access_hit_[1] = false;
  ap_hits_ = 0;
}

void Machine::StartRecording() {
  // Once ended, a trace stays ended: start events and the start address do nothing until
  // SetTraceEnabled clears trace_ended_.
  if (!trace_enabled_ || recording_ || trace_ended_) return;
  recording_ = true;
  arrived_by_ = kBranchNone;
  UpdateModes();
}

void Machine::EndRecording() {
  if (!recording_) return;
  recording_ = false;
  delaying_ = false;
  trace_ended_ = true;
  break_status_ |= kStopTraceEnded;
  UpdateModes();
}

void Machine::SetTraceEnabled(bool on) {
  if (on) {
    // Switching on a trace that is already on and not ended changes nothing, so a recording under
    // way goes on.
    if (!trace_enabled_ || trace_ended_) {
      trace_enabled_ = true;
      trace_ended_ = false;
      delaying_ = false;
      // In section mode the trace-section event chooses what is recorded.
      recording_ = !trace_settings_.start_on_condition || trace_settings_.section;
      arrived_by_ = kBranchNone;
    }
  } else {
    trace_enabled_ = recording_ = delaying_ = trace_ended_ = false;
  }
  UpdateModes();
}

void Machine::ClearTrace(uint32_t first) {
  trace_.Clear();
  next_frame_ = first;
}

void Machine::SetBusTrace(bool on) {
  bus_trace_ = on;
  UpdateModes();
}

void Machine::SetTraceSettings(const TraceSettings& settings) {
  trace_settings_ = settings;
  UpdateRecordedBranches();
  UpdateModes();
}

void Machine::SetTrigger(const TriggerSettings& trigger) {
  trigger_ = trigger;
  UpdateModes();
}

void Machine::SetAccessBreaks(const AccessBreakConfig& config) {
  access_breaks_ = config;
  // A hit on the old point 1 must not arm the new pair.
  after_hit_ = false;
  UpdateModes();
}

void Machine::SetEvents(const EventConfig& config) {
  events_ = config;
  sequencer_.Reset(events_);
  UpdateModes();
}

// Turns settings and trace state into the flags that choose between short and long paths. A flag
// left stale would skip a break or a frame.
void Machine::UpdateModes() {
  bool data_breaks = false, execute_breaks = false;
  for (const AccessBreakPoint& p : access_breaks_.points) {
    if (p.kind == kAccessExecute) execute_breaks = true;
    else if (p.kind != kAccessOff) data_breaks = true;
  }
  bool access_events = false;
  events_on_ = false;
  for (unsigned slot = 0; slot < kActionSlots; ++slot) {
    const EventAction& a = events_.actions[slot];
    // An action without points still needs FireEvents if it waits for the sequencer, as a change
    // of condition alone can fire it.
    events_on_ |= a.HasPoints() || (events_.sequencer && a.seq != 0 && (kSequencedActions >> slot & 1));
    access_events |= (a.ap | a.ar) != 0;
  }
  const bool armed = trace_enabled_ && !trace_ended_;
  keep_accesses_ = armed && (trigger_.data[0].enabled || trigger_.data[1].enabled || bus_trace_);
  watch_ = data_breaks || access_events || keep_accesses_;
  // The start address needs testing only until recording begins; StartRecording calls back here
  // and so ends the test.
  const bool trace_waits = armed && !recording_ && trace_settings_.start_at_address;
  before_extra_ = execute_breaks || trace_waits;
  check_before_ = before_extra_ || !breakpoints_.empty();
  // Recording alone takes the short way; anything that may stop, mark or end it the long one.
  const bool recording_extras = trace_settings_.stop_at_address || trace_settings_.section || delaying_ ||
                                trigger_.trigger_enabled || bus_trace_;
  if (watch_ || events_on_ || (recording_ && recording_extras)) after_ = kAfterAll;
  else after_ = recording_ ? kAfterRecord : kAfterNothing;
  // Cached regions would let loads and stores bypass ObserveAccess after watch_ has been switched
  // on.
  ResetDataCaches();
}

void Machine::Step() {
  // Skips the tests before the instruction, so that a step can leave the breakpoint it stands on.
  Execute(1, true);
  break_status_ |= kStopStepEnd;
  // A step refused by an illegal instruction or an access error stays where it was: its
  // own cause must stay the one reported, even at a breakpoint.
  if (break_status_ & (kStopIllegal | kStopAccessError)) return;
  if (!breakpoints_.empty() && breakpoints_.Contains(pc_)) break_status_ |= kStopSoftwareBreak;
}

}  // namespace v850sim
