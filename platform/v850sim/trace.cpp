#include "platform/v850sim/trace.h"

namespace v850sim {

void TraceBuffer::Push(const TraceRecord& record) {
  if (ring_.size() < capacity_) {
    ring_.push_back(record);
    return;
  }
  ring_[head_] = record;
  if (++head_ == ring_.size()) head_ = 0;
  lost_ = true;
}

TraceRecord TraceBuffer::At(size_t index) const {
  if (lost_) {
    if (index == 0) {
      TraceRecord marker;
      marker.number = ring_[head_].number - 1;
      marker.kind = kFrameOverflow;
      marker.time = ring_[head_].time;
      return marker;
    }
    --index;
  }
  return ring_[(head_ + index) % ring_.size()];
}

}  // namespace v850sim
