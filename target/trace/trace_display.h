// Browsing the trace: the TD command page by page, and the frame lines the History view asks for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "target/trace/trace_frames.h"

// The History view's line-count table: one entry per frame index.
constexpr uint32_t kHistoryFrames = 524288;
constexpr uint16_t kHistoryUnformatted = 0xFFFF;

// Reads the bounds into gTraceView; TD prints "Trace Data  = first to last" or "No Trace Data".
// 0 when the trace is empty or cannot be read.
int ShowTraceDataRange();
// One page of frames from the TD position (the rest of a frame cut at the last page's end first).
void PrintTracePage();
void TdCommand();
// Line down at TD's prompt: the next line of the listing (of the frame a page cut, or of the next
// frame).
void ContinueTraceListing();

// 1 while the target is stopped, or while it runs with the history readable.
bool CanReadTrace();
// The History view's rebuild: the lines to offer (frame count + 64), or 1 when the trace cannot
// be shown (also while the target runs and it cannot be read).
uint32_t PrepareTraceRecord();
// The History view's text of the frame at gTraceView.frameIndex, decoded or as a raw dump:
// NUL-separated lines into buffer. The table takes the frame's line count
// and 0 for the numbers skipped up to the frame reached, whose index gTraceView.frameIndex then
// holds. The number of lines, -1 when no frame could be read.
int FetchTraceLine(char* buffer, size_t size, bool decoded);
// The column header of the History view's display kind.
void FetchTraceHeader(char* buffer, size_t size, bool decoded);

void InstallTraceDisplay();
