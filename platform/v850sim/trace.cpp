#include "platform/v850sim/trace.h"

namespace v850sim {

void TraceBuffer::Push(const TraceRecord& record) {
  if (size_ < ring_.size()) {
    size_t slot = head_ + size_;
    if (slot >= ring_.size()) slot -= ring_.size();
    ring_[slot] = record;
    ++size_;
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
