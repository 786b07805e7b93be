// The configuration file QOVNB85EX.CFG: memory map, initial PC and SP, peripheral base and the
// flash areas, with the probe flags taken from the probe's environment when it is read.
#pragma once
#include <cstdint>

constexpr const char* kConfigFileName = "QOVNB85EX.CFG";
constexpr int kConfigLineLimit = 127;  // characters of one line

// A value that the file may give.
struct ConfigValue {
  uint32_t value = 0;
  uint16_t given = 0;
};

// Words of gMemoryMap in use (two a range, 0-40); 0 while the map is the whole address space.
extern uint16_t gMemoryMapWords;
extern ConfigValue gInitPc, gInitSp;
extern ConfigValue gPeripheralBase;  // BASE_PIO, read by the peripheral definition parser
extern uint16_t gFlashMem2Marker;    // set while a FLASH_MEM2 value is parsed

enum ConfigKeyword { kKeyMap, kKeyInitPc, kKeyInitSp, kKeyBasePio, kKeyFlashMem2, kKeyFlashMem };

enum class ConfigResult { kRead, kMissing, kFatal };

// reloading 0 at start-up: a missing file or a bad line ends the program (gFatalExit, kFatal).
// During a reload a bad line is reported and skipped, a missing file ends the reading.
ConfigResult ReadConfigFile(int reloading);
// The memory map back to the single range of the whole address space.
void ResetMemoryMap();
// Applies one keyword's value (NUL-terminated); 0 accepted, 1 a format error.
int ApplyConfigLine(int keyword, const char* value);
// n 0 format error of file (with the offending line), 1 file missing; in a box. At start-up
// also sets gFatalExit.
void PrintStartUpMessage(int n, const char* line, bool startUp, const char* file = kConfigFileName);
