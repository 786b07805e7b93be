/*
 * Runs the two code windows and the command window on top of one engine. The code windows share a
 * single code view: gActiveMainWindow holds it, while its twin shows rows it kept and stores its
 * view state in saved_ until MakeActive swaps them. Mouse and menu input becomes request words,
 * posted events or made-up keys, which the interpreter serves when pumped. After pumping, each
 * window type hands the keyboard to the other if the engine's input has moved there. Locks shared
 * by the twins decide which addresses the active window takes, through CheckCodeAddress.
 * InstallTerminalWindows must register the factory before such windows can be created through it.
 */
#include "frontend/code_windows.h"

#include <algorithm>
#include <cstring>

#include "codeview/code_view.h"
#include "codeview/code_view_scroll.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/navigation/source_navigation.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/run_state.h"
#include "engine/text_routines.h"
#include "frontend/dialogs.h"
#include "frontend/frame.h"
#include "frontend/inspect_window.h"
#include "platform/gui/gui_services.h"

namespace {

constexpr const char* kFlipText = "[Flip Mode]";
constexpr int kRunPopup = 4;  // 実行, the frame's fifth popup

// True also while the interpreter is in a command that runs the target, not just while kRunRunning
// is set.
bool Executing() { return (gRunState & kRunRunning) || (gInterpreterStatus & kStatusTargetRuns); }
bool SourceShown() { return gCodeViewMode == kCodeViewSource; }
bool CodeWindowCurrent() { return gCurrentKind == kCodeKind || gCurrentKind == kCode1Kind; }

// Typed input handed to the engine by a paste; kept until the engine has taken all of it.
std::string gPasteBuffer;

// A key a command makes up: the engine sees it with its modifiers, then again the modifiers the
// keyboard holds (else the status bar would keep that modifier's key legend).
void PumpMadeUpKey(TMainWindow* w, uint16_t character, uint16_t code, uint16_t modifiers) {
  // Read before the key words are overwritten, so that the real modifiers can be put back once the
  // pump has served the key.
  const uint16_t held = gKeyModifiers;
  gKeyChar = character;
  gKeyCode = code;
  gKeyModifiers = modifiers;
  w->PumpInterpreter();
  gKeyModifiers = held;
}

// A function key with Shift, as the engine's key words carry it.
void ShiftedKey(TMainWindow* w, uint16_t code) { PumpMadeUpKey(w, 0, code, gui::kModShift); }

// The engine's own find keys: F4 searches anew, Ctrl+F4 again. Typed input would reach the line
// editor as plain characters, past the key bindings.
void FindKey(TMainWindow* w, uint16_t modifiers) {
  if (!RequireTargetStopped()) return;
  PumpMadeUpKey(w, 0, KEY_F1 + 3, modifiers);
}

void AddFindCommands(TMainWindow* w) {
  w->Commands().On(
      482, [w] { FindKey(w, 0); },
      [](gui::CommandEnabler& ce) { ce.Enable(!Executing()); });
  // Searching again needs an earlier search text, on top of a target that is not executing.
  w->Commands().On(
      483, [w] { FindKey(w, gui::kModCtrl); },
      [](gui::CommandEnabler& ce) { ce.Enable(HasSearchText() && !Executing()); });
}

TOVWindow* MakeTerminal(gui::UMDIClient* client, uint16_t kind, const char* title) {
  if (kind == kCommandKind) return new TCMDWindow(client, kind, title);
  return new TCODEWindow(client, kind, title);
}

}  // namespace

// ---- Code windows ----

TCODEWindow::TCODEWindow(gui::UMDIClient* client, uint16_t kind, const char* title)
    : TMainWindow(client, kind, title), title_(title) {
  // The first window of kind kCodeKind takes the code view at once. A kCode1Kind window gets it
  // later, through MakeActive.
  if (kind == kCodeKind && !gActiveMainWindow) gActiveMainWindow = this;
  if (kind == kCodeKind && std::strcmp(title, "Code") == 0) gLanguage = 0;  // English messages
  // The second window's "-1" is added with every title.
  if (kind == kCode1Kind && title_.size() >= 2 && title_.compare(title_.size() - 2, 2, "-1") == 0)
    title_.resize(title_.size() - 2);
  AddCommands();
  AddFindCommands(this);
}

TCODEWindow::~TCODEWindow() {
  // Other functions test this pointer for null before using it, so it must not outlive the window.
  if (gActiveMainWindow == this) gActiveMainWindow = nullptr;
}

TCODEWindow* TCODEWindow::Twin() const {
  // Null when the other code window is not in the table; callers have to test for that.
  return dynamic_cast<TCODEWindow*>(gWindowTable[Kind() == kCodeKind ? kCode1Kind : kCodeKind]);
}

// Hands the engine's single code view to this window. The old holder's state and rows must be
// captured first, because loading this window's state and laying out its rows overwrite what the
// engine holds. forSwitch suppresses the repaint of the old holder.
void TCODEWindow::MakeActive(bool forSwitch) {
  if (gActiveMainWindow == this) return;
  TCODEWindow* previous = gActiveMainWindow;
  if (previous) {
    TransferCodeViewState(previous->saved_, false);
    previous->hasSaved_ = true;
    // An icon shows no rows, so there is nothing to freeze. Otherwise the cursor mark is hidden
    // first, to keep it out of the frozen copy.
    if (!previous->IsMinimized()) {
      HideCursorMark();
      previous->FreezeRows();
    }
  }
  gActiveMainWindow = this;
  // A window that has never given up the view has no saved state; it carries on with the state the
  // engine has now.
  if (hasSaved_) TransferCodeViewState(saved_, true);
  if (IsMinimized()) {
    gGuiEventKind = Kind();
    ReLayPage();
  } else {
    ApplyRows();
  }
  if (previous && !forSwitch) previous->RepaintAll();  // it now shows the rows it kept
  ShowScrollPosition();
  // Carets are placed again in all three terminal windows, since the change of holder can affect
  // where each one belongs.
  for (int kind : {kCommandKind, kCodeKind, kCode1Kind})
    if (TMainWindow* w = TerminalWindow(kind)) w->PlaceCaret();
}

void TCODEWindow::ShowScrollPosition() { SetScrollPos(true, UpdateCodeScrollBarOutside()); }

void TCODEWindow::ScrollToPC() {
  if (!RequireTargetStopped()) return;
  ExecuteGuiCommand(nullptr, GOP_SHOW_PC);
  RepaintDirtyText();
  ShowScrollPosition();
}

void TCODEWindow::LineNumberDialog() {
  gRequestCode = REQ_NONE;
  if (!RunCodeLineDialog(this)) return;
  RepaintDirtyText();
  ShowScrollPosition();
}

void TCODEWindow::UpdateTitle() {
  // The engine's title is a message consumed once: the active window copies it and empties it, so
  // a later update of the twin cannot take it for its own. The window's base title stays in title_
  // without lock text or "-1".
  if (gCodeTitle[0] && gActiveMainWindow == this) {
    title_ = gCodeTitle;
    gCodeTitle[0] = 0;
  }
  std::string title = title_;
  if (lock_ >= kLockFile && lock_ <= kLockFlip) title += lockText_;
  if (Kind() == kCode1Kind) title += "-1";
  SetTitle(title.c_str());
}

void TCODEWindow::SetLock(uint16_t lock, const std::string& text) {
  lock_ = lock;
  lockText_ = text;
  UpdateTitle();
}

// Locks come in pairs. For a file or function lock, this window keeps the range and the twin gets
// the same range with kLockTwinSide set; a flip lock is the same on both sides.
void TCODEWindow::ToggleLock(uint16_t kind) {
  TCODEWindow* twin = Twin();
  if (!twin) return;
  // The twin-side bit is masked off, so choosing the same kind again releases the pair from either
  // window.
  if ((lock_ & ~kLockTwinSide) == kind) {
    SetLock(kLockNone, "");
    twin->SetLock(kLockNone, "");
    return;
  }
  if (kind == kLockFlip) {
    SetLock(kLockFlip, kFlipText);
    twin->SetLock(kLockFlip, kFlipText);
    return;
  }
  LocationText where;
  // Without a location nothing has been changed yet, so an existing lock stays as it was.
  if (!GetLocationText(kind == kLockFile ? LocationVariant::kModule : LocationVariant::kFunction, where)) return;
  std::string name = where.text;
  if (kind == kLockFunction) {
    // One leading underscore is dropped from a function name: "_main" is shown as "[main()]".
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    name += "()";
  }
  // Both windows need the range, because CheckCodeAddress reads it from whichever of them is
  // active.
  for (TCODEWindow* w : {this, twin}) w->lockStart_ = where.start, w->lockSize_ = where.size;
  SetLock(kind, "[" + name + "]");
  twin->SetLock(static_cast<uint16_t>(kind | kLockTwinSide), "");
}

void TCODEWindow::ResetToBlank() {
  lock_ = kLockNone;
  lockText_.clear();
  // Forgetting the saved state matters: otherwise the next MakeActive would load the old view back
  // into the engine.
  hasSaved_ = false;
  DropShownRows();
  UpdateTitle();
  RepaintAll();
}

void TCODEWindow::AddCommands() {
  gui::ResponseTable& t = Commands();
  auto withModules = [](gui::CommandEnabler& ce) { ce.Enable(gModuleCount > 0 && !Executing()); };
  auto sourceStopped = [](gui::CommandEnabler& ce) { ce.Enable(SourceShown() && !(gRunState & kRunRunning)); };
  // Posts the base event while source is shown plus 1, and without it plus 0; the event number
  // itself carries the choice.
  t.On(445, [] { if (RequireTargetStopped()) PostInterpreterAction(GEV_SET_MODE + (SourceShown() ? 1 : 0)); }, withModules);
  t.On(447, [] { PostInterpreterAction(GEV_MODULE); }, withModules);
  t.On(448, [this] { PostEvent(GEV_TOP); }, sourceStopped);
  t.On(449, [this] { PostEvent(GEV_BOTTOM); }, sourceStopped);
  t.On(450, [this] { ScrollToPC(); }, [](gui::CommandEnabler& ce) { ce.Enable(!Executing()); });
  auto sourceIdle = [](gui::CommandEnabler& ce) { ce.Enable(SourceShown() && !Executing()); };
  t.On(423, [this] { CursorExpressionCommand(true); }, sourceIdle);
  t.On(422, [this] { CursorExpressionCommand(false); },
       [](gui::CommandEnabler& ce) { ce.Enable(SourceShown() && !Executing() && gWatchCount < kMaxWatches); });
  t.On(446, [this] { LineNumberDialog(); }, [](gui::CommandEnabler& ce) {
    // With source shown, the dialog stays available while the interpreter's status says the target
    // runs, as long as kRunRunning is clear. In the other modes either sign disables it.
    ce.Enable(!(Executing() && !SourceShown()) && !(gRunState & kRunRunning));
  });
  auto lockEnabler = [this](uint16_t kind) {
    return [this, kind](gui::CommandEnabler& ce) {
      TCODEWindow* twin = Twin();
      bool twinShown = twin && !twin->IsMinimized();
      if (kind == kLockFlip) {
        ce.Enable(twinShown);
      } else {
        LocationText where;
        // The twin side of a lock cannot start or change a file or function lock here. The
        // location is looked up last, after the cheaper tests and when nothing executes.
        ce.Enable(!(lock_ & kLockTwinSide) && twinShown && !Executing() &&
                  GetLocationText(kind == kLockFile ? LocationVariant::kModule : LocationVariant::kFunction, where));
      }
      ce.SetCheck(lock_ == kind);
    };
  };
  for (uint16_t kind : {kLockFile, kLockFunction, kLockFlip})
    t.On(static_cast<uint16_t>(450 + kind), [this, kind] { ToggleLock(kind); }, lockEnabler(kind));
}

void TCODEWindow::PumpInterpreter() {
  TMainWindow::PumpInterpreter();
  // The engine went back to the console: so does the keyboard. Not while it only yields during
  // a go's first poll: activating a window then would stop the target it has just started.
  if (!CodeCursorBarOn() && gCurrentKind != kCommandKind && !(gInterpreterStatus & kStatusTargetRuns))
    MoveKeyboardTo(kCommandKind);
}

void TCODEWindow::EvSize(QSize client) {
  if (IsMinimized()) {
    TMainWindow::EvSize(client);
    // The active window went to an icon: its twin comes forward.
    if (gActiveMainWindow == this)
      if (TCODEWindow* twin = Twin(); twin && !twin->IsMinimized()) twin->raise();
    return;
  }
  // The page is laid out for this window's size with its own view state; the rows it then
  // shows become its frozen copy when the active window takes the view back.
  TCODEWindow* previous = gActiveMainWindow;
  // A window that does not hold the view borrows it for the layout and gives it back below. When
  // no window holds it, the size change is handled without a swap.
  bool borrowed = previous && previous != this;
  if (borrowed) MakeActive(true);
  TMainWindow::EvSize(client);
  if (borrowed) {
    // The kept rows are dropped before the view goes back, because MakeActive then freezes this
    // window's newly laid-out rows.
    DropShownRows();
    previous->MakeActive();
  }
}

void TCODEWindow::EvActivate(bool active) {
  // Activation has effects on the target: it is forced to break before the view moves to this
  // window. Neither happens while bit 0x8000 of the pending message is set.
  if (active && !(gPendingMessage & 0x8000)) {
    ForceBreakTarget(true);
    MakeActive();
  }
  TMainWindow::EvActivate(active);
}

// Returns true when the click was used up as a run command; the caller must then skip its normal
// handling. It needs Shift, an idle mouse state and a code window that is current.
bool TCODEWindow::ShiftRun(uint16_t modifiers, uint16_t action) {
  if (!(modifiers & gui::kModShift) || MouseState() != kMouseIdle || !CodeWindowCurrent()) return false;
  PostInterpreterAction(action);
  return true;
}

void TCODEWindow::EvLButtonDown(QPoint p, uint16_t modifiers) {
  if (ShiftRun(modifiers, 2)) return;  // trace
  TMainWindow::EvLButtonDown(p, modifiers);
}

void TCODEWindow::EvRButtonDown(QPoint p, uint16_t modifiers) {
  if (ShiftRun(modifiers, 1)) return;  // step
  TMainWindow::EvRButtonDown(p, modifiers);
}

// The second of two quick presses arrives as a double click, so stepping is repeated here to keep
// a fast Shift+click series from losing every other step. Without Shift the event does nothing.
void TCODEWindow::EvRButtonDblClk(QPoint p, uint16_t modifiers) { ShiftRun(modifiers, 1); }

QMenu* TCODEWindow::ContextPopup(QPoint p, uint16_t modifiers) {
  if (!(modifiers & gui::kModCtrl)) return TMainWindow::ContextPopup(p, modifiers);
  // The first column past the bars of the view shown.
  Click(QPoint(SourceShown() ? 5 : 8, p.y() / std::max(1, LineHeight())), GEV_CODE_CLICK);
  return Frame() ? Frame()->FramePopup(kRunPopup) : nullptr;
}

// Takes a cell, not pixels, and fills the request words before posting the event that reads them.
// With 16-pixel lines, y = 35 is row 2, so gRequestArg2 becomes 3.
void TCODEWindow::Click(QPoint cell, uint16_t event) {
  lastClick_ = cell;
  gRequestArg1 = cell.x();
  gRequestArg2 = cell.y() + 1;  // page row: the code view's title row comes first
  PostEvent(event);
}

void TCODEWindow::CursorExpressionCommand(bool inspect) {
  if (!RequireTargetStopped()) return;
  gStatusCode = 0;
  PumpMadeUpKey(this, inspect ? 'I' - 64 : 'W' - 64, 0, gui::kModCtrl);
  // The engine answers with a status when the cursor stands on no expression.
  if (gStatusCode == 0) return;
  gStatusCode = 0;
  auto ask = inspect ? gWindowHooks.runInspectDialog : gWindowHooks.runWatchDialog;
  // One row below the caret, so what opens there does not cover the expression. Negative caret
  // positions count as 0.
  const QPoint caret(std::max(0, CaretColumn()) * CharWidth(), (std::max(0, CaretRow()) + 1) * LineHeight());
  for (;;) {
    char text[kInspectTextSize] = {};
    // An empty text ends the loop just as a cancelled dialog does.
    if (!ask || !ask(this, text, sizeof text) || !text[0]) return;
    gStatusCode = 0;
    if (inspect) {
      PostInspectAt(widget()->mapTo(Client()->viewport(), caret), text);
    } else {
      // The watch text travels in the gStartupOptions buffer, so it must be in place before the
      // event is posted and the interpreter pumped.
      CopyString(gStartupOptions, kStartupOptionsSize, text);
      PostInterpreterAction(GEV_ADD_WATCH);
    }
    // Served here, the keyboard staying with this window: a refused expression leaves its
    // status, and the dialog asks again on it.
    TMainWindow::PumpInterpreter();
    // A zero status means the expression was accepted; any other value brings the dialog up again.
    if (gStatusCode == 0) return;
  }
}

bool TCODEWindow::MenuKey(int key, uint16_t modifiers) {
  constexpr uint16_t kWatchCommand = 422;
  if (key != Qt::Key_W || modifiers != gui::kModCtrl) return false;
  // The key goes through the same enabler as the menu entry, so it cannot add a watch while the
  // entry is disabled. False tells the caller that the key was not used.
  gui::CommandEnabler ce{kWatchCommand};
  Commands().Enable(ce);
  if (!ce.enabled) return false;
  Commands().Run(kWatchCommand);
  return true;
}

void TCODEWindow::EvLButtonUp(QPoint p) {
  if (MouseState() == kMouseHeld)  // a click, no selection
    Click(QPoint(p.x() / std::max(1, CharWidth()), p.y() / std::max(1, LineHeight())), GEV_CODE_CLICK);
  TMainWindow::EvLButtonUp(p);
}

void TCODEWindow::EvLButtonDblClk(QPoint p, uint16_t modifiers) {
  if (ShiftRun(modifiers, 2)) return;
  QPoint cell(p.x() / std::max(1, CharWidth()), p.y() / std::max(1, LineHeight()));
  // A double click on a cell other than the last one clicked is preceded by a full press and
  // release, so that the single click is reported for this cell first.
  if (cell != lastClick_) {
    EvLButtonDown(p, modifiers);
    EvLButtonUp(p);
  }
  Click(cell, GEV_CODE_DOUBLE_CLICK);
  SetMouseState(kMouseIdle);
}

void TCODEWindow::BeginSelection() { PostEvent(GEV_SELECTION_BEGIN); }
void TCODEWindow::EndSelection() { PostEvent(GEV_SELECTION_END); }

int TCODEWindow::TextColumnOffset() {
  // A window without the live view must use its own saved mode, since the engine's mode then
  // describes the twin.
  const bool source = Live() ? SourceShown() : hasSaved_ && saved_.mode == kCodeViewSource;
  return source ? 5 : 0;
}

// Returns 1 when the active window should not show the address itself and 0 when it may. A missing
// or minimized twin gives 0, and then a minimized active window gives 1, before any lock is
// considered.
int CheckCodeAddress(intptr_t first, intptr_t second, uint32_t address) {
  TCODEWindow* active = gActiveMainWindow;
  TCODEWindow* twin = active ? active->Twin() : nullptr;
  if (!twin || twin->IsMinimized()) return 0;
  if (active->IsMinimized()) return 1;
  uint16_t lock = active->lock_;
  if (lock == kLockNone) return 0;
  // Under a flip lock the address does not matter: 0 if second is 0x1000 or both values are zero,
  // otherwise 1.
  if (lock == kLockFlip) return second == 0x1000 ? 0 : (first || second) ? 1 : 0;
  bool inside = AddressInRange(address, active->lockStart_, active->lockSize_) != 0;
  // The locked side refuses addresses outside the range, its twin those inside. For a range of
  // 0x200 bytes from 0x1000, address 0x1100 gives 0 on the locked side and 1 on the twin side.
  return inside == ((lock & kLockTwinSide) != 0) ? 1 : 0;
}

void ResetCodeTwin() {
  TCODEWindow* active = gActiveMainWindow;
  if (!active) return;
  active->SetLock(kLockNone, "");
  if (TCODEWindow* twin = active->Twin()) twin->ResetToBlank();
}

void ScrollCodeWindowToPC() {
  if (TMainWindow* current = CurrentTerminal(); current && current->Kind() != kCommandKind)
    static_cast<TCODEWindow*>(current)->ScrollToPC();
}

void SwitchCodeWindow() {
  TCODEWindow* active = gActiveMainWindow;
  TCODEWindow* twin = active ? active->Twin() : nullptr;
  if (!twin) return;
  // If the keyboard is in the active code window, it moves along with the view. Otherwise only the
  // view changes hands and the keyboard stays where it is.
  if (gCurrentKind == active->Kind()) {
    ActivateWindowKind(twin->Kind());
    twin->SetMouseState(kMouseIdle);
  } else {
    twin->MakeActive(true);
  }
}

// ---- Command window ----

TCMDWindow::TCMDWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TMainWindow(client, kind, title) {
  gui::ResponseTable& t = Commands();
  t.On(484, [this] { ShiftedKey(this, KEY_F1 + 1); });  // the history, Shift+F2
  t.On(485, [this] { ShiftedKey(this, KEY_F1 + 5); });  // symbol completion, Shift+F6
  t.On(409, [] { PasteClipboard(); },
       [](gui::CommandEnabler& ce) { ce.Enable(!gui::ClipboardText().empty() && !(gRunState & kRunRunning)); });
  AddFindCommands(this);
}

void TCMDWindow::PumpInterpreter() {
  TMainWindow::PumpInterpreter();
  // The engine's keys went to the code view: so does the keyboard.
  if (CodeCursorBarOn() && gActiveMainWindow && gCurrentKind != gActiveMainWindow->Kind())
    ActivateWindowKind(gActiveMainWindow->Kind());
}

void TCMDWindow::HistoryDialog() { RunHistoryDialog(this); }

void TCMDWindow::PasteClipboard() {
  std::string text = gui::ClipboardText();
  // A paste still being read must not be replaced: gQueuedInput may point into gPasteBuffer, and
  // assigning to it would leave that pointer dangling.
  if (text.empty() || (gQueuedInput && *gQueuedInput)) return;
  gPasteBuffer = std::move(text);
  // The pointer is taken after the move, because the text's address can change with it.
  gQueuedInput = gPasteBuffer.c_str();
}

void TCMDWindow::ReleasePasteWhenTaken() {
  if (gQueuedInput && *gQueuedInput) return;
  // The engine may still hold the pointer to the buffer's end.
  auto at = reinterpret_cast<uintptr_t>(gQueuedInput), begin = reinterpret_cast<uintptr_t>(gPasteBuffer.c_str());
  // Compared as integers, since the queue may point into some other buffer. The end counts as
  // inside, because a fully read paste leaves the pointer on the terminating NUL.
  if (at >= begin && at <= begin + gPasteBuffer.size()) gQueuedInput = nullptr;
  // Swapping with an empty string gives the memory back, which clear() need not do; a large paste
  // would otherwise stay allocated.
  std::string().swap(gPasteBuffer);
}

void InstallTerminalWindows(gui::ResponseTable& frameCommands) {
  for (int kind : {kCommandKind, kCodeKind, kCode1Kind}) gWindowFactories[kind] = MakeTerminal;
  gFrameHooks.serveRequest = ServeInterpreterRequest;
  gFrameHooks.tickPump = TerminalTick;
  ResetTerminalTick();
  frameCommands.On(416, [] { PostInterpreterAction(4); },
                   [](gui::CommandEnabler& ce) {
                     ce.Enable(Executing());
                     // The enabler is also used as a signal: whenever the state of command 416 is
                     // queried, the user interface is reported ready, whether or not the command
                     // gets enabled.
                     SetUiReady();
                   });
}
