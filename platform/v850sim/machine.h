// The simulated V850E microcontroller: CPU, memory, flash, breaks and trace.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/v850sim/board.h"
#include "platform/v850sim/breaks.h"
#include "platform/v850sim/decoder.h"
#include "platform/v850sim/flash.h"
#include "platform/v850sim/memory.h"
#include "platform/v850sim/trace.h"

namespace v850sim {

// Break status bits (stop cause = 160 + bit number).
enum StopBit : uint32_t {
  kStopTraceEnded = 1u << 3,
  kStopAccessBreak = 1u << 10,
  kStopEventBreak = 1u << 11,
  kStopSoftwareBreak = 1u << 12,
  kStopStepEnd = 1u << 14,
  kStopForced = 1u << 15,
  kStopIllegal = 1u << 16,
  kStopAccessError = 1u << 17,
  kStopHalt = 1u << 18,
  kStopDbtrap = 1u << 19,
};
constexpr uint32_t kStopCauseBits = 0x00FFFC00u;

constexpr uint32_t kPswZ = 0x01, kPswS = 0x02, kPswOv = 0x04, kPswCy = 0x08;
constexpr uint32_t kPswSat = 0x10, kPswId = 0x20, kPswEp = 0x40, kPswNp = 0x80;

enum SystemRegister : uint32_t {
  kEipc = 0, kEipsw = 1, kFepc = 2, kFepsw = 3, kEcr = 4, kPsw = 5,
  kCtpc = 16, kCtpsw = 17, kDbpc = 18, kDbpsw = 19, kCtbp = 20, kDir = 21,
};
// True for the system register numbers this CPU has.
bool SystemRegisterExists(uint32_t number);

class Machine {
 public:
  explicit Machine(const BoardConfig& board);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const BoardConfig& board() const { return board_; }
  Memory& memory() { return memory_; }
  FlashController& flash() { return flash_; }

  // ---- architectural state
  uint32_t gpr(unsigned n) const { return reg_[n & 31]; }
  void set_gpr(unsigned n, uint32_t value) { if ((n & 31) != 0) reg_[n & 31] = value; }
  uint32_t pc() const { return pc_; }
  void set_pc(uint32_t value) { pc_ = value & ~1u; }
  uint32_t sysreg(unsigned n) const;
  // As LDSR writes it: PSW-like registers keep their low 8 bits, CTBP is halfword aligned.
  void set_sysreg(unsigned n, uint32_t value);
  uint32_t psw() const { return sys_[kPsw]; }

  // r1-r31 = 0, PC = reset address, PSW = ID, other system registers 0, I/O registers
  // to their reset values, break status 0; an AFTER pair and the sequencer start again.
  void ResetCpu();

  // ---- execution
  // Runs up to `budget` instructions. The breaks tested before an instruction are not
  // tested before the first one when `skip_first` is set. Returns true when the CPU
  // stopped (a cause bit is then set in break_status()).
  bool Execute(uint64_t budget, bool skip_first);
  // One instruction; sets the step-end bit and, when it lands on a breakpoint, that bit.
  void Step();

  uint32_t break_status() const { return break_status_; }
  void set_break_status(uint32_t status) { break_status_ = status; }
  void add_break_status(uint32_t bits) { break_status_ |= bits; }
  bool halted() const { return halted_; }
  uint64_t instructions() const { return instructions_; }

  // ---- breaks and events
  BreakpointSet& breakpoints() { return breakpoints_; }
  void BreakpointsChanged() { UpdateModes(); }
  void SetAccessBreaks(const AccessBreakConfig& config);
  // New event settings; the sequencer starts again (as it does at a CPU reset).
  void SetEvents(const EventConfig& config);
  // Times the external-output event has fired.
  uint32_t external_outputs() const { return external_outputs_; }

  // ---- trace
  TraceBuffer& trace_buffer() { return trace_; }
  void SetTraceSettings(const TraceSettings& settings);
  void SetTrigger(const TriggerSettings& trigger);
  // Recording on (QmxTrace(1)) or off.
  void SetTraceEnabled(bool on);
  bool trace_recording() const { return recording_; }
  // Empties the ring and numbers frames from `first` again (1; a test may start near the
  // counter's wrap to stand for a long run).
  void ClearTrace(uint32_t first = 1);
  // While on and recording, every cycle on the board's external bus adds a bus frame.
  void SetBusTrace(bool on);

 private:
  // A data access of the current instruction, kept for its trace frames.
  struct Access {
    uint32_t address, value;
    uint16_t size;
    bool write;
  };
  // Work after an instruction: none, its trace frame alone, or everything through AfterInstruction.
  enum AfterWork : uint8_t { kAfterNothing, kAfterRecord, kAfterAll };

  // The execution loop, made apart for runs whose only work after an instruction is its frame.
  template <bool kRecordOnly>
  bool Run(uint64_t budget, bool skip_first);
  const Decoded* Fetch(uint32_t pc);
  const Decoded* FetchSlow(uint32_t pc);
  void ResetDataCaches();
  void UpdateModes();

  // Data accesses. False: outside memory (the instruction then has no effect).
  bool Load(uint32_t address, unsigned size, uint32_t& value);
  bool Store(uint32_t address, unsigned size, uint32_t value);
  bool LoadSlow(uint32_t address, unsigned size, uint32_t& value);
  bool StoreSlow(uint32_t address, unsigned size, uint32_t value);
  void ObserveAccess(uint32_t address, unsigned size, uint32_t value, bool write);
  // Drops what this instruction's data accesses hit: its end, or an access error.
  void ForgetAccessHits();

  bool BeforeInstruction(uint32_t pc, bool first);
  // `time`: the cycle count when the instruction began.
  bool AfterInstruction(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time);
  // The branch this instruction took as the trace records it (none when not taken). Bcond and
  // DISPOSE may fall through; a jump to the next instruction is taken too.
  uint8_t TakenBranch(const Decoded& d, uint32_t pc, uint32_t next) const {
    const uint8_t kind = recorded_branch_[d.op];
    if ((kind & kBranchFlags) != kConditionalBranch) return kind;
    const bool taken = next != pc + d.len || (d.op == kDispose && d.r1 != 0) ||
                       (d.op == kBcond && d.imm == d.len && BranchConditionHolds(d));
    return taken ? kind & ~kConditionalBranch : kBranchNone;
  }
  // Bcond's condition, on the flags it leaves as they were.
  bool BranchConditionHolds(const Decoded& d) const;
  void UpdateRecordedBranches();
  void RecordInstruction(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time, FrameForm form);
  void RecordFrames(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time, FrameForm form);
  void RecordDataFrames(uint32_t number, uint64_t time);
  void RecordBusCycles(uint32_t pc, uint32_t number, uint64_t time);
  bool OnExternalBus(uint32_t address) const {
    return address - board_.external_bus_start < board_.external_bus_size;
  }
  void StartRecording();
  void EndRecording();
  // The actions that fire at this instruction (bit n: slot n); moves the sequencer on.
  uint32_t FireEvents(uint32_t pc);
  uint32_t ExecutionEventHits(uint32_t pc) const;

  BoardConfig board_;
  Memory memory_;
  FlashController flash_;

  std::array<uint32_t, 32> reg_{};
  uint32_t pc_ = 0;
  std::array<uint32_t, 32> sys_{};

  uint32_t break_status_ = 0;
  bool halted_ = false;
  uint64_t instructions_ = 0;
  uint64_t cycles_ = 0;

  // Code region of the last fetch; code_bytes_ + (pc - code_base_) are the fetched
  // instruction's code bytes.
  uint32_t code_base_ = 0, code_size_ = 0;
  Decoded* code_decoded_ = nullptr;
  const uint8_t* code_bytes_ = nullptr;
  // Region of the last data load and of the last store (writable regions only); a size
  // of 0 sends every access through the slow path, as while accesses are watched.
  uint32_t load_base_ = 0, load_size_ = 0;
  uint8_t* load_data_ = nullptr;
  uint32_t store_base_ = 0, store_size_ = 0;
  uint8_t* store_data_ = nullptr;
  Region* store_region_ = nullptr;

  // Per-instruction work beyond executing it: breakpoints, and the breaks and trace
  // conditions tested before an instruction; breaks, events and recording after it.
  bool check_before_ = false;
  bool before_extra_ = false;
  AfterWork after_ = kAfterNothing;
  bool watch_ = false;         // data accesses are observed
  bool keep_accesses_ = false;  // and kept for data-trace and bus frames
  // An instruction that runs over a region end, and its code bytes.
  Decoded scratch_{};
  uint8_t scratch_code_[8] = {};

  BreakpointSet breakpoints_;
  AccessBreakConfig access_breaks_;
  EventConfig events_;
  bool events_on_ = false;  // some action has points or waits for the sequencer
  Sequencer sequencer_;
  uint32_t external_outputs_ = 0;
  bool after_hit_ = false;         // AFTER: point 1 has hit
  bool ie_hit_[2] = {false, false};
  bool access_hit_[2] = {false, false};
  uint32_t ap_hits_ = 0;            // event access points hit by this instruction
  std::vector<Access> accesses_;

  TraceBuffer trace_;
  TraceSettings trace_settings_;
  TriggerSettings trigger_;
  // The branch kind each op records when taken (none where the trace conditions leave it out),
  // with kConditionalBranch where the op may fall through.
  static constexpr uint8_t kConditionalBranch = 0x40, kBranchFlags = 0xC0;
  std::array<uint8_t, kOpCount> recorded_branch_{};
  bool trace_enabled_ = false;
  bool recording_ = false;
  bool trace_ended_ = false;  // the stop address or a trace-stop event ended recording
  uint32_t delay_left_ = 0;
  bool delaying_ = false;
  uint32_t next_frame_ = 1;
  uint8_t arrived_by_ = kBranchNone;
  bool bus_trace_ = false;
};

}  // namespace v850sim
