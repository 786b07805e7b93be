// Trace recording on/off and reading the trace memory frame by frame.
#include <algorithm>

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

using qmx_impl::CallScope;
using qmx_impl::probe;
using qmx_test::Call;

namespace {

// The frame buffer must hold QMX_FRAME_SIZE bytes. It is zeroed first, so bytes that no field
// covers are defined.
void EncodeFrame(const v850sim::TraceRecord& record, uint16_t mode, uint8_t* frame) {
  std::fill(frame, frame + QMX_FRAME_SIZE, 0);
  qmx::put_u32(frame, QMX_FRAME_NUMBER, record.number);
  qmx::put_u32(frame, QMX_FRAME_ADDRESS, record.address);
  qmx::put_u32(frame, QMX_FRAME_DATA, record.data);
  qmx::put_u16(frame, QMX_FRAME_KIND, record.kind);
  qmx::put_u16(frame, QMX_FRAME_SIZE_CODE, record.size_code);
  qmx::put_u16(frame, QMX_FRAME_BRANCH, record.branch);
  qmx::put_u16(frame, QMX_FRAME_ACCESS, record.access);
  for (size_t i = 0; i < record.code.size(); ++i) qmx::put_u16(frame, QMX_FRAME_CODE + 2 * i, record.code[i]);
  qmx::put_u16(frame, QMX_FRAME_BUS_STATUS, record.status);
  // The time tag has 40 bits: 0x123456789A is stored as low 0x3456789A and high 0x12.
  // QMX_TRACE_HISTORY carries no time and gets all 40 bits set instead.
  const bool tagged = mode != QMX_TRACE_HISTORY;
  qmx::put_u32(frame, QMX_FRAME_TIME_LOW, tagged ? static_cast<uint32_t>(record.time) : 0xFFFFFFFFu);
  qmx::put_u32(frame, QMX_FRAME_TIME_HIGH, tagged ? static_cast<uint32_t>(record.time >> 32) & 0xFF : 0xFF);
}

}  // namespace

// Works on a running target too, so recording can be switched in the middle of a run.
uint32_t QmxTrace(uint32_t handle, uint32_t on) {
  CallScope call(Call::kTrace, handle);
  if (call.refusal()) return call.Done(call.refusal());
  call.Note(0, 0, on);
  if (on > 1) return call.Done(QMX_ERR_PARAMETER);
  probe().machine->SetTraceEnabled(on == 1);
  return call.Done(QMX_OK);
}

uint32_t QmxOpenTraceEx2(uint32_t handle, const uint8_t* request) {
  CallScope call(Call::kOpenTraceEx2, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!request) return call.Done(QMX_ERR_PARAMETER);
  qmx_impl::Probe& p = probe();
  const int32_t wanted = static_cast<int32_t>(qmx::get_u32(request, QMX_TRACE_OPEN_FRAME));
  const uint16_t mode = qmx::get_u16(request, QMX_TRACE_OPEN_MODE);
  call.Note(static_cast<uint32_t>(wanted), 0, mode);
  if (mode != QMX_TRACE_PLAIN && mode != QMX_TRACE_HISTORY && mode != QMX_TRACE_HISTORY_TIME)
    return call.Done(QMX_ERR_PARAMETER);
  const v850sim::TraceBuffer& buffer = p.machine->trace_buffer();
  // The old reading position is given up before the buffer is looked at. After an empty or still
  // recording result, reads return QMX_TRACE_END, whereas a parameter error above leaves the
  // earlier position usable.
  p.trace_open = false;
  if (buffer.Count() == 0) return call.Done(QMX_TRACE_EMPTY);
  // Only active recording blocks reading: a running target whose recording has stopped can be
  // read.
  if (p.running && p.machine->trace_recording()) return call.Done(QMX_TRACE_RECORDING);

  // Frame numbers wrap after 0xFFFFFFFF: the ring is ordered by the distance from its oldest,
  // and a frame outside it lies before the oldest when that distance is negative as an i32.
  const uint32_t oldest = buffer.At(0).number;
  // Unsigned subtraction carries the distance over the wrap: from oldest 0xFFFFFFFE to newest 3
  // the span is 5.
  const uint32_t span = buffer.At(buffer.Count() - 1).number - oldest;
  // With that ring, frame 1 has distance 3 and is found directly. Frame 10 has distance 12, beyond
  // the span but positive, and becomes the newest. Frame 0xFFFFFFF0 has distance 0xFFFFFFF2,
  // negative when signed, and becomes the oldest.
  uint32_t distance = static_cast<uint32_t>(wanted) - oldest;
  if (wanted == QMX_TRACE_OLDEST) distance = 0;
  else if (wanted == QMX_TRACE_NEWEST) distance = span;
  else if (distance > span) distance = static_cast<int32_t>(distance) < 0 ? 0 : span;
  // Find the first record of the frame.
  size_t lo = 0, hi = buffer.Count();
  // A lower bound over distances, which keep rising across the wrap where raw numbers would not.
  // Records sharing a frame number yield the first of them, and a number absent from the ring
  // yields the next later record. The distance never exceeds the span, so the search ends on an
  // existing record.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (buffer.At(mid).number - oldest < distance) lo = mid + 1;
    else hi = mid;
  }
  p.trace_open = true;
  // The cursor is an index into the buffer, not a frame number.
  p.trace_cursor = lo;
  p.trace_mode_read = mode;
  return call.Done(QMX_OK);
}

uint32_t QmxReadTraceEx2(uint32_t handle, uint8_t* frame) {
  CallScope call(Call::kReadTraceEx2, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!frame) return call.Done(QMX_ERR_PARAMETER);
  qmx_impl::Probe& p = probe();
  const v850sim::TraceBuffer& buffer = p.machine->trace_buffer();
  // Reading without a successful open and reading past the last record give the same code.
  if (!p.trace_open || p.trace_cursor >= buffer.Count()) return call.Done(QMX_TRACE_END);
  // Each read moves on by one record and uses the mode chosen at the open.
  EncodeFrame(buffer.At(p.trace_cursor++), p.trace_mode_read, frame);
  return call.Done(QMX_OK);
}
