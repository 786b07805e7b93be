#include "engine/command_files.h"

#include <cstring>
#include <string>

#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "platform/host/host_services.h"

host::FileHandle gCommandFileHandle = 0;
host::FileHandle gLogFileHandle = 0;
char gStartupOptions[kStartupOptionsSize];

namespace {
uint8_t gLastCommandFileByte = 0;
bool gLogLeadByte = false;
}  // namespace

uint8_t ReadCommandFileChar() {
  if (gCommandFileHandle == 0) return 0;
  uint8_t c = 0;
  if (host::ReadFile(gCommandFileHandle, &c, 1) != 1 || c == 0x1A) {
    CloseCommandFile();
    return 0;
  }
  // A lone LF ends a line like CR; the LF of CR LF is passed on (the editor ignores it).
  uint8_t previous = gLastCommandFileByte;
  gLastCommandFileByte = c;
  if (c == '\n' && previous != '\r') return '\r';
  return c;
}

void CloseCommandFile() {
  if (gCommandFileHandle != 0) host::CloseFile(gCommandFileHandle);
  gCommandFileHandle = 0;
  gLastCommandFileByte = 0;
}

void WriteLogByte(uint8_t c) {
  if (gLogFileHandle == 0) return;
  if (c == '\b') {
    host::SeekFile(gLogFileHandle, -1, 1);
    return;
  }
  if (host::WriteFile(gLogFileHandle, &c, 1) != 1) {
    host::CloseFile(gLogFileHandle);
    gLogFileHandle = 0;
    AbortCommand(MSG_DISK_FULL);
  }
}

void WriteLogChar(uint8_t c) {
  if (gLogLeadByte) {
    gLogLeadByte = false;
    WriteLogByte(c);
    return;
  }
  if (c == '\n') {
    WriteLogByte('\r');
    WriteLogByte('\n');
    return;
  }
  if (IsSjisLeadByte(c)) {
    gLogLeadByte = true;
    WriteLogByte(c);
    return;
  }
  if (c < 32 && c != '\b' && c != '\t') return;
  WriteLogByte(c);
}

void CloseLogFile(bool endMark) {
  if (gLogFileHandle == 0) return;
  if (endMark) {
    uint8_t z = 0x1A;
    host::WriteFile(gLogFileHandle, &z, 1);
  }
  host::CloseFile(gLogFileHandle);
  gLogFileHandle = 0;
  gLogLeadByte = false;
}

bool AppendResponseFile(const char* name) {
  host::FileHandle h = host::OpenFile(name, host::FileAccess::Read, host::FileShare::Read);
  if (h < 0) {
    char text[300];
    FormatToBuffer(text, sizeof text, "Can't Open %s", name ? name : "");
    ShowMessageBox(text, "ORVENTA ERROR", host::kBoxIconStop | host::kBoxTaskModal);
    return false;
  }
  std::string text;
  char chunk[4096];
  int32_t n;
  while ((n = host::ReadFile(h, chunk, sizeof chunk)) > 0 && text.size() < kStartupOptionsSize) text.append(chunk, n);
  host::CloseFile(h);
  if (!text.empty() && text.back() == 0x1A) text.pop_back();
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') text[i] = text[i + 1] = ' ';
  text += ' ';
  size_t used = std::strlen(gStartupOptions);
  size_t room = kStartupOptionsSize - 1 - used;
  bool whole = text.size() <= room;
  if (!whole) {
    // Keep whole options only: cut at the last blank that fits.
    size_t cut = text.rfind(' ', room ? room - 1 : 0);
    text.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  std::memcpy(gStartupOptions + used, text.data(), text.size());
  gStartupOptions[used + text.size()] = 0;
  return whole;
}
