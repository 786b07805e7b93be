// Command files ("<"), the log file (">", ">>") and the "@" response file of the command line.
#pragma once
#include <cstdint>

#include "platform/host/host_files.h"

extern host::FileHandle gCommandFileHandle;  // 0 when no command file is open
extern host::FileHandle gLogFileHandle;      // 0 when no log is open

// The option text of the engine: a blank, the project's %OPT text, the command tail, a blank,
// and the text of an "@" file. At most kStartupOptionsSize - 1 bytes.
constexpr int kStartupOptionsSize = 16384;
extern char gStartupOptions[kStartupOptionsSize];

// Next byte of the command file; 0 (and the file closed) at its end or at Ctrl-Z.
uint8_t ReadCommandFileChar();
void CloseCommandFile();

// Start-up: "init.mcr" may run again (once).
void ArmInitMacro();
// At a key poll: the first time after the windows exist, a file "init.mcr" in the current
// directory is run by queueing the line "<init.mcr" as typed input.
void QueueInitMacroOnce();

// "<" name: the file's characters are typed into the line editor from now on.
void InputFileStatement();
// ">" name and ">>" name: a new log, or one that continues a file; alone, the log ends.
void LogStatement();
void LogAppendStatement();
// Finishes an open log (Ctrl-Z), then opens the named one; append 1 continues the file.
void OpenLogFile(int append, const char* name);
// MLIST >name: a command file that defines every user macro again.
void WriteMacroListing(const char* name);

// The filter between the console and the log file.
void WriteLogChar(uint8_t c);
void WriteLogByte(uint8_t c);
// WriteLogChar for each of n printable ASCII bytes (0x20-0x7E).
void WriteLogText(const uint8_t* text, uint32_t n);
// Writes what the log holds back to its file (the engine does so whenever it waits for a key).
void FlushLogFile();
// Each byte through WriteLogChar, a CR taken as a new line.
void WriteLogText(const char* text);
// Closes the log; with the end mark, a Ctrl-Z is written first.
void CloseLogFile(bool endMark);

// Appends the text of an "@" file to gStartupOptions: CR LF become two blanks, a final Ctrl-Z
// is dropped, one blank follows. Text that does not fit is cut at the last blank before the
// limit; false when the file cannot be opened (after the "Can't Open" box) or was cut.
bool AppendResponseFile(const char* name);
