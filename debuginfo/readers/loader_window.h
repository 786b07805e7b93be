// The read window that the debug-information readers parse in place, and the window on the
// current string table that names come from.
#pragma once
#include <cstdint>

constexpr uint32_t kLoaderWindowSize = 65536;
// RefillLoaderWindow keeps at least this many bytes after the cursor when the file has them;
// no entry may be longer.
constexpr uint32_t kLoaderEntryReserve = 4096;

struct LoaderWindow {
  uint8_t* data = nullptr;  // kLoaderWindowSize bytes; bytes past `filled` are 0
  uint8_t* cursor = nullptr;
  uint32_t fileOffset = 0;  // of data[0]
  uint32_t filled = 0;      // bytes of data that came from the file
  int handle = 0;           // reader handle that fills it
};
extern LoaderWindow gLoaderWindow;

// Allocated once and kept: the result is the window's size.
uint32_t AllocLoaderWindow();
void ReleaseLoaderWindow();
// A full window from fileOffset on, the cursor at its start.
void SeekLoaderWindow(uint32_t fileOffset);
void RefillLoaderWindow();
// File bytes the window holds from the cursor on (0 when the cursor is past them).
uint32_t LoaderWindowRemaining();
// File offset of the cursor.
uint32_t LoaderWindowOffset();

// Names are read through handle 1 from the table at fileOffset of size bytes.
void SetStringTable(uint32_t fileOffset, uint32_t size);
// The NUL-terminated name at offset in the current string table, valid until the next call;
// "" for an offset outside the table. A name is cut at the table's end and after 65,536 bytes.
const char* ReadStringTableEntry(uint32_t offset);
