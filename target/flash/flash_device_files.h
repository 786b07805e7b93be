// Flash device definition files (*.FDT): text files that name devices and give each its access
// type and sector layout.
#pragma once
#include <cstdint>

#include "target/flash/flash_areas.h"

constexpr uint32_t kFdtPathSize = 512;

constexpr int kFdtFormatError = -2;

// Looks for the device name (compared without case) in the file: 0 defined (the record holds
// its access type, sectors and fill marker), 1 not defined, -1 the file could not be read,
// kFdtFormatError a sector line of the device cannot be right (its text into badLine, room for
// kFdtLineLimit + 1). The record is not reset first: a device read before keeps what this file
// does not change.
int ParseFdtFile(const char* path, const char* name, FlashDeviceLookup& record, char* badLine);
