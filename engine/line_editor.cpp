#include "engine/line_editor.h"

#include <cstring>

#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/sjis.h"

namespace {

// Length of the last character of text[0, length): two for a double-byte character.
int LastCharLength(const char* text, int length) {
  int i = 0, last = 0;
  while (i < length) {
    last = (IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < length) ? 2 : 1;
    i += last;
  }
  return last;
}

}  // namespace

int EditLine(char* buffer, int maximum, int flags) {
  if (maximum > kLineSize - 1) maximum = kLineSize - 1;
  char edit[kLineSize];
  int length = 0;
  for (;;) {
    uint8_t key = WaitKeyWithCaret();
    if (key == '\r') {
      edit[length] = 0;
      std::memcpy(buffer, edit, length + 1);
      return 1;
    }
    if (key == '\b') {
      for (int n = length > 0 ? LastCharLength(edit, length) : 0; n > 0; --n) {
        --length;
        ConsolePutChar('\b');
      }
      continue;
    }
    if (key == 27) {
      if (flags & 0x80) continue;
      while (length > 0) {
        --length;
        ConsolePutChar('\b');
      }
      buffer[0] = 0;
      return 0;
    }
    if (key >= 32 || key == '\t') {
      edit[length++] = static_cast<char>(key);
      ConsolePutChar(key);
      if (length >= maximum) {
        edit[length] = 0;
        std::memcpy(buffer, edit, length + 1);
        return 1;
      }
    }
  }
}

void ReadCommandLineEdit(char* buffer) {
  gKeyMode = 1;
  while (!EditLine(buffer, kLineSize - 1, 0x80)) {
  }
  gKeyMode = 0;
}
