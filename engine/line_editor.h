// The console line editor: echoes typed keys, edits in place with insert and overwrite, recalls
// history lines by prefix, copies from the previous line, completes symbol names and hands long
// lists to the front end's selection dialog. Key actions reach it as Esc with an editor command
// letter in gKeyEvent.commandLetter.
#pragma once
#include <cstdint>

#include "engine/console_output.h"

// Caret for the front end: the cell of the text cursor; -1 when there is none.
extern int16_t gCursorColumn, gCursorRow;
// 1 while the text cursor stands at the end of the edited text (a line caret), 0 when the
// character under it is shown as a block.
extern uint16_t gCaretAtLineEnd;

// Name of global symbol index (0, 1, ...), nullptr past the last one. Set by the symbol store;
// unset, symbol completion finds nothing.
extern const char* (*gGlobalSymbolName)(int index);

// Reads a command line (at most 1023 characters) into buffer (kLineSize bytes).
void ReadCommandLineEdit(char* buffer);
// Flags: bit 0 the caller's text is shown highlighted and the first key replaces it; bit 7 Esc
// does not abandon the line. Returns 1 with the line in buffer, 0 when abandoned.
int EditLine(char* buffer, int maximum, int flags);

// Output has moved the console on while a line is edited: the edited line is shown again from
// the cursor.
void RestartEditedLine();
// Output written while the line editor waits for a line (a run key, a plug-in's request) goes
// on rows of its own: once work has written anything, the prompt the line is typed after and the
// text typed so far come again on a new row, so the next keys are not typed over that output.
void PromptEditedLineAgain();
template <class Work>
void WriteBesideEditedLine(Work&& work) {
  const uint8_t lastWritten = gLastCharWritten;
  gLastCharWritten = 0;
  work();
  if (gLastCharWritten == 0)
    gLastCharWritten = lastWritten;
  else
    PromptEditedLineAgain();
}

// Places the caret, tells the front end whether the cursor stands at the line end, and shows
// the block cursor on the text page when it does not.
void UpdateCaret();
void SetCaretPosition(int column, int row);
void ClearCaretPosition();

// The symbol completion's comparison: "*" any text, "?" one character, case ignored. A leading
// underscore of name is ignored unless pattern begins with one.
bool SymbolNameMatches(const char* pattern, const char* name);
