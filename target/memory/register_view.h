// The Register view's line model: the general set, and the system set below it when the view
// shows it. The view reads lines by number and asks for changes of a line.
#pragma once
#include <cstdint>

// Where the system block starts (its heading line), -1 while it is not shown.
struct RegisterViewLayout {
  int16_t systemFirstLine;
};
extern RegisterViewLayout gRegisterViewLayout;

int CountRegisterWindowLines();
// The line's text in buffer (at least kCaptureBufferSize bytes); an empty text for a line that
// does not exist or whose printing was aborted part way (then what was printed so far).
const char* GetRegisterWindowLine(char* buffer, int line);
// action 0 opens the edit dialog, 3 clears, 4 increments, 5 decrements a general register;
// a system register always opens the dialog. Non-zero when the change was made; 0 when busy,
// for R0 and a heading line, a refused or failed change and a cancelled dialog.
int ChangeRegisterWindowLine(int busy, int action, int line);
