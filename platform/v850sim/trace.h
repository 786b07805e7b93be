// Trace memory: a ring of compact frames, one per executed instruction plus data-trace
// hits and bus cycles, read back as full records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/v850sim/memory.h"

namespace v850sim {

enum FrameKind : uint16_t {
  kFrameTrigger = 2,
  kFrameOverflow = 3,
  kFrameBranchTarget = 8,
  kFrameBranchBoth = 9,
  kFrameBranchTaken = 10,
  kFrameWrite1 = 13,
  kFrameRead1 = 14,
  kFrameWrite2 = 15,
  kFrameRead2 = 16,
  kFramePlain = 17,
  kFrameBusFetch = 256,
  kFrameBusData = 257,
};

// Bus frames: the event index bytes (cycle kind, then region, then none) and the status word.
enum BusEvent : uint8_t { kBusFetch = 0, kBusRead = 1, kBusWrite = 2, kBusExternalRam = 0, kBusNoEvent = 0xFF };
enum BusStatus : uint16_t { kBusStatusWrite = 0x1, kBusStatusFetch = 0x2, kBusStatusLane0 = 0x10 };
constexpr uint16_t kBusSizeCode = 2;

// Branch kinds, as indexes of the trace display's names.
enum BranchKind : uint8_t {
  kBranchNone = 0xFF,
  kBranchInt = 0, kBranchTrap, kBranchReti, kBranchJmp, kBranchJr, kBranchJarl, kBranchBcnt,
  kBranchBcond, kBranchCallt, kBranchSwitch, kBranchDispose, kBranchCtret, kBranchFstart,
};

// Trace conditions: which branches are recorded as branches, which data accesses the
// two data-trace points record, and whether the trigger address and the trigger event
// mark their frames.
enum TraceCondition : uint32_t {
  kTraceException = 0x2, kTraceReti = 0x4, kTraceJmp = 0x8, kTraceJr = 0x10, kTraceJarl = 0x20,
  kTraceCallt = 0x100, kTraceSwitch = 0x200, kTraceDispose = 0x400, kTraceCtret = 0x800,
  kTraceRead1 = 0x1000, kTraceWrite1 = 0x2000, kTraceRead2 = 0x4000, kTraceWrite2 = 0x8000,
  kTraceTrigger = 0x10000, kTraceEventTrigger = 0x20000, kTraceAll = 0x3FFFF,
};

// A frame as the trace memory is read.
struct TraceRecord {
  uint32_t number = 0;
  uint32_t address = 0;
  uint32_t data = 0;
  uint16_t kind = kFramePlain;
  uint16_t size_code = 0;
  uint16_t branch = 0;
  uint16_t access = 0;  // data frames: size in bytes, bit 8 I/O area
  std::array<uint16_t, 4> code{};  // bus frames: the event index bytes
  uint16_t status = 0;             // bus frames
  uint64_t time = 0;
};

// What a frame of the ring is; instruction frames take their kind from their branches.
enum class FrameForm : uint8_t { kInstruction, kTrigger, kWrite1, kRead1, kWrite2, kRead2, kBusFetch, kBusData };

// A frame as the ring holds it, written once while the CPU runs. The payload: instruction
// frames the eight code bytes from the instruction's address (the length is decoded when the
// frame is read); data frames the data, and the access word from bit 32; bus frames the 16 bits
// on the bus, the event index bytes from bit 16 and the status word from bit 40.
struct TraceSlot {
  uint32_t number;
  uint32_t address;
  uint64_t payload;
  uint64_t time;
  FrameForm form;
  uint8_t taken;    // instruction frames: the branch taken here, or kBranchNone
  uint8_t arrived;  // and the branch that led here
};
static_assert(sizeof(TraceSlot) == 32);

class TraceBuffer {
 public:
  // The ring's memory is zeroed on demand: an unused trace touches no page.
  explicit TraceBuffer(uint32_t capacity)
      : capacity_(capacity == 0 ? 1 : capacity), slots_(capacity_), cursor_(slots_.data()), end_(cursor_ + capacity_) {}
  TraceBuffer(const TraceBuffer&) = delete;
  TraceBuffer& operator=(const TraceBuffer&) = delete;

  void Clear() {
    cursor_ = slots_.data();
    laps_ = 0;
  }
  // The slot the next frame goes to; past the capacity it is the oldest one's.
  TraceSlot& Append() {
    TraceSlot* slot = cursor_;
    if (++cursor_ == end_) {
      cursor_ = slots_.data();
      ++laps_;
    }
    return *slot;
  }
  // Records from the oldest; after the ring wrapped the first is an overflow marker
  // numbered one below the oldest frame kept whole.
  size_t Count() const { return Kept() - Orphans() + (Lost() ? 1 : 0); }
  TraceRecord At(size_t index) const;
  uint32_t capacity() const { return capacity_; }

 private:
  size_t Next() const { return static_cast<size_t>(cursor_ - slots_.data()); }
  uint64_t Written() const { return laps_ * capacity_ + Next(); }
  size_t Kept() const { return laps_ == 0 ? Next() : capacity_; }
  bool Lost() const { return Written() > capacity_; }
  // The oldest records kept whose frame's first record was overwritten.
  size_t Orphans() const;

  uint32_t capacity_;
  std::vector<TraceSlot, ZeroedAllocator<TraceSlot>> slots_;
  TraceSlot* cursor_;
  TraceSlot* end_;
  uint64_t laps_ = 0;
};

// Recording conditions of the trace mode block.
struct TraceSettings {
  bool start_on_condition = false;  // wait for the start address or a trace-start event
  bool start_at_address = false;
  uint32_t start_address = 0;
  bool stop_at_address = false;
  uint32_t stop_address = 0;
  uint32_t conditions = kTraceAll;
  bool delay = false;
  uint32_t delay_count = 0;
  bool section = false;  // only instructions where the trace-section event fires are recorded
};

// The trigger address and the two data-trace conditions.
struct TriggerSettings {
  bool trigger_enabled = false;
  uint32_t trigger_address = 0;
  struct DataTrace {
    bool enabled = false;
    uint32_t address = 0;
    uint32_t mask = 0;  // address bits 2-9 that do not count
  };
  std::array<DataTrace, 2> data{};
};

}  // namespace v850sim
