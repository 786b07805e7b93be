/*
 * Finds the table file by environment variable or beside the object file, checks its header
 * against the store limits and the file size, and copies its pages into the type table and the
 * string pool. Paths, header and pages pass from LoadCommonTypeTable down through ReadCommonTable,
 * which needs the header approved before it adds a page. The store is global and pages are
 * appended in order, so the load has to come before any program types.
 */
#include "debuginfo/readers/common_type_table.h"

#include <cstring>

#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/host_services.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"

extern PageTable gTypePages;

namespace {

constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kTypeSlotsPerPage = 8192;
// Pool pages 0 and 1 are counted in the header but have no image in the file.
constexpr uint32_t kFirstImagePoolPage = 2;
constexpr char kFileName[] = "__elfcom.elf";

struct CommonTableHeader {
  uint32_t typeFill, typePages, slotsPerPage, typeCount, poolFill, poolPages;
};

void CommonTablePath(const char* objectPath, char* out, size_t size) {
  const char* directory = GetEnvironmentValue("GCC_ELF_TBL");
  if (directory) {
    CopyString(out, size, directory);
    size_t n = StringLength(out);
    // A separator is added only where none ends the directory: "C:" and "lib/" stay as they are,
    // "lib" becomes "lib/".
    if (n > 0 && out[n - 1] != '/' && out[n - 1] != ':' && out[n - 1] != '\\') AppendString(out, size, "/");
  } else {
    size_t n = static_cast<size_t>(GetFileNamePart(objectPath) - objectPath);
    if (n >= size) n = size - 1;
    std::memcpy(out, objectPath, n);
    out[n] = 0;
  }
  AppendString(out, size, kFileName);
}

bool ReadPage(host::FileHandle h, uint8_t* page) {
  return ReadFileBytes(h, page, kPoolPageSize) == static_cast<int32_t>(kPoolPageSize);
}

// The header's counts must describe what a store can hold and what follows in the file.
int CheckHeader(const CommonTableHeader& t, uint32_t fileSize) {
  if (t.slotsPerPage != kTypeSlotsPerPage || t.typeFill > kPoolPageSize || t.poolFill > kPoolPageSize)
    return kReadBadFormat;
  // Widened to 64 bits, because a page count from the file times 8192 could overflow 32 bits.
  if (t.typeCount > static_cast<uint64_t>(t.typePages) * kTypeSlotsPerPage) return kReadBadFormat;
  if (t.typePages > gStoreLimits.typePages || t.poolPages > gStoreLimits.stringPages) return kReadStoreFull;
  uint64_t imagePages = t.poolPages > kFirstImagePoolPage ? t.poolPages - kFirstImagePoolPage : 0;
  // With one type page and three pool pages the file must hold 256 bytes plus two pages, since
  // pool pages 0 and 1 have no image.
  if (kHeaderSize + (t.typePages + imagePages) * kPoolPageSize > fileSize) return kReadBadFormat;
  return 0;
}

int ReadCommonTable(host::FileHandle h) {
  uint8_t b[kHeaderSize];
  if (ReadFileBytes(h, b, kHeaderSize) != static_cast<int32_t>(kHeaderSize)) return kReadBadFormat;
  CommonTableHeader t{GetLittle(b, 2), GetLittle(b + 2, 2), GetLittle(b + 4, 2), GetLittle(b + 6, 4),
                      GetLittle(b + 10, 2), GetLittle(b + 12, 2)};
  // Seeking to the end gives the size; the next seek returns to the first page behind the header.
  int32_t end = SeekFileHandle(h, 0, 2);
  SeekFileHandle(h, kHeaderSize, 0);
  if (int r = CheckHeader(t, end > 0 ? static_cast<uint32_t>(end) : 0)) return r;
  for (uint32_t i = 0; i < t.typePages; ++i) {
    uint8_t* page = AddTablePage(gTypePages, false);
    if (!page) return kReadStoreFull;
    if (!ReadPage(h, page)) return kReadBadFormat;
  }
  // Set after the last type page is in, so a failed page read leaves the count as it was.
  gTypeCount = t.typeCount;
  if (t.poolPages > kFirstImagePoolPage) {
    // The images must land at page 2 and up, so the pages below are added first if the pool lacks
    // them.
    while (StringPoolPageCount() < kFirstImagePoolPage)
      if (!AddStringPoolPage()) return kReadStoreFull;
    for (uint32_t i = kFirstImagePoolPage; i < t.poolPages; ++i) {
      uint8_t* page = AddStringPoolPage();
      if (!page) return kReadStoreFull;
      if (!ReadPage(h, page)) return kReadBadFormat;
    }
    SetStringPoolFill(t.poolFill);
  }
  return 0;
}

}  // namespace

int LoadCommonTypeTable(const char* objectPath) {
  // Its slots would stand over the types of the program that is loaded already.
  if (gLoadVariant == kLoadAdd && (gSymbolCount != 0 || gTypeCount != 0 || gModuleCount != 0)) return -1;
  char path[kPathSize + sizeof kFileName];
  CommonTablePath(objectPath, path, sizeof path);
  host::FileHandle h = OpenFileHandle(path, 0);
  if (h <= 0) return -1;
  int r = ReadCommonTable(h);
  CloseFileHandle(h);
  return r;
}
