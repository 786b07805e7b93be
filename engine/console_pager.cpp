/*
 * Paces a long listing: each line of output asks PagedNewline for its line break, which from time
 * to time becomes a pause through AskContinue. The line count and the stop flag last across calls,
 * so a listing must begin with ResetPagedLines.
 */
#include "engine/console_pager.h"

#include <cstring>

#include "engine/command_files.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/messages.h"
#include "engine/text_page.h"

namespace {
int gPagedLines = 0;
bool gListingStopped = false;
}  // namespace

int AskContinue() {
  bool waiting = gKeyChar != 0;
  const char* prompt = waiting ? "\n" : LoadMessageText(MSG_ASK_CONTINUE);
  ConsolePutString(prompt);
  SetCaretPosition(gCursorX, gCursorY);
  uint8_t key;
  do key = PollKeyOnce();
  while (key == 0);
  if (!waiting) {
    // The prompt gives its row back to the listing.
    size_t width = std::strlen(prompt) - 1;
    ConsolePutChar('\r');
    for (size_t i = 0; i < width; ++i) ConsolePutChar(' ');
    ConsolePutChar('\r');
  }
  return key == 3 || key == 27;
}

void ResetPagedLines() {
  gPagedLines = 0;
  gListingStopped = false;
}

int PagedNewline() {
  if (gListingStopped) return 1;
  if (gCurrentViewport != 0) {
    ConsolePutChar('\n');
    return 0;
  }
  if (gLogFileHandle != 0) {
    // No pauses while a log is written: only a stop key already typed ends the listing.
    if (CheckBreakKey())
      gListingStopped = true;
    else
      ConsolePutChar('\n');
  } else {
    Viewport v = GetViewport(0);
    int page = v.end - v.top - 1;
    // With top 0 and end 10 the page is 9, so the pauses come at counts 9, 18 and so on. The test
    // for page > 0 also guards the division.
    if (gPagedLines > 0 && page > 0 && gPagedLines % page == 0) {
      if (AskContinue()) gListingStopped = true;
    } else {
      ConsolePutChar('\n');
    }
  }
  if (gListingStopped) return 1;
  // The pause is counted too; otherwise the next call would pause again at the same count.
  ++gPagedLines;
  return 0;
}
