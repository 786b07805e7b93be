#include "target/trace/trace_display.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/gui_commands.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/text_page.h"
#include "target/probe/probe_connection.h"
#include "target/events/target_commands.h"
#include "target/trace/trace_lines.h"

namespace {

constexpr MessageNumber MSG_NO_TRACE_DATA = 65;
constexpr uint16_t kTdActive = 0x2000;
// The lines of one frame: its records, label, source and time lines.
constexpr size_t kFrameTextSize = 16384;

// Where the last page stopped inside a frame: its number and the lines of it already shown.
struct PageCut {
  bool active = false;
  uint32_t frame = 0;
  int shown = 0;
};
PageCut gPageCut;

char gFrameText[kFrameTextSize];

int PageRows() {
  Viewport v = GetViewport(0);
  return std::max(4, v.end - v.top);
}

// The lines of the frame at gTracePosition into gFrameText; -1 when none could be formatted.
int CaptureFrame() {
  int result = 1;
  BeginLineCapture(gFrameText, sizeof gFrameText);
  RunGuardedRegion(AfterAbort::Skip, [&] { result = PrintTraceFrame(0); });
  ConsolePutChar('\n');  // the capture keeps only ended lines
  const int lines = static_cast<int>(EndLineCapture());
  return result == 0 ? lines : -1;
}

const char* NextLine(const char* line) { return line + std::strlen(line) + 1; }

bool TraceEmptyReported() {
  if (ShowTraceDataRange()) return false;
  ReportError(MSG_NO_TRACE_DATA);
  return true;
}

// Frame numbers of a range: a, "a,b" or ",b"; false after message 0.
bool ReadFrameRange(uint32_t* a, uint32_t* b, bool* hasEnd) {
  RadixScope radix(10);
  SkipBlanks();
  *hasEnd = false;
  *a = gTracePosition;
  if (*gLexPos != ',' && *gLexPos != 0) *a = GetArgument();
  SkipBlanks();
  if (*gLexPos == ',') {
    *b = GetNextArgument();
    *hasEnd = true;
  }
  if (gErrorFlag) {
    ReportError(MSG_ADDRESS_ERROR);
    return false;
  }
  if (*hasEnd && (!FrameInTrace(*a) || !FrameInTrace(*b) || FrameOffset(*b) < FrameOffset(*a))) {
    ReportError(MSG_ADDRESS_ERROR);
    return false;
  }
  return true;
}

// D, L and U: a range of frames in the display kind given, or a page from a.
void ShowRange(bool decoded) {
  gTdFlags = static_cast<uint16_t>(decoded ? (gTdFlags | kTraceDecoded) : (gTdFlags & ~kTraceDecoded));
  uint32_t a = 0, b = 0;
  bool hasEnd = false;
  if (!ReadFrameRange(&a, &b, &hasEnd)) return;
  // A page from below the first frame starts at it; past the last frame there is none.
  const bool before = !FrameInTrace(a) && FrameBeforeTrace(a, gTraceView.first, gTraceView.last);
  if (!FrameInTrace(a) && !before) {
    ReportError(MSG_ADDRESS_ERROR);
    return;
  }
  gPageCut = PageCut{};
  gTracePosition = before ? gTraceView.first : a;
  if (!hasEnd) {
    PrintTracePage();
    return;
  }
  PrintTraceFrame(kTraceHeader);
  gDumpContinuation = kContinueTrace;
  while (FrameOffset(gTracePosition) <= FrameOffset(b)) {
    const int lines = CaptureFrame();
    if (lines < 0) break;
    const char* line = gFrameText;
    for (int i = 0; i < lines; ++i, line = NextLine(line)) {
      ConsolePutChar('\n');
      ConsolePutString(line);
    }
    if (CheckBreakKey()) break;
  }
}

// Moves the page start by n pages (negative: back).
void MovePages(int n) {
  const int rows = PageRows();
  const int64_t count = gTraceView.count;
  int64_t start = int64_t{FrameOffset(gTracePosition)} + int64_t{n - 1} * rows;
  if (start >= count) start = n > 0 ? count - 1 : 0;
  if (start < 0) start = 0;
  gTracePosition = gTraceView.first + static_cast<uint32_t>(start);
  gPageCut = PageCut{};
  PrintTracePage();
}

// The page that ends with the last frame: frames are formatted backwards from it until their
// lines fill the page; the oldest of them may show only its last lines.
void PrintLastPage() {
  PrintTraceFrame(kTraceHeader);
  gDumpContinuation = kContinueTrace;
  gPageCut = PageCut{};
  const size_t room = static_cast<size_t>(std::max(1, PageRows() - 3));
  std::vector<std::string> page;  // newest frame first, its lines in reverse
  gTdFlags |= kTraceFillBackwards;
  for (int64_t n = gTraceView.count; page.size() < room && n >= 0;) {
    gTracePosition = gTraceView.first + static_cast<uint32_t>(n);
    const int lines = CaptureFrame();
    if (lines < 0) break;
    std::vector<const char*> frame;
    for (const char* line = gFrameText; static_cast<int>(frame.size()) < lines; line = NextLine(line))
      frame.push_back(line);
    for (auto it = frame.rbegin(); it != frame.rend() && page.size() < room; ++it) page.emplace_back(*it);
    // Before the frame reached, which the position stands one past.
    n = std::min<int64_t>(n - 1, int64_t{static_cast<int32_t>(FrameOffset(gTracePosition))} - 2);
    if (CheckBreakKey()) break;
  }
  gTdFlags &= static_cast<uint16_t>(~kTraceFillBackwards);
  for (auto it = page.rbegin(); it != page.rend(); ++it) {
    ConsolePutChar('\n');
    ConsolePutString(it->c_str());
  }
  gTracePosition = gTraceView.last + 1;
}

int ReadPageCount() {
  RadixScope radix(10);
  SkipBlanks();
  if (*gLexPos == 0) return 1;
  const int n = static_cast<int>(GetArgument());
  return gErrorFlag || n <= 0 ? 1 : n;
}

}  // namespace

int ShowTraceDataRange() {
  uint32_t first = 0, last = 0;
  const bool found = FindTraceBounds(&first, &last);
  const bool console = !(gTdFlags & kTraceInHistory);
  gTraceView.empty = !found;
  if (!found) {
    gTraceView.first = gTraceView.last = gTraceView.count = 0;
    if (console) ConsolePutString("\n No Trace Data");
    return 0;
  }
  gTraceView.first = first;
  gTraceView.last = last;
  gTraceView.count = last - first;
  TraceFrameInfo origin{};
  gTraceTimeOrigin = ReadTraceFrame(first, 0, &origin) == 0 ? TimeTagOf(origin) : 0;
  if (gTraceTimeOrigin == kNoTimeTag) gTraceTimeOrigin = 0;
  if (console) ConsolePrintf("\n Trace Data  = %u to %u", first, last);
  return 1;
}

void PrintTracePage() {
  PrintTraceFrame(kTraceHeader);
  gDumpContinuation = kContinueTrace;
  const int room = std::max(1, PageRows() - 3);
  int shown = 0;
  int skip = 0;
  if (gPageCut.active) {
    gTracePosition = gPageCut.frame;
    skip = gPageCut.shown;
    gPageCut = PageCut{};
  }
  while (shown < room && FrameInTrace(gTracePosition)) {
    const int lines = CaptureFrame();
    if (lines < 0) break;
    const char* line = gFrameText;
    for (int i = 0; i < lines; ++i, line = NextLine(line)) {
      if (i < skip) continue;
      if (shown == room) {
        gPageCut = PageCut{true, gTracePosition - 1, i};
        return;
      }
      ConsolePutChar('\n');
      ConsolePutString(line);
      ++shown;
    }
    skip = 0;
    if (CheckBreakKey()) break;
  }
}

void TdCommand() {
  if (!(gTraceHardware & 1)) {
    ReportCommandError();
    return;
  }
  gTdFlags = kTdActive | kTraceDecoded;
  gTraceDisplayOptions |= kTraceOptionHistoryForm;
  gPageCut = PageCut{};
  if (TraceEmptyReported()) return;
  gTracePosition = gTraceView.first;
  for (;;) {
    gErrorFlag = 0;
    ConsolePutString("\n*");
    ReadCommandLine();
    SkipBlanks();
    const bool more = FrameInTrace(gTracePosition) || gPageCut.active;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*gLexPos)));
    if (c) ++gLexPos;
    switch (c) {
      case 0:
        if (more) PrintTracePage();
        break;
      case '-': {
        SkipBlanks();
        const char next = static_cast<char>(std::toupper(static_cast<unsigned char>(*gLexPos)));
        if (next == 'B') {
          PrintLastPage();
          break;
        }
        if (next == 'P') ++gLexPos;
        MovePages(-ReadPageCount());
        break;
      }
      case '.':
      case 'Q':
        return;
      case 'B':
        gTracePosition = gTraceView.first;
        gPageCut = PageCut{};
        PrintTracePage();
        break;
      case 'D': ShowRange(false); break;
      case 'L':
      case 'U': ShowRange(true); break;
      case 'N': {
        RadixScope radix(10);
        SkipBlanks();
        const uint32_t n = GetArgument();
        if (gErrorFlag || !FrameInTrace(n)) {
          ReportError(MSG_ADDRESS_ERROR);
          break;
        }
        gTracePosition = n;
        gPageCut = PageCut{};
        break;
      }
      case 'P': MovePages(ReadPageCount()); break;
      case 'T':
        if (!TraceHasTimeTags()) {
          ReportError(MSG_COMMAND_ERROR);
          break;
        }
        gTraceTimeTagFlag ^= 1;
        if (TraceEmptyReported()) return;
        break;
      default: ReportError(MSG_COMMAND_ERROR); break;
    }
  }
}

void ContinueTraceListing() {
  if (gDumpContinuation != kContinueTrace) return;
  const PageCut cut = gPageCut;
  gPageCut = PageCut{};
  if (cut.active) gTracePosition = cut.frame;
  const int16_t error = gErrorFlag;
  int lines = -1;
  // Frames the display choice leaves without lines are passed over.
  do lines = FrameInTrace(gTracePosition) ? CaptureFrame() : -1;
  while (lines == 0);
  gErrorFlag = error;
  const int shown = cut.active ? cut.shown : 0;
  if (lines <= shown) {
    gDumpContinuation = 0;  // the end of the trace
    return;
  }
  const char* line = gFrameText;
  for (int i = 0; i < shown; ++i) line = NextLine(line);
  ConsolePutChar('\n');
  ConsolePutString(line);
  // The rest of the frame comes with the next lines down.
  if (shown + 1 < lines) gPageCut = PageCut{true, gTracePosition - 1, shown + 1};
}

// TS (or a quiet trace stop) makes the history readable while the target runs.
bool CanReadTrace() { return (gRunState & kRunRunning) == 0 || gTraceState == 1; }

uint32_t PrepareTraceRecord() {
  gTraceView.first = gTraceView.last = gTraceView.count = 0;
  gTraceView.empty = true;
  // The view says that the trace is being sampled; a status message would replace the run's text.
  if (!CanReadTrace()) return 1;
  uint32_t lines = 1;
  const uint16_t flags = gTdFlags;
  gTdFlags |= kTraceInHistory;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    if (!gPendingMessage && ShowTraceDataRange()) lines = static_cast<uint32_t>(gTraceView.count) + 64;
  });
  gTdFlags = flags;
  return lines;
}

namespace {

// The History view's fetches leave TD's flags and position as they were.
class HistoryFetchScope {
 public:
  explicit HistoryFetchScope(bool decoded) : flags_(gTdFlags), position_(gTracePosition) {
    gTdFlags = static_cast<uint16_t>(kTraceInHistory | (decoded ? kTraceDecoded : 0));
  }
  ~HistoryFetchScope() {
    gTdFlags = flags_;
    gTracePosition = position_;
  }
  HistoryFetchScope(const HistoryFetchScope&) = delete;
  HistoryFetchScope& operator=(const HistoryFetchScope&) = delete;

 private:
  uint16_t flags_;
  uint32_t position_;
};

}  // namespace

int FetchTraceLine(char* buffer, size_t size, bool decoded) {
  if (size == 0 || gTraceView.empty) return -1;
  HistoryFetchScope scope(decoded);
  const int32_t wanted = gTraceView.frameIndex;
  gTracePosition = gTraceView.first + static_cast<uint32_t>(wanted);
  bool printed = false;
  BeginLineCapture(buffer, size);
  RunGuardedRegion(AfterAbort::Skip, [&] { printed = !gPendingMessage && PrintTraceFrame(0) == 0; });
  ConsolePutChar('\n');
  const int lines = static_cast<int>(EndLineCapture());
  if (!printed) return -1;
  // The frame reached: the position stands one past it.
  const int32_t reached = static_cast<int32_t>(FrameOffset(gTracePosition - 1));
  uint16_t* table = gTraceView.lineTable;
  const int32_t limit = static_cast<int32_t>(std::min<int64_t>(kHistoryFrames, int64_t{gTraceView.count} + 1));
  if (table && reached >= 0 && reached < limit) {
    table[reached] = static_cast<uint16_t>(std::min(lines, 0xFFFE));
    // Numbers that do not occur between the frame asked for and the frame reached take no line.
    const int32_t from = std::min(wanted, reached), to = std::max(wanted, reached);
    for (int32_t i = std::max(from, 0); i <= to && i < limit; ++i)
      if (i != reached) table[i] = 0;
  }
  gTraceView.frameIndex = reached;
  gTraceView.lines = static_cast<uint16_t>(lines);
  return lines;
}

void FetchTraceHeader(char* buffer, size_t size, bool decoded) {
  if (size == 0) return;
  HistoryFetchScope scope(decoded);
  BeginLineCapture(buffer, size);
  PrintTraceFrame(kTraceHeader);
  ConsolePutChar('\n');
  EndLineCapture();
}

void InstallTraceDisplay() {
  static constexpr CommandHandlerRow kHandlers[] = {{CMD_TD, TdCommand}};
  InstallCommandHandlers(kHandlers);
  gGuiOperationSeams.traceReadable = CanReadTrace;
}
