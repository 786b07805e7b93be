/*
 * Gives the readers bounded access to the object file, and keeps the table from debug-information
 * offsets to type indexes. OpenReaderFiles must come first: it sets the file size that seeks,
 * range checks and progress rely on. Reads pass through ReadLoaderBytes, so a cancelled progress
 * display stops readers and downloads alike. AllocLoaderTable sets the scale by which
 * GetLoaderTableEntry later finds a slot.
 */
#include "debuginfo/readers/loader_files.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/startup_options.h"
#include "target/memory/memory_access.h"
#include "target/probe/progress.h"

host::FileHandle gReaderHandles[kReaderHandles];
uint32_t gLoaderFileSize = 0;
uint32_t gLoaderBytesRead = 0;
uint32_t gLoaderTableBase = 0;
uint16_t gDownloadFailed = 0;

namespace {

LoaderTableScale gLoaderScale = kScaleDwarf1;

// Small files multiply first, in 64 bits: 20 of 50 bytes is 40. Larger ones divide by a hundredth
// of the size: 250 of 1000 is 250 / 10 = 25. Names can be read more than once, so the count may
// pass the size; a larger file then reports nothing more.
void ReportReadProgress() {
  uint32_t size = gLoaderFileSize;
  if (size == 0) return;
  if (size < 100) {
    UpdateProgress(static_cast<int>(static_cast<uint64_t>(gLoaderBytesRead) * 100 / size));
  } else if (gLoaderBytesRead < size) {
    UpdateProgress(static_cast<int>(gLoaderBytesRead / (size / 100)));
  }
}

}  // namespace

int OpenReaderFiles(const char* path) {
  CloseReaderFiles();
  for (int i = 0; i < kReaderHandles; ++i) {
    host::FileHandle h = OpenFileHandle(path, 0);
    if (h <= 0) {
      CloseReaderFiles();
      return kReadNoFile;
    }
    gReaderHandles[i] = h;
  }
  int32_t end = SeekFileHandle(gReaderHandles[0], 0, 2);
  // A failed seek counts as an empty file, in which InsideFile accepts no range with bytes in it.
  gLoaderFileSize = end > 0 ? static_cast<uint32_t>(end) : 0;
  SeekFileHandle(gReaderHandles[0], 0, 0);
  gLoaderBytesRead = 0;
  return 0;
}

void CloseReaderFiles() {
  for (host::FileHandle& h : gReaderHandles) {
    if (h > 0) CloseFileHandle(h);
    // 0 marks a closed handle, so closing twice does no harm.
    h = 0;
  }
}

uint32_t ReadLoaderBytes(int handle, void* buffer, uint32_t count) {
  if (gProgressCancel || handle < 0 || handle >= kReaderHandles || gReaderHandles[handle] <= 0) return 0;
  int32_t n = ReadFileBytes(gReaderHandles[handle], buffer, count);
  if (n <= 0) return 0;
  if (handle == 1 || handle == 2) {
    gLoaderBytesRead += static_cast<uint32_t>(n);
    ReportReadProgress();
  }
  return static_cast<uint32_t>(n);
}

void SeekLoaderFile(int handle, uint32_t offset, uint32_t extra) {
  if (handle < 0 || handle >= kReaderHandles || gReaderHandles[handle] <= 0) return;
  // Added in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10, but here it stops at the end of the
  // file.
  uint64_t at = static_cast<uint64_t>(offset) + extra;
  if (at > gLoaderFileSize) at = gLoaderFileSize;
  SeekFileHandle(gReaderHandles[handle], static_cast<int32_t>(at), 0);
}

bool InsideFile(uint32_t offset, uint32_t size) {
  // Compares with the bytes left, so offset + size is never formed and cannot wrap. In a file of
  // 1000 bytes, offset 900 allows size 100 but not 101.
  return offset <= gLoaderFileSize && size <= gLoaderFileSize - offset;
}

// Also false after a cancel, which the ELF reader then returns as a format error.
bool ReadExactly(int handle, uint32_t offset, void* buffer, uint32_t count) {
  SeekLoaderFile(handle, offset, 0);
  return ReadLoaderBytes(handle, buffer, count) == count;
}

void DownloadBytes(uint32_t offset, uint32_t address, uint32_t count) {
  constexpr uint32_t kDownloadPiece = 512;
  uint8_t piece[kDownloadPiece];
  SeekLoaderFile(2, offset, 0);
  // A failure left from an earlier call stops this one too. 1200 bytes go as 512, 512 and 176.
  while (count > 0 && !gDownloadFailed && !gProgressCancel) {
    uint32_t n = std::min(count, kDownloadPiece);
    if (ReadLoaderBytes(2, piece, n) != n) return;
    if (WriteTargetBlock(piece, address, n) != 0) {
      gDownloadFailed = 1;
      return;
    }
    address += n;
    count -= n;
  }
}

// Several offsets can share a slot: under the DWARF 1 scale, 120 to 129 all give slot 12.
uint32_t* GetLoaderTableEntry(uint32_t offset) {
  uint32_t slot;
  switch (gLoaderScale) {
    case kScaleCoff: slot = offset / 2; break;
    case kScaleVdebug: slot = offset / 16; break;
    case kScaleUnit:
      if (offset < gLoaderTableBase) return nullptr;
      slot = offset - gLoaderTableBase;
      break;
    default: slot = offset / 10; break;
  }
  uint32_t page = slot / kLoaderSlotsPerPage;
  if (page >= gLoaderTable.count) return nullptr;
  return reinterpret_cast<uint32_t*>(gLoaderTable.pages[page]) + slot % kLoaderSlotsPerPage;
}

int AllocLoaderTable(uint32_t slots, LoaderTableScale scale) {
  gLoaderScale = scale;
  for (uint32_t i = 0; i < gLoaderTable.count; ++i) std::memset(gLoaderTable.pages[i], 0, kPoolPageSize);
  // Rounded up to whole pages, in 64 bits so that a huge slot count cannot wrap.
  uint64_t pages = (static_cast<uint64_t>(slots) + kLoaderSlotsPerPage - 1) / kLoaderSlotsPerPage;
  while (gLoaderTable.count < pages)
    if (!AddTablePage(gLoaderTable, true)) return kReadStoreFull;
  return 0;
}

uint32_t SetSymbolType(uint32_t type, uint32_t address, const char* name) {
  if (name) {
    uint32_t n = FindSymbolByName(name, 0);
    if (n == 0) {
      if (ObjectFormat != kFormatXCW) return 0;
      return AddSymbol(name, address, type) ? 0 : type;
    }
    // The search returns the record's number plus 1, leaving 0 for no match.
    SymbolRecord* s = GetSymbolRecord(n - 1);
    if (s->address != address && address != 0xFFFFFFFF && ObjectFormat != kFormatXN) return 0;
    s->type = type;
    return type;
  }
  uint32_t p = FindSymbolByAddress(address);
  SymbolRecord* s = p ? GetSymbolAtRank(p - 1) : nullptr;
  // A symbol found at another address is refused.
  if (!s || s->address != address) return 0;
  s->type = type;
  return type;
}
