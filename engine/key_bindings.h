// Key bindings of the console: function, cursor and control keys become one of 72 key actions.
// Editor actions inject a command letter for the line editor; others post a request to the front
// end; the browsing keys scroll the command window back through its scroll-back ring; the rest
// belong to the views, the code view and run control, which act on them through
// gKeyActionSeams.
#pragma once
#include <cstdint>

constexpr int kKeyActionCount = 72;

// Where other subsystems take over key actions. Unset, an action falls back to its line-editor
// meaning (when it has one) or does nothing.
struct KeyActionSeams {
  // The code view's cursor bar is on: the browsing keys then go to viewAction as well.
  // Owner: the code view.
  bool (*codeCursorBarOn)() = nullptr;
  // Performs a view, code-view or run-control action (scrolling, searching, module choice,
  // breakpoint at the cursor, jump history, ...). prefix: Ctrl-Q came just before. Returns the
  // key to deliver (usually 0), or -1 when the line editor's meaning applies instead.
  // Owner: the code view, which hands the run-control actions to run control.
  int (*viewAction)(int action, bool prefix, bool withCharacter) = nullptr;
  // Starts a run: 0 go, 1 go to the return address, 2 to the cursor line, 3 step into, 4 step
  // over (run control also forgets the breakpoint it last stopped at). The caller has refused it
  // while the target runs. Owner: run control.
  void (*runRequest)(int kind) = nullptr;
  // Esc while the target runs: ask run control to stop it. Owner: run control.
  void (*stopRunningTarget)() = nullptr;
  // Refuses a key's action while the target runs: 1 after its status text. Owner: run control.
  int (*refuseWhileRunning)() = nullptr;
  // The first key after a run message in the status line redraws the code view. Owner: run
  // control.
  void (*redrawAfterKey)() = nullptr;
};
extern KeyActionSeams gKeyActionSeams;

// The action of a key code by its shift state, for the function-key number n (1-20).
int KeyCodeAction(int n, uint8_t shift);
// The action of Ctrl plus a character 1-26 or a digit; 0 when there is none.
int ControlCharacterAction(uint8_t character);
// Runs action n; withCharacter: the key came with a character. Returns what PollKey returns.
uint8_t RunKeyAction(int n, bool withCharacter);
// Starts a run of the given kind (see KeyActionSeams::runRequest) from a key or the plug-in.
void ExecuteRunRequest(int kind);
