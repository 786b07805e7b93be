/*
 * Turns the ring's compact slots back into full records when the trace is read. At maps an index,
 * counted from the oldest record, to a slot, and Expand unpacks that slot by its form. Once frames
 * have been overwritten, Orphans finds where the first whole frame begins, and At puts an overflow
 * marker in front of it.
 */
#include "platform/v850sim/trace.h"

#include "platform/v850sim/decoder.h"

namespace v850sim {

namespace {

constexpr uint64_t kTimeTagMask = (uint64_t{1} << 40) - 1;

// Frame kinds of the forms that carry one.
constexpr uint16_t kFormKinds[] = {kFramePlain,  kFrameTrigger, kFrameWrite1,   kFrameRead1,
                                   kFrameWrite2, kFrameRead2,   kFrameBusFetch, kFrameBusData};

TraceRecord Expand(const TraceSlot& slot) {
  TraceRecord record;
  record.number = slot.number;
  record.address = slot.address;
  record.time = slot.time & kTimeTagMask;
  // The table is indexed by FrameForm, so its order must follow that enum.
  record.kind = kFormKinds[static_cast<size_t>(slot.form)];
  switch (slot.form) {
    case FrameForm::kInstruction:
    case FrameForm::kTrigger: {
      const uint8_t taken = slot.taken, arrived = slot.arrived;
      const bool has_taken = taken != kBranchNone, has_arrived = arrived != kBranchNone;
      if (slot.form == FrameForm::kInstruction)
        record.kind = has_taken && has_arrived ? kFrameBranchBoth
                      : has_taken              ? kFrameBranchTaken
                      : has_arrived            ? kFrameBranchTarget
                                               : kFramePlain;
      // Taken goes in the low byte and arrived in the high one: kBranchJr (4) with kBranchJarl (5)
      // gives 0x0504. An absent branch leaves 0, which is also kBranchInt, so for instruction
      // frames the kind tells them apart.
      record.branch = static_cast<uint16_t>((has_taken ? taken : 0) | (has_arrived ? arrived << 8 : 0));
      record.size_code = 4;
      uint16_t code[4];
      for (size_t i = 0; i < 4; ++i) code[i] = static_cast<uint16_t>(slot.payload >> (16 * i));
      // The eight bytes can run past the instruction; what lies beyond its decoded length is
      // dropped and stays 0 in the record.
      const unsigned halfwords = Decode(code).len / 2u;
      for (size_t i = 0; i < halfwords; ++i) record.code[i] = code[i];
      break;
    }
    case FrameForm::kBusFetch:
    case FrameForm::kBusData:
      record.size_code = kBusSizeCode;
      record.data = static_cast<uint16_t>(slot.payload);
      record.code[0] = static_cast<uint16_t>(slot.payload >> 16);
      record.code[1] = static_cast<uint8_t>(slot.payload >> 32);
      record.status = static_cast<uint16_t>(slot.payload >> 40);
      break;
    default:
      record.data = static_cast<uint32_t>(slot.payload);
      record.access = static_cast<uint16_t>(slot.payload >> 32);
      break;
  }
  return record;
}

}  // namespace

// A frame begins with its instruction; the data and bus records after it carry its number.
size_t TraceBuffer::Orphans() const {
  if (!Lost()) return 0;
  size_t n = 0;
  // After a loss Next() is the oldest slot. With capacity 4 and 6 written that is slot 2; if it
  // holds data and slot 3 an instruction, the result is 1.
  for (const size_t kept = Kept(); n < kept; ++n) {
    const FrameForm form = slots_[(Next() + n) % capacity_].form;
    if (form == FrameForm::kInstruction || form == FrameForm::kTrigger) break;
  }
  return n;
}

TraceRecord TraceBuffer::At(size_t index) const {
  const size_t oldest = Lost() ? (Next() + Orphans()) % capacity_ : 0;
  if (Lost()) {
    if (index == 0) {
      TraceRecord marker;
      marker.number = slots_[oldest].number - 1;
      marker.kind = kFrameOverflow;
      marker.time = slots_[oldest].time & kTimeTagMask;
      return marker;
    }
    // The marker took index 0, so index 1 is the oldest whole frame.
    --index;
  }
  return Expand(slots_[(oldest + index) % capacity_]);
}

}  // namespace v850sim
