// Keys and lines for the console: the wait for a key, the break-key test and the fetch of the
// next command line.
#pragma once
#include <cstdint>

uint8_t WaitKeyWithCaret();
uint8_t NextKeyOrFileChar();
// 1 when the key read is Ctrl-C or Esc.
int CheckBreakKey();
// The next line into gCommandLine and gDispatchLine, gLexPos at its start; aborts to the
// recovery point when no line can be had.
void ReadCommandLine();
