// The text of trace frames: the column headers, the decoded listing (disassembly, label and
// source line, data accesses, branch annotations, time tags) and the raw dump.
#pragma once
#include <cstdint>
#include <string>

#include "target/trace/trace_frames.h"

// PrintTraceFrame's flags.
constexpr uint16_t kTraceHeader = 0x8000;

// The frame TD prints next (its number); PrintTraceFrame advances it.
extern uint32_t gTracePosition;
// TD flags: kTraceDecoded, kTraceFillBackwards, and kTraceInHistory while the History view
// fetches its lines.
constexpr uint16_t kTraceInHistory = 0x0100;
extern uint16_t gTdFlags;
// The time tag of the first frame, the origin of relative time tags.
extern uint64_t gTraceTimeOrigin;

// "sss,sss,mmm,uuu.tus" of a 40-bit count of 100 ns units.
std::string FormatTimeTag(uint64_t tag);
// The 40-bit tag of a record; all ones when the record has none.
uint64_t TimeTagOf(const TraceFrameInfo& info);
constexpr uint64_t kNoTimeTag = 0xFFFFFFFFFFull;

// With kTraceHeader the column header of the display kind; otherwise the frame at
// gTracePosition (or, filling backwards, the last one at or before it), after which the position
// is the next frame number. 0, or 1 when no frame could be read.
int PrintTraceFrame(uint16_t flags);
// The columns a frame number takes: 7, or as many as the trace's largest number needs; every
// column after it moves right by the difference.
int FrameNumberWidth();
// True when the probe model keeps time tags.
bool TraceHasTimeTags();
