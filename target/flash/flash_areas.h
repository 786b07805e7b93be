// The flash areas of the configuration file: FLASH_MEM (a device whose sector layout is built in
// or comes from a device definition file) and FLASH_MEM2 (the layout spelled out), and the area
// table that goes to the probe once they are read.
#pragma once
#include <cstdint>

#include "platform/probe/qmx.h"

constexpr int kFlashAreaSlots = 8;
constexpr int kFlashSectorGroups = 128;
constexpr uint32_t kFlashSectorStates = 32768;  // sectors of one area at most
constexpr uint32_t kFlashDefaultLargestSector = 4096;
constexpr int kFdtLineLimit = 1024;  // characters of one line of a device definition file

// Sectors of one device; a group of size 0 ends a list that has fewer than 128.
struct FlashSectorGroup {
  uint32_t size;
  uint32_t count;
};

// One slot of the area table; widths in bytes.
struct FlashAreaDef {
  uint32_t accessType;
  uint32_t start;
  uint32_t size;  // 0: slot free
  uint32_t deviceWidth;
  uint32_t busWidth;
};

// The host's own knowledge of an area's device, never sent to the probe.
struct FlashDeviceDef {
  uint32_t wholeDeviceErase;  // access type 0: ZF Erase erases the area in one request
  FlashSectorGroup groups[kFlashSectorGroups];
};

// What a device look-up finds.
struct FlashDeviceLookup {
  uint32_t accessType = 0;
  uint32_t largestSector = kFlashDefaultLargestSector;
  uint32_t fill = 0;  // 1: the group of count 0 is to be filled from the area's size
  FlashSectorGroup groups[kFlashSectorGroups] = {};
};

// Areas fill the slots from 0 without gaps.
extern FlashAreaDef gFlashAreas[kFlashAreaSlots];
extern uint32_t gFlashAreaCount;
extern FlashDeviceDef gFlashDevices[kFlashAreaSlots];
// Set once the table was sent (or there was none): later FLASH_MEM and FLASH_MEM2 lines are
// accepted and ignored.
extern int32_t gFlashSetupSent;

// The definition file and its line that made the last FLASH_MEM line fail; file empty when the
// line failed for a reason of its own.
struct FlashFileError {
  char file[256];
  char line[kFdtLineLimit + 1];
};
extern FlashFileError gFlashFileError;

// Configuration values, with the lexer on the value: 0 accepted (or ignored), 1 refused.
int ParseFlashMem();
int ParseFlashMem2();
// 0 found, 1 not found: the built-in layouts, then the definition files of the FROM folder.
// A file whose layout of the device cannot be right ends the search in gFlashFileError.
int FindFlashDevice(const char* name, FlashDeviceLookup& record);
// 0 found, -1 not a built-in device.
int FindBuiltinFlashDevice(const char* name, FlashDeviceLookup& record);
// The folder of the definition files: FROM beside the program's folder.
void FlashDefinitionFolder(char* out, uint32_t size);
// Devices side by side on the bus (widths in bytes).
uint32_t FlashDeviceMultiplier(uint32_t busWidth, uint32_t deviceWidth);
// Completes the group of count 0 of a filled layout from the area's size. False when no
// count fits (a unit of 0 bytes).
bool FillFlashSectorCount(int slot, uint8_t accessTypeLow);

// The whole table as data kind 22 lays it out.
void EncodeFlashAreaTable(uint8_t block[QMX_FLASH_AREAS_SIZE]);
// Sends the table when it has an area: 0, or 9 after a failed call (the table is emptied).
int WriteFlashSetup();
// Empties the table and the device definitions.
void ClearFlashAreas();
// A fresh engine reads its flash lines again.
void ForgetFlashSetup();
