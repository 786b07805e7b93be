// Source files: the search for a module's file (object file's directory, OVSRC or -SD), the
// cache of where files were found, reading line N through remembered file offsets, the line
// cache of the code view, and the working directory with a few path functions.
#pragma once
#include <cstdint>

constexpr uint32_t kPathSize = 256;
constexpr uint32_t kSourceLineMax = 1023;
constexpr uint32_t kLineCacheSlots = 155;
constexpr uint32_t kLineCacheSlotSize = 1025;

extern uint16_t gSourceReadMode;   // 0 print, 1 print for the code view and cache, 2 and 3 copy
extern char gWorkDirectory[kPathSize];
extern char gObjectDirectory[kPathSize];   // with its trailing '\'
extern char gCurrentModuleFile[kPathSize];
extern uint16_t gCodeViewScrollColumn;    // first column the code view shows
extern uint32_t gEndOfFileLine;            // line number of the last end of file met

// 1 when a line was produced, 0 when the file has no such line (mode 2: or cannot be opened).
int ReadSourceLine(const char* fileName, uint32_t line);
// Lines of the file (0 when it cannot be read).
uint32_t SourceLineCount(const char* fileName);
// The cached text of line n of gCurrentModuleFile, nullptr when not cached.
const char* GetCachedSourceLine(uint32_t n);
void CacheSourceLine(uint32_t n, const char* text);
void ResetLineCacheOnFileChange();
// Empties the line cache (allocating it on first use) and forgets the open source file and
// where files were found.
void ResetSourceLineCache();
int OpenSourceFile(const char* name);
void CloseSourceFiles();

const char* GetEnvironmentValue(const char* name);
void BeginPathList(const char* name);
// The next directory with its separator; nullptr when the list is exhausted.
char* NextPathDirectory(char* buffer);
// 1 when the relative path was prefixed with the working directory (path holds size bytes).
int PrefixSourceDirectory(char* path, uint32_t size);
void SetProgramDirectory(const char* directory);
const char* GetFileNamePart(const char* path);
void PrintLineNumber(uint32_t n, uint8_t attribute);
void PrintIndent(uint32_t depth);
// Fills the engine's seams for relative file names and for letting go of the source files.
void InstallSourceFileSeams();
