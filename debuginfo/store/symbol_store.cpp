/*
 * Stores symbols, their names and other debug strings in page tables whose pages are cut from
 * large arena blocks. CreateSymbolStore must run first; after that, adding a symbol puts its name
 * in the string pool, appends a record, links it into a hash chain and leaves the address index to
 * be sorted later. Searches by name follow the hash chains, while searches by address need
 * SortSymbolsByAddress to have run or the symbol to have been inserted in place. Records do not
 * move, so symbol numbers hold until a reset drops the whole store at once.
 */
#include "debuginfo/store/symbol_store.h"

#include <cstring>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/type_strings.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/line_editor.h"
#include "engine/settings_file.h"
#include "engine/startup_options.h"
#include "engine/text_routines.h"

StoreLimits gStoreLimits;
uint32_t gSymbolCount;
uint16_t gSymbolIndexState;
uint32_t gLowestSymbolAddress = kNoAddress;
uint32_t gHighestSymbolAddress;
uint16_t gCaseSensitive = 1;
uint16_t gUnderscoreMode;
PageTable gLoaderTable;

extern PageTable gModulePages, gScopePages, gTypePages;

namespace {

constexpr uint32_t kHistoryReservation = 1400;
constexpr uint32_t kBlockChunk = 2048;

uint8_t* gBlocks[kMaxStoreBlocks];
uint32_t gBlockCount;
uint32_t gBlockFill = kStoreBlockSize;
// A reset keeps the first block for the next store: every store takes one at once, and giving a
// megabyte back only to take it again costs more than clearing the part that was used.
uint8_t* gKeptBlock;
// Bytes of the kept block that may hold old data and must be cleared before it is used again.
uint32_t gKeptBlockUsed;

PageTable gSymbolPages, gIndexPages, gStringPages;
uint32_t gSymbolFill;   // records in the last symbol page
uint32_t gStringFill;   // bytes used in the last string page
uint32_t* gHashPage;

void CreatePageTable(PageTable& table, uint32_t limit) {
  // Only the pointer array is freed here; the pages it pointed to belong to the arena blocks.
  if (table.pages) FreeBlock(table.pages);
  table.pages = static_cast<uint8_t**>(AllocBlock(limit * sizeof(uint8_t*)));
  table.count = 0;
  table.limit = limit;
}

// Maps a rank in address order to a 0-based symbol number. There is no range check: p must lie on
// an index page already added.
uint32_t& IndexSlot(uint32_t p) {
  return reinterpret_cast<uint32_t*>(gIndexPages.pages[p / kIndexSlotsPerPage])[p % kIndexSlotsPerPage];
}

uint32_t RankAddress(uint32_t p) { return GetSymbolRecord(IndexSlot(p))->address; }

// 0-based position of the last of the first n index positions whose address is at or below a.
uint32_t RankAtOrBelow(uint32_t a, uint32_t n) {
  // Needs n of at least 1. The result is 0 even when the first address is above a, so callers
  // check the bounds first. With addresses 10, 20, 30, 40 and a = 25, high drops to 2, low rises
  // to 1, and 1 is returned.
  uint32_t low = 0, high = n;
  while (high - low > 1) {
    uint32_t half = (high - low) / 2;
    if (RankAddress(low + half) <= a) low += half; else high -= half;
  }
  return low;
}

// The comb sort's next gap.
uint32_t ShrinkGap(uint32_t gap) {
  // Shrinks by a factor of 1.3, so 100 becomes 76. Large gaps are divided first, which keeps the
  // product within 32 bits.
  gap = gap >= 65536 ? (gap / 13) * 10 : gap * 10000 / 13000;
  if (gap == 0) gap = 1;
  if (gap == 9 || gap == 11) gap = 11;
  return gap;
}

const char* StoredName(const SymbolRecord* r) {
  uint32_t length = 0;
  const uint8_t* data = PoolEntryData(r->name, &length);
  // The comparisons run up to a NUL, so an entry that does not end in one counts as an empty name.
  if (!data || length == 0 || data[length - 1] != 0) return "";
  return reinterpret_cast<const char*>(data);
}

bool CharsEqual(uint8_t a, uint8_t b) {
  if (gCaseSensitive == 1) return a == b;
  return UpperAscii(a) == UpperAscii(b);
}

bool RestEqual(const char* given, const char* stored) {
  for (;; ++given, ++stored) {
    if (!CharsEqual(static_cast<uint8_t>(*given), static_cast<uint8_t>(*stored))) return false;
    if (*given == 0) return true;
  }
}

// Mode 2 compares the whole name, mode 1 demands one extra leading underscore in the stored name,
// and other modes are lenient about it. With gUnderscoreMode set, the mode is ignored and the
// whole name must match.
bool NameMatches(const char* given, const char* stored, int mode) {
  if (*stored == 0) return false;  // a removed symbol
  if (gUnderscoreMode) return RestEqual(given, stored);
  if (mode == 1) return stored[0] == '_' && RestEqual(given, stored + 1);
  if (mode == 2) return RestEqual(given, stored);
  // Here "main" finds both "main" and "_main", but not "__main".
  if (given[0] != '_') return RestEqual(given, stored[0] == '_' ? stored + 1 : stored);
  // Leading underscores are consumed in pairs, and one surplus underscore of the stored name may
  // be skipped. For "_foo" against "__foo" the first pair goes, then the second stored underscore
  // is skipped because an 'f' follows it, and "foo" equals "foo".
  bool skipped = false;
  while (*stored == '_') {
    if (*given == '_') {
      ++given;
      ++stored;
    } else if (!skipped && *given && CharsEqual(static_cast<uint8_t>(stored[1]), static_cast<uint8_t>(*given))) {
      ++stored;
      skipped = true;
    } else {
      break;
    }
  }
  return RestEqual(given, stored);
}

void WriteHexOffset(char*& out, char* end, uint32_t value) {
  char digits[9];
  // Leading zeros are dropped again below, but the last digit stays: 0x1A is laid out as 001A and
  // written as 1A.
  int width = value < 0x10000 ? 4 : 8;
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  int first = 0;
  while (first < width - 1 && digits[first] == '0') ++first;
  for (int i = first; i < width && out < end; ++i) *out++ = digits[i];
}

// The new symbol goes in first, so that a full store keeps the old one; the old one stands
// before it in the hash chain and is the one removed.
bool EngineAddUserSymbol(const char* name, uint32_t value) {
  bool replaces = FindSymbolByName(name, 2) != 0;
  if (AddSymbolSorted(name, value, 0) != 0) return false;
  if (replaces) RemoveSymbol(name);
  return true;
}
bool EngineRemoveUserSymbol(const char* name) { return RemoveSymbol(name) == 0; }

}  // namespace

// ---- Creation and reset ----

void CreateSymbolStore() {
  uint32_t b = gDebugAreaBlocks < kMinDebugAreaBlocks ? kMinDebugAreaBlocks : gDebugAreaBlocks;
  // Scopes: 4 pages a block, not 2: a 64-unit GCC program at -O0 has some 19,000 scope records
  // (locals, blocks and their end records), which must load within the default area.
  gStoreLimits = {2 * b, (8 * b) / 24 + 1, 4 * b, 4 * b, 2 * b, 10 * b, 10 * b};
  CreatePageTable(gStringPages, gStoreLimits.stringPages);
  CreatePageTable(gSymbolPages, gStoreLimits.symbolPages);
  CreatePageTable(gModulePages, gStoreLimits.modulePages);
  CreatePageTable(gTypePages, gStoreLimits.typePages);
  CreatePageTable(gScopePages, gStoreLimits.scopePages);
  CreatePageTable(gLoaderTable, gStoreLimits.loaderPages);
  CreatePageTable(gIndexPages, gStoreLimits.indexPages);
  // Must come after the tables exist, because the reset already puts its reserved entries into the
  // string pool.
  ResetSymbolStore();
}

void ResetSymbolStore() {
  if (gBlockCount != 0 && !gKeptBlock) {
    gKeptBlock = gBlocks[0];
    // With several blocks the fill level describes only the last one, so the first is taken as
    // fully used.
    gKeptBlockUsed = gBlockCount == 1 ? gBlockFill : kStoreBlockSize;
  }
  for (uint32_t i = gKeptBlock == gBlocks[0] ? 1 : 0; i < gBlockCount; ++i) FreeBlock(gBlocks[i]);
  gBlockCount = 0;
  gBlockFill = kStoreBlockSize;
  gSymbolCount = 0;
  gSymbolPages.count = 0;
  gSymbolFill = 0;
  gHashPage = nullptr;
  gIndexPages.count = 0;
  gStringPages.count = 0;
  gStringFill = 0;
  gLoaderTable.count = 0;
  ResetModulesAndScopes();
  gTypePages.count = 0;
  gTypeCount = 0;
  gLowestSymbolAddress = kNoAddress;
  gHighestSymbolAddress = 0;
  gCurrentModuleFile[0] = 0;
  // The first entry of an empty pool gets id 0, which elsewhere means no entry or failure. Taking
  // up the head first gives real entries nonzero ids.
  AddPoolString(kPoolReservedHead, nullptr);
  // The command history keeps its ring itself; the reservation keeps the pool's ids as they
  // were with the ring in the pool.
  AddPoolString(kHistoryReservation, nullptr);
  ResetSourceLineCache();
  // The index holds nothing to sort, but the address bounds must be worked out again at the next
  // sort.
  gSymbolIndexState = kIndexBoundsStale;
  gUnderscoreMode = 0;
}

void ResetDebugInformation() {
  CloseSourceFiles();
  // The settings are written while the store still has its contents, and read back only after it
  // has been emptied.
  SaveSettingsFile();
  ResetSymbolStore();
  LoadSettingsFile();
}

namespace {

// The line editor's symbol completion walks the names of the store.
const char* GlobalSymbolName(int index) {
  // Shared by all calls, so a name is valid only until the next one. Names come in record order;
  // nullptr marks the end, while a removed symbol gives an empty string.
  static char name[256];
  SymbolRecord* r = index >= 0 ? GetSymbolRecord(static_cast<uint32_t>(index)) : nullptr;
  if (!r) return nullptr;
  GetSymbolName(r, name, sizeof name);
  return name;
}

}  // namespace

void InstallSymbolStoreSeams() {
  gGlobalSymbolName = GlobalSymbolName;
  gEngineSeams.afterBuiltin = SortSymbolsByAddress;
  gEngineSeams.addUserSymbol = EngineAddUserSymbol;
  gEngineSeams.removeUserSymbol = EngineRemoveUserSymbol;
}

// ---- Pools ----

void* AllocArenaBytes(uint32_t n) {
  if (n > kStoreBlockSize) return nullptr;
  n = (n + 7) & ~7u;  // every piece stays aligned for pointers
  // A piece never spans two blocks; when it does not fit, the rest of the current block is left
  // unused.
  if (gBlockCount == 0 || gBlockFill + n > kStoreBlockSize) {
    // The test comes before the count is raised, so gDebugAreaBlocks + 1 blocks can be in use,
    // within kMaxStoreBlocks.
    if (gBlockCount > gDebugAreaBlocks || gBlockCount >= kMaxStoreBlocks) return nullptr;
    if (gBlockCount == 0 && gKeptBlock) {
      std::memset(gKeptBlock, 0, gKeptBlockUsed);
      gBlocks[gBlockCount++] = gKeptBlock;
      gKeptBlock = nullptr;
    } else {
      gBlocks[gBlockCount++] = static_cast<uint8_t*>(AllocBlock(kStoreBlockSize));
    }
    gBlockFill = 0;
  }
  uint8_t* p = gBlocks[gBlockCount - 1] + gBlockFill;
  gBlockFill += n;
  return p;
}

uint8_t* AllocPoolPage() { return static_cast<uint8_t*>(AllocArenaBytes(kPoolPageSize)); }

uint8_t* AllocZeroedPage() {
  uint8_t* p = AllocPoolPage();
  if (p) std::memset(p, 0, kPoolPageSize);
  return p;
}

uint8_t* AllocLinePage() { return static_cast<uint8_t*>(AllocArenaBytes(kLinePageSize)); }

uint8_t* AddTablePage(PageTable& table, bool zeroed, uint32_t bytes) {
  // The limit is checked before any arena bytes are taken. nullptr means that either this table or
  // the arena is full, and the table is then unchanged.
  if (!table.pages || table.count >= table.limit) return nullptr;
  uint8_t* page = static_cast<uint8_t*>(AllocArenaBytes(bytes));
  if (page && zeroed) std::memset(page, 0, bytes);
  if (page) table.pages[table.count++] = page;
  return page;
}

// Returns the entry's id, with the page number in the upper half and the offset in the lower: page
// 2, offset 0x150 gives 0x00020150. 0 means failure.
uint32_t AddPoolString(uint32_t length, const void* data) {
  if (length > kPoolEntryMaxData) return 0;
  // The length prefix is not counted here, so kPoolEntryMaxData has to stay at least two bytes
  // below the page size.
  if (gStringPages.count == 0 || gStringFill + length > kPoolEntryMaxData) {
    if (!AddTablePage(gStringPages, false)) return 0;
    gStringFill = 0;
  }
  uint32_t page = gStringPages.count - 1;
  uint8_t* p = gStringPages.pages[page] + gStringFill;
  uint32_t id = (page << 16) | gStringFill;
  // Without data the space is only reserved and zeroed, and it carries no length prefix.
  if (!data) {
    std::memset(p, 0, length);
    gStringFill += length;
    return id;
  }
  uint32_t prefix = 1;
  if (length < 128) {
    p[0] = static_cast<uint8_t>(length);
  } else {
    // Longer entries mark the first byte with the high bit and keep a 15-bit length: 300 is stored
    // as 0x81 0x2C.
    p[0] = static_cast<uint8_t>(0x80 | (length >> 8));
    p[1] = static_cast<uint8_t>(length);
    prefix = 2;
  }
  std::memcpy(p + prefix, data, length);
  gStringFill += prefix + length;
  return id;
}

// May move the entry to a new page, so the caller must go on with the returned id. 0 means
// failure, and the old entry then remains as it was.
uint32_t AppendToPoolEntry(uint32_t id, uint32_t length, const void* data) {
  if (id == 0) return AddPoolString(length, data);
  uint8_t* entry = GetPoolEntry(id);
  // An entry with a one-byte prefix has no room for a longer length and cannot grow.
  if (!entry || !(entry[0] & 0x80) || (id & 0xFFFF) + 2 > kPoolPageSize) return 0;
  uint32_t old = ((entry[0] & 0x7F) << 8) | entry[1];
  uint32_t total = old + length;
  if (total >= 32767 || (id & 0xFFFF) + 2 + old > kPoolPageSize) return 0;
  uint32_t page = id >> 16;
  // Growing in place works only when nothing was stored behind the entry; otherwise it is copied
  // to a fresh page and its old bytes stay unused.
  bool last = page == gStringPages.count - 1 && (id & 0xFFFF) + 2 + old == gStringFill;
  if (!last || gStringFill + length >= 32766) {
    uint8_t* fresh = AddTablePage(gStringPages, false);
    if (!fresh) return 0;
    std::memcpy(fresh, entry, 2 + old);
    entry = fresh;
    page = gStringPages.count - 1;
    id = page << 16;
    gStringFill = 2 + old;
  }
  std::memcpy(entry + 2 + old, data, length);
  entry[0] = static_cast<uint8_t>(0x80 | (total >> 8));
  entry[1] = static_cast<uint8_t>(total);
  gStringFill += length;
  return id;
}

uint32_t AppendBlockToPool(uint32_t length, const void* data) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t first = length < kBlockChunk ? length : kBlockChunk;
  uint32_t id = AddPoolString(first, bytes);
  // 5000 bytes go in as 2048, 2048 and 904. A full first piece gets the two-byte prefix that
  // appending needs. A failed piece makes id 0, which ends the loop and is returned.
  for (uint32_t done = first; id && done < length; done += kBlockChunk) {
    uint32_t n = length - done < kBlockChunk ? length - done : kBlockChunk;
    id = AppendToPoolEntry(id, n, bytes + done);
  }
  return id;
}

uint8_t* GetPoolEntry(uint32_t id) {
  // Only the page is checked, not the offset, and id 0 yields the reserved head, so callers test
  // for these themselves.
  uint32_t page = id >> 16;
  if (page >= gStringPages.count) return nullptr;
  return gStringPages.pages[page] + (id & 0xFFFF);
}

uint8_t* ReadPoolLength(uint8_t* entry, uint32_t* length) {
  if (entry[0] < 0x80) {
    *length = entry[0];
    return entry + 1;
  }
  *length = ((entry[0] & 0x7F) << 8) | entry[1];
  return entry + 2;
}

const uint8_t* PoolEntryData(uint32_t id, uint32_t* length) {
  *length = 0;
  uint8_t* entry = GetPoolEntry(id);
  if (!entry || id == 0) return nullptr;
  uint32_t offset = id & 0xFFFF;
  uint32_t prefix = entry[0] < 0x80 ? 1 : 2;
  if (offset + prefix > kPoolPageSize) return nullptr;
  uint32_t n = 0;
  uint8_t* data = ReadPoolLength(entry, &n);
  // An entry whose length runs past its page is cut at the page end, so readers stay inside the
  // page.
  if (offset + prefix + n > kPoolPageSize) n = kPoolPageSize - offset - prefix;
  *length = n;
  return data;
}

// Copies at most size bytes and returns how many; no NUL is added.
uint32_t CopyPoolEntry(uint32_t id, void* buffer, uint32_t size) {
  uint32_t n = 0;
  const uint8_t* data = PoolEntryData(id, &n);
  if (!data) return 0;
  if (n > size) n = size;
  std::memcpy(buffer, data, n);
  return n;
}

uint32_t InternName(const char* text) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
  size_t n = std::strlen(text);
  // Packed only where unpacking gives the same name back: a plain name starts below 0x80 (bit 31
  // marks the underscore form) and at 0x10 or above (below that the id would be a pool id).
  if (t[0] == '_' && n <= 5 && (n < 2 || t[1] < 0x80)) {
    // Bit 31 stands for the underscore and up to four characters follow from the top: "_ab"
    // becomes 0xE1620000.
    uint32_t id = 0x80000000u | (n >= 2 ? uint32_t(t[1]) << 24 : 0);
    for (size_t i = 2; i < n; ++i) id |= uint32_t(t[i]) << (8 * (4 - i));
    return id;
  }
  if (n >= 1 && n <= 4 && t[0] >= 0x10 && t[0] < 0x80) {
    // The characters fill the id from the top byte down: "main" becomes 0x6D61696E.
    uint32_t id = 0;
    for (size_t i = 0; i < n; ++i) id |= uint32_t(t[i]) << (8 * (3 - i));
    return id;
  }
  if (n + 1 > kPoolEntryMaxData) return 0;
  // Equal long names are not merged; each call adds an entry, so different ids do not prove
  // different names.
  return AddPoolString(static_cast<uint32_t>(n + 1), text);
}

// Returns the bytes written including the NUL, and 0 only when size is 0. An unknown id gives an
// empty name and returns 1.
uint32_t GetNameText(uint32_t id, char* buffer, uint32_t size) {
  if (size == 0) return 0;
  char text[6] = {};
  const char* source = text;
  uint32_t n = 0;
  if (id >= kPackedNameBase) {
    int k = 0;
    if (id & 0x80000000u) {
      text[k++] = '_';
      // With the flag cleared, the top byte is the plain character again: 0xE1620000 unpacks to
      // "_ab".
      id &= 0x7FFFFFFF;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
      char c = static_cast<char>(id >> shift);
      if (c == 0) break;
      text[k++] = c;
    }
    n = static_cast<uint32_t>(k);
  } else {
    const uint8_t* data = PoolEntryData(id, &n);
    if (!data) n = 0;
    else source = reinterpret_cast<const char*>(data);
    // The stored NUL is not part of the name.
    const void* nul = n ? std::memchr(source, 0, n) : nullptr;
    if (nul) n = static_cast<uint32_t>(static_cast<const char*>(nul) - source);
  }
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, source, n);
  buffer[n] = 0;
  return n + 1;
}

// ---- Symbols ----

uint16_t SymbolNameHash(const char* name) {
  uint16_t h = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(name); *p; ++p) {
    // Underscores are skipped and the case bit is dropped because NameMatches may ignore both;
    // names it can treat as equal must land in the same bucket.
    if (*p == '@' || *p == '_') continue;
    h = static_cast<uint16_t>(h * 5 + (*p & 0xDF) * 17);
  }
  return h;
}

SymbolRecord* GetSymbolRecord(uint32_t n) {
  if (n >= gSymbolCount) return nullptr;
  return reinterpret_cast<SymbolRecord*>(gSymbolPages.pages[n / kSymbolsPerPage]) + n % kSymbolsPerPage;
}

SymbolRecord* GetSymbolAtRank(uint32_t p) {
  if (p >= gSymbolCount) return nullptr;
  return GetSymbolRecord(IndexSlot(p));
}

void GetSymbolName(const SymbolRecord* r, char* buffer, uint32_t size) { GetNameText(r->name, buffer, size); }

// Returns 0 on success and 1 when some table, the pool or the arena is full. Space is secured
// before the record is written, so a failure leaves the symbol count and hash chains unchanged.
int AddSymbol(const char* name, uint32_t address, uint32_t type) {
  if (gSymbolPages.count == 0 || gSymbolFill == kSymbolsPerPage) {
    if (!gSymbolPages.pages || gSymbolPages.count >= gSymbolPages.limit) return 1;
    if (!gHashPage) {
      gHashPage = reinterpret_cast<uint32_t*>(AllocZeroedPage());
      if (!gHashPage) return 1;
    }
    if (!AddTablePage(gSymbolPages, false, kSymbolsPerPage * sizeof(SymbolRecord))) return 1;
    gSymbolFill = 0;
  }
  // The shift means 8192 slots to a page, so it must agree with kIndexSlotsPerPage.
  if (gIndexPages.count <= (gSymbolCount >> 13)) {
    uint8_t* page = AddTablePage(gIndexPages, false);
    if (!page) return 1;
    uint32_t* slots = reinterpret_cast<uint32_t*>(page);
    // Slots start out naming their own position, so a new symbol is already in the index without a
    // write here.
    for (uint32_t k = 0; k < kIndexSlotsPerPage; ++k) slots[k] = (gIndexPages.count - 1) * kIndexSlotsPerPage + k;
  }
  size_t length = std::strlen(name);
  // The mask works only while kHashBuckets is a power of two.
  uint16_t bucket = SymbolNameHash(name) & (kHashBuckets - 1);
  uint32_t nameId = length + 1 <= kPoolEntryMaxData ? AddPoolString(static_cast<uint32_t>(length + 1), name) : 0;
  if (nameId == 0) return 1;
  SymbolRecord* r = reinterpret_cast<SymbolRecord*>(gSymbolPages.pages[gSymbolPages.count - 1]) + gSymbolFill;
  *r = SymbolRecord{address, 0, 0, type, kSavedHalfwordInitial, nameId, 0};
  ++gSymbolFill;
  uint32_t number = ++gSymbolCount;
  if (gHashPage[bucket] == 0) {
    gHashPage[bucket] = number;
  } else {
    // Links are 1-based numbers with 0 as the end. Appending at the tail lets the older of two
    // equal names be found first and keeps links pointing forward, which FindSymbolByName relies
    // on.
    uint32_t k = gHashPage[bucket];
    while (GetSymbolRecord(k - 1)->next != 0) k = GetSymbolRecord(k - 1)->next;
    GetSymbolRecord(k - 1)->next = number;
  }
  gSymbolIndexState = kIndexUnsorted;
  return 0;
}

int AddSymbolSorted(const char* name, uint32_t address, uint32_t type) {
  if (AddSymbol(name, address, type)) return 1;
  // Cancels the unsorted mark that AddSymbol set. This holds only if the index was in order before
  // the call, since just the new symbol is moved into place.
  gSymbolIndexState = 0;
  uint32_t n = gSymbolCount;
  uint32_t symbol = n - 1;
  if (n == 1) {
    gLowestSymbolAddress = gHighestSymbolAddress = address;
    IndexSlot(0) = symbol;
    return 0;
  }
  uint32_t position;
  switch (ClassifySymbolAddress(address)) {
    case 0:
      // With addresses 10, 20, 40 and a new 30, the search gives 1 and the position becomes 2; 40
      // then moves up one slot.
      position = RankAtOrBelow(address, n - 1) + 1;
      break;
    case 1:
      position = 0;
      gLowestSymbolAddress = address;
      break;
    default:
      gHighestSymbolAddress = address;
      // The new highest address goes behind the live symbols but in front of the removed ones,
      // which are kept at the end.
      position = n - 1;
      while (position > 0 && RankAddress(position - 1) == kNoAddress) --position;
      break;
  }
  for (uint32_t p = n - 1; p > position; --p) IndexSlot(p) = IndexSlot(p - 1);
  IndexSlot(position) = symbol;
  return 0;
}

int RemoveSymbol(const char* name) {
  uint32_t number = FindSymbolByName(name, 2);
  if (number == 0) return 1;
  SymbolRecord* r = GetSymbolRecord(number - 1);
  // The record and its number remain and gSymbolCount does not drop; kNoAddress and an emptied
  // name mark the symbol as removed.
  r->address = kNoAddress;
  // The hash link stays: symbols behind this one in the chain must still be found.
  uint32_t length = 0;
  if (PoolEntryData(r->name, &length) && length) {
    uint8_t* entry = GetPoolEntry(r->name);
    entry[entry[0] < 0x80 ? 1 : 2] = 0;
  }
  uint32_t position = FindAddressIndexPosition(number - 1);
  if (position == 0) return 0;
  // Closes the gap in the index and puts the removed symbol in the last slot. position is 1-based,
  // hence the subtraction.
  for (uint32_t p = position - 1; p + 1 < gSymbolCount; ++p) IndexSlot(p) = IndexSlot(p + 1);
  IndexSlot(gSymbolCount - 1) = number - 1;
  if (position == 1) gLowestSymbolAddress = RankAddress(0);
  return 0;
}

void SortSymbolsByAddress() {
  if (gLineTablesPending) FinishLineTables();
  bool sorted = false;
  uint32_t n = gSymbolCount;
  if (gSymbolIndexState & kIndexUnsorted) {
    uint32_t gap = n;
    bool swapped = true;
    // A comb sort over the index slots, leaving the records where they are. It ends only after a
    // pass with gap 1 that swapped nothing, which proves the order.
    while (swapped || gap > 1) {
      gap = ShrinkGap(gap);
      swapped = false;
      for (uint32_t i = 0; i + gap < n; ++i) {
        uint32_t& a = IndexSlot(i);
        uint32_t& b = IndexSlot(i + gap);
        if (GetSymbolRecord(b)->address < GetSymbolRecord(a)->address) {
          uint32_t t = a;
          a = b;
          b = t;
          swapped = true;
        }
      }
    }
    sorted = true;
  }
  if (n > 0 && (sorted || gSymbolIndexState == kIndexBoundsStale)) {
    gLowestSymbolAddress = RankAddress(0);
    // Removed symbols at the end do not count towards the highest address.
    uint32_t p = n;
    while (p > 1 && RankAddress(p - 1) == kNoAddress) --p;
    gHighestSymbolAddress = RankAddress(p - 1);
  }
  gSymbolIndexState = 0;
}

// Returns a 1-based symbol number, with 0 for not found; subtract 1 before calling
// GetSymbolRecord.
uint32_t FindSymbolByName(const char* name, int mode) {
  if (gSymbolCount == 0 || !gHashPage) return 0;
  uint32_t k = gHashPage[SymbolNameHash(name) & (kHashBuckets - 1)];
  while (k != 0 && k <= gSymbolCount) {
    const SymbolRecord* r = GetSymbolRecord(k - 1);
    if (NameMatches(name, StoredName(r), mode)) return k;
    if (r->next <= k) break;  // chains only point forward
    k = r->next;
  }
  return 0;
}

int LookupSymbolAddress(const char* name, uint32_t* address) {
  uint32_t k = FindSymbolByName(name, 0);
  if (k == 0) return 0;
  *address = GetSymbolRecord(k - 1)->address;
  return 1;
}

int LookupSymbolAddressPlain(const char* name, uint32_t* address) {
  // In this mode names are compared whole, so one leading underscore is taken off first: "_main"
  // looks up "main".
  if (gUnderscoreMode && name[0] == '_') ++name;
  return LookupSymbolAddress(name, address);
}

// Returns 1 below the lowest symbol, 2 above the highest, and 0 within the bounds, both ends
// included.
int ClassifySymbolAddress(uint32_t address) {
  if (address < gLowestSymbolAddress) return 1;
  if (address > gHighestSymbolAddress) return 2;
  return 0;
}

// Returns the 1-based rank of the nearest symbol at or below the address, for use with
// GetSymbolAtRank; it is not a symbol number. The index must be sorted.
uint32_t FindSymbolByAddress(uint32_t address) {
  if (gSymbolCount == 0 || ClassifySymbolAddress(address) != 0) return 0;
  return RankAtOrBelow(address, gSymbolCount) + 1;
}

uint32_t FindAddressIndexPosition(uint32_t n) {
  // The index maps ranks to symbols and not back, so this direction takes a linear scan.
  for (uint32_t p = 0; p < gSymbolCount; ++p)
    if (IndexSlot(p) == n) return p + 1;
  return 0;
}

const char* AddressToSymbolText(uint32_t address, bool allowOffset) {
  uint32_t p = FindSymbolByAddress(address);
  if (p == 0) return nullptr;
  const SymbolRecord* r = GetSymbolAtRank(p - 1);
  if (r->address == address) return FormatSymbolText(r->name, 0, false, 0);
  if (!allowOffset) return nullptr;
  // Address 0x1010 with "main" at 0x1000 gives "main+10", the offset being in hex.
  return FormatSymbolText(r->name, static_cast<int32_t>(address - r->address), false, 0);
}

const char* FormatSymbolText(uint32_t nameId, int32_t offset, bool withLine, uint32_t address) {
  char name[kLineSize];
  GetNameText(nameId, name, sizeof name);
  return FormatNameText(name, offset, withLine, address);
}

const char* FormatNameText(const char* name, int32_t offset, bool withLine, uint32_t address) {
  return FormatNameText(name, offset, withLine, address, address);
}

const char* FormatNameText(const char* name, int32_t offset, bool withLine, uint32_t address, uint32_t lineAddress) {
  // The text is built in this shared buffer, so the next call overwrites the result. The end
  // pointer leaves one byte for the NUL, and overlong text is cut.
  char* out = gDispatchLine;
  char* end = gDispatchLine + kLineSize - 1;
  // Inside the engine, and for what the front end's operations draw, as the console shows it.
  bool escapes = gInConsole != 0 || gGuiCommandFlag != 0;
  if (escapes) *out++ = static_cast<char>(0xFF);
  if (withLine) {
    // Preset so that a changed value after AddressToLine shows that a line was found.
    gFoundLine = kNoAddress;
    uint32_t line = 0;
    AddressToLine(lineAddress, &line);
    char text[kPathSize + 40];
    if (gFoundLine != kNoAddress) {
      FormatToBuffer(text, sizeof text, "%-12s:%4d : %08lX ", gFoundLineModule, gFoundLine & 0xFFFF, address);
    } else {
      FormatToBuffer(text, sizeof text, "                  : %08lX ", address);
    }
    for (const char* t = text; *t && out < end; ++t) *out++ = *t;
  }
  while (*name && out < end) *out++ = *name++;
  if (escapes && out < end) *out++ = static_cast<char>(0xFE);
  if (offset != 0 && out < end) {
    *out++ = offset < 0 ? '-' : '+';
    // Negating as unsigned also works for the lowest int32_t value, which has no positive
    // counterpart.
    WriteHexOffset(out, end, offset < 0 ? 0u - static_cast<uint32_t>(offset) : static_cast<uint32_t>(offset));
  }
  *out = 0;
  return gDispatchLine;
}

bool NamesEqual(const char* a, const char* b) { return RestEqual(a, b); }

bool WildcardMatch(const char* pattern, const char* text) {
  // On a mismatch the last star takes one more character and matching resumes behind it. For "a*c"
  // against "abcc" the star ends up covering "bc". Going back to an earlier star is not needed.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = text;
    } else if (*pattern && (*pattern == '?' || CharsEqual(static_cast<uint8_t>(*pattern), static_cast<uint8_t>(*text)))) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

uint32_t StringPoolPageCount() { return gStringPages.count; }

uint8_t* AddStringPoolPage() {
  uint8_t* page = AddTablePage(gStringPages, false);
  if (page) gStringFill = kPoolEntryMaxData + 1;  // a page of the image takes no further entries
  return page;
}

// Applies to the last page: AddPoolString continues at this offset, so it must lie behind the
// bytes in use there.
void SetStringPoolFill(uint32_t fill) { gStringFill = fill; }
