// The console line editor: echoes typed keys, Backspace removes the last character, Enter ends
// the line.
#pragma once

// Reads a command line (at most 1023 characters) into buffer.
void ReadCommandLineEdit(char* buffer);
// flags bit 7: Esc does not abandon the line. Returns 1 with the line, 0 when abandoned.
int EditLine(char* buffer, int maximum, int flags);
