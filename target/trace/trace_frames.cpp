#include "target/trace/trace_frames.h"

#include <cstring>

#include "platform/probe/byte_codec.h"
#include "target/events/event_resources.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

TraceViewRecord gTraceView{};
uint16_t gTraceDisplayOptions = 0;
uint16_t gTraceTimeTagFlag = 0;

namespace {

// Raw record fields the probe's header leaves to the debugger.
constexpr size_t kRawSecondWord = 12;
constexpr size_t kRawRepeat = 28;
constexpr size_t kRawKind2 = 30;
constexpr size_t kRawBusStatus = 72;
constexpr size_t kRawBusSecond = 74;

struct TraceCacheState {
  uint32_t openedAt = 0;  // the frame the probe was opened at for this fill
  int filled = 0;        // slots holding records
  bool valid = false;
  bool reachedEnd = false;  // the fill met the end of the trace
};
TraceCacheState gCache;

uint8_t* Slot(int i) { return gTraceCache + static_cast<size_t>(i) * QMX_FRAME_SIZE; }
uint32_t SlotNumber(int i) { return qmx::get_u32(Slot(i), QMX_FRAME_NUMBER); }

void EmptySlots(int from) {
  for (int i = from; i < kTraceCacheSlots; ++i) std::memset(Slot(i), 0, QMX_FRAME_SIZE);
}

// Reads up to 400 records from frame `at`; the first record of each frame counts the further
// records of its frame. 0, or the result of ReadTraceFrame that ends the request.
int32_t FillCache(uint32_t at) {
  gCache = TraceCacheState{};
  // The numbers the open request takes for "oldest" and "newest" open one frame earlier.
  if (at == static_cast<uint32_t>(QMX_TRACE_OLDEST) || at == static_cast<uint32_t>(QMX_TRACE_NEWEST)) --at;
  if (OpenTraceAt(at, true) != 0) {
    EmptySlots(0);
    gCache.valid = true;
    return kTraceUnreadable;
  }
  gCache.openedAt = at;
  gCache.valid = true;
  int head = -1;
  for (int i = 0; i < kTraceCacheSlots; ++i) {
    const uint32_t result = EmuReadTraceEx2(Slot(i));
    if (result == QMX_TRACE_END) {
      gCache.reachedEnd = true;
      EmptySlots(i);
      break;
    }
    if (result != QMX_OK) {
      CheckEmuResult(result);
      EmptySlots(i);
      return kTraceEnd;
    }
    gCache.filled = i + 1;
    qmx::put_u16(Slot(i), kRawRepeat, 0);
    if (head >= 0 && SlotNumber(head) == SlotNumber(i)) {
      qmx::put_u16(Slot(head), kRawRepeat, static_cast<uint16_t>(qmx::get_u16(Slot(head), kRawRepeat) + 1));
    } else {
      head = i;
    }
  }
  return 0;
}

// The cache holds frame n when it was opened at or before n and its records reach n.
bool CacheHolds(uint32_t n) {
  if (!gCache.valid || FrameBefore(n, gCache.openedAt) || gCache.filled == 0) return false;
  return gCache.reachedEnd || FrameBefore(n, SlotNumber(gCache.filled - 1));
}

void DecodeTraceFrame(const uint8_t* raw, TraceFrameInfo* info) {
  info->kind = qmx::get_u16(raw, QMX_FRAME_KIND);
  info->number = qmx::get_u32(raw, QMX_FRAME_NUMBER);
  info->address = qmx::get_u32(raw, QMX_FRAME_ADDRESS);
  info->dataSize = qmx::get_u16(raw, QMX_FRAME_SIZE_CODE);
  info->data = qmx::get_u32(raw, QMX_FRAME_DATA);
  info->branch = qmx::get_u16(raw, QMX_FRAME_BRANCH);
  info->access = qmx::get_u16(raw, QMX_FRAME_ACCESS);
  info->marker = qmx::get_u16(raw, QMX_FRAME_MARKER);
  info->external = qmx::get_u16(raw, QMX_FRAME_EXTERNAL);
  info->repeat = static_cast<int16_t>(qmx::get_u16(raw, kRawRepeat));
  for (int i = 0; i < 4; ++i) info->code[i] = qmx::get_u16(raw, QMX_FRAME_CODE + 2 * static_cast<size_t>(i));
  info->second = qmx::get_u32(raw, kRawSecondWord);
  info->kind2 = qmx::get_u16(raw, kRawKind2);
  info->timeLow = qmx::get_u32(raw, QMX_FRAME_TIME_LOW);
  info->timeHigh = qmx::get_u32(raw, QMX_FRAME_TIME_HIGH);
  info->busStatus = qmx::get_u16(raw, kRawBusStatus);
  info->busSecond = qmx::get_u16(raw, kRawBusSecond);
}

}  // namespace

uint32_t OpenTraceAt(uint32_t frame, bool plain) {
  uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
  uint16_t mode = QMX_TRACE_PLAIN;
  if (!plain && (gTraceDisplayOptions & kTraceOptionHistoryForm))
    mode = gTraceTimeTagFlag ? QMX_TRACE_HISTORY_TIME : QMX_TRACE_HISTORY;
  qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, frame);
  qmx::put_u16(request, QMX_TRACE_OPEN_MODE, mode);
  qmx::put_u16(request, QMX_TRACE_OPEN_MODE + 2, 128);
  const uint32_t result = EmuOpenTraceEx2(request);
  if (result != QMX_OK && result != QMX_TRACE_EMPTY && result != QMX_TRACE_END) CheckEmuResult(result);
  gCache.valid = false;
  ReadTraceEventNames();
  return result;
}

bool FindTraceBounds(uint32_t* first, uint32_t* last) {
  *first = *last = 0;
  uint8_t raw[QMX_FRAME_SIZE];
  if (OpenTraceAt(static_cast<uint32_t>(QMX_TRACE_OLDEST), false) != QMX_OK || EmuReadTraceEx2(raw) != QMX_OK)
    return false;
  *first = qmx::get_u32(raw, QMX_FRAME_NUMBER);
  if (OpenTraceAt(static_cast<uint32_t>(QMX_TRACE_NEWEST), true) != QMX_OK || EmuReadTraceEx2(raw) != QMX_OK)
    return false;
  *last = qmx::get_u32(raw, QMX_FRAME_NUMBER);
  return true;
}

int32_t ReadTraceFrame(uint32_t n, int k, TraceFrameInfo* info) {
  if (!gTraceCache || k < 0 || k >= kTraceCacheSlots) return kTraceUnreadable;
  // A reopen at n - 200 keeps frames on both sides cached; at n, a frame of many records fits.
  uint32_t reopenAt = n - kTraceCacheSlots / 2;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!CacheHolds(n)) {
      const int32_t filled = FillCache(reopenAt);
      if (filled != 0) return filled;
    }
    int slot = 0;
    while (slot < gCache.filled && FrameBefore(SlotNumber(slot), n)) ++slot;
    if (slot >= gCache.filled) {
      if (gCache.reachedEnd || reopenAt == n) return kTraceEnd;
      reopenAt = n;
      gCache.valid = false;
      continue;
    }
    const uint32_t found = SlotNumber(slot);
    // A frame that reaches the end of a full cache may have records past it: read it from its
    // start. The probe clamps an open before the oldest frame, so a reopen at n - 200 can bring
    // back the same records.
    if (slot > 0 && !gCache.reachedEnd && SlotNumber(gCache.filled - 1) == found) {
      reopenAt = n = found;
      gCache.valid = false;
      continue;
    }
    if (slot + k >= gCache.filled || SlotNumber(slot + k) != found) return kTraceEnd;
    DecodeTraceFrame(Slot(slot + k), info);
    return 0;
  }
  return kTraceEnd;
}

void InvalidateTraceCache() { gCache.valid = false; }

void ClearTraceMemory() {
  if (gTraceHardware & 1) CheckEmuResult(EmuInit());
  InvalidateTraceCache();
}
