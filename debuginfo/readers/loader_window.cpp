#include "debuginfo/readers/loader_window.h"

#include <cstring>

#include "debuginfo/readers/loader_files.h"
#include "engine/host_services.h"

LoaderWindow gLoaderWindow;

namespace {

// GCC's .debug_str is read in no order at all: a window that holds a whole table of this size
// reads it once instead of once a name.
constexpr uint32_t kNameWindowSize = 65536;
constexpr uint32_t kNameReserve = 512;

struct NameWindow {
  char data[kNameWindowSize + 1];  // a NUL behind the last byte ends a cut name
  uint32_t start = 0;              // table offset of data[0]
  uint32_t filled = 0;
  uint32_t tableOffset = 0;
  uint32_t tableSize = 0;
};
NameWindow gNames;

uint32_t FillWindowFrom(uint32_t fileOffset, uint8_t* into, uint32_t count) {
  SeekLoaderFile(gLoaderWindow.handle, fileOffset, 0);
  uint32_t n = 0;
  while (n < count) {
    uint32_t got = ReadLoaderBytes(gLoaderWindow.handle, into + n, count - n);
    if (got == 0) break;
    n += got;
  }
  std::memset(into + n, 0, count - n);
  return n;
}

void LoadNames(uint32_t offset) {
  if (gNames.tableSize <= kNameWindowSize) offset = 0;
  uint32_t want = gNames.tableSize - offset;
  if (want > kNameWindowSize) want = kNameWindowSize;
  SeekLoaderFile(1, gNames.tableOffset, offset);
  uint32_t n = 0;
  while (n < want) {
    uint32_t got = ReadLoaderBytes(1, gNames.data + n, want - n);
    if (got == 0) break;
    n += got;
  }
  gNames.start = offset;
  gNames.filled = n;
  gNames.data[n] = 0;
}

bool WindowReachesTableEnd() { return gNames.start + gNames.filled >= gNames.tableSize; }

}  // namespace

uint32_t AllocLoaderWindow() {
  if (!gLoaderWindow.data) gLoaderWindow.data = static_cast<uint8_t*>(AllocBlock(kLoaderWindowSize));
  gLoaderWindow.cursor = gLoaderWindow.data;
  gLoaderWindow.fileOffset = 0;
  gLoaderWindow.filled = 0;
  return kLoaderWindowSize;
}

void ReleaseLoaderWindow() {}

void SeekLoaderWindow(uint32_t fileOffset) {
  gLoaderWindow.fileOffset = fileOffset;
  gLoaderWindow.filled = FillWindowFrom(fileOffset, gLoaderWindow.data, kLoaderWindowSize);
  gLoaderWindow.cursor = gLoaderWindow.data;
}

void RefillLoaderWindow() {
  LoaderWindow& w = gLoaderWindow;
  uint64_t position = static_cast<uint64_t>(w.cursor - w.data);
  if (position >= kLoaderWindowSize) {
    SeekLoaderWindow(static_cast<uint32_t>(w.fileOffset + position));
    return;
  }
  if (kLoaderWindowSize - position > kLoaderEntryReserve) return;
  // Too little is left for an entry: what is left moves to the front and the file fills the rest.
  uint32_t kept = static_cast<uint32_t>(kLoaderWindowSize - position);
  uint32_t keptFilled = w.filled > position ? static_cast<uint32_t>(w.filled - position) : 0;
  std::memmove(w.data, w.cursor, kept);
  w.fileOffset += static_cast<uint32_t>(position);
  w.cursor = w.data;
  if (keptFilled < kept) {
    w.filled = keptFilled;  // the file ended inside the window: nothing behind it
    return;
  }
  w.filled = kept + FillWindowFrom(w.fileOffset + kept, w.data + kept, kLoaderWindowSize - kept);
}

uint32_t LoaderWindowRemaining() {
  uint64_t position = static_cast<uint64_t>(gLoaderWindow.cursor - gLoaderWindow.data);
  return position < gLoaderWindow.filled ? static_cast<uint32_t>(gLoaderWindow.filled - position) : 0;
}

uint32_t LoaderWindowOffset() {
  return gLoaderWindow.fileOffset + static_cast<uint32_t>(gLoaderWindow.cursor - gLoaderWindow.data);
}

void SetStringTable(uint32_t fileOffset, uint32_t size) {
  gNames.tableOffset = fileOffset;
  gNames.tableSize = size;
  gNames.start = 0;
  gNames.filled = 0;
  gNames.data[0] = 0;
}

const char* ReadStringTableEntry(uint32_t offset) {
  if (offset >= gNames.tableSize) return "";
  bool inside = offset >= gNames.start && offset - gNames.start < gNames.filled;
  if (!inside || (gNames.filled - (offset - gNames.start) <= kNameReserve && !WindowReachesTableEnd())) {
    LoadNames(offset);
  }
  uint32_t at = offset - gNames.start;
  const char* name = gNames.data + at;
  if (at + strnlen(name, gNames.filled - at) == gNames.filled && !WindowReachesTableEnd() && at != 0) {
    // The name runs past the window: read it from its first byte.
    LoadNames(offset);
    name = gNames.data;
  }
  return name;
}
