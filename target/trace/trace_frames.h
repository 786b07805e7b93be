// The probe's trace memory as frames: a cache of raw records around the frame asked for, the
// records of one frame grouped under their frame number, and the decoded form the display reads.
#pragma once
#include <cstdint>

// One record of a frame, decoded from the probe's raw 80-byte record.
struct TraceFrameInfo {
  uint32_t kind;       // frame kind (status); bit 15: the frame carries no data
  uint32_t number;     // frame number
  uint32_t address;    // address of a code frame, data address or first value
  uint32_t dataSize;   // data size code: 4 and 5 instruction fetches
  uint32_t data;
  uint32_t branch;     // branch kinds (low byte left here, high byte arrived by), or access size
  uint32_t access;     // bits 0-3 size, bit 8 I/O space
  uint32_t marker;     // bit 2 marks the frame
  uint32_t external;   // external probe bits 0-3
  int32_t repeat;      // further records of the frame; -1 marks a gap
  uint16_t code[4];    // instruction halfwords, or bus-trace event indexes
  uint32_t second;     // access ID / second data word
  uint16_t kind2;
  uint32_t timeLow;    // time tag in 100 ns units: low word
  uint32_t timeHigh;   //   and the high part (low 8 bits)
  uint16_t busStatus;
  uint16_t busSecond;
};

constexpr int kTraceCacheSlots = 400;
// ReadTraceFrame's results besides 0.
constexpr int32_t kTraceEnd = 0x10000000;
constexpr int32_t kTraceUnreadable = -1;

// Frame kinds of the bus trace.
constexpr uint32_t kTraceBusCode = 256, kTraceBusAccess = 257;

// Frame numbers are unsigned and wrap after 0xFFFFFFFF; a trace never spans half of that, so the
// difference of two numbers, as an i32, orders them.
inline bool FrameBefore(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }
// A number outside the frames first..last lies before them when it is below first, or, when the
// numbers wrap inside the trace, when it is nearer to first than to last.
inline bool FrameBeforeTrace(uint32_t n, uint32_t first, uint32_t last) {
  return first <= last ? n < first : first - n <= n - last;
}

// The record TD and the History view share.
struct TraceViewRecord {
  int32_t frameIndex;   // relative to the first frame
  uint32_t last;        // last frame number
  uint32_t first;       // first frame number
  uint32_t count;       // last - first
  uint16_t lines;       // lines of the fetched frame
  uint16_t* lineTable;  // the History view's line count per frame index, or none
  bool empty;           // no frames, or the trace could not be read
};
extern TraceViewRecord gTraceView;
// Where frame n lies from the first frame: 0 .. count inside the trace.
inline uint32_t FrameOffset(uint32_t n) { return n - gTraceView.first; }
inline bool FrameInTrace(uint32_t n) { return FrameOffset(n) <= gTraceView.count; }
constexpr uint16_t kTraceDecoded = 0x0002;
constexpr uint16_t kTraceFillBackwards = 0x0010;

// Display options: bits 0-1 the last display kind, bit 1 the history read form. The time-tag flag: 1 absolute time tags, 0 relative to the first frame.
constexpr uint16_t kTraceOptionHistoryForm = 0x0002;
extern uint16_t gTraceDisplayOptions;
extern uint16_t gTraceTimeTagFlag;

// Opens the trace at frame (QMX_TRACE_OLDEST, QMX_TRACE_NEWEST or a frame number); plain reads
// in mode 0, else in the form the display options ask for. Results other than 0, 95 and 229 are
// reported. The cache is invalid afterwards.
uint32_t OpenTraceAt(uint32_t frame, bool plain);
// The first and last frame numbers; false when the trace is empty or cannot be read.
bool FindTraceBounds(uint32_t* first, uint32_t* last);
// Record k of the frame numbered n, or of the next frame that occurs after n (a frame below the
// first frame reads the first). 0, kTraceEnd past the last frame, kTraceUnreadable.
int32_t ReadTraceFrame(uint32_t n, int k, TraceFrameInfo* info);
// The cache is read again at the next frame read.
void InvalidateTraceCache();
// A new program image in the target: what the trace recorded ran the old one. The probe's
// initialisation is the call that empties the trace; it keeps memory, registers and settings.
void ClearTraceMemory();
