/*
 * Four line-list views turn target data into rows of text, and keys, clicks and commands into
 * changes to the target. GetLine fetches a line's text afresh on each call, so a flipped display
 * flag needs only a repaint unless it alters the number of lines. Where that number varies,
 * UpdateView counts first and then lets the base class lay the lines out. The display-flag keys
 * run the same numbered commands that carry the check marks. The Break and Back-trace views leave
 * their work to the interpreter: they store the request in shared engine state and then post an
 * action.
 */
#include "frontend/target_views.h"

#include <QMenu>
#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/project_file.h"
#include "frontend/settings_commands.h"
#include "platform/gui/gui_services.h"
#include "target/events/access_break_settings.h"
#include "target/run/breakpoints.h"
#include "target/run/call_stack.h"
#include "target/memory/register_commands.h"
#include "target/memory/register_view.h"

namespace {

constexpr int kStrDisableItem = 1005, kStrEnableItem = 1006;
constexpr int kSourceColumn = 20;  // back-trace characters 0-19; 20 is the separator
constexpr int kMaxSoftwareBreaks = 16;
constexpr int kEnabledColumn = 5;  // a Break view line's 'E' or 'D'

bool Stopped() { return (gRunState & kRunRunning) == 0; }

// A display flag's command: flips its bit (the check mark shows it) while the target is stopped.
void AddFlagCommand(gui::ResponseTable& commands, uint16_t id, uint16_t& flags, uint16_t bit,
                    std::function<void()> after) {
  // The flag word is captured by reference, so it must outlive the window's command table; the
  // callers pass global words.
  commands.On(id, [&flags, bit, after] {
    if (!RequireTargetStopped()) return;
    flags ^= bit;
    after();
  }, [&flags, bit](gui::CommandEnabler& ce) {
    ce.Enable(Stopped());
    ce.SetCheck((flags & bit) != 0);
  });
}

// The base's answer first: a pending message or a line past the end.
bool BaseLine(TSubWindow* view, uint16_t row, uint32_t line, std::string& text) {
  // The qualified call bypasses virtual dispatch. Each view's GetLine starts here, so a plain call
  // would come back to the view and recurse without end.
  return view->TSubWindow::GetLine(row, line, text) != 0;
}

// A search passes kSearchRow, which is no cursor row, so lines read for it come back as normal.
int LineAttribute(const TSubWindow* view, uint16_t row) { return row == view->CursorRow() ? kLineCursor : kLineNormal; }

}  // namespace

// ---- Register view ----

TRegWindow::TRegWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("RegWindow");
  showsStoppedState_ = true;
  auto stopped = [](gui::CommandEnabler& ce) { ce.Enable(Stopped()); };
  // Increment and decrement are refused on the line whose whole text is "F". The text compared is
  // the one GetLine last stored for the cursor row.
  auto stepable = [this](gui::CommandEnabler& ce) { ce.Enable(Stopped() && cursorText_ != "F"); };
  gui::ResponseTable& c = Commands();
  c.On(454, [this] { Change(0); }, stopped);
  c.On(455, [this] { Change(3); }, stopped);
  c.On(456, [this] { Change(4); }, stepable);
  c.On(457, [this] { Change(5); }, stepable);
  auto repaint = [this] { RepaintNow(); };
  AddFlagCommand(c, 458, gRegViewFlags, kRegViewDecimal, repaint);
  AddFlagCommand(c, 459, gRegViewFlags, kRegViewMemory, repaint);
  AddFlagCommand(c, 460, gRegViewFlags, kRegViewSymbol, repaint);
  // This flag goes through UpdateView rather than a repaint, so that the lines are counted again.
  AddFlagCommand(c, 489, gRegViewFlags, kRegViewSystemSet, [this] { UpdateView(true); });
}

void TRegWindow::UpdateView(bool) {
  lineCount_ = static_cast<uint32_t>(CountRegisterWindowLines());
  TSubWindow::UpdateView(true);
}

int TRegWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (BaseLine(this, row, line, text)) return kLineNormal;
  char buffer[kCaptureBufferSize];
  text = GetRegisterWindowLine(buffer, static_cast<int>(line));
  // Kept for the enabler of increment and decrement, which must know the cursor line without
  // reading the target again.
  if (row == CursorRow()) cursorText_ = text;
  return LineAttribute(this, row);
}

void TRegWindow::Change(int action) {
  if (!RequireTargetStopped()) return;
  // Stays 0 when the guarded call is aborted before it returns, so an abort ends in the same beep
  // as a refusal.
  int done = 0;
  RunGuardedRegion(AfterAbort::Skip, [&] { done = ChangeRegisterWindowLine(0, action, static_cast<int>(CursorLine())); });
  if (!done) {
    gui::CurrentServices().Beep();
    return;
  }
  if (action == 0) UpdateView(true);  // the dialog may have changed any row it shows
  else RedrawAfterMove(CursorRow(), TopLine());
  RefreshViewsAfterWrite(kRegisterKind);
}

void TRegWindow::SelectRow(uint16_t flags, QPoint p) {
  // The base moves the cursor to the clicked row first; Change then edits whatever line the cursor
  // is on.
  TSubWindow::SelectRow(flags, p);
  Change(0);
}

// Going through the command keeps the stopped check and the repaint in one place. A bit other than
// decimal or memory falls through to the symbol command.
void TRegWindow::FlipFlag(uint16_t bit) { Commands().Run(bit == kRegViewDecimal ? 458 : bit == kRegViewMemory ? 459 : 460); }
void TRegWindow::KeyF6() { FlipFlag(kRegViewSymbol); }
void TRegWindow::KeyF7() { FlipFlag(kRegViewMemory); }
void TRegWindow::KeyF9() { FlipFlag(kRegViewDecimal); }

// ---- Stack view ----

TStackWindow::TStackWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("StackWindow");
  showsStoppedState_ = true;
  // The count is fixed, so it is set once here and this view needs no UpdateView of its own.
  lineCount_ = kStackViewLines;
  auto repaint = [this] { RepaintNow(); };
  AddFlagCommand(Commands(), 470, gStackViewFlags, kStackShowSymbol, repaint);
  AddFlagCommand(Commands(), 471, gStackViewFlags, kStackShowAddress, repaint);
}

int TStackWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (BaseLine(this, row, line, text)) return kLineNormal;
  char buffer[kBackTraceLineSize];
  GetStackWindowCell(buffer, static_cast<int>(line), gStackViewFlags);
  text = buffer;
  return LineAttribute(this, row);
}

void TStackWindow::KeyF6() { Commands().Run(470); }
void TStackWindow::KeyF7() { Commands().Run(471); }

// ---- Back-trace view ----

namespace {

uint32_t CountBackTrace() {
  // An aborted walk leaves 0, an empty view. A negative result is raised to 0 too, since -1 cast
  // to unsigned would claim over four billion lines.
  int count = 0;
  RunGuardedRegion(AfterAbort::Skip, [&] { count = BuildBackTrace(); });
  return static_cast<uint32_t>(std::max(count, 0));
}

// The frame's line as the walk wrote it.
std::string BackTraceLine(uint32_t line) {
  // One zeroed byte more than a line can hold, and the bounded length below, let a line that fills
  // its whole size still end properly.
  char buffer[kBackTraceLineSize + 1] = {};
  GetBackTraceLine(buffer, static_cast<int>(line));
  return std::string(buffer, strnlen(buffer, kBackTraceLineSize));
}

}  // namespace

TBtraceWindow::TBtraceWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("BtraceWindow");
  showsStoppedState_ = true;
  Commands().On(423, [this] { JumpToFrame(); }, [this](gui::CommandEnabler& ce) { ce.Enable(Stopped() && Lines() != 0); });
  auto repaint = [this] { RepaintNow(); };
  AddFlagCommand(Commands(), 468, gBtraceViewFlags, kBtraceShowSource, repaint);
  AddFlagCommand(Commands(), 469, gBtraceViewFlags, kBtraceShowAddress, repaint);
}

void TBtraceWindow::UpdateView(bool) {
  lineCount_ = CountBackTrace();
  TSubWindow::UpdateView(true);
}

// Take a frame with 20 source characters, a blank at 20 and "1000 main" from 21. With no flags the
// address scan runs from 21 to the blank at 25 and steps past it, leaving " main". The source flag
// puts the 20 characters in front of that; with both flags the line comes back whole.
std::string BackTraceViewText(std::string frame, uint16_t flags) {
  // A line shorter than the columns read here counts as blanks there.
  if (frame.size() < kSourceColumn + 1) frame.resize(kSourceColumn + 1, ' ');
  std::string text;
  if (flags & kBtraceShowSource) text = frame.substr(0, kSourceColumn);
  text += frame[kSourceColumn];
  // The padding above guarantees at least 21 characters, so this start is at worst the end of the
  // string, where substr gives an empty text.
  size_t rest = kSourceColumn + 1;
  // The cast to unsigned keeps bytes from 0x80 up inside the address word; as signed characters
  // they would compare below a blank and end it early.
  if (!(flags & kBtraceShowAddress)) {
    while (rest < frame.size() && static_cast<uint8_t>(frame[rest]) > ' ') ++rest;
    if (rest < frame.size()) ++rest;  // the character that ends the address word
  }
  return text + frame.substr(rest);
}

int TBtraceWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (BaseLine(this, row, line, text)) return kLineNormal;
  text = BackTraceViewText(BackTraceLine(line), gBtraceViewFlags);
  return LineAttribute(this, row);
}

void TBtraceWindow::JumpToFrame() {
  if (!RequireTargetStopped() || Lines() == 0) return;
  // The complete line is queued, not the text in view, so the display flags do not change what the
  // jump receives.
  QueueCommandText(BackTraceLine(CursorLine()).c_str(), 0);
  ActivateMainWindow();
  PostInterpreterAction(GEV_JUMP_FRAME);
  // The kind is stored plus one because 0 means that no window waits. The terminal tick subtracts
  // the one again and reactivates this view after its delay.
  gReactivateKind = kBtraceKind + 1;
}

void TBtraceWindow::SelectRow(uint16_t flags, QPoint p) {
  TSubWindow::SelectRow(flags, p);
  JumpToFrame();
}

void TBtraceWindow::KeyF7() { Commands().Run(469); }
void TBtraceWindow::KeyF9() { Commands().Run(468); }

void TBtraceWindow::EvChar(int c) {
  if (c == 9) KeyF6();  // Ctrl+I
  else TSubWindow::EvChar(c);
}

void TBtraceWindow::EvActivate(bool active) {
  if (active) {
    ForceBreakTarget(true);
    // Counted before the base handles the activation, so that it works with the present number of
    // frames. Losing the focus leaves the count alone.
    lineCount_ = CountBackTrace();
  }
  TSubWindow::EvActivate(active);
}

// ---- Break view ----

TBreakWindow::TBreakWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("BreakWindow");
  headerRows_ = 1;
  // Row 0 is the header, so the cursor starts below it. The saved row must match, because an
  // update takes its position from there.
  cursorRow_ = savedCursorRow_ = 1;
  gui::ResponseTable& c = Commands();
  c.On(461, [this] { NewBreakpoint(); }, [](gui::CommandEnabler& ce) {
    ce.Enable(gWindowHooks.runBreakPointDialog && gBreakPointCount < kMaxSoftwareBreaks && Stopped());
  });
  auto entry = [this](gui::CommandEnabler& ce) { ce.Enable(EntryCommandEnabled()); };
  c.On(462, [this] { Request(kRequestToggle); }, entry);
  c.On(463, [this] { Request(kRequestDelete); }, [this](gui::CommandEnabler& ce) {
    const uint32_t line = CursorLine();
    const uint32_t points = static_cast<uint32_t>(gBreakPointCount);
    ce.Enable(line <= points ? EntryCommandEnabled() : line > points + 1 && HardwareBreakRowSet(static_cast<int>(line)));
  });
  c.On(464, [this] { Request(kRequestDeleteAll); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(gBreakPointCount != 0 || (CursorLine() >= 1 && AnyHardwareBreakSet()));
  });
  c.On(kAccessBreakCommand, [] {
    if (RequireTargetStopped()) OpenSettingsDialog(AccessBreakSettings, 0);
  }, [](gui::CommandEnabler& ce) { ce.Enable(Stopped()); });
  c.On(466, [this] { Load(); }, [](gui::CommandEnabler& ce) { ce.Enable(HaveBreakTextToLoad() && Stopped()); });
  c.On(467, [this] { Save(); }, [](gui::CommandEnabler& ce) { ce.Enable(gBreakPointCount > 0 && Stopped()); });
}

bool TBreakWindow::EntryCommandEnabled() const {
  const uint32_t line = CursorLine();
  return line >= 1 && line <= static_cast<uint32_t>(gBreakPointCount) && Lines() > HeaderRows() && Stopped();
}

void TBreakWindow::UpdateView(bool) {
  // Only the low 15 bits of the count are kept.
  lineCount_ = static_cast<uint32_t>(CountBreakWindowLines()) & 0x7FFF;
  if (showLast_ && lineCount_ > 1) {
    // The newest software point, which the hardware lines follow.
    const uint32_t shown = gBreakPointCount > 0 ? static_cast<uint32_t>(gBreakPointCount) + 1 : lineCount_;
    const uint32_t rows = static_cast<uint32_t>(std::max(1, Rows()));
    uint32_t reference = shown;
    savedTop_ = 0;
    if (shown > rows) {
      savedTop_ = shown - rows;
      reference = rows;
    }
    savedCursorRow_ = static_cast<uint16_t>(reference - 1);
  }
  // The wish to show the last line holds for one update; later ones keep the user's position.
  showLast_ = false;
  TSubWindow::UpdateView(true);
}

void TBreakWindow::Refresh(bool full) {
  showLast_ = full;
  UpdateView(true);
}

int TBreakWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  // A search passes kSearchRow instead of a real row, so its line number goes through unchanged.
  if (row == 0) line = 0;  // the header stays on top while the list scrolls
  if (BaseLine(this, row, line, text)) return kLineNormal;
  char buffer[kViewLineMax];
  GetBreakWindowLine(buffer, sizeof buffer, static_cast<int>(line));
  text = buffer;
  return row != 0 && row == CursorRow() ? kLineCursor : kLineNormal;
}

void TBreakWindow::Request(uint16_t flags) {
  if (!RequireTargetStopped()) return;
  if (Lines() <= HeaderRows()) {
    gui::CurrentServices().Beep();
    return;
  }
  gRequestArg1 = flags;
  if (!(flags & 0x2000)) gRequestArg1 |= static_cast<intptr_t>(CursorLine());
  PostInterpreterAction(GEV_BREAK_OP);
}

void TBreakWindow::SelectRow(uint16_t flags, QPoint p) {
  TSubWindow::SelectRow(flags, p);
  if (CursorRow() != 0 && CursorLine() != static_cast<uint32_t>(gBreakPointCount) + 1) Request(kRequestToggle);
}

void TBreakWindow::NewBreakpoint() {
  if (!RequireTargetStopped()) return;
  if (gBreakPointCount >= kMaxSoftwareBreaks || !gWindowHooks.runBreakPointDialog) {
    gui::CurrentServices().Beep();
    return;
  }
  if (!gWindowHooks.runBreakPointDialog(this)) return;
  // Request refuses while the view holds only its header, so the count must be renewed first;
  // otherwise the first breakpoint of an empty list would end in a beep.
  lineCount_ = static_cast<uint32_t>(CountBreakWindowLines()) & 0x7FFF;
  Request(kRequestShowLast);
}

void TBreakWindow::Load() {
  if (!RequireTargetStopped()) return;
  if (!HaveBreakTextToLoad()) {
    gui::CurrentServices().Beep();
    return;
  }
  ExecuteGuiCommand(nullptr, GOP_LOAD_BREAKS);
  // As after a new breakpoint, a count from before the load could make Request refuse.
  lineCount_ = static_cast<uint32_t>(CountBreakWindowLines()) & 0x7FFF;
  Request(kRequestShowLast);
}

void TBreakWindow::Save() {
  if (!RequireTargetStopped()) return;
  if (gBreakPointCount == 0) {
    gui::CurrentServices().Beep();
    return;
  }
  ExecuteGuiCommand(nullptr, GOP_SAVE_BREAKS);
}

void TBreakWindow::EvInitMenuPopup(QMenu* popup) {
  std::string text;
  // Reading as a search avoids the rule that row 0 shows the header, so the text belongs to the
  // cursor line wherever it stands.
  GetLine(kSearchRow, CursorLine(), text);
  // The length is tested before the column is read, since a short or empty text has no mark there;
  // such a line offers the enable text.
  const bool enabled = Lines() > HeaderRows() && text.size() > kEnabledColumn && text[kEnabledColumn] == 'E';
  gui::SetMenuItemText(popup, 462, LoadStringText(enabled ? kStrDisableItem : kStrEnableItem));
}

// ---- The window table ----

void InstallTargetViews() {
  // The entries only tell how to build a window of each kind; none is created here.
  gWindowFactories[kRegisterKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TRegWindow(c, k, t); };
  gWindowFactories[kStackKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TStackWindow(c, k, t); };
  gWindowFactories[kBtraceKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TBtraceWindow(c, k, t); };
  gWindowFactories[kBreakKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TBreakWindow(c, k, t); };
}
