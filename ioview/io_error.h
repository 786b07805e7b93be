// The error record of a definition load: only the first error after a load is kept, with the
// line it was found on, and the text the I/O window shows for it.
#pragma once
#include <cstddef>
#include <cstdint>

enum IoErrorCode : uint16_t {
  kIoNoError = 0,
  kIoFileMissing = 1,      // the definition file cannot be opened
  kIoInternalError = 2,    // a selection that is no register or text record
  kIoSyntaxError = 3,
  kIoStringTooLong = 4,
  kIoCharMissing = 5,      // the value holds the expected character
  kIoScratchFailed = 10,   // the scratch file cannot be made or written
  kIoTooManyNodes = 11,    // a store is full: groups, registers and text records,
  kIoTooManyFields = 12,   // the fields of one register,
  kIoTooManyChoices = 13,  // the choices of one register's flags,
  kIoTooManyStrings = 14,  // the texts
  kIoLineTooLong = 15,
  kIoFieldOutsideSize = 17,  // a field's bits lie beyond its register's size
  kIoNestingTooDeep = 60,  // #if levels or groups one in another
  kIoNothingDefined = 61,
  kIoSymbolAreaFull = 62,  // the preprocessor's table of #define names is full
};

struct IoErrorRecord {
  uint16_t code;
  uint16_t value;
  uint32_t line;  // 0: no line
};
extern IoErrorRecord gIoError;
// Set while a definition file is parsed: errors then carry the lexer's line.
extern uint16_t gIoReportLines;

void ClearIoError();
// Records the error unless one is recorded already.
void SetIoError(uint16_t code, uint16_t value);
void SetIoErrorAtLine(uint16_t code, uint16_t value, uint32_t line);
inline bool IoErrorRecorded() { return gIoError.code != kIoNoError; }

// "FILE:line: 'c' text" (CP932): the file name and line when there is a line, the character
// when there is one, then the error's text. A file that cannot be opened is named by its path.
void FormatIoErrorText(const char* fileName, const char* path, char* buffer, size_t size);
