// The symbol store: the block pool that every table of the store is carved from, the paged
// tables with their limits, the string pool with its compact name references, and the global
// symbols with their name hash and address-sorted index.
#pragma once
#include <cstdint>

constexpr uint32_t kStoreBlockSize = 1048576;
constexpr uint32_t kMaxStoreBlocks = 200;
constexpr uint32_t kPoolPageSize = 32768;
constexpr uint32_t kLinePageSize = 4096;
constexpr uint32_t kPoolEntryMaxData = 32765;   // data bytes one string-pool entry may hold
constexpr uint32_t kPoolReservedHead = 4096;    // first bytes of the pool: no entry has id 0
constexpr uint32_t kSymbolsPerPage = 1365;
constexpr uint32_t kIndexSlotsPerPage = 8192;
constexpr uint32_t kHashBuckets = 8192;
constexpr uint32_t kLoaderSlotsPerPage = 8192;
constexpr uint32_t kNoAddress = 0xFFFFFFFF;     // a removed symbol's address
constexpr uint32_t kPackedNameBase = 0x10000000;  // NameIds from here up hold the name itself
constexpr uint16_t kSavedHalfwordInitial = 0xCC;

// One global symbol as it lies in a symbol page. The records stay in memory only: their fields
// keep their natural alignment, and a page holds kSymbolsPerPage of them.
struct SymbolRecord {
  uint32_t address;        // kNoAddress once removed
  uint16_t reserved;
  uint32_t hitCount;
  uint32_t type;           // TypeIndex, 0 for a plain label
  uint16_t savedHalfword;
  uint32_t name;           // pool id of the name with its NUL
  uint32_t next;           // 1-based next symbol of the hash chain, 0 ends it
};
static_assert(sizeof(SymbolRecord) == 28);

// Page limits of the paged tables, computed from gDebugAreaBlocks by CreateSymbolStore.
struct StoreLimits {
  uint32_t symbolPages;
  uint32_t indexPages;
  uint32_t modulePages;
  uint32_t scopePages;
  uint32_t typePages;
  uint32_t stringPages;
  uint32_t loaderPages;
};
extern StoreLimits gStoreLimits;

extern uint32_t gSymbolCount;            // symbols added, removed ones included
extern uint16_t gSymbolIndexState;       // bit 0: index unsorted; 256: bounds to recompute
extern uint32_t gLowestSymbolAddress;    // 0xFFFFFFFF when the store is empty
extern uint32_t gHighestSymbolAddress;   // 0 when the store is empty
extern uint16_t gCaseSensitive;          // 1: names compare case-sensitively (start-up value)
extern uint16_t gUnderscoreMode;         // 1: the reader stored names without their underscore
constexpr uint16_t kIndexUnsorted = 1;
constexpr uint16_t kIndexBoundsStale = 256;

// ---- Creation and reset ----
void CreateSymbolStore();
void ResetSymbolStore();
// Drops every piece of debug information, keeping the settings file's texts. (The I/O records
// have pages of their own, which a reset leaves alone.)
void ResetDebugInformation();
// Fills the engine's seams that reach the store (sorting, user symbols).
void InstallSymbolStoreSeams();

// ---- Pools ----
// n bytes from the current 1 MB block; nullptr when no further block may be taken.
void* AllocArenaBytes(uint32_t n);
uint8_t* AllocPoolPage();
uint8_t* AllocZeroedPage();
uint8_t* AllocLinePage();

// Appends an entry (data nullptr: a reservation of length bytes without a prefix); its id, or 0
// when the pool is full.
uint32_t AddPoolString(uint32_t length, const void* data);
// Extends entry id by length bytes; the (possibly new) id, 0 on failure.
uint32_t AppendToPoolEntry(uint32_t id, uint32_t length, const void* data);
// Stores a block of any length as one entry; its id, 0 on failure.
uint32_t AppendBlockToPool(uint32_t length, const void* data);
// The entry's prefix; nullptr for an id that names no place in a pool page.
uint8_t* GetPoolEntry(uint32_t id);
// Decodes the prefix at entry: the data address, the data length in *length.
uint8_t* ReadPoolLength(uint8_t* entry, uint32_t* length);
// The entry's data and length in one step (nullptr and 0 for a bad id); the length never
// reaches past the entry's page.
const uint8_t* PoolEntryData(uint32_t id, uint32_t* length);
// Copies the entry's data to buffer (at most size bytes) and returns the count copied.
uint32_t CopyPoolEntry(uint32_t id, void* buffer, uint32_t size);

// NameId of a name: packed for short names, else a pool entry (0 when the pool is full).
uint32_t InternName(const char* text);
// Writes the name with its NUL (cut to size - 1 characters); returns its length + 1.
uint32_t GetNameText(uint32_t id, char* buffer, uint32_t size);

// ---- Symbols ----
// 0 ok, 1 the store is full (nothing changed).
int AddSymbol(const char* name, uint32_t address, uint32_t type);
int AddSymbolSorted(const char* name, uint32_t address, uint32_t type);
// 0 ok, 1 no symbol of exactly that name.
int RemoveSymbol(const char* name);
void SortSymbolsByAddress();

// The 16-bit name hash; the bucket is hash & 0x1FFF.
uint16_t SymbolNameHash(const char* name);
// Modes: 0 leading underscore optional, 1 function labels, 2 exact. 1-based number, 0 none.
uint32_t FindSymbolByName(const char* name, int mode);
// Mode 0; 1 found (address written), 0 not.
int LookupSymbolAddress(const char* name, uint32_t* address);
// The same after dropping one leading underscore while gUnderscoreMode is set.
int LookupSymbolAddressPlain(const char* name, uint32_t* address);
// 1-based index position of the last symbol at or below address; 0 none.
uint32_t FindSymbolByAddress(uint32_t address);
// 1 below the symbols, 2 above them, 0 inside.
int ClassifySymbolAddress(uint32_t address);
// 1-based index position of symbol number n (0-based); 0 when absent.
uint32_t FindAddressIndexPosition(uint32_t n);
// "name" or "name+offset" of the symbol at or below address; nullptr when none.
const char* AddressToSymbolText(uint32_t address, bool allowOffset);
// The symbol text in gDispatchLine (see the source for the form); valid until the next call.
const char* FormatSymbolText(uint32_t nameId, int32_t offset, bool withLine, uint32_t address);
// The same for a name given as text.
const char* FormatNameText(const char* name, int32_t offset, bool withLine, uint32_t address);
// The same with the line taken at lineAddress: a caller's frame shows its return address and the
// line of the call before it.
const char* FormatNameText(const char* name, int32_t offset, bool withLine, uint32_t address, uint32_t lineAddress);

SymbolRecord* GetSymbolRecord(uint32_t n);  // by 0-based symbol number; nullptr beyond
SymbolRecord* GetSymbolAtRank(uint32_t p);  // by 0-based index position; nullptr beyond
inline uint32_t GetSymbolAddress(const SymbolRecord* r) { return r->address; }
// The symbol's name (cut to size - 1 characters).
void GetSymbolName(const SymbolRecord* r, char* buffer, uint32_t size);

// Compares two names by the case-sensitivity setting; true when equal.
bool NamesEqual(const char* a, const char* b);
// '*' matches any run of characters, '?' any one; case by the case-sensitivity setting.
bool WildcardMatch(const char* pattern, const char* text);

// ---- Paged tables shared with the other store modules ----
// Page table of a paged table of the store: pages with their count and limit.
struct PageTable {
  uint8_t** pages;
  uint32_t count;
  uint32_t limit;
};
// A new page of `bytes` for the table (zeroed on request); nullptr when the limit is reached or
// the pool is exhausted.
uint8_t* AddTablePage(PageTable& table, bool zeroed, uint32_t bytes = kPoolPageSize);

// The common type table's string-pool image: pages appended as they are, the fill of the last.
uint32_t StringPoolPageCount();
uint8_t* AddStringPoolPage();
void SetStringPoolFill(uint32_t fill);

// The loader table's pages (filled by the object-file readers).
extern PageTable gLoaderTable;
