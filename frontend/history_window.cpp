/*
 * Shows a recorded trace as scrollable lines although the number of lines is not known beforehand.
 * UpdateView(true) takes the bounds from PrepareTraceRecord and marks the frames unformatted;
 * FrameLines then formats a frame through Fetch when LocateLine first steps onto it. Scrolling,
 * jumps and searches move a frame-and-line position with LocateLine, and Repaint works out from
 * the top position the row count, cursor limits and scroll bar for the base class. gTraceView and
 * gHistoryText are shared, so the view keeps its own copy of the bounds and of the last fetched
 * frame's lines.
 */
#include "frontend/history_window.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cstring>

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/project_file.h"
#include "platform/gui/mdi_frame.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_connection.h"
#include "target/trace/trace_display.h"
#include "target/trace/trace_lines.h"
#include "target/events/trace_address_settings.h"
#include "target/events/trace_mode_settings.h"

namespace {

constexpr int kStrSampling = 730;
constexpr MessageNumber kMsgNoTraceData = 65;
constexpr int kStrShowDecoded = 1016, kStrShowRaw = 1017, kStrHistoryStop = 1021, kStrHistoryGo = 1022;
constexpr int kStrAbsoluteTime = 1500, kStrRelativeTime = 1501;
// The thumb stands for a share of the frames, not of the lines: the total of lines would be known
// only after formatting the whole trace.
constexpr int kThumbRange = 1000;
constexpr int kExtraColour = 3;
// The two values are also the low two bits of gTraceDisplayOptions, where ToggleDisplay stores
// them.
constexpr uint16_t kModeRaw = 1, kModeDecoded = 2;
constexpr int kGopTraceRecording = 13;
constexpr int kMostRows = 128;
constexpr int kReadAheadLines = 100;
constexpr uint16_t kFindForwardOnly = 0x8001;
constexpr int kStatusNotNow = 7;

bool Running() { return (gRunState & kRunRunning) != 0; }

// Scratch for one FetchTraceLine call, which leaves its lines one after another, each ended by a
// zero byte. The next Fetch overwrites it, hence the copies in text_.
char gHistoryText[16384];

// A trace settings dialog on the front end's side, once the target stands still.
void OpenTraceSettings(int (*settings)(DialogControls*, uint32_t, int, uint32_t), uint32_t arg) {
  if (!RequireTargetStopped()) return;
  RunGuardedRegion(AfterAbort::Skip, [&] { settings(nullptr, 0, SETTINGS_DIALOG, arg); });
  RefreshViews();
}

}  // namespace

THistoryWindow::THistoryWindow(gui::UMDIClient* client, uint16_t kind, const char* title)
    : TSubWindow(client, kind, title) {
  setObjectName("HistoryWindow");
  headerRows_ = 1;
  lineCount_ = 1;
  // No trace until the first UpdateView(true): -1 keeps LocateLine and the scroll methods away
  // from the still empty table_.
  count_ = -1;
  LimitRows(kMostRows);
  SetFindDirection(kFindForwardOnly);  // the trace is searched towards its end only
  gui::ResponseTable& c = Commands();
  auto always = [](gui::CommandEnabler& ce) { ce.Enable(true); };
  c.On(478, [this] { ToggleDisplay(); }, always);
  c.On(503, [this] { ToggleTimeTags(); }, [](gui::CommandEnabler& ce) { ce.Enable(TraceHasTimeTags()); });
  c.On(479, [this] { KeyF6(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(count_ >= 0 && gWindowHooks.runHistoryFrameDialog != nullptr);
  });
  c.On(480, [this] { KeyF7(); }, [](gui::CommandEnabler& ce) { ce.Enable(Running()); });
  c.On(505, [this] { UpdateView(true); },
       [](gui::CommandEnabler& ce) { ce.Enable((gProbeFeature & 1) && !Running()); });
  auto stopped = [](gui::CommandEnabler& ce) { ce.Enable(!Running()); };
  c.On(510, [] { OpenTraceSettings(TraceAddressSettings, 0xFFFFFFFF); }, stopped);
  c.On(514, [] { OpenTraceSettings(TraceModeSettings, 0); }, stopped);
  c.On(504, [] { if (gProbeFeature & 1) OpenTraceSettings(BusTraceSettings, 0); },
       [](gui::CommandEnabler& ce) { ce.Enable((gProbeFeature & 1) && !Running()); });
}

// ---- The frames ----

bool THistoryWindow::Fetch(int32_t frame) {
  // TD may have read other bounds since.
  gTraceView.first = first_;
  gTraceView.last = first_ + static_cast<uint32_t>(count_);
  gTraceView.count = static_cast<uint32_t>(count_);
  gTraceView.empty = false;
  gTraceView.frameIndex = frame;
  gTraceView.lineTable = table_.data();
  const int lines = FetchTraceLine(gHistoryText, sizeof gHistoryText, mode_ == kModeDecoded);
  // The table is lent for this one call. UpdateView may move the vector's storage, and a pointer
  // left in the shared record would then dangle.
  gTraceView.lineTable = nullptr;
  text_.clear();
  if (lines < 0) {
    fetched_ = -1;
    return false;
  }
  const char* line = gHistoryText;
  for (int i = 0; i < lines; ++i, line += std::strlen(line) + 1) {
    std::string shown;
    // The bytes 0xFE and 0xFF are dropped from the shown text. The cast matters: where char is
    // signed they would compare as negative numbers and never match.
    for (const char* c = line; *c; ++c)
      if (static_cast<uint8_t>(*c) != 0xFE && static_cast<uint8_t>(*c) != 0xFF) shown += *c;
    text_.push_back(std::move(shown));
  }
  fetched_ = gTraceView.frameIndex;
  return true;
}

// Formatting a frame replaces text_, so after this or LocateLine the text on hand may belong to
// another frame. Whoever reads text_ compares fetched_ with the wanted frame first.
int32_t THistoryWindow::FrameLines(int32_t frame) {
  if (frame < 0 || frame > count_ || frame >= static_cast<int32_t>(kHistoryFrames)) return -1;
  if (table_[static_cast<size_t>(frame)] == kHistoryUnformatted) {
    // A frame that cannot be read ends the trace for the view.
    if (!Fetch(frame) || table_[static_cast<size_t>(frame)] == kHistoryUnformatted) {
      fetchFailed_ = true;
      // With the count cut, this frame and those after it answer -1 at the first test and are not
      // fetched again on every move. If frame 7 fails, count_ becomes 6; if frame 0 fails it
      // becomes -1 and the view has no trace until the next UpdateView(true).
      count_ = frame - 1;
      return -1;
    }
  }
  return table_[static_cast<size_t>(frame)];
}

bool THistoryWindow::LocateLine(Position& at, int64_t delta) {
  if (count_ < 0) return false;
  at.frame = std::max(at.frame, 0);
  // In place: the first frame with lines at or after the start.
  int32_t n = FrameLines(at.frame);
  // Frames without lines are normal and are stepped over. The loop ends because FrameLines gives
  // -1 behind the last frame.
  while (n == 0) {
    ++at.frame;
    at.line = 0;
    n = FrameLines(at.frame);
  }
  if (n < 0) {
    // Past the end: back onto the last line there is.
    at = Position{std::max(count_, 0), 0};
    while (at.frame > 0 && FrameLines(at.frame) <= 0) --at.frame;
    at.line = std::max(FrameLines(at.frame) - 1, 0);
    return false;
  }
  at.line = std::clamp(at.line, 0, n - 1);
  while (delta > 0) {
    n = FrameLines(at.frame);
    if (at.line + delta < n) {
      at.line += static_cast<int32_t>(delta);
      return true;
    }
    delta -= n - at.line;
    int32_t next = at.frame + 1, lines = FrameLines(next);
    while (lines == 0) lines = FrameLines(++next);
    if (lines < 0) {
      at.line = n - 1;
      return false;
    }
    at = Position{next, 0};
  }
  while (delta < 0) {
    if (at.line + delta >= 0) {
      at.line += static_cast<int32_t>(delta);
      return true;
    }
    delta += at.line + 1;
    int32_t previous = at.frame - 1;
    while (previous >= 0 && FrameLines(previous) == 0) --previous;
    if (previous < 0) {
      at.line = 0;
      return false;
    }
    at = Position{previous, FrameLines(previous) - 1};
  }
  return true;
}

// ---- Lines ----

int THistoryWindow::GetLine(uint16_t screenRow, uint32_t line, std::string& text) {
  text.clear();
  if (count_ < 0) {
    if (!shownReadable_) {
      if (line == 0) text = LoadStringText(kStrSampling);
    } else if (line == 0) {
      text = header_;
    } else if (line == 1) {
      // An empty trace says so under its header, as TD does.
      text = LoadMessageText(kMsgNoTraceData);
      text.erase(0, text.find_first_not_of('\n'));
    }
    return kLineNormal;
  }
  if (line == 0) {
    text = header_;
    return kLineNormal;
  }
  Position at = topAt_;
  if (!LocateLine(at, line - 1)) return kLineHidden;  // past the end
  // LocateLine needs only the line counts, so a frame already counted may have to be formatted
  // again for its text.
  if (fetched_ != at.frame && !Fetch(at.frame)) {
    text = "History Error";
  } else if (at.line < static_cast<int32_t>(text_.size())) {
    text = text_[static_cast<size_t>(at.line)];
  }
  const bool cursor = screenRow == cursorRow_;
  char lead = text.empty() ? ' ' : text[0];
  // The first character carries the colour: '=' and '#' mean highlighted and are shown as ' ' and
  // '-'. Any lead other than these four gets the extra colour, and the cursor row overrides them
  // all.
  if (lead == '=' || lead == '#') text[0] = lead == '=' ? ' ' : '-';
  if (cursor) return kLineCursor;
  if (lead == ' ' || lead == '-') return kLineNormal;
  if (lead == '=' || lead == '#') return kLineHighlighted;
  return kExtraColour;
}

bool THistoryWindow::GetLine(int line, std::string& text) {
  if (count_ < 0 || line < 1) return false;
  if (line == 1) {
    text = header_;
    return true;
  }
  // The next line is one step on from the last; any other is counted from the top.
  const bool next = line == searchLine_ + 1 && searchLine_ >= 2;
  if (!next) searchAt_ = topAt_;
  if (!LocateLine(searchAt_, next ? 1 : line - 2)) {
    searchLine_ = 0;
    return false;
  }
  searchLine_ = line;
  if (fetched_ != searchAt_.frame && !Fetch(searchAt_.frame)) text = "History Error";
  else text = searchAt_.line < static_cast<int32_t>(text_.size()) ? text_[static_cast<size_t>(searchAt_.line)] : "";
  if (!text.empty() && (text[0] == '=' || text[0] == '#')) text[0] = text[0] == '=' ? ' ' : '-';
  return true;
}

void THistoryWindow::FindText(bool again) {
  if (!CanReadTrace()) {
    ReportStatus(kStatusNotNow, 1);
    return;
  }
  SetFindDirection(kFindForwardOnly);
  // The kept position was counted from an earlier top and perhaps an earlier table; 0 makes the
  // next GetLine start from the present top.
  searchLine_ = 0;
  if (!SearchWindowText(this, again, static_cast<int>(CursorLine() + 1), 0)) return;
  GotoLine();
  SetLastMatchLine(MatchLine());  // find again goes on after it
  ClearMatchLine();
}

void THistoryWindow::GotoLine() {
  if (MatchLine() < 2 || count_ < 0) return;
  if (MatchLine() <= Rows()) {
    TSubWindow::GotoLine();
    return;
  }
  Position hit = topAt_;
  LocateLine(hit, MatchLine() - 2);
  Position ahead = hit;
  // The moved copy is thrown away; what counts is that the frames are now in table_, and that an
  // unreadable one has cut count_ before the top is chosen.
  LocateLine(ahead, kReadAheadLines);
  topAt_ = hit;
  LocateLine(topAt_, -(TextRows() / 3));
  KeepWindowFilled();
  int row = headerRows_;
  for (Position p = topAt_; (p.frame != hit.frame || p.line != hit.line) && LocateLine(p, 1);) ++row;
  cursorRow_ = static_cast<uint16_t>(row);
  SetMatch(row + 1, MatchColumn(), MatchLength());
  Repaint();
}

// ---- The view ----

void THistoryWindow::UpdateView(bool force) {
  if (force) {
    shownReadable_ = CanReadTrace();
    fetched_ = -1;
    fetchFailed_ = false;
    const uint32_t lines = PrepareTraceRecord();
    // count_ is the last index, not the number of frames, so the table gets one entry more. The
    // cap keeps indexes below kHistoryFrames, where FrameLines stops.
    count_ = lines > 1 ? static_cast<int32_t>(std::min<uint32_t>(gTraceView.count, kHistoryFrames - 1)) : -1;
    table_.assign(static_cast<size_t>(count_ + 1), kHistoryUnformatted);
    first_ = gTraceView.first;
    char header[256] = "";
    if (shownReadable_) FetchTraceHeader(header, sizeof header, mode_ == kModeDecoded);
    header_ = header;
    topAt_.line = 0;
    // The top frame survives a rebuild when it still exists; its line does not, since another
    // display mode may split the frame differently.
    if (topAt_.frame > count_) topAt_.frame = std::max(count_, 0);
    LocateLine(topAt_, 0);
    KeepWindowFilled();
  }
  Repaint();
}

void THistoryWindow::KeepWindowFilled() {
  if (count_ < 0) return;
  Position bottom = topAt_;
  int64_t shown = 1;
  // Example: 30 text rows with 12 lines from the top to the end move the top up by 18. A trace
  // shorter than the window stops at its first line.
  if (!LocateLine(bottom, TextRows() - 1)) {
    // Count the lines there are below the top, then move the top up by the rows left empty.
    Position p = topAt_;
    while (LocateLine(p, 1)) ++shown;
    LocateLine(topAt_, -(TextRows() - shown));
  }
}

void THistoryWindow::Repaint() {
  uint32_t lines = shownReadable_ ? 2 : 1;  // an empty trace: its header and the line that says so
  if (count_ >= 0) {
    Position p = topAt_;
    // Two stands for the header and the top line. Counting stops at a full window, so lineCount_
    // describes what is visible and not the length of the trace.
    lines = 2;
    while (static_cast<int32_t>(lines) <= TextRows() && LocateLine(p, 1)) ++lines;
  }
  lineCount_ = lines;
  top_ = 0;  // the base counts rows from the view's top line
  if (cursorRow_ < headerRows_) cursorRow_ = headerRows_;
  if (cursorRow_ >= lineCount_) cursorRow_ = static_cast<uint16_t>(std::max<uint32_t>(lineCount_ - 1, 0));
  TakeSavedPosition();
  const bool bar = count_ > 0 && (topAt_.frame > 0 || topAt_.line > 0 || static_cast<int32_t>(lineCount_) > TextRows());
  if (bar) {
    // The range is set once, while the state is still 0. Hiding the bar clears only bit 1, and
    // SetHistoryThumb works only in state 3, so it has to come after this.
    if (scrollState_ == 0) SetScrollRange(true, 0, kThumbRange);
    scrollState_ = 3;
  } else {
    scrollState_ &= static_cast<uint16_t>(~2u);
  }
  ShowScrollBar(true, bar);
  RepaintNow();
  SetHistoryThumb();
}

void THistoryWindow::SetHistoryThumb() {
  if (scrollState_ != 3 || count_ <= 0) return;
  Position end = topAt_;
  // The move fails when fewer than a page of lines follows the top, which means the last line is
  // already in view. A frame found unreadable here also makes it fail, so the division below does
  // not meet a count_ just cut to 0.
  const bool atEnd = !LocateLine(end, TextRows());
  SetScrollPos(true, atEnd ? kThumbRange : static_cast<int>(int64_t{topAt_.frame} * kThumbRange / count_));
}

bool THistoryWindow::ScrollLineDown() {
  Position below = topAt_;
  if (count_ < 0 || !LocateLine(below, TextRows())) {
    SetScrollPos(true, kThumbRange);
    return false;
  }
  LocateLine(topAt_, 1);
  Repaint();
  return true;
}

bool THistoryWindow::ScrollLineUp() {
  if (count_ < 0 || !LocateLine(topAt_, -1)) return false;
  Repaint();
  return true;
}

// Moves the top without drawing; EvScroll calls Repaint afterwards. Paging past the end is pulled
// back so that the last page stays full.
bool THistoryWindow::PageDown() {
  if (count_ >= 0) {
    LocateLine(topAt_, TextRows());
    KeepWindowFilled();
  }
  return false;
}

bool THistoryWindow::PageUp() {
  if (count_ >= 0) LocateLine(topAt_, -TextRows());
  return false;
}

// On the window's last row the text scrolls under the cursor. On the last line of a trace shorter
// than the window neither branch applies and the cursor stays.
void THistoryWindow::MoveDown() {
  if (cursorRow_ + 1 < static_cast<int>(lineCount_) && cursorRow_ + 1 < Rows()) {
    const uint16_t row = cursorRow_;
    ++cursorRow_;
    RedrawAfterMove(row, 0);
  } else if (cursorRow_ + 1 >= Rows()) {
    ScrollLineDown();
  }
}

void THistoryWindow::MoveUp() {
  if (cursorRow_ > headerRows_) {
    const uint16_t row = cursorRow_;
    --cursorRow_;
    RedrawAfterMove(row, 0);
  } else {
    ScrollLineUp();
  }
}

void THistoryWindow::ShowEnd() {
  if (count_ < 0) return;
  topAt_ = Position{count_, 0};
  // The last frames may have no lines; this settles on one that has, before its last line is taken
  // and put on the bottom row.
  LocateLine(topAt_, 0);
  topAt_.line = std::max(FrameLines(topAt_.frame) - 1, 0);
  LocateLine(topAt_, -(TextRows() - 1));
  Repaint();
}

void THistoryWindow::JumpToFrame(uint32_t number) {
  if (count_ < 0) return;
  // Numbers wrap: the index counts from the first frame.
  uint32_t index = number - first_;
  if (index > static_cast<uint32_t>(count_)) {
    // Example of the wrap: with first_ 0xFFFFFFF0, frame 5 has index 21. An index beyond count_
    // may lie on either side of the trace, and FrameBeforeTrace tells which.
    if (!FrameBeforeTrace(number, first_, first_ + static_cast<uint32_t>(count_))) {
      ShowEnd();
      return;
    }
    index = 0;
  }
  topAt_ = Position{static_cast<int32_t>(index), 0};
  LocateLine(topAt_, 0);
  KeepWindowFilled();
  Repaint();
}

void THistoryWindow::ToggleDisplay() {
  mode_ = (mode_ & 1) ? kModeDecoded : kModeRaw;
  gTraceDisplayOptions = static_cast<uint16_t>((gTraceDisplayOptions & ~3u) | mode_);
  UpdateView(true);
}

void THistoryWindow::ToggleTimeTags() {
  gTraceTimeTagFlag ^= 1;
  UpdateView(true);
}

void THistoryWindow::KeyF6() {
  uint32_t frame = 0;
  if (count_ < 0 || !gWindowHooks.runHistoryFrameDialog || !gWindowHooks.runHistoryFrameDialog(this, &frame)) return;
  JumpToFrame(frame);
}

void THistoryWindow::KeyF7() {
  if (Running()) ExecuteGuiCommand(nullptr, kGopTraceRecording);
}

void THistoryWindow::EvScroll(bool vertical, int action, int position) {
  if (!vertical) return;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: ScrollLineUp(); return;
    case QAbstractSlider::SliderSingleStepAdd: ScrollLineDown(); return;
    case QAbstractSlider::SliderPageStepSub: PageUp(); break;
    case QAbstractSlider::SliderPageStepAdd: PageDown(); break;
    case QAbstractSlider::SliderToMinimum: topAt_ = Position{}; break;
    case QAbstractSlider::SliderToMaximum: ShowEnd(); return;
    case gui::kScrollThumbReleased:
      // The inverse of SetHistoryThumb: with count_ 4000, position 250 jumps to the frame 1000
      // after the first. JumpToFrame and ShowEnd repaint themselves, so these cases return instead
      // of breaking.
      if (count_ > 0)
        JumpToFrame(first_ + static_cast<uint32_t>(int64_t{std::clamp(position, 0, kThumbRange)} * count_ / kThumbRange));
      return;
    default: return;
  }
  Repaint();
}

void THistoryWindow::EvInitMenuPopup(QMenu* popup) {
  // The item names the mode the command would switch to, not the present one.
  gui::SetMenuItemText(popup, 478, LoadStringText((mode_ & 1) ? kStrShowDecoded : kStrShowRaw));
  gui::SetMenuItemText(popup, 503, LoadStringText(gTraceTimeTagFlag ? kStrAbsoluteTime : kStrRelativeTime));
  gui::SetMenuItemText(popup, 480, LoadStringText(CanReadTrace() ? kStrHistoryGo : kStrHistoryStop));
}

// Has to run before the frame builds its windows: a kind without a factory gets the plain window
// base.
void InstallHistoryWindow() {
  gWindowFactories[kHistoryKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* {
    return new THistoryWindow(c, k, t);
  };
}
