// The host copies of the flash areas. Every write into a flash area lands in its area's copy,
// sector by sector: a sector is read from the target the first time a write touches it, and a
// sector whose bytes changed is dirty until the write-back erases and programs it.
#pragma once
#include <cstdint>

#include "target/flash/flash_areas.h"

enum FlashSectorState : uint8_t { kSectorInvalid = 0, kSectorValid = 1, kSectorDirty = 2 };

// gFlashStatus: the last flash operation's end. Also the results of the operations.
enum FlashResult : int32_t {
  kFlashDone = 0,
  kFlashBusy = -1,
  kFlashAddressError = 1,
  kFlashDeviceError = 2,
  kFlashAborted = 3,
  kFlashProbeError = 9,
};

struct FlashBuffer {
  uint32_t start;
  uint32_t size;  // 0: no area; the records in use come first
  uint8_t* copy;  // size bytes, owned
  uint8_t states[kFlashSectorStates];
  uint8_t deviceWidth, busWidth;
};
extern FlashBuffer gFlashBuffers[kFlashAreaSlots];
extern int32_t gFlashBuffersBuilt;
extern int32_t gCurrentFlashArea;    // the area the last FindFlashArea found
extern uint32_t gFlashAreaDistance;  // set by FindFlashArea, see there
extern int32_t gFlashStatus;
// The sector being read: bytes done and its size (the progress display's percentage).
extern uint32_t gFlashReadDone, gFlashReadSize;

// Start-up: reset 0 builds the buffers from the areas, 1 invalidates their sectors; then the
// area table goes to the probe, and when that fails buffers and areas are cleared.
void StartUpFlash(int reset);
void BuildFlashBuffers();
void InvalidateFlashSectors();
// Frees the copies and empties buffers, areas and device definitions.
void ClearFlashBuffers();

// 0 found (gCurrentFlashArea is the area; gFlashAreaDistance the bytes from address to the
// area's end), 1 not in an area (gFlashAreaDistance the bytes to the nearest area above, or
// 0xFFFFFFFF).
int FindFlashArea(uint32_t address);
// A sector of the current area: its number, first address and size, the size cut at the
// area's end. Size 0 past the area's sector layout.
struct FlashSector {
  uint32_t number;
  uint32_t start;
  uint32_t size;
};
FlashSector FlashSectorOf(uint32_t address);
FlashSector FlashSectorRange(uint32_t number);
// Sectors of the current area that hold some of its bytes.
uint32_t FlashSectorCount();

// How many of the length bytes from address lie on one side of every area boundary; *inArea
// set when they lie inside an area.
uint32_t FlashSpan(uint32_t address, uint32_t length, int* inArea);
// A range inside one area. Reads take each byte from where it lives: the copy for a sector
// read or changed, the target for the others (0xFF where that read fails); 0, or non-zero after
// a failure.
int ReadFlashRange(uint32_t address, uint8_t* out, uint32_t length);
// Writes go into the copy in two steps, so that a write that cannot be done whole changes
// nothing: the check that every byte has a sector, which reads the sectors not yet held (0, or
// the failure, already reported), then the copy, which marks the sectors whose bytes change.
int PrepareFlashWrite(uint32_t address, uint32_t length);
void CommitFlashWrite(uint32_t address, const uint8_t* data, uint32_t length);
// Reads the sector into the copy; 0, 3 (aborted) or 9 (the probe failed).
int ReadFlashSector(const FlashSector& sector);

int HasDirtyFlashSectors();
