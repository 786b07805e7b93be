// Messages by number, error reporting, fatal boxes, the status word and the target watchdog.
#pragma once
#include <cstdint>

#include "engine/engine_state.h"

// Loads string n + 1 into gMessageText and returns it; a number without a text gives the
// internal error message.
const char* LoadMessageText(MessageNumber n);
// Whether n names a message with a text (strings from 700 up are status texts, not messages).
bool IsMessageNumber(int n);
// The CP932 text of string id in the current language; an empty text for an unknown number.
const char* LoadStringText(int id);

void ReportError(MessageNumber n);
// Message n followed by the name it is about (a file, with its directory).
void ReportErrorNaming(MessageNumber n, const char* name);
void ShowMessage(MessageNumber n);
[[noreturn]] void AbortCommand(MessageNumber n);
[[noreturn]] void AbortInternalError();

// The platform message box (text and caption CP932).
int ShowMessageBox(const char* text, const char* caption, unsigned type);
// A Yes/No question (CP932): inside a command the front end asks it (REQ_MESSAGE_BOX while
// gActivity is 2) and answers through gActivity; elsewhere the box is shown at once. True for Yes.
bool AskQuestion(const char* text);
// What a box shows of a message text: without one leading line feed and the blanks after it.
const char* BoxText(const char* text);
// A fatal text: message n (0xFFFF / -1 the custom message), or with n = 0 the given text.
void ShowErrorBox(int n, const char* text = nullptr);

// Status-bar messages: class 0 message n, 1 status text n, 2 and 6 the text in gMessageText,
// 3 message n without a beep, 4 the code as it is, 5 status text n with its text loaded.
void ReportStatus(int n, int statusClass);
// The message an abort on the GUI side left waiting becomes a class-0 status and is cleared;
// false when none waits.
bool ReportPendingMessage();
void ReportTextMessage(const char* text);
void ReportTextNotice(const char* text);

// Watchdog of a running target.
void ClearTimeoutStart();
void SetTimeoutInterval(uint32_t milliseconds);
int CheckTargetTimeout();
