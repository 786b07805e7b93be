// The source-level half of the symbol store: one module per source file with its line table, and
// the scope table of compilation units, blocks and variables.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t kModulesPerPage = 19;
constexpr uint32_t kMaxLinePages = 400;
constexpr uint32_t kLineEntriesPerPage = 256;
constexpr uint32_t kScopesPerPage = 1260;
constexpr uint32_t kLinesPerOffsetSlot = 20;

// The store's records live in memory only: their fields keep their natural alignment, and a
// page holds a fixed number of them.
struct ModuleRecord {
  uint32_t lineCount;
  uint32_t lowestAddress;
  uint32_t highestAddress;
  uint16_t fromSequences;  // its entries came from line sequences (AddLineSequences)
  uint32_t lastAddress;
  uint32_t lastLine;
  uint32_t highestLine;
  uint16_t unsorted;       // an entry was added below the one before it
  uint32_t span;           // highest - lowest address
  uint32_t fileName;       // NameId, upper case
  uint32_t viewLine;       // code view state
  uint16_t viewWord1;
  uint16_t viewWord2;
  uint16_t offsetSlotCount;
  uint32_t offsetTable;    // pool id of the file-offset slots, 0 until finished
  uint16_t viewWord3;
  uint16_t viewWord4;
  uint16_t linePageCount;
  uint8_t* linePages[400];
};
static_assert(sizeof(ModuleRecord) == 64 + 400 * sizeof(uint8_t*));

struct LineEntry {
  uint32_t line;      // 1 to 65,535
  uint32_t address;
  int32_t sameLine;   // next entry where the same line begins, -1 none, 0 not yet linked
  uint32_t order : 30;  // number of the row among all rows added: rows at one address keep their order
  uint32_t notStatement : 1;  // code that the optimiser moved: no place of its line
  uint32_t goesOn : 1;  // a statement right after one of its line: the line does not begin again here
};
static_assert(sizeof(LineEntry) == 16);

enum ScopeKind : uint16_t {
  kScopeUnit = 1, kScopeBlock = 2, kScopeStatic = 3, kScopeFrame = 4, kScopeRegister = 5,
  kScopeOther = 6,
  kScopePieces = 7,  // a variable whose parts are in different places (base register: their id)
  kScopeConstant = 8,  // a variable that has a value and no place (value: the value)
  kScopeEnd = 255,
};
// Kinds 3 to 8: the records that are variables.
inline bool IsVariableKind(uint16_t kind) { return kind >= kScopeStatic && kind <= kScopeConstant; }
constexpr uint32_t kChainedRange = 0xFFFFFFFF;  // value of a unit or block whose size is a chain

struct ScopeRecord {
  uint16_t kind;
  uint32_t value;         // start address, frame offset or register number
  uint32_t type;          // TypeIndex
  uint32_t size;          // range size, or the pool id of a range chain
  uint32_t link;          // unit: 1-based next unit; block: 0-based end of its variables
  uint32_t name;          // NameId
  uint32_t baseRegister;
};
static_assert(sizeof(ScopeRecord) == 28);

extern uint16_t gModuleCount;
extern uint16_t gCurrentModule;
extern uint16_t gLineTablesPending;
extern uint32_t gScopeCount;
extern uint32_t gLastUnitRecord;    // 1-based, 0 none
extern uint32_t gLastBlockRecord;   // 1-based, 0 none
extern uint32_t gLoadedCodeStart, gLoadedCodeSize;
extern uint16_t gDebugInfoTruncated;
extern char gDefaultDrive;          // 0 none
// Range of the scope found last (start, size).
extern uint32_t gFoundScopeStart, gFoundScopeSize;
// Argument mode of the stack walk: the innermost block's first gArgumentCount variables are its
// parameters; gArgumentBase is the frame's argument base. FindLocalByName leaves a parameter's
// location in gArgumentLocation (register 6-9 as gArgumentInRegister, else a stack address).
// In kArgumentsInPlace a listing takes each parameter where the debug information places it.
constexpr uint16_t kArgumentsInRegisters = 1;
constexpr uint16_t kArgumentsInPlace = 2;
extern uint16_t gArgumentMode;
extern uint16_t gArgumentCount;
extern uint32_t gArgumentBase;
extern uint32_t gArgumentLocation;
extern uint16_t gArgumentInRegister;
extern uint16_t gBigEndianTarget;
// Left by AddressToLine: the line of the address (0xFFFFFFFF none), also where no entry starts
// there, and the nearest entry above it (module index and 0-based entry, 0xFFFF / 0xFFFFFFFF none).
extern uint32_t gFoundLine;
extern char gFoundLineModule[256];   // the module of gFoundLine
extern uint16_t gNextEntryModule;
extern uint32_t gNextEntry;
// Left by LineToAddress: 1-based entry found, 1-based next entry of the same line (0 none), both
// of the module it searched, which it leaves current (GetLineEntry; each entry's sameLine goes on).
extern uint32_t gLineEntryFound, gSameLineNext;

// Empties modules and scopes (the store's reset).
void ResetModulesAndScopes();

// ---- Modules and line tables ----
// 0 ok, 1 the module table or the string pool is full.
int BeginModule(const char* fileName, const char* directory);
// Like BeginModule, but the module is named by the file's path as the program gives it, folders
// kept: for a file whose name another file of the program shares.
int BeginModuleOfPath(const char* path);
// How a reader's rows enter. kMerged: a row of the last entry's line is left out, and one at
// the last entry's address replaces that entry's line. The rows of a DWARF 2 line program each
// stand with their statement flag; of them only rows that no lookup could tell apart merge.
enum class LineRowKind : uint8_t { kMerged, kStatement, kNotStatement };
// 0 ok (also when merged or ignored), 1 no line page can be had.
int AddLineEntry(uint32_t line, uint32_t address, LineRowKind kind = LineRowKind::kMerged);
// Rows that the module does not hold (another file's, or the end of a sequence) came since its
// last entry: the next row merges with nothing.
void BreakLineRun();
// The address ranges [start, end) of DWARF 2 line sequences. An address in one takes its line
// from the rows of that range only; one in none has no line from the modules they filled.
struct LineSequence {
  uint32_t start, end;
};
// Adds them to those already known; 0 ok, 1 the store is full.
int AddLineSequences(std::vector<LineSequence> sequences);
void EndModule();
// Reserves file-offset tables and sorts line tables; a full pool aborts with message 45.
void FinishLineTables();
// A module without line entries for a file shown by name, with offsetSlots file-offset slots
// (when it is new); 0 ok, 1 the store is full.
int AddFileOnlyModule(const char* fileName, uint32_t offsetSlots);
ModuleRecord* FindModuleByName(const char* name);
// The module of the name in buffer; its stored name is written back (size bytes).
ModuleRecord* GetModuleFileName(char* buffer, uint32_t size);
// The nearest line at or above line that a statement entry holds, its first address in *address;
// 0 none at or above line; 0xFFFF no entries; -1 no module.
int32_t LineToAddress(const char* fileName, uint32_t line, uint32_t* address);
// Where the line found by the last LineToAddress stops: its statement entries in address order,
// of those in one block only the first. An inlined
// copy is a block of its own; a place that no block holds belongs to the function K names there.
std::vector<uint32_t> FoundLineAddresses();
// The module's file name when a statement entry starts exactly at address (a line begins
// there), else nullptr. The line of an address (in *line, and in gFoundLine also where no line
// begins there) is that of its last statement entry, else of its last entry; where no entry
// starts there, that of the entries nearest below it in the sequence that holds it (for tables
// without sequences: in the last module whose span holds it).
const char* AddressToLine(uint32_t address, uint32_t* line);
const char* AddressToContainingLine(uint32_t address, uint32_t* line);
ModuleRecord* GetModuleRecord(uint32_t n);   // makes n current; nullptr beyond
LineEntry* GetLineEntry(uint32_t n);         // of the current module; nullptr beyond
uint32_t* GetLineOffsetSlot(uint32_t k);     // of the current module; nullptr beyond
// Module name text (size bytes).
void GetModuleName(const ModuleRecord* m, char* buffer, uint32_t size);

// ---- Scopes ----
int AddScopeRecord(const ScopeRecord& record);
int AddNamedScopeRecord(uint16_t kind, uint32_t type, uint32_t address, const char* name);
ScopeRecord* GetScopeRecord(uint32_t n);     // 0-based; nullptr beyond
uint32_t FindScopeOfKind(uint32_t start, uint16_t kind, uint32_t address);
uint32_t FindEnclosingScope(uint32_t block);
uint32_t FindInnermostScope(uint32_t address);
// The variable of that name visible in the newest frame of the function holding address, which
// it selects for reading (the stack walk's frame search); *framePc (when given) receives the PC
// the frame is read at.
uint32_t FindLocalByName(const char* name, uint32_t address, uint32_t* framePc = nullptr);
uint32_t FindStaticByName(const char* name, uint32_t address);
uint32_t FindNearestStatic(uint32_t address, uint32_t value);
uint32_t FindLocalSymbol(uint32_t address, uint32_t value, uint32_t want);
const char* FormatLocalSymbol(uint32_t address, uint32_t value, uint32_t want);
int AddressInRange(uint32_t address, uint32_t start, uint32_t size);
// 3 when the string pool is full, else 0.
int AddAddressRange(uint32_t* start, uint32_t* size, uint32_t from, uint32_t to);
// The scope record's name (a "%%S" variable by its type's name).
void GetScopeName(const ScopeRecord* r, char* buffer, uint32_t size);
