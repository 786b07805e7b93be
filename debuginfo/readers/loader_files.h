// What the object-file readers share: four handles on the object file with their own cursors,
// the progress that reads through handles 1 and 2 report, and the loader table that maps an
// offset in the debug information to a type index.
#pragma once
#include <cstdint>

#include "engine/host_services.h"

// Reader result codes; the load reports message code + 42.
constexpr int kReadNoFile = -7;     // message 35
constexpr int kReadBadFormat = 2;   // message 44
constexpr int kReadStoreFull = 3;   // message 45

// Handle 0 reads headers (and fills the read window), 1 names, 2 downloads, 3 the file's magic.
constexpr int kReaderHandles = 4;
extern host::FileHandle gReaderHandles[kReaderHandles];
extern uint32_t gLoaderFileSize;   // taken when the handles open
extern uint32_t gLoaderBytesRead;  // through handles 1 and 2, for the progress display

// 0, or kReadNoFile (nothing stays open).
int OpenReaderFiles(const char* path);
void CloseReaderFiles();
// Bytes read (0 once the progress display was cancelled, or at the end of the file).
uint32_t ReadLoaderBytes(int handle, void* buffer, uint32_t count);
// To offset + extra from the file's start; a position beyond the file reads nothing.
void SeekLoaderFile(int handle, uint32_t offset, uint32_t extra);
// True when [offset, offset + size) lies inside the file.
bool InsideFile(uint32_t offset, uint32_t size);
// Exactly count bytes from offset through the handle; false when the file has fewer.
bool ReadExactly(int handle, uint32_t offset, void* buffer, uint32_t count);
// count file bytes at offset to target memory at address, in pieces read through handle 2;
// after a refused piece nothing more is written and gDownloadFailed is set.
void DownloadBytes(uint32_t offset, uint32_t address, uint32_t count);
// Set when a download piece failed: the load ends with that error, the symbols stay.
extern uint16_t gDownloadFailed;

// How a reader's offsets become loader-table slots.
enum LoaderTableScale : uint16_t {
  kScaleDwarf1 = 0,  // offset / 10
  kScaleCoff = 1,    // symbol index / 2
  kScaleVdebug = 2,  // offset / 16
  kScaleUnit = 3,    // offset - gLoaderTableBase (a DWARF 2 unit)
};
extern uint32_t gLoaderTableBase;
// At least slots zeroed slots, scaled by scale: the table's pages from an earlier call (the
// store keeps them until its reset) are zeroed and reused. 0, or kReadStoreFull.
int AllocLoaderTable(uint32_t slots, LoaderTableScale scale);
// The slot of a debug-information offset; nullptr beyond the table.
uint32_t* GetLoaderTableEntry(uint32_t offset);

// Gives a global symbol its type. With a name: the symbol of that name when its address is the
// given one (any address for 0xFFFFFFFF, and always under -XN); under -XCW a missing symbol is
// added. Without a name: the symbol at exactly that address. The type given, or 0 when no symbol
// took it.
uint32_t SetSymbolType(uint32_t type, uint32_t address, const char* name);
