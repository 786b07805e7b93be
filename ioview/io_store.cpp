/*
 * Hands out nodes, items and choices by index and texts by handle, from fixed-size pages that stay
 * where they are once allocated. Resets only turn counters back, so old contents remain until a
 * new record or text overwrites them. ResetIoStrings has to run before the first text is added,
 * since it sets up the empty text that handle 0 stands for.
 */
#include "ioview/io_store.h"

#include <cstring>

#include "engine/host_services.h"

uint32_t gIoNodeCount = 0;
uint32_t gIoItemCount = 0;
uint32_t gIoValueCount = 0;

namespace {

// One kind of record in up to kIoPageSlots pages, each taken at its first use and kept.
template <class Record, uint32_t kPerPage>
class PagedTable {
 public:
  // With 512 nodes to a page, index 513 is slot 1 of page 1. Pages are not moved, so a pointer
  // stays good while further records are made.
  Record* Get(uint32_t index) {
    uint32_t page = index / kPerPage;
    if (page >= kIoPageSlots) return nullptr;
    if (!pages_[page]) pages_[page] = static_cast<Record*>(AllocBlock(kPerPage * sizeof(Record)));
    return &pages_[page][index % kPerPage];
  }

 private:
  Record* pages_[kIoPageSlots] = {};
};

PagedTable<IoNode, kIoNodesPerPage> gNodes;
PagedTable<IoItem, kIoItemsPerPage> gItems;
PagedTable<IoValue, kIoValuesPerPage> gValues;
uint32_t gHighestNode = 0;

struct StringPool {
  uint8_t* pages[kIoPageSlots] = {};
  uint32_t page = 0;
  uint32_t fill = 0;
};
StringPool gStrings;
uint32_t gMarkPage = 0, gMarkFill = 1;

uint8_t* StringPage(uint32_t page) {
  if (!gStrings.pages[page]) gStrings.pages[page] = static_cast<uint8_t*>(AllocBlock(kIoPageBytes));
  return gStrings.pages[page];
}

}  // namespace

IoNode* IoGetNode(uint32_t index) {
  if (index == 0 || index >= kIoMaxNodes) return nullptr;
  if (index > gHighestNode) gHighestNode = index;
  return gNodes.Get(index);
}

IoItem* IoGetItem(uint32_t index) { return index < kIoMaxItems ? gItems.Get(index) : nullptr; }
IoValue* IoGetValue(uint32_t index) { return index < kIoMaxValues ? gValues.Get(index) : nullptr; }
uint32_t IoHighestNode() { return gHighestNode; }

uint32_t NewIoNode() {
  // Index 0 is reserved, so the counter is raised before use and the last node is kIoMaxNodes - 1.
  if (gIoNodeCount + 1 >= kIoMaxNodes) return 0;
  IoNode* node = IoGetNode(++gIoNodeCount);
  // After a reset the slot still holds the record of an earlier load.
  std::memset(node, 0, sizeof *node);
  node->collapsed = 1;
  return gIoNodeCount;
}

IoItem* NewIoItem() {
  if (gIoItemCount >= kIoMaxItems) return nullptr;
  IoItem* item = gItems.Get(gIoItemCount++);
  std::memset(item, 0, sizeof *item);
  return item;
}

IoValue* NewIoValue() {
  if (gIoValueCount >= kIoMaxValues) return nullptr;
  IoValue* value = gValues.Get(gIoValueCount++);
  std::memset(value, 0, sizeof *value);
  return value;
}

void ResetIoNodes() {
  gIoNodeCount = 0;
  gHighestNode = 0;
}

void ResetIoDetail() {
  gIoItemCount = 0;
  gIoValueCount = 0;
}

void ResetIoStrings() {
  gStrings.page = 0;
  gStrings.fill = 1;
  StringPage(0)[0] = 0;  // handle 0: the empty text
  gMarkPage = 0;
  gMarkFill = 1;
}

uint32_t AddIoString(const char* text, uint32_t length) {
  if (length + 1 > kIoPageBytes) return 0;
  if (gStrings.fill + length + 1 > kIoPageBytes) {
    if (gStrings.page + 1 >= kIoPageSlots) return 0;
    // A text lies whole in one page; the rest of the old page stays unused.
    ++gStrings.page;
    gStrings.fill = 0;
  }
  uint8_t* at = StringPage(gStrings.page) + gStrings.fill;
  std::memcpy(at, text, length);
  at[length] = 0;
  // Page 2, offset 10 gives 131082. Offsets are below 32768, so they fit the low 16 bits.
  uint32_t handle = gStrings.page * 65536 + gStrings.fill;
  gStrings.fill += length + 1;
  return handle;
}

const char* IoStringText(uint32_t handle) {
  uint32_t page = handle >> 16, offset = handle & 0xFFFF;
  if (page >= kIoPageSlots || offset >= kIoPageBytes || !gStrings.pages[page]) return "";
  return reinterpret_cast<const char*>(gStrings.pages[page] + offset);
}

char* IoGetString(uint32_t handle, char* buffer, uint32_t size) {
  if (size == 0) return buffer;
  const char* text = IoStringText(handle);
  uint32_t n = 0;
  while (n + 1 < size && text[n]) {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = 0;
  return buffer;
}

void MarkIoTreeStrings() {
  gMarkPage = gStrings.page;
  gMarkFill = gStrings.fill;
}

// Handles given out since the mark become stale: the next texts overwrite theirs.
void RewindIoStringsToMark() {
  gStrings.page = gMarkPage;
  gStrings.fill = gMarkFill;
}

bool IoStringsFitAfterMark(uint32_t bytes, uint32_t longest) {
  // A text that does not fit the rest of a page starts the next one: each page holds at least
  // its size less the longest text (and one).
  if (longest > kIoPageBytes) return false;
  // A page is left only when the next text does not fit, so at most longest - 1 bytes are wasted.
  // With the mark at 32000 and longest 100, this page surely takes 768 - 100 + 1 = 669 bytes and
  // each later one 32669.
  const uint64_t rest = kIoPageBytes - gMarkFill;
  uint64_t room = rest >= longest ? rest - longest + 1 : 0;
  room += uint64_t{kIoPageSlots - 1 - gMarkPage} * (kIoPageBytes - longest + 1);
  return bytes <= room;
}
