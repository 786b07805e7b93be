/*
 * Shows the engine's watch and local lines in two views and turns keys and menu commands into
 * engine requests. UpdateView refreshes the line model and takes its line count, and GetLine then
 * supplies the text line by line. Commands first require a stopped target, then put their
 * arguments in shared globals or the command queue before they post an action. The Watch view also
 * keeps the text of the cursor line as last drawn, and decides from it what the line allows.
 */
#include "frontend/watch_views.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/lines/watch_lines.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/run_state.h"
#include "engine/text_routines.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/project_file.h"
#include "platform/gui/gui_services.h"
#include "target/memory/memory_access.h"

namespace {

bool Stopped() { return (gRunState & kRunRunning) == 0; }

void RefuseWithBeep() { gui::CurrentServices().Beep(); }

using LineText = void (*)(char* out, uint16_t index);
using LineToggle = int (*)(int flag, uint16_t line);

// bits are merged into the line number as flags: with kExpressionTextIndex the same getter is
// asked for the line's expression instead of its display text. The buffer starts zeroed, so a
// getter that writes nothing yields an empty string.
std::string ModelText(LineText get, uint32_t line, uint16_t bits = 0) {
  char text[kModelExpressionSize] = {};
  get(text, static_cast<uint16_t>(line | bits));
  return text;
}

// The first character that is not a blank from column on: an expandable line's '+' or '-'.
bool Expandable(const std::string& text, size_t column) {
  // A text shorter than column gives npos and counts as not expandable.
  const size_t at = text.find_first_not_of(' ', column);
  return at != std::string::npos && (text[at] == '+' || text[at] == '-');
}

int DrawModelLine(TSubWindow* view, LineText get, uint16_t row, uint32_t line, std::string& text, std::string* cursor) {
  // The call names the base class on purpose: a virtual call would reach the override, which calls
  // this function again without end.
  if (view->TSubWindow::GetLine(row, line, text)) return kLineNormal;
  text = ModelText(get, line);
  if (row != view->CursorRow()) return kLineNormal;
  if (cursor) *cursor = text;
  return kLineCursor;
}

// Enter and the double-click: the cursor line is expanded or collapsed at the next refresh.
void ToggleCursorLine(TSubWindow* view, LineToggle toggle) {
  if (!RequireTargetStopped()) return;
  // When toggle returns 0 nothing is refreshed.
  if (toggle(1, static_cast<uint16_t>(view->CursorLine()))) view->UpdateView(true);
}

// The Inspect view opens below the cursor row with the cursor line's expression.
void InspectCursorLine(TSubWindow* view, LineText get) {
  // The expression is queued and the position stored before the action is posted, since the action
  // carries neither. The position is one character in and just below the cursor row: row 4 with
  // 16-pixel lines gives y = 80, then mapped to the client's viewport.
  QueueCommandText(ModelText(get, view->CursorLine(), kExpressionTextIndex).c_str(), 0);
  const QPoint at = view->widget()->mapTo(view->Client()->viewport(),
                                          QPoint(view->CharWidth(), (view->CursorRow() + 1) * view->LineHeight()));
  gRequestArg1 = at.x();
  gRequestArg2 = at.y();
  PostInterpreterAction(GEV_INSPECT_AT);
}

void WatchCursorLine(TSubWindow* view, LineText get) {
  // gStartupOptions carries the expression to GEV_ADD_WATCH, so it must be filled before the post.
  CopyString(gStartupOptions, kStartupOptionsSize, ModelText(get, view->CursorLine(), kExpressionTextIndex).c_str());
  PostInterpreterAction(GEV_ADD_WATCH);
}

}  // namespace

// ---- Watch view ----

TWatchWindow::TWatchWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("WatchWindow");
  gui::ResponseTable& c = Commands();
  // These conditions cover the menu commands only. The keys call the methods directly, so Inspect,
  // Watch, Delete, DeleteAll and AddWatch make their own checks.
  auto withWatches = [](gui::CommandEnabler& ce) { ce.Enable(Stopped() && gWatchCount > 0); };
  c.On(423, [this] { Inspect(); }, withWatches);
  c.On(422, [this] { Watch(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(Stopped() && CursorOnMemberLine() && gWatchCount > 0 && gWatchCount < kMaxWatches);
  });
  c.On(475, [this] { SelectRow(kSelectByKey, {}); }, [this](gui::CommandEnabler& ce) {
    // The search starts at column 3, past the two-character watch number and the column after it.
    ce.Enable(Stopped() && gWatchCount > 0 && Expandable(cursorText_, 3));
  });
  c.On(474, [this] { AddWatch(); }, [](gui::CommandEnabler& ce) {
    ce.Enable(Stopped() && gWatchCount < kMaxWatches && gWindowHooks.runWatchDialog);
  });
  c.On(472, [this] { Delete(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(Stopped() && gWatchCount > 0 && Lines() > 0 && !CursorOnMemberLine());
  });
  c.On(473, [this] { DeleteAll(); }, withWatches);
}

void TWatchWindow::UpdateView(bool) {
  lineCount_ = RefreshWatchLines();
  // The next update reads the running target's values anew.
  if (!Stopped()) gReadCacheBase = kReadCacheEmpty;
  // Counting from top 0, the line count puts the cursor at the last line; it is capped because the
  // row has 16 bits, so 70000 lines give 65535. The request holds for one update, even when there
  // are no lines.
  if (showLast_ && lineCount_ > 0) {
    savedCursorRow_ = static_cast<uint16_t>(std::min<uint32_t>(lineCount_, 0xFFFF));
    savedTop_ = 0;
  }
  showLast_ = false;
  TSubWindow::UpdateView(true);
}

void TWatchWindow::ShowNewWatch() {
  showLast_ = true;
  UpdateView(true);
}

int TWatchWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  return DrawModelLine(this, GetWatchLineText, row, line, text, &cursorText_);
}

void TWatchWindow::SelectRow(uint16_t flags, QPoint p) {
  if (!RequireTargetStopped()) return;
  // The base class handles the row first, because the toggle then works on the cursor line.
  TSubWindow::SelectRow(flags, p);
  ToggleCursorLine(this, ToggleWatchLine);
}

void TWatchWindow::Inspect() {
  if (!RequireTargetStopped()) return;
  if (gWatchCount == 0 || Lines() == 0) return RefuseWithBeep();
  InspectCursorLine(this, GetWatchLineText);
}

void TWatchWindow::Watch() {
  if (!RequireTargetStopped()) return;
  // Only a member line can become a watch of its own, and only while the table has room.
  if (!CursorOnMemberLine() || gWatchCount == 0 || gWatchCount >= kMaxWatches) return RefuseWithBeep();
  WatchCursorLine(this, GetWatchLineText);
}

void TWatchWindow::Delete() {
  if (!RequireTargetStopped()) return;
  if (CursorOnMemberLine() || gWatchCount == 0 || cursorText_.size() < 2) return RefuseWithBeep();
  // The first two characters are the watch number: a line starting "12 " sends "12". Member lines
  // were refused above, as they have a blank in the second place.
  ExecuteGuiCommand(cursorText_.substr(0, 2).c_str(), GOP_WATCH);
  UpdateView(true);
}

void TWatchWindow::DeleteAll() {
  if (!RequireTargetStopped()) return;
  if (gWatchCount == 0) return RefuseWithBeep();
  // The command Delete uses, with a star in place of the number.
  ExecuteGuiCommand("*", GOP_WATCH);
  UpdateView(true);
}

void TWatchWindow::AddWatch() {
  if (!RequireTargetStopped()) return;
  if (gWatchCount >= kMaxWatches || !gWindowHooks.runWatchDialog) return RefuseWithBeep();
  for (;;) {
    char text[kStartupOptionsSize] = {};
    if (!gWindowHooks.runWatchDialog(this, text, sizeof text) || !text[0]) return;
    // Cleared first, so that a nonzero status after the pump comes from this attempt. The pump
    // lets the interpreter take the posted action before the status is tested.
    gStatusCode = 0;
    CopyString(gStartupOptions, kStartupOptionsSize, text);
    PostInterpreterAction(GEV_ADD_WATCH);
    // The view that asked keeps the keyboard: the code window would hand it to the console.
    if (gActiveMainWindow) gActiveMainWindow->TMainWindow::PumpInterpreter();
    // A refused expression leaves its status: the dialog asks again.
    if (gStatusCode == 0) return;
  }
}

void TWatchWindow::EvChar(int c) {
  if (Selecting()) return;
  if (c == 9) Inspect();
  else if (c == 23) Watch();
  else TSubWindow::EvChar(c);
}

// ---- Local view ----

TLocalWindow::TLocalWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("LocalWindow");
  showsStoppedState_ = true;
  gui::ResponseTable& c = Commands();
  auto withLines = [this](gui::CommandEnabler& ce) { ce.Enable(Stopped() && Lines() > 0); };
  c.On(423, [this] { Inspect(); }, withLines);
  c.On(422, [this] { Watch(); }, withLines);
  c.On(477, [this] { SelectRow(kSelectByKey, {}); }, [this](gui::CommandEnabler& ce) {
    // This view keeps no cursor text, so the line is fetched anew; the search starts at column 0
    // because local lines are not skipped past a number.
    ce.Enable(Stopped() && Lines() > 0 && Expandable(ModelText(GetLocalLineText, CursorLine()), 0));
  });
  c.On(476, [this] { ToggleLocation(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(Stopped() && Lines() > 0);
    ce.SetCheck((gLocalViewFlags & kLocalShowLocation) != 0);
  });
}

void TLocalWindow::UpdateView(bool) {
  uint32_t top = savedTop_;
  uint16_t cursor = savedCursorRow_;
  // The refresh gets the top line and cursor row by pointer and can change them, so both are
  // stored back before the base class updates.
  lineCount_ = RefreshLocalLines(&top, &cursor);
  savedTop_ = top;
  savedCursorRow_ = cursor;
  TSubWindow::UpdateView(true);
}

int TLocalWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  return DrawModelLine(this, GetLocalLineText, row, line, text, nullptr);
}

void TLocalWindow::SelectRow(uint16_t flags, QPoint p) {
  if (!RequireTargetStopped()) return;
  TSubWindow::SelectRow(flags, p);
  ToggleCursorLine(this, ToggleLocalLine);
}

void TLocalWindow::Inspect() {
  if (!RequireTargetStopped()) return;
  if (Lines() == 0) return RefuseWithBeep();
  InspectCursorLine(this, GetLocalLineText);
}

void TLocalWindow::Watch() {
  if (!RequireTargetStopped()) return;
  if (Lines() == 0) return RefuseWithBeep();
  WatchCursorLine(this, GetLocalLineText);
}

void TLocalWindow::ToggleLocation() {
  if (!RequireTargetStopped()) return;
  gLocalViewFlags ^= kLocalShowLocation;
  // The argument has no effect: this override ignores it and passes true on.
  UpdateView(false);
}

void TLocalWindow::EvChar(int c) {
  if (Selecting()) return;
  if (c == 9) Inspect();
  else if (c == 23) Watch();
  else TSubWindow::EvChar(c);
}

// Fills the factory table by window kind, so it has to run before a Watch or Local view is created
// through that table.
void InstallWatchViews() {
  gWindowFactories[kWatchKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TWatchWindow(c, k, t); };
  gWindowFactories[kLocalKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TLocalWindow(c, k, t); };
}
