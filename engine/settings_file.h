// The settings file QOVNB85EX.DAT in the current directory: the command history ring, the ten
// key strings and the #define texts, read at start-up and written when the program quits.
//
// Layout (little-endian, no header):
//   0     2     history write position (0-1399)
//   2     2     history oldest position
//   4     2     history non-empty flag
//   6     1400  the history ring
//   1406  ...   42 NUL-terminated strings: key strings 1-10, then #define texts 1-32; an empty
//               string stands for an unused entry.
#pragma once
#include <cstdint>

constexpr const char* kSettingsFileName = "QOVNB85EX.DAT";
constexpr const char* kMemoFileName = "Memo.OV";
constexpr int kSettingsHeaderSize = 6;
constexpr int kSettingsRingOffset = 6;
constexpr int kSettingsStringsOffset = 1406;
constexpr int kDefineTextCount = 32;
constexpr int kSettingsStringCount = 10 + kDefineTextCount;

// The #define texts of the DEF command ("name replacement"), in table order; the table ends at
// the first empty text. Kept here as stored texts until the command's own table takes them.
const char* DefineText(int index);
void SetDefineText(int index, const char* text);
void ClearDefineTexts();

// Makes sure the memo file exists, then reads the settings file. A file shorter than 1400 bytes
// is deleted; a short or malformed one leaves the history and the key strings empty.
void LoadSettingsFile();
// Writes the settings file through a temporary file that replaces the old one only when it was
// written whole. Failures are silent: the old file stays as it was.
void SaveSettingsFile();
// 1 when the memo file could be neither opened nor created.
int IsMemoFileUnavailable();
