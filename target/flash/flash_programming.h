// Erasing and programming the flash through the probe, and the write-back of dirty sectors.
#pragma once
#include <cstdint>

// Each returns its end as gFlashStatus takes it (FlashResult): 0, 2 device error, 3 aborted by
// Esc or space, 9 a failed probe call.
int EraseFlashSector(uint32_t address);
int EraseFlashChip(uint32_t address);
int WriteFlashData(uint32_t address, const uint8_t* data, uint32_t length);
// The whole area holding address: one request for a device erased as a whole, else sector by
// sector; 1 when address lies in no area. Every sector of the area is Invalid afterwards.
int EraseFlashArea(uint32_t address);

// Writes every dirty sector back (erase, then program). Flags bit 0: afterwards, when all went
// well, every sector is Invalid (before the target runs). An error is shown and ORed into
// gErrorFlag.
constexpr int kFlushBeforeRun = 1;
constexpr int kFlushAfterChange = 2;
void FlushFlashBuffers(int flags);
