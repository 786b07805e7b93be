/*
 * Feeds command files to the engine byte by byte, keeps a buffered log, writes the user macros out
 * as a command file and adds response-file text to the start-up options. A handle of 0 means no
 * file is open, and reading or logging then does nothing. Log text passes the filter in
 * WriteLogChar, or goes as a block through WriteLogText, into gLogBuffer; FlushLogFile or
 * CloseLogFile moves it to the file. Opening a command file or a log first closes the one before
 * it.
 */
#include "engine/command_files.h"

#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/engine_seams.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/text_routines.h"
#include "platform/host/host_services.h"

host::FileHandle gCommandFileHandle = 0;
host::FileHandle gLogFileHandle = 0;
char gStartupOptions[kStartupOptionsSize];

namespace {

constexpr uint8_t kCtrlZ = 0x1A;
uint8_t gLastCommandFileByte = 0;
uint32_t gCommandFileLineBytes = 0;  // bytes since the last line end
bool gInitMacroTried = false;
// Set between the two bytes of a double-byte character, so the state survives from one write call
// to the next.
bool gLogLeadByte = false;

// Log bytes wait here until the buffer is full, the engine waits for a key or the log closes:
// a write call per byte made long listings into a log many times slower than the listing.
uint8_t gLogBuffer[4096];
uint16_t gLogBuffered = 0;

// Drops buffered bytes unwritten, so a caller that wants them in the file must write them first.
void DiscardLogFile() {
  CloseFileHandle(gLogFileHandle);
  gLogFileHandle = 0;
  gLogBuffered = 0;
}

// The file name of a statement: its text after the name, without blanks around it.
std::string StatementFileName(const char* text) {
  // The cast in the trimming loop matters: with a signed char, a byte such as 0x83 would compare
  // below a blank and be cut off.
  std::string name = SkipBlanksFrom(text);
  while (!name.empty() && static_cast<uint8_t>(name.back()) <= ' ') name.pop_back();
  return name;
}

// ">>": the file is continued; a closing Ctrl-Z is written over, any other last byte is kept.
host::FileHandle OpenForAppending(const char* name) {
  host::FileHandle h = OpenFileHandle(name, 2);
  if (h <= 0) return h;
  // An empty file skips the check, as it has no last byte to step back to. Reading that byte moves
  // the position on, so both branches seek again: in a 10-byte file ending in Ctrl-Z, writing
  // resumes at offset 9.
  if (SeekFileHandle(h, 0, 2) > 0) {
    uint8_t last = 0;
    SeekFileHandle(h, -1, 2);
    if (ReadFileBytes(h, &last, 1) == 1 && last == kCtrlZ)
      SeekFileHandle(h, -1, 2);
    else
      SeekFileHandle(h, 0, 2);
  }
  return h;
}

}  // namespace

void ArmInitMacro() { gInitMacroTried = false; }

void QueueInitMacroOnce() {
  if (gInitMacroTried || !gWindowsBuilt) return;
  // Set before the file is looked for, so a missing init.mcr is not searched for again at every
  // key poll.
  gInitMacroTried = true;
  host::FileHandle h = OpenFileHandle("init.mcr", 0);
  if (h <= 0) return;
  CloseFileHandle(h);
  gQueuedInput = "<init.mcr\r";
}

void InputFileStatement() {
  // Closing comes before the name is checked, so "<" alone ends the running command file.
  CloseCommandFile();
  std::string name = StatementFileName(gArgPtrs[0]);
  if (name.empty()) return;
  host::FileHandle h = OpenFileHandle(name.c_str(), 0);
  if (h <= 0) {
    if (!BuiltinFeedActive()) AbortCommand(MSG_FILE_NOT_FOUND);
    return;
  }
  gCommandFileHandle = h;
}

void OpenLogFile(int append, const char* text) {
  CloseLogFile(true);
  std::string given = StatementFileName(text);
  if (given.empty()) return;
  char name[kLineSize];
  CopyString(name, sizeof name, given.c_str());
  if (gEngineSeams.prefixSourceDirectory) gEngineSeams.prefixSourceDirectory(name, sizeof name);
  host::FileHandle h = append ? OpenForAppending(name) : 0;
  if (h <= 0) h = CreateFileHandle(name);
  if (h <= 0) AbortCommand(MSG_FILE_NOT_CREATED);
  gLogFileHandle = h;
  gLogLeadByte = false;
}

void LogStatement() { OpenLogFile(0, gArgPtrs[0]); }
void LogAppendStatement() { OpenLogFile(1, gArgPtrs[0]); }

// The name is checked here because OpenLogFile would take an empty one as a request to end the
// current log. A log already open is finished by this listing.
void WriteMacroListing(const char* text) {
  std::string name = StatementFileName(text);
  if (name.empty()) {
    gErrorFlag = 1;
    return;
  }
  OpenLogFile(0, name.c_str());
  WriteLogText("* loading ");
  WriteLogText(name.c_str());
  WriteLogText("\nnlist\n");
  for (int i = MacroNameCount() - 1; i >= 0; --i) {
    const char* macro = MacroNameAt(i);
    const char* body = MacroBodyOf(macro);
    if (IsBuiltinBody(reinterpret_cast<const uint8_t*>(body))) continue;
    WriteLogText("{");
    WriteLogText(macro);
    WriteLogText("\n");
    WriteLogText(body);
    WriteLogText("}\n");
  }
  WriteLogText("list\n* load end\n");
  CloseLogFile(false);
}

// A NUL in the file also comes back as 0 but leaves the file open; gCommandFileHandle tells it
// from the end.
uint8_t ReadCommandFileChar() {
  if (gCommandFileHandle == 0) return 0;
  uint8_t c = 0;
  if (ReadFileBytes(gCommandFileHandle, &c, 1) != 1 || c == kCtrlZ) {
    CloseCommandFile();
    return 0;
  }
  // A lone LF ends a line like CR; the LF of CR LF is passed on (the editor ignores it).
  uint8_t previous = gLastCommandFileByte;
  gLastCommandFileByte = c;
  if (c == '\r' || c == '\n') {
    gCommandFileLineBytes = 0;
    // "a", LF, "b" gives a, CR, b, while CR LF comes through as both bytes.
    return c == '\n' && previous != '\r' ? '\r' : c;
  }
  // The editor drops NUL bytes: one at the line limit ends the line, as the limit ends a line of
  // characters.
  if (++gCommandFileLineBytes >= kLineSize - 1 && c == 0) {
    gCommandFileLineBytes = 0;
    return '\r';
  }
  return c;
}

void CloseCommandFile() {
  if (gCommandFileHandle != 0) CloseFileHandle(gCommandFileHandle);
  gCommandFileHandle = 0;
  // Forgotten so that an LF opening the next file is not paired with a CR that ended this one.
  gLastCommandFileByte = 0;
  gCommandFileLineBytes = 0;
}

void FlushLogFile() {
  if (gLogFileHandle == 0 || gLogBuffered == 0) return;
  const uint16_t count = gLogBuffered;
  gLogBuffered = 0;
  if (WriteFileBytes(gLogFileHandle, gLogBuffer, count) != count) {
    // The log is closed before the abort, so later output does not run into the same failed write.
    DiscardLogFile();
    AbortCommand(MSG_DISK_FULL);
  }
}

void WriteLogByte(uint8_t c) {
  if (gLogFileHandle == 0) return;
  // A backspace takes back the last byte: from the buffer if it is still there, else by stepping
  // the file position back so the next write covers it. "ab", backspace, "c" logs as "ac".
  if (c == '\b') {
    if (gLogBuffered > 0) {
      --gLogBuffered;
    } else {
      SeekFileHandle(gLogFileHandle, -1, 1);
    }
    return;
  }
  if (gLogBuffered == sizeof gLogBuffer) FlushLogFile();
  gLogBuffer[gLogBuffered++] = c;
}

void WriteLogChar(uint8_t c) {
  // The second byte passes unfiltered and untested, since it may itself look like a lead byte:
  // after 0x83 0x83 a newline must still become CR LF, not count as a second half.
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

// Only the first byte can complete a pending double-byte character; the rest is copied without the
// filter, hence the printable ASCII rule. With 4090 bytes buffered and 10 to add, 6 are copied,
// the buffer is flushed, and 4 follow.
void WriteLogText(const uint8_t* text, uint32_t n) {
  if (gLogLeadByte && n > 0) {
    WriteLogChar(*text++);
    --n;
  }
  while (n > 0 && gLogFileHandle != 0) {
    if (gLogBuffered == sizeof gLogBuffer) FlushLogFile();
    uint32_t room = sizeof gLogBuffer - gLogBuffered;
    uint32_t count = n < room ? n : room;
    std::memcpy(gLogBuffer + gLogBuffered, text, count);
    gLogBuffered = static_cast<uint16_t>(gLogBuffered + count);
    text += count;
    n -= count;
  }
}

void WriteLogText(const char* text) {
  // WriteLogChar drops a bare CR as a control character, so it is turned into a newline first.
  for (; *text; ++text) WriteLogChar(*text == '\r' ? '\n' : static_cast<uint8_t>(*text));
}

void CloseLogFile(bool endMark) {
  if (gLogFileHandle == 0) return;
  if (endMark) WriteLogByte(kCtrlZ);
  // Must precede DiscardLogFile, which resets the count.
  if (gLogBuffered > 0) WriteFileBytes(gLogFileHandle, gLogBuffer, gLogBuffered);
  DiscardLogFile();
  gLogLeadByte = false;
}

bool AppendResponseFile(const char* name) {
  host::FileHandle h = OpenFileHandle(name, 0);
  if (h < 0) {
    char text[300];
    FormatToBuffer(text, sizeof text, "Can't Open %s", name ? name : "");
    ShowMessageBox(text, "ORVENTA ERROR", host::kBoxIconStop | host::kBoxTaskModal);
    return false;
  }
  std::string text;
  char chunk[4096];
  int32_t n;
  while ((n = ReadFileBytes(h, chunk, sizeof chunk)) > 0 && text.size() < kStartupOptionsSize) text.append(chunk, n);
  CloseFileHandle(h);
  if (!text.empty() && text.back() == kCtrlZ) text.pop_back();
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') text[i] = text[i + 1] = ' ';
  // Separates this text from whatever is appended next, and gives the last option a blank to be
  // cut at.
  text += ' ';
  size_t used = std::strlen(gStartupOptions);
  size_t room = kStartupOptionsSize - 1 - used;
  bool whole = text.size() <= room;
  if (!whole) {
    // Keep whole options only: cut at the last blank that fits.
    size_t cut = room ? text.rfind(' ', room - 1) : std::string::npos;
    // With room 10, "-abc -defghi " (13 bytes) has its last fitting blank at index 4 and is cut to
    // "-abc ". Without such a blank nothing is added. Room 0 is tested apart because room - 1
    // would wrap round.
    text.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  std::memcpy(gStartupOptions + used, text.data(), text.size());
  gStartupOptions[used + text.size()] = 0;
  return whole;
}
