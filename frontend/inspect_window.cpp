/*
 * Shows a pointer, structure or array in a window of its own, one element or member per line under
 * a header, and lets each line be inspected in turn. The open views form gInspectChain, each
 * opened from the one before; activating or closing a view discards its followers. A view copies
 * gAggregateInfo when it is built and formats its lines from that copy on demand. Keys and menu
 * commands work on the cursor's element through ElementText, which rebuilds its expression; some
 * hand it to the engine by posting an action, others open a further view or a dialog.
 */
#include "frontend/inspect_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cstring>

#include "debuginfo/lines/inspect_lines.h"
#include "engine/command_files.h"
#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "frontend/frame.h"
#include "frontend/code_windows.h"
#include "frontend/main_window.h"
#include "platform/gui/gui_services.h"
#include "target/probe/registers.h"

// One radix for the whole chain: the first view takes it from gRadix, and ToggleRadix changes it
// for all open views.
uint16_t gInspectRadix = 16;
// The expression and line count of the last range applied; a pointer or array view opened on the
// same expression starts with that count.
std::string gLastRangeExpression;
uint32_t gLastRangeLineCount = 0;

namespace {

constexpr int kStrInspectTitle = 1007;
constexpr uint16_t kInspectMenu = 4105;
constexpr uint16_t kCmdWatch = 422, kCmdInspect = 423, kCmdView = 441, kCmdRange = 442, kCmdChange = 443,
                   kCmdRadix = 444;
constexpr int kMaxColumns = 80, kMaxRows = 20, kMaxRangeRows = 10;
// Status 2 of class 1: "cannot inspect".
constexpr int kStatusCannotInspect = 2;

TOVWindow* CurrentView() {
  if (gCurrentKind == kInspectKind) return gInspectChain.empty() ? nullptr : gInspectChain.back();
  return gCurrentKind < kDebuggerWindowKinds ? gWindowTable[gCurrentKind] : nullptr;
}

bool RangeKind(uint16_t kind) { return kind == kAggregatePointer || kind == kAggregateArray; }

// The views from index on leave the chain; they go once the event that closes them is over, so
// that a view may close itself and its followers from its own handlers.
void DiscardViewsFrom(size_t index) {
  // Each view is taken off the chain before it is hidden, so a handler that runs meanwhile, or the
  // destructor later, no longer finds it there.
  while (gInspectChain.size() > index) {
    TOVWindow* w = gInspectChain.back();
    gInspectChain.pop_back();
    w->hide();
    w->deleteLater();
  }
  RequestIdleEnable();  // the run commands follow the chain
}

// Gives the chain's size for a view that is not in it. EvActivate then discards nothing, and
// LeaveChain returns at once.
size_t ChainIndex(const TOVWindow* view) {
  auto at = std::find(gInspectChain.begin(), gInspectChain.end(), view);
  return static_cast<size_t>(at - gInspectChain.begin());
}

// The view and its followers leave the chain; the view itself is on its way out already.
void LeaveChain(const TOVWindow* view) {
  // EvClose and the destructor both come here; the second call finds the view gone and does
  // nothing. Once the followers are discarded the view is the last entry, so pop_back removes
  // exactly it.
  size_t index = ChainIndex(view);
  if (index >= gInspectChain.size()) return;
  DiscardViewsFrom(index + 1);
  gInspectChain.pop_back();
}

std::string ViewTitle() {
  std::string title = LoadStringText(kStrInspectTitle);
  // A computed value has no place to name; what an earlier line recorded is not its place.
  if (gValueSource.state != kValueSourceRecorded) return title;
  char suffix[32];
  // The register number is checked against the table before it serves as an index; otherwise the
  // address is shown.
  if (gValueSource.registerFlag && gValueSource.registerNumber < kRegisterCount)
    FormatToBuffer(suffix, sizeof suffix, "(%s)", gRegisterTable[gValueSource.registerNumber].name);
  else
    FormatToBuffer(suffix, sizeof suffix, "(@%08lx)", gValueSource.address);
  return title + suffix;
}

}  // namespace

// Expects gAggregateInfo to describe the expression already. owner_ is found before the view joins
// the chain, since afterwards CurrentView would return the new view itself.
TInsWindow::TInsWindow(gui::UMDIClient* client, const char* title, QPoint at, const std::string& header,
                       const std::string& expression)
    : TSubWindow(client, kInspectKind, title),
      owner_(CurrentView()),
      snapshot_(gAggregateInfo),
      header_(header),
      expression_(expression) {
  setObjectName("InsWindow");
  setAttribute(Qt::WA_DeleteOnClose, true);
  headerRows_ = 1;
  // Only the first view resets the radix; a follower keeps what the user chose for the chain.
  if (gInspectChain.empty()) gInspectRadix = gRadix;
  gInspectChain.push_back(this);

  // The header counts as a line: an array of 40 bytes with elements of 4 gives 10 elements and 11
  // lines.
  uint32_t lines = 1;
  switch (snapshot_.kind) {
    case kAggregatePointer:
      lines = snapshot_.count + 1u;
      snapshot_.elementSize = 0;
      break;
    case kAggregateStructure: lines = snapshot_.count + 1u; break;
    // An element without a size has no elements to show.
    case kAggregateArray: lines = snapshot_.elementSize ? snapshot_.totalSize / snapshot_.elementSize + 1 : 1; break;
    default: break;
  }
  if (RangeKind(snapshot_.kind) && expression_ == gLastRangeExpression && gLastRangeLineCount) lines = gLastRangeLineCount;
  lineCount_ = lines;
  // The bar starts on the first element or member: the header row never carries it.
  if (lines > 1) cursorRow_ = savedCursorRow_ = 1;

  gui::ResponseTable& c = Commands();
  auto always = [](gui::CommandEnabler& ce) { ce.Enable(true); };
  c.On(kCmdInspect, [this] { Inspect(); }, [this](gui::CommandEnabler& ce) { ce.Enable(CursorRow() != 0); });
  c.On(kCmdWatch, [this] { Watch(); }, always);
  c.On(kCmdView, [this] { View(); }, always);
  c.On(kCmdRange, [this] { Range(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(RangeKind(snapshot_.kind) && gWindowHooks.runInspectRangeDialog);
  });
  c.On(kCmdChange, [this] { Change(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(gWindowHooks.runInspectChangeDialog && CanChangeElement());
  });
  c.On(kCmdRadix, [this] { ToggleRadix(); }, always);
  // Comes last because the window's height follows from lineCount_.
  PlaceAt(at);
}

TInsWindow::~TInsWindow() { LeaveChain(this); }

void TInsWindow::PlaceAt(QPoint at) {
  const QSize area = Client()->viewport()->size();
  const int cw = std::max(1, CharWidth()), lh = std::max(1, LineHeight());
  // Two thirds of the client's width: 900 pixels at 10 per character give 61 columns, with 80 as
  // the limit. The max calls keep a character or line size of 0 from dividing by zero or giving an
  // empty window.
  const int columns = std::min(kMaxColumns, area.width() / cw * 2 / 3 + 1);
  const int rows = static_cast<int>(std::min<uint32_t>(kMaxRows, std::max<uint32_t>(1, lineCount_)));
  const QSize size = WindowSizeFor(QSize(columns * cw, rows * lh));
  int x = std::max(0, at.x()), y = std::max(0, at.y());
  // A window that would stick out is pushed back to the edge, but not beyond 0, so one larger than
  // the client keeps its top left corner visible.
  if (x + size.width() > area.width()) x = std::max(0, area.width() - size.width());
  if (y + size.height() > area.height()) y = std::max(0, area.height() - size.height());
  MoveWindow(QRect(QPoint(x, y), size));
}

std::string TInsWindow::ChildLine(uint32_t line, ValueRecord* child) {
  char buffer[kCaptureBufferSize];
  ValueRecord r = snapshot_.record;
  if (snapshot_.kind == kAggregateStructure)
    FormatMemberLine(snapshot_.kind, r, buffer, line - 1);
  else
    FormatArrayElementLine(snapshot_.kind, r, buffer, firstIndex_ + static_cast<int32_t>(line) - 1, snapshot_.elementSize);
  if (child) *child = r;
  return buffer[0] == '\n' ? buffer + 1 : buffer;
}

int TInsWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (row == 0) line = 0;  // the header stays on top while the elements scroll
  if (TSubWindow::GetLine(row, line, text)) return kLineNormal;
  RadixScope radix(gInspectRadix);
  int attribute = kLineNormal;
  if (line == 0) {
    // The header is formatted once and kept; Reformat empties it when the radix changes.
    if (header_.empty()) {
      char buffer[kCaptureBufferSize];
      ValueRecord r = snapshot_.record;
      FormatExpressionLine(0, r, buffer, expression_.c_str());
      header_ = buffer;
    }
    text = header_;
  } else {
    text = ChildLine(line, nullptr);
    if (row == CursorRow()) attribute = kLineCursor;
  }
  // Formatting may itself have raised a message. The base class is then asked again, as at the
  // start of the method, instead of showing the line just formatted.
  if (gPendingMessage) {
    TSubWindow::GetLine(row, line, text);
    return kLineNormal;
  }
  return attribute;
}

// On the header row the result is the view's own expression. Elsewhere the line is formatted
// first, because the record and text from ChildLine are what the element's expression is built
// from.
void TInsWindow::ElementText(std::string* expression, std::string* line) {
  if (CursorRow() == 0) {
    *expression = expression_;
    GetLine(0, 0, *line);
    return;
  }
  RadixScope radix(gInspectRadix);
  ValueRecord r;
  const uint32_t cursorLine = CursorLine();
  std::string shown = ChildLine(cursorLine, &r);
  char buffer[kCaptureBufferSize];
  CopyString(buffer, sizeof buffer, shown.c_str());
  *expression = expression_;
  if (snapshot_.kind == kAggregateStructure)
    BuildMemberExpression(snapshot_.kind, r, buffer, *expression);
  else
    BuildElementExpression(snapshot_.kind, r, buffer, *expression, firstIndex_ + static_cast<int32_t>(cursorLine) - 1);
  *line = buffer;
}

bool TInsWindow::CanChangeElement() {
  std::string expression, line;
  ElementText(&expression, &line);
  return IsReadOnlyExpression(expression.c_str()) == 0;
}

void TInsWindow::Inspect() {
  if (CursorRow() == 0) {
    ReportStatus(kStatusCannotInspect, 1);
    return;
  }
  // OpenInspectWindow opens a maximised view over a maximised one. Restoring this view first lets
  // the new one appear just below the cursor's row.
  if (isMaximized()) ToggleMaximizeCurrent();
  std::string expression, line;
  ElementText(&expression, &line);
  OpenInspectWindow(ClientToMdi(QPoint(CharWidth(), (CursorRow() + 1) * LineHeight())), line, expression);
}

void TInsWindow::Watch() {
  std::string expression, line;
  ElementText(&expression, &line);
  // gStartupOptions serves here as the carrier of the expression, so it must be filled before the
  // action is posted.
  CopyString(gStartupOptions, kStartupOptionsSize, expression.c_str());
  PostInterpreterAction(GEV_ADD_WATCH);
}

void TInsWindow::View() {
  std::string expression, line;
  ElementText(&expression, &line);
  // The line goes without its first character; an empty line is caught first, since one past its
  // start would lie behind the terminator.
  QueueCommandText(line.empty() ? "" : line.c_str() + 1, 0);
  PostInterpreterAction(GEV_VIEW_VALUE);
}

void TInsWindow::Range() {
  if (!RangeKind(snapshot_.kind) || !gWindowHooks.runInspectRangeDialog) {
    gui::CurrentServices().Beep();
    return;
  }
  char shown[32];
  // lineCount_ includes the header, hence the 2: first index 0 with 11 lines gives "0,9".
  FormatToBuffer(shown, sizeof shown, "%ld,%ld", firstIndex_, firstIndex_ + static_cast<int32_t>(lineCount_) - 2);
  gWindowHooks.runInspectRangeDialog(this, shown);
}

void TInsWindow::Change() {
  if (!RequireTargetStopped()) return;
  // EvChar calls this directly, past the menu's enabler, so the same conditions are tested again.
  if (!gWindowHooks.runInspectChangeDialog || !CanChangeElement()) {
    gui::CurrentServices().Beep();
    return;
  }
  gWindowHooks.runInspectChangeDialog(this);
}

void TInsWindow::ToggleRadix() {
  gInspectRadix = gInspectRadix == 16 ? 10 : 16;
  RedrawInspectWindows();
}

int TInsWindow::ApplyRange(const char* text) {
  int32_t range[2];
  if (!ParseIndexRange(text, range)) return 0;
  int64_t first = range[0], count = 0, top = 0;
  if (range[0] != range[1]) {
    count = int64_t{range[1]} - range[0] + 1;
  } else {
    // One index: the shown range grows to hold it and the page after it, with it on top.
    const int64_t index = range[0];
    // Example: 0 to 9 shown in a window of 11 rows, index 50 asked for. The range becomes 0 to 59,
    // which with the header is 61 lines, and top 50 puts element 50 on row 1.
    first = std::min<int64_t>(firstIndex_, index);
    const int64_t last = std::max<int64_t>(firstIndex_ + int64_t{lineCount_} - 2, index + Rows() - 2);
    count = last - first + 2;
    top = index - first;
  }
  // The sums are 64-bit so that this test sees an overflow before the values are narrowed. Nothing
  // has been stored yet, so a refused range leaves the view as it was.
  if (count > INT32_MAX || first + count > int64_t{INT32_MAX} + 1) {
    ReportStatus(MSG_DATA_ERROR, 0);
    return 0;
  }
  firstIndex_ = static_cast<int32_t>(first);
  lineCount_ = static_cast<uint32_t>(count);
  top_ = static_cast<uint32_t>(top);
  gLastRangeExpression = expression_;
  gLastRangeLineCount = lineCount_;
  cursorRow_ = 1;
  TakeSavedPosition();
  const int rows = static_cast<int>(std::min<uint32_t>(kMaxRangeRows, lineCount_));
  if (rows != Rows() && !isMaximized() && !IsMinimized()) {
    QRect r = WindowRect();
    // The window grows or shrinks by whole lines at its lower edge: from 4 rows to 10 at 16 pixels
    // is 96 more. If that passes the client's bottom the window moves up, at most to the top edge.
    r.setBottom(r.bottom() + (rows - Rows()) * LineHeight());
    const int excess = r.bottom() + 1 - Client()->viewport()->height();
    if (excess > 0) r.translate(0, -std::min(excess, r.top()));
    MoveWindow(r);
  }
  UpdateView(true);
  return 1;
}

int TInsWindow::AssignValue(const char* text) {
  std::string expression, line;
  ElementText(&expression, &line);
  // The parentheses keep the expression together whatever operators it contains. On failure the
  // method returns 0 and leaves the status message standing.
  std::string assignment = "(" + expression + ")=" + text;
  if (!EvaluateAssignment(assignment.c_str())) return 0;
  ClearStatusMessage();
  RefreshViewsAfterWrite(kInspectKind);
  return 1;
}

void TInsWindow::SelectRow(uint16_t flags, QPoint p) {
  // The base class moves the cursor first; Inspect then opens the element of the row just chosen.
  // The header row opens nothing.
  TSubWindow::SelectRow(flags, p);
  if (CursorRow() != 0) Inspect();
}

void TInsWindow::EvChar(int c) {
  if (Selecting()) return;
  switch (c) {
    // The numbers are control codes: 9 Tab, 13 Enter, 23 Ctrl+W, 22 Ctrl+V, 26 Ctrl+Z, 27 Esc.
    case 'I': case 'i': case 9: case 13: Inspect(); break;
    case 'W': case 'w': case 23: Watch(); break;
    case 'V': case 'v': case 22: View(); break;
    case 'R': case 'r': Range(); break;
    case 'C': case 'c': Change(); break;
    case 'Z': case 'z': case 26: ToggleMaximizeCurrent(); break;
    case 27: ActivateOwner(); break;
    default: TSubWindow::EvChar(c); break;
  }
}

void TInsWindow::ActivateOwner() {
  if (TOVWindow* current = CurrentView(); current && current->isMaximized()) ToggleMaximizeCurrent();
  if (!owner_) return;
  if (owner_->isMinimized()) owner_->showNormal();
  owner_->raise();
  Client()->setActiveSubWindow(owner_);
}

void TInsWindow::EvActivate(bool active) {
  // Going back to an earlier view closes those opened from it. A view that is last in the chain,
  // or not in it, discards nothing.
  if (active) DiscardViewsFrom(ChainIndex(this) + 1);
  TSubWindow::EvActivate(active);
}

void TInsWindow::EvMinimize() {
  // Minimising stands for going back to the owner.
  showNormal();
  ActivateOwner();
}

bool TInsWindow::EvClose() {
  gInspectBusy = 1;
  LeaveChain(this);
  gInspectBusy = 0;
  return true;
}

TInsWindow* OpenInspectWindow(QPoint at, const std::string& line, const std::string& expression) {
  if (gInspectChain.size() >= kMaxInspectViews || !gFrame) {
    gui::CurrentServices().Beep();
    return nullptr;
  }
  gInspectBusy = 1;
  // Over a maximised child it opens maximised, as every child does; placed, it would keep the
  // maximised state without filling the client.
  const QMdiSubWindow* active = gFrame->Client()->activeSubWindow();
  // Read before the new view exists, while the active window is still the one it opens over.
  const bool maximised = active && active->isMaximized();
  // The constructor enters the view into the chain, and WA_DeleteOnClose frees it on closing, so
  // the caller must not delete the result. It is null when the chain is full or there is no frame.
  auto* view = new TInsWindow(gFrame->Client(), ViewTitle().c_str(), at, line, expression);
  view->SetMenu(kInspectMenu);
  if (maximised) {
    view->showMaximized();
  } else {
    view->show();
    view->PlaceAt(at);
  }
  gFrame->Client()->setActiveSubWindow(view);
  gInspectBusy = 0;
  RequestIdleEnable();
  return view;
}

void TInsWindow::Reformat() {
  // An empty header makes GetLine format it again from the expression, now in the new radix.
  header_.clear();
  UpdateView(false);
}

void RedrawInspectWindows() {
  for (TOVWindow* w : gInspectChain)
    if (auto* view = dynamic_cast<TInsWindow*>(w)) view->Reformat();
}

void PostInspectAt(QPoint at, const char* text) {
  QueueCommandText(text, 0);
  // The point is in pixels of the MDI client. It and the queued text must be in place before the
  // action is posted.
  gRequestArg1 = at.x();
  gRequestArg2 = at.y();
  PostInterpreterAction(GEV_INSPECT_AT);
}

void ServeOpenInspectRequest() {
  // The engine is still inside the event: its poster left the point in the MDI client.
  const bool posted = gKeyCode == GEV_INSPECT_AT;
  const char* line = reinterpret_cast<const char*>(gRequestArg3);
  const char* expression = reinterpret_cast<const char*>(gRequestResult);
  if (!line || !expression) return;
  QPoint at(static_cast<int>(gRequestArg1), static_cast<int>(gRequestArg2));
  if (!posted) {
    TMainWindow* terminal = gActiveMainWindow;
    if (!terminal || terminal->IsMinimized()) return;
    // A request not posted by PostInspectAt gives a character cell of the terminal: column 10, row
    // 5 at 8 by 16 pixels becomes 80, 80 before the change to client coordinates.
    at = terminal->ClientToMdi(QPoint(static_cast<int>(gRequestArg1) * terminal->CharWidth(),
                                      static_cast<int>(gRequestArg2) * terminal->LineHeight()));
  }
  OpenInspectWindow(at, line, expression);
}
