// Execution breakpoints, access breaks and event points of the simulated probe.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace v850sim {

// Execution breakpoints compared with the PC before each instruction. A bitmap over
// the low address bits filters the PC so that a miss costs one bit test.
class BreakpointSet {
 public:
  static constexpr size_t kCapacity = 256;

  bool empty() const { return addresses_.empty(); }
  size_t size() const { return addresses_.size(); }
  const std::vector<uint32_t>& addresses() const { return addresses_; }

  bool Contains(uint32_t address) const {
    return filter_[(address >> 1) & (kFilterBits - 1)] && ContainsSlow(address);
  }
  // False only when the table is full; an address already present is no change.
  bool Add(uint32_t address);
  void Remove(uint32_t address);
  void Clear();

 private:
  static constexpr size_t kFilterBits = 4096;
  bool ContainsSlow(uint32_t address) const;
  void RebuildFilter();

  std::vector<uint32_t> addresses_;  // sorted
  std::bitset<kFilterBits> filter_;
};

// This CPU has no address-space register: its instructions run in ASID 0. A point of any kind
// matches only when its ASID is 0 or "any" (0xFF, or the records' off value 0xFFFF).
constexpr uint16_t kCpuAsid = 0;
constexpr uint16_t kAnyAsid = 0xFFFF;
constexpr bool AsidMatches(uint16_t asid) { return asid == kCpuAsid || asid == 0xFF || asid == kAnyAsid; }

enum AccessKind : uint16_t { kAccessOff = 0, kAccessExecute = 1, kAccessRead = 2, kAccessWrite = 3, kAccessAny = 4 };
enum AccessCombination : uint16_t { kCombineOr = 0, kCombineAfter = 1, kCombineAnd = 2 };
constexpr uint16_t kAnySize = 0xFFFF;

// One access break point; mask bits set are "don't care".
struct AccessBreakPoint {
  uint16_t kind = kAccessOff;
  uint16_t asid = kAnyAsid;
  uint32_t address = 0;
  uint32_t address_mask = 0;
  uint16_t size = kAnySize;
  uint32_t data = 0;
  uint32_t data_mask = 0xFFFFFFFF;
  uint16_t invert = 0;  // bit 0 address, bit 1 data
};

struct AccessBreakConfig {
  uint16_t combination = kCombineOr;
  std::array<AccessBreakPoint, 2> points{};
};

enum EventCompare : uint16_t { kCmpEq = 0, kCmpLt, kCmpGt, kCmpOn, kCmpNe, kCmpGe, kCmpLe };

struct EventPoint {
  bool in_use = false;
  uint32_t address = 0;
  uint16_t compare = kCmpEq;
  uint16_t access = 3;  // 1 read, 2 write, 3 any
  uint32_t data = 0;
  uint32_t data_mask = 0xFFFFFFFF;
  uint16_t data_compare = 0;  // 0 match, 1 mismatch
  uint16_t size = kAnySize;
};

// Point masks of one event action: bit n-1 selects point n, IR/AR pair n the range
// from point 2n-1 to point 2n; seq non-zero: the action waits for the sequencer.
struct EventAction {
  uint16_t ip = 0, ir = 0, ap = 0, ar = 0, seq = 0;
  bool HasPoints() const { return (ip | ir | ap | ar) != 0; }
};

constexpr size_t kExecutionPoints = 16;
constexpr size_t kAccessPoints = 8;
// Action slots: break, sequencer clear, the four sequencer switches, trace start, stop and
// section, external output, trigger point.
enum ActionSlot : unsigned {
  kActionBreak = 0, kActionSequencerClear = 1, kActionSwitch1 = 2, kActionSwitch4 = 5, kActionTraceStart = 6,
  kActionTraceStop = 7, kActionSection = 8, kActionExternalOutput = 9, kActionTrigger = 10, kActionSlots = 11,
};
// The actions that may wait for the sequencer.
constexpr uint32_t kSequencedActions = 1u << kActionBreak | 1u << kActionTraceStart | 1u << kActionTraceStop |
                                       1u << kActionExternalOutput | 1u << kActionTrigger;

struct EventConfig {
  std::array<EventPoint, kExecutionPoints> execution{};
  std::array<EventPoint, kAccessPoints> access{};
  std::array<EventAction, 16> actions{};
  bool sequencer = false;
  uint16_t first_switch = 0;  // 0 SW1 .. 3 SW4
  uint16_t pass_count = 0;    // 0 counts as 1
};

// The state of the event sequencer: switch k (1-4) waits for its action; when the last switch
// has been passed the pass count times, the sequencer condition holds until a clear.
class Sequencer {
 public:
  void Reset(const EventConfig& config);
  // Moves on by the actions that hit at an instruction (bit n: slot n).
  void Advance(const EventConfig& config, uint32_t hits);
  // With the sequencer off the condition always holds.
  bool Condition(const EventConfig& config) const { return !config.sequencer || reached_; }

 private:
  unsigned state_ = 1;
  uint32_t passes_ = 0;
  bool reached_ = false;
};

// The point's address compared with a PC or data address.
bool EventAddressMatches(const EventPoint& point, uint32_t address);
// Both points of a range pair are in use and the address lies from the first to the second.
inline bool EventRangeContains(const EventPoint& lo, const EventPoint& hi, uint32_t address) {
  return lo.in_use && hi.in_use && address >= lo.address && address <= hi.address;
}
// The point's access kind (1 read, 2 write, 3 any) admits a read or a write.
inline bool EventAccessKindMatches(const EventPoint& point, bool write) {
  return !(point.access == 1 && write) && !(point.access == 2 && !write);
}
// The bits of a value that an access of `size` bytes carries.
inline uint32_t SizeMask(uint32_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }
// The address under the point's mask, inverted when bit 0 of `invert` asks for it; never in
// another address space.
inline bool AccessAddressMatches(const AccessBreakPoint& point, uint32_t address) {
  return AsidMatches(point.asid) &&
         ((((address ^ point.address) & ~point.address_mask) == 0) != ((point.invert & 1) != 0));
}
// An access matches an access break point (address, size, data under masks, inversion).
bool AccessMatches(const AccessBreakPoint& point, uint32_t address, uint32_t size, uint32_t value, bool write);
// An access matches an event access point.
bool EventAccessMatches(const EventPoint& point, uint32_t address, uint32_t size, uint32_t value, bool write);

}  // namespace v850sim
