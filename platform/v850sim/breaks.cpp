/*
 * Decides whether an instruction address or a data access meets a breakpoint, access break or
 * event point, and steps the event sequencer. The breakpoint set keeps a sorted vector beside a
 * bitmap, and the two must change together, because Contains takes a clear bit as proof of a miss.
 * The match functions keep no state and judge one point at a time. The sequencer receives the hits
 * of an instruction as a bit mask and remembers its progress between calls.
 */
#include "platform/v850sim/breaks.h"

#include <algorithm>

namespace v850sim {

bool BreakpointSet::Add(uint32_t address) {
  auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
  // Tested before the capacity, so adding a present address succeeds even in a full table.
  if (it != addresses_.end() && *it == address) return true;
  if (addresses_.size() >= kCapacity) return false;
  addresses_.insert(it, address);
  // Address bits 1 to 12 choose the bit. 0x2004 and 0x0004 both give bit 2, so a set bit only
  // calls for the exact search.
  filter_.set((address >> 1) & (kFilterBits - 1));
  return true;
}

void BreakpointSet::Remove(uint32_t address) {
  auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
  if (it == addresses_.end() || *it != address) return;
  addresses_.erase(it);
  // The bit can't just be cleared, since a remaining address may share it.
  RebuildFilter();
}

void BreakpointSet::Clear() {
  addresses_.clear();
  filter_.reset();
}

bool BreakpointSet::ContainsSlow(uint32_t address) const {
  return std::binary_search(addresses_.begin(), addresses_.end(), address);
}

void BreakpointSet::RebuildFilter() {
  filter_.reset();
  for (uint32_t address : addresses_) filter_.set((address >> 1) & (kFilterBits - 1));
}

bool EventAddressMatches(const EventPoint& point, uint32_t address) {
  switch (point.compare) {
    case kCmpEq: return address == point.address;
    case kCmpLt: return address < point.address;
    case kCmpGt: return address > point.address;
    case kCmpOn: return true;
    case kCmpNe: return address != point.address;
    case kCmpGe: return address >= point.address;
    case kCmpLe: return address <= point.address;
    default: return false;
  }
}

namespace {

// Compares only bits that the access carries and the mask doesn't exclude. For one byte, 0x1234
// matches 0x0034; a mask of all ones matches any value.
bool DataMatches(uint32_t value, uint32_t size, uint32_t data, uint32_t dont_care) {
  return ((value ^ data) & ~dont_care & SizeMask(size)) == 0;
}

}  // namespace

bool AccessMatches(const AccessBreakPoint& point, uint32_t address, uint32_t size, uint32_t value, bool write) {
  switch (point.kind) {
    case kAccessRead: if (write) return false; break;
    case kAccessWrite: if (!write) return false; break;
    case kAccessAny: break;
    default: return false;
  }
  if (point.size != kAnySize && point.size != size) return false;
  const bool address_hit = AccessAddressMatches(point, address);
  bool data_hit = DataMatches(value, size, point.data, point.data_mask);
  // Inverts the data result alone; kind and size must still fit.
  if (point.invert & 2) data_hit = !data_hit;
  return address_hit && data_hit;
}

bool EventAccessMatches(const EventPoint& point, uint32_t address, uint32_t size, uint32_t value, bool write) {
  if (!point.in_use) return false;
  if (!EventAccessKindMatches(point, write)) return false;
  if (point.size != kAnySize && point.size != size) return false;
  if (!EventAddressMatches(point, address)) return false;
  const bool data_hit = DataMatches(value, size, point.data, point.data_mask);
  return point.data_compare == 1 ? !data_hit : data_hit;
}

void Sequencer::Reset(const EventConfig& config) {
  // Switches count from 1 here and from 0 in the configuration; values above 3 mean the fourth
  // switch.
  state_ = std::min<unsigned>(config.first_switch, 3) + 1;
  passes_ = 0;
  reached_ = false;
}

void Sequencer::Advance(const EventConfig& config, uint32_t hits) {
  if (!config.sequencer) return;
  // In state 3 this tests bit 4, the third switch. One call passes at most one switch, even if
  // several hit, and none once the condition is reached.
  if (!reached_ && (hits >> (kActionSwitch1 + state_ - 1) & 1)) {
    if (state_ < 4) {
      ++state_;
    } else {
      state_ = std::min<unsigned>(config.first_switch, 3) + 1;
      // With first_switch 2 and pass_count 2, the hits SW3, SW4, SW3, SW4 fulfil the condition.
      reached_ = ++passes_ >= std::max<uint32_t>(config.pass_count, 1);
    }
  }
  // Handled last, so a clear wins over a switch passed at the same instruction.
  if (hits >> kActionSequencerClear & 1) Reset(config);
}

}  // namespace v850sim
