// Program loading: the L, LS and LA commands, the choice of the file and of its reader, and
// what a load does before and after the reader runs.
#pragma once
#include <cstdint>

// gLoadVariant: the last letter of the command word.
constexpr uint16_t kLoadAll = 0;        // L
constexpr uint16_t kLoadProgramOnly = 1;  // LP, from the front end
constexpr uint16_t kLoadDebugOnly = 4;  // LS
constexpr uint16_t kLoadAdd = 8;        // LA
extern uint16_t gLoadVariant;

// Values of the -X option's ObjectFormat.
constexpr uint16_t kFormatXC = 1;
constexpr uint16_t kFormatXN = 3;
constexpr uint16_t kFormatXG = 4;
constexpr uint16_t kFormatXCW = 5;
constexpr uint16_t kFormatPlain = 16;

// Values of gDebugInfoKind (type_strings.h), which the readers set.
constexpr uint16_t kDebugInfoCoff = 0;
constexpr uint16_t kDebugInfoElf = 1;
constexpr uint16_t kDebugInfoElfXN = 2;

constexpr int kProgramFileNameSize = 260;
extern char gProgramFileName[kProgramFileNameSize];
extern uint32_t gLoadResult;     // 1 after a reader reported an error
extern uint32_t gMainSymbol;     // 1-based number of "main" (or "_main"), 0 none
extern uint16_t gHaveLineTables;
// Where the last load set the PC, the program's entry: nothing calls the code there.
extern uint32_t gProgramEntry;
constexpr uint32_t kNoProgramEntry = 0xFFFFFFFF;

// Start-up: no program loaded or named by a load, no working directory.
void ResetProgramLoading();
// The handler of L, LS and LA.
void LoadProgramCommand();
// 0 L, 1 LP, 4 LS, 8 LA, from the letter before gLexPos.
uint16_t GetLoadVariant();
void LoadObjectFile(const char* path);
// 0 or a reader result code.
int LoadCoffOrElf(const char* path, uint16_t flags);
