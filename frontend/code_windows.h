// The command window and the two code windows. The code windows are twins that take turns showing
// the engine's code view: the active one shows the live rows, the other keeps a frozen copy and
// the code-view state it had; a lock to the current file or function sends stops outside (or
// inside) it to the twin.
#pragma once
#include <cstdint>
#include <string>

#include "codeview/code_view_state.h"
#include "frontend/main_window.h"

// The lock word of a code window; the twin of a file or function lock carries kLockTwinSide.
enum : uint16_t { kLockNone = 0, kLockFile = 1, kLockFunction = 2, kLockFlip = 3, kLockTwinSide = 0x8000 };

class TCODEWindow : public TMainWindow {
 public:
  TCODEWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  ~TCODEWindow() override;

  // The window becomes the one the code view draws into; the previous one keeps its rows and
  // state. forSwitch: the engine asked for it, the previous window is left as it is.
  void MakeActive(bool forSwitch = false);
  // The window's title: the engine's new title text when it left one, the lock text, and "-1"
  // for the second window.
  void UpdateTitle();
  // Command 450 and REQ_SCROLL_TO_PC: the view to the execution point, when the target stopped.
  void ScrollToPC();
  // Command 446 and REQ_LINE_DIALOG: a line or address to show, asked in a dialog.
  void LineNumberDialog();
  TCODEWindow* Twin() const;
  uint16_t LockWord() const { return lock_; }
  // Commands 451 (kLockFile), 452 (kLockFunction), 453 (kLockFlip): set the lock on this window
  // and its twin, or clear both.
  void ToggleLock(uint16_t kind);
  // Without a lock, a saved view state or its frozen rows.
  void ResetToBlank();
  void SetLock(uint16_t lock, const std::string& text);

  void PumpInterpreter() override;
  void EvSize(QSize client) override;
  void EvActivate(bool active) override;
  void EvLButtonDown(QPoint p, uint16_t modifiers) override;
  void EvLButtonDblClk(QPoint p, uint16_t modifiers) override;
  void EvLButtonUp(QPoint p) override;
  void EvRButtonDown(QPoint p, uint16_t modifiers) override;
  void EvRButtonDblClk(QPoint p, uint16_t modifiers) override;
  // With Ctrl: the click row becomes the code view's cursor row and the frame's Run popup opens.
  QMenu* ContextPopup(QPoint p, uint16_t modifiers) override;
  void BeginSelection() override;
  void EndSelection() override;
  // Source rows begin with the line number and bar columns, which a selection leaves out.
  int TextColumnOffset() override;

 protected:
  // Ctrl+W runs the Watch item (422).
  bool MenuKey(int key, uint16_t modifiers) override;

 private:
  friend int CheckCodeAddress(intptr_t first, intptr_t second, uint32_t address);
  void AddCommands();
  // Shift with a button runs the target: true when it did.
  bool ShiftRun(uint16_t modifiers, uint16_t action);
  void Click(QPoint cell, uint16_t event);
  // Commands 423 (inspect) and 422 (watch): the engine's key for the expression at the cursor;
  // where it finds none, the expression is asked for.
  void CursorExpressionCommand(bool inspect);
  void ShowScrollPosition();

  CodeViewState saved_;
  bool hasSaved_ = false;
  uint16_t lock_ = kLockNone;
  uint32_t lockStart_ = 0, lockSize_ = 0;
  std::string lockText_;
  std::string title_;
  QPoint lastClick_{-1, -1};
};

class TCMDWindow : public TMainWindow {
 public:
  TCMDWindow(gui::UMDIClient* client, uint16_t kind, const char* title);

  void PumpInterpreter() override;
  // Hands the clipboard's text to the engine as typed input.
  static void PasteClipboard();
  // REQ_HISTORY_DIALOG: the engine's history or symbol list to choose from.
  void HistoryDialog();
  // The tick frees the pasted text once the engine has taken all of it.
  static void ReleasePasteWhenTaken();
};

// REQ_CHECK_CODE_ADDRESS: 1 when the twin code window is to show the stop at address.
int CheckCodeAddress(intptr_t first, intptr_t second, uint32_t address);
// REQ_RESET_CODE_TWIN: a new program; both windows lose their locks, the twin its rows.
void ResetCodeTwin();
// REQ_SWITCH_CODE_WINDOW.
void SwitchCodeWindow();
// REQ_SCROLL_TO_PC: the current code window's ScrollToPC.
void ScrollCodeWindowToPC();
// The tick, every 55 ms (the frame's tick counts and hands over to it).
void TerminalTick();
// The tick's resume of the engine: for the terminal window that has the keyboard, else for the
// active code window.
void PumpForFocusedTerminal();
// Set by the enabler of the force-break command, each time it runs: the window layer has caught
// up with the last change of the target's running state.
void SetUiReady();
// The menus and bars answer the target's running state as it is now: the tick has seen it, the
// enablers ran after that, and no request for them is waiting.
bool CommandStatesCurrent();
// A menu or button hint came up: a warning the status bar showed is forgotten.
void ForgetWarningUnderHint();
// The frame showed the engine's status text: when it is the run's, it stands until the stop.
void NoteEngineStatusText();
// An action succeeded: the message its earlier failure left in the status bar goes at once.
void ClearStatusMessage();
// The status bar shows an error message of the tick, within its life.
bool ErrorMessageShown();
// The tick forgets what it showed and saw, and any window it was to hand the keyboard back to:
// a new frame begins.
void ResetTerminalTick();
// The menus' and bars' enablers run once the events waiting now are handled.
void RequestIdleEnable();
// Makes kinds 11-13 terminal windows, their commands and the tick; frameCommands gets the
// commands every window shares.
void InstallTerminalWindows(gui::ResponseTable& frameCommands);
