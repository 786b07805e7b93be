#include "debuginfo/store/modules_lines.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/readers/dwarf2_location.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/store_dump_command.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "target/run/call_stack.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/startup_options.h"
#include "engine/text_routines.h"

PageTable gModulePages, gScopePages;
uint16_t gModuleCount;
uint16_t gCurrentModule;
uint16_t gLineTablesPending;
uint32_t gScopeCount;
uint32_t gLastUnitRecord, gLastBlockRecord;
uint32_t gLoadedCodeStart, gLoadedCodeSize;
uint16_t gDebugInfoTruncated;
char gDefaultDrive;
uint32_t gFoundScopeStart, gFoundScopeSize;
uint16_t gArgumentMode, gArgumentCount;
uint32_t gArgumentBase, gArgumentLocation;
uint16_t gArgumentInRegister;
uint16_t gBigEndianTarget;
uint32_t gFoundLine = kNoAddress;
char gFoundLineModule[256];
uint16_t gNextEntryModule = 0xFFFF;
uint32_t gNextEntry = kNoAddress;
uint32_t gLineEntryFound, gSameLineNext;

namespace {

constexpr uint32_t kNearWindow = 0xFFFF;   // how far below a value a nearest variable may start
constexpr uint32_t kChainStepLimit = 65536;

// The module being filled: the fields AddLineEntry changes, written back by EndModule.
struct ModuleWork {
  bool open;
  uint32_t count, lowest, highest, lastAddress, lastLine, highestLine;
  uint16_t unsorted, linePageCount;
  uint32_t statementAt = kNoAddress;  // of this run's last statement entry
};
ModuleWork gWork;
uint32_t gRowsAdded;  // gives each entry its order
// The sequences' ranges in address order, overlapping ones joined (store memory).
const LineSequence* gSequences;
uint32_t gSequenceCount;
uint32_t gFirstBlock;      // 1-based, 0 none
uint32_t gFirstBlockPc;

LineEntry* EntryOf(ModuleRecord* m, uint32_t n) {
  return reinterpret_cast<LineEntry*>(m->linePages[n / kLineEntriesPerPage]) + n % kLineEntriesPerPage;
}

// Upper case, the second byte of a Shift-JIS pair kept.
void UpperCaseName(char* s) {
  for (uint8_t* p = reinterpret_cast<uint8_t*>(s); *p; ++p) {
    if (IsSjisLeadByte(*p) && p[1]) {
      ++p;
      continue;
    }
    *p = UpperAscii(*p);
  }
}

void Append(char* buffer, uint32_t size, const char* text) {
  size_t n = std::strlen(buffer);
  while (*text && n + 1 < size) buffer[n++] = *text++;
  buffer[n] = 0;
}

// By address; entries at one address stay in the order they were added, so that the last row
// there is the one that gives the address its line.
void CombSortLines(ModuleRecord* m, uint32_t n) {
  uint32_t gap = n;
  bool swapped = true;
  while (swapped || gap > 1) {
    gap = gap * 10000 / 13000;
    if (gap == 0) gap = 1;
    if (gap == 9 || gap == 11) gap = 11;
    swapped = false;
    for (uint32_t i = 0; i + gap < n; ++i) {
      LineEntry* a = EntryOf(m, i);
      LineEntry* b = EntryOf(m, i + gap);
      if (b->address < a->address || (b->address == a->address && b->order < a->order)) {
        LineEntry t = *a;
        *a = *b;
        *b = t;
        swapped = true;
      }
    }
  }
}

// The scope records that hold a block's own variables: [block + 1, end).
uint32_t BlockVariablesEnd(uint32_t block) {
  uint32_t link = GetScopeRecord(block)->link;
  uint32_t end = link > block && link <= gScopeCount ? link : gScopeCount;
  for (uint32_t r = block + 1; r < end; ++r) {
    uint16_t kind = GetScopeRecord(r)->kind;
    if (kind == kScopeUnit || kind == kScopeEnd) return r;
  }
  return end;
}

bool ScopeNameIs(const ScopeRecord* r, const char* name) {
  char text[256];
  GetScopeName(r, text, sizeof text);
  return NamesEqual(name, text);
}

bool InLoadedCode(uint32_t a) { return a - gLoadedCodeStart < gLoadedCodeSize; }

// Argument mode: the parameters of the innermost block in order, with their locations.
uint32_t FindArgumentByName(const char* name, uint32_t block) {
  uint32_t end = BlockVariablesEnd(block);
  uint32_t offset = gArgumentBase;
  uint32_t position = 0;
  for (uint32_t r = block + 1; r < end && position < gArgumentCount; ++r) {
    const ScopeRecord* v = GetScopeRecord(r);
    if (!IsVariableKind(v->kind)) continue;
    uint32_t size = GetTypeSize(v->type);
    uint32_t location;
    uint16_t inRegister = 0;
    if (size > 4) {
      location = offset;
      offset += size;
    } else if (position < 4) {
      location = 6 + position;
      inRegister = 1;
    } else {
      location = offset + (gBigEndianTarget && size < 4 ? 4 - size : 0);
      offset += 4;
    }
    if (ScopeNameIs(v, name)) {
      gArgumentLocation = location;
      gArgumentInRegister = inRegister;
      return r;
    }
    ++position;
  }
  return 0;
}

// Walks the unit-level records after unit u (0-based record after the unit): blocks are jumped
// over, end records stepped over, statics and constants visited; visit returns true to stop.
// Other kinds end the walk when stopAtOthers is set.
template <class Visit>
void WalkUnitStatics(uint32_t r, bool stopAtOthers, Visit visit) {
  while (r < gScopeCount) {
    const ScopeRecord* s = GetScopeRecord(r);
    if (s->kind == kScopeUnit) return;
    if (s->kind == kScopeBlock) {
      if (s->link <= r) return;
      r = s->link;
      continue;
    }
    if (s->kind == kScopeStatic || s->kind == kScopeConstant) {
      if (visit(r, s)) return;
    } else if (s->kind != kScopeEnd && stopAtOthers) {
      return;
    }
    ++r;
  }
}

}  // namespace

void ResetModulesAndScopes() {
  gModulePages.count = 0;
  gModuleCount = 0;
  gCurrentModule = 0;
  gLineTablesPending = 0;
  gWork = {};
  gScopePages.count = 0;
  gScopeCount = 0;
  gLastUnitRecord = gLastBlockRecord = 0;
  gFirstBlock = 0;
  gLoadedCodeStart = gLoadedCodeSize = 0;
  gDebugInfoTruncated = 0;
  gRowsAdded = 0;
  gSequences = nullptr;
  gSequenceCount = 0;
  ClearVariableLocationLists();
}

// ---- Modules and line tables ----

ModuleRecord* GetModuleRecord(uint32_t n) {
  if (n >= gModuleCount) return nullptr;
  gCurrentModule = static_cast<uint16_t>(n);
  return reinterpret_cast<ModuleRecord*>(gModulePages.pages[n / kModulesPerPage]) + n % kModulesPerPage;
}

LineEntry* GetLineEntry(uint32_t n) {
  ModuleRecord* m = gCurrentModule < gModuleCount ? GetModuleRecord(gCurrentModule) : nullptr;
  if (!m || n >= m->lineCount) return nullptr;
  return EntryOf(m, n);
}

uint32_t* GetLineOffsetSlot(uint32_t k) {
  ModuleRecord* m = gCurrentModule < gModuleCount ? GetModuleRecord(gCurrentModule) : nullptr;
  if (!m || !m->offsetTable || k >= m->offsetSlotCount) return nullptr;
  // The table is a reservation: its id addresses the first slot itself.
  uint8_t* first = GetPoolEntry(m->offsetTable);
  if (!first || (m->offsetTable & 0xFFFF) + (k + 1) * 4 > kPoolPageSize) return nullptr;
  return reinterpret_cast<uint32_t*>(first) + k;
}

void GetModuleName(const ModuleRecord* m, char* buffer, uint32_t size) {
  if (!m) {
    if (size) buffer[0] = 0;
    return;
  }
  GetNameText(m->fileName, buffer, size);
}

ModuleRecord* FindModuleByName(const char* name) {
  char given[kPathSize];
  size_t n = std::strlen(name);
  if (n >= sizeof given) return nullptr;  // longer than any stored module name
  std::memcpy(given, name, n + 1);
  UpperCaseName(given);
  bool fromFilePart = gModulePathMode && !(given[0] && given[1] == ':');
  char extension[sizeof gSourceExtension];
  std::memcpy(extension, gSourceExtension, sizeof extension);
  extension[sizeof extension - 1] = 0;
  UpperCaseName(extension);
  int32_t candidate = -1;
  for (uint32_t i = 0; i < gModuleCount; ++i) {
    char stored[kPathSize];
    GetModuleName(GetModuleRecord(i), stored, sizeof stored);
    const char* s = fromFilePart ? GetFileNamePart(stored) : stored;
    size_t k = 0;
    while (given[k] && given[k] == s[k]) ++k;
    if (given[k] == 0 && s[k] == 0) {
      gCurrentModule = static_cast<uint16_t>(i);
      return GetModuleRecord(i);
    }
    if (given[k] == 0 && s[k] == '.') {
      if (candidate < 0 || (extension[0] == '.' && std::strcmp(extension, s + k) == 0))
        candidate = static_cast<int32_t>(i);
    }
  }
  if (candidate < 0) return nullptr;
  return GetModuleRecord(static_cast<uint32_t>(candidate));
}

ModuleRecord* GetModuleFileName(char* buffer, uint32_t size) {
  ModuleRecord* m = FindModuleByName(buffer);
  if (m) GetModuleName(m, buffer, size);
  return m;
}

namespace {

// The module stored under exactly this (upper-case) name, made current; nullptr when none.
ModuleRecord* FindModuleExactly(const char* name) {
  for (uint32_t i = 0; i < gModuleCount; ++i) {
    char stored[kPathSize];
    GetModuleName(GetModuleRecord(i), stored, sizeof stored);
    if (std::strcmp(stored, name) != 0) continue;
    gCurrentModule = static_cast<uint16_t>(i);
    return GetModuleRecord(i);
  }
  return nullptr;
}

// Selects the module of the formed name for AddLineEntry, creating it when needed.
int OpenModule(char* name) {
  UpperCaseName(name);
  ModuleRecord* m = FindModuleExactly(name);
  if (m) {
    gWork = {true, m->lineCount, m->lowestAddress, m->highestAddress, m->lastAddress,
             m->lastLine, m->highestLine, m->unsorted, m->linePageCount, kNoAddress};
  } else {
    uint32_t n = gModuleCount;
    if (n >= 0xFFFF) return 1;
    if (n % kModulesPerPage == 0 && n / kModulesPerPage >= gModulePages.count) {
      if (gModulePages.count >= gModulePages.limit) return 1;
      void* page = AllocArenaBytes(kModulesPerPage * sizeof(ModuleRecord));
      if (!page) return 1;
      gModulePages.pages[gModulePages.count++] = static_cast<uint8_t*>(page);
    }
    uint32_t id = InternName(name);
    if (id == 0) return 1;
    gModuleCount = static_cast<uint16_t>(n + 1);
    m = GetModuleRecord(n);
    std::memset(m, 0, sizeof *m);
    m->fileName = id;
    m->viewLine = 1;
    m->viewWord1 = 5;
    m->viewWord3 = 5;
    if (gCurrentModuleFile[0] == 0) std::memcpy(gCurrentModuleFile, name, std::strlen(name) + 1);
    gWork = {true, 0, kNoAddress, kNoAddress, kNoAddress, kNoAddress, 0, 0, 0, kNoAddress};
  }
  gLineTablesPending = 1;
  return 0;
}

void ToBackslashes(char* path) {
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
}

}  // namespace

int BeginModule(const char* fileName, const char* directory) {
  if (gWork.open) EndModule();
  char name[kPathSize] = "";
  if (gModulePathMode && directory && directory[0]) {
    if (directory[1] != ':' && gDefaultDrive) {
      name[0] = gDefaultDrive;
      name[1] = ':';
      name[2] = 0;
    }
    Append(name, sizeof name, directory);
    size_t n = std::strlen(name);
    if (n && name[n - 1] != '\\' && name[n - 1] != '/') Append(name, sizeof name, "\\");
    Append(name, sizeof name, fileName);
    ToBackslashes(name);
  } else {
    Append(name, sizeof name, GetFileNamePart(fileName));
  }
  return OpenModule(name);
}

int BeginModuleOfPath(const char* path) {
  if (gWork.open) EndModule();
  char name[kPathSize] = "";
  Append(name, sizeof name, path);
  ToBackslashes(name);
  return OpenModule(name);
}

namespace {

// Whether the last entry is a statement of the line, right before this row.
bool StatementOfLineBefore(ModuleRecord* m, uint32_t line) {
  const LineEntry* last = gWork.count ? EntryOf(m, gWork.count - 1) : nullptr;
  return last && line == gWork.lastLine && line == last->line && !last->notStatement;
}

// Whether a DWARF 2 row adds nothing to what the module's last entries answer: the last entry's
// line again at its address; a row that is no statement after a statement of its line, or
// where a statement of this run stands at its address (its line still ends the run before it).
bool RowMergesIntoLast(ModuleRecord* m, uint32_t line, uint32_t address, bool statement) {
  if (gWork.count == 0) return false;
  LineEntry* last = EntryOf(m, gWork.count - 1);
  if (line == gWork.lastLine && line == last->line && address == gWork.lastAddress) {
    if (statement) last->notStatement = 0;
    return true;
  }
  if (statement) return false;
  if (StatementOfLineBefore(m, line)) return true;
  if (address != gWork.statementAt) return false;
  gWork.lastLine = line;
  return true;
}

}  // namespace

int AddLineEntry(uint32_t line, uint32_t address, LineRowKind kind) {
  if (!gWork.open) return 1;
  if (line > 0xFFFF) return 0;  // the table keeps 16 bits: such a line is left out, never wrapped
  const bool merged = kind == LineRowKind::kMerged;
  const bool statement = kind != LineRowKind::kNotStatement;
  if (merged && line == gWork.lastLine) return 0;
  ModuleRecord* m = GetModuleRecord(gCurrentModule);
  if (!merged && RowMergesIntoLast(m, line, address, statement)) return 0;
  if (gWork.count == gWork.linePageCount * kLineEntriesPerPage) {
    if (gWork.linePageCount >= kMaxLinePages) return 1;
    uint8_t* page = AllocLinePage();
    if (!page) return 1;
    m->linePages[gWork.linePageCount++] = page;
  }
  if (gWork.count == 0) {
    gWork.lowest = gWork.highest = address;
    m->lowestAddress = address;
  } else if (address == gWork.lastAddress && merged) {
    EntryOf(m, gWork.count - 1)->line = line;
    gWork.lastLine = line;
    return 0;
  } else if (address < gWork.lastAddress) {
    gWork.unsorted = 1;
  }
  const bool goesOn = !merged && statement && StatementOfLineBefore(m, line);
  *EntryOf(m, gWork.count) = LineEntry{line, address, 0, gRowsAdded++ & 0x3FFFFFFF, !statement, goesOn};
  if (statement) gWork.statementAt = address;
  gWork.lastLine = line;
  gWork.lastAddress = address;
  if (address < gWork.lowest) gWork.lowest = address;
  if (address > gWork.highest) gWork.highest = address;
  if (line > gWork.highestLine) gWork.highestLine = line;
  ++gWork.count;
  return 0;
}

void BreakLineRun() {
  gWork.lastLine = kNoAddress;
  gWork.statementAt = kNoAddress;
}

int AddLineSequences(std::vector<LineSequence> sequences) {
  sequences.insert(sequences.end(), gSequences, gSequences + gSequenceCount);
  std::sort(sequences.begin(), sequences.end(),
            [](const LineSequence& a, const LineSequence& b) { return a.start < b.start; });
  std::vector<LineSequence> joined;
  for (const LineSequence& q : sequences) {
    if (q.start >= q.end) continue;
    if (!joined.empty() && q.start < joined.back().end) joined.back().end = std::max(joined.back().end, q.end);
    else joined.push_back(q);
  }
  if (joined.empty()) return 0;
  void* table = AllocArenaBytes(static_cast<uint32_t>(joined.size() * sizeof(LineSequence)));
  if (!table) return 1;
  std::memcpy(table, joined.data(), joined.size() * sizeof(LineSequence));
  gSequences = static_cast<const LineSequence*>(table);
  gSequenceCount = static_cast<uint32_t>(joined.size());
  return 0;
}

void EndModule() {
  if (!gWork.open) return;
  ModuleRecord* m = GetModuleRecord(gCurrentModule);
  m->lineCount = gWork.count;
  m->lowestAddress = gWork.lowest;
  m->highestAddress = gWork.highest;
  m->lastAddress = gWork.lastAddress;
  m->lastLine = gWork.lastLine;
  m->highestLine = gWork.highestLine;
  m->unsorted = gWork.unsorted;
  m->linePageCount = gWork.linePageCount;
  m->span = gWork.count ? gWork.highest - gWork.lowest : 0;
  gWork.open = false;
}

namespace {

// A zero-filled file-offset table of slots entries (at least 4 bytes); false when the pool is full.
// The slots are read as words: the table starts on a word boundary of the pool.
bool ReserveOffsetTable(ModuleRecord* m, uint32_t slots) {
  uint32_t id = AddPoolString((slots ? slots * 4 : 4) + 3, nullptr);
  if (id == 0) return false;
  uintptr_t misalignment = reinterpret_cast<uintptr_t>(GetPoolEntry(id)) & 3;
  m->offsetTable = id + static_cast<uint32_t>(misalignment ? 4 - misalignment : 0);
  m->offsetSlotCount = static_cast<uint16_t>(slots);
  return true;
}

}  // namespace

void FinishLineTables() {
  if (gWork.open) EndModule();
  for (uint32_t i = 0; i < gModuleCount; ++i) {
    ModuleRecord* m = GetModuleRecord(i);
    if (m->offsetTable == 0 && !ReserveOffsetTable(m, m->highestLine / kLinesPerOffsetSlot))
      AbortCommand(MSG_DEBUG_AREA_FULL);
    if (m->unsorted) {
      CombSortLines(m, m->lineCount);
      m->unsorted = 0;
    }
  }
  gLineTablesPending = 0;
}

int AddFileOnlyModule(const char* fileName, uint32_t offsetSlots) {
  uint16_t pending = gLineTablesPending;
  if (BeginModule(fileName, nullptr) != 0) return 1;
  EndModule();
  gLineTablesPending = pending;
  ModuleRecord* m = GetModuleRecord(gCurrentModule);
  if (m->offsetTable != 0) return 0;
  return ReserveOffsetTable(m, offsetSlots) ? 0 : 1;
}

int32_t LineToAddress(const char* fileName, uint32_t line, uint32_t* address) {
  ModuleRecord* m = FindModuleByName(fileName);
  gLineEntryFound = gSameLineNext = 0;
  if (!m) return -1;
  if (m->lineCount == 0) return 0xFFFF;
  uint16_t wanted = static_cast<uint16_t>(line);
  uint32_t best = kNoAddress;
  uint32_t bestLine = 0x10000;
  for (uint32_t i = 0; i < m->lineCount; ++i) {
    const LineEntry* e = EntryOf(m, i);
    uint32_t l = e->line & 0xFFFF;
    if (l >= wanted && l < bestLine && !e->notStatement) {
      bestLine = l;
      best = i;
      if (l == wanted) break;
    }
  }
  if (best == kNoAddress) return 0;
  LineEntry* found = EntryOf(m, best);
  if (found->sameLine == 0) {
    LineEntry* previous = found;
    for (uint32_t i = best + 1; i < m->lineCount; ++i) {
      LineEntry* e = EntryOf(m, i);
      if ((e->line & 0xFFFF) != bestLine || e->notStatement || e->goesOn) continue;
      previous->sameLine = static_cast<int32_t>(i + 1);
      previous = e;
    }
    previous->sameLine = -1;
  }
  *address = found->address;
  gLineEntryFound = best + 1;
  gSameLineNext = found->sameLine > 0 ? static_cast<uint32_t>(found->sameLine) : 0;
  return static_cast<int32_t>(bestLine);
}

namespace {

// The block that a place belongs to: the innermost block holding it, else the function that K
// names there, by its body's block or, without one, its start (bit 32 set); 0 none.
uint64_t PlaceBlock(uint32_t address) {
  if (uint32_t block = FindInnermostScope(address)) return block;
  uint32_t start = 0, type = 0;
  if (!LookupFunctionFrameInfo(address, &start, &type)) return 0;
  uint32_t body = FindInnermostScope(start);
  while (uint32_t outer = FindEnclosingScope(body)) body = outer;
  return body ? body : (uint64_t{1} << 32) | start;
}

// Of the places in one block only the first stays: a loop's head begins where the loop is
// entered and again at its step. The block searches leave the scope state as they found it.
void KeepFirstPlaceOfEachBlock(std::vector<uint32_t>& addresses) {
  const uint32_t start = gFoundScopeStart, size = gFoundScopeSize;
  const uint32_t firstBlock = gFirstBlock, firstBlockPc = gFirstBlockPc;
  std::vector<uint64_t> blocks;
  std::erase_if(addresses, [&blocks](uint32_t a) {
    const uint64_t block = PlaceBlock(a);
    if (block == 0) return false;
    if (std::find(blocks.begin(), blocks.end(), block) != blocks.end()) return true;
    blocks.push_back(block);
    return false;
  });
  gFoundScopeStart = start, gFoundScopeSize = size;
  gFirstBlock = firstBlock, gFirstBlockPc = firstBlockPc;
}

}  // namespace

std::vector<uint32_t> FoundLineAddresses() {
  const LineEntry* found = gLineEntryFound ? GetLineEntry(gLineEntryFound - 1) : nullptr;
  if (!found) return {};
  const uint32_t line = found->line;
  // Statements that go on with the one before are places too: in another block they are a copy
  // of the line of their own.
  std::vector<uint32_t> addresses;
  for (uint32_t n = gLineEntryFound - 1; const LineEntry* e = GetLineEntry(n); ++n)
    if (e->line == line && !e->notStatement) addresses.push_back(e->address);
  // Entries of one line at one address (rows of other lines between them) are one place.
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  KeepFirstPlaceOfEachBlock(addresses);
  return addresses;
}

namespace {

// The sequence holding the address; nullptr none.
const LineSequence* SequenceAt(uint32_t address) {
  const LineSequence* end = gSequences + gSequenceCount;
  const LineSequence* after = std::upper_bound(gSequences, end, address,
                                               [](uint32_t a, const LineSequence& q) { return a < q.start; });
  return after != gSequences && address < after[-1].end ? after - 1 : nullptr;
}

// The module's last entry at or below the address (its first when all lie above).
uint32_t LastEntryAtOrBelow(ModuleRecord* m, uint32_t address) {
  uint32_t low = 0, high = m->lineCount;
  while (high - low > 1) {
    uint32_t half = (high - low) / 2;
    if (EntryOf(m, low + half)->address <= address) low += half; else high -= half;
  }
  return low;
}

// Of the module's entries at the address of entry n, the last there: the one that gives the
// address its line, its last statement, else entry n.
const LineEntry* AnsweringEntry(ModuleRecord* m, uint32_t n) {
  const uint32_t address = EntryOf(m, n)->address;
  for (uint32_t i = n + 1; i-- > 0 && EntryOf(m, i)->address == address;)
    if (!EntryOf(m, i)->notStatement) return EntryOf(m, i);
  return EntryOf(m, n);
}

// Whether entry a rather than b, at or below one address, gives it its line: the nearer entry,
// then a statement, then the row added later.
bool AnswersBefore(const LineEntry* a, const LineEntry* b) {
  if (a->address != b->address) return a->address > b->address;
  if (a->notStatement != b->notStatement) return !a->notStatement;
  return a->order > b->order;
}

// Notes the module's entry after entry n as the nearest entry above the address so far.
void NoteNextEntry(uint32_t module, ModuleRecord* m, uint32_t n, uint32_t address, uint32_t* nearest) {
  if (EntryOf(m, n)->address >= address || n + 1 >= m->lineCount) return;
  const uint32_t distance = EntryOf(m, n + 1)->address - address;
  if (distance >= *nearest) return;
  *nearest = distance;
  gNextEntryModule = static_cast<uint16_t>(module);
  gNextEntry = n + 1;
}

}  // namespace

namespace {

// The entry that gives the address its line from the rows of its sequence; nullptr none.
const LineEntry* SequenceLine(uint32_t address, const LineSequence& sequence, uint32_t* module, uint32_t* nearest) {
  const LineEntry* best = nullptr;
  for (uint32_t i = 0; i < gModuleCount; ++i) {
    ModuleRecord* m = GetModuleRecord(i);
    if (m->lineCount == 0 || !m->fromSequences || m->lowestAddress > address || m->highestAddress < sequence.start)
      continue;
    const uint32_t n = LastEntryAtOrBelow(m, address);
    NoteNextEntry(i, m, n, address, nearest);
    if (EntryOf(m, n)->address < sequence.start) continue;
    const LineEntry* e = AnsweringEntry(m, n);
    if (!best || AnswersBefore(e, best)) {
      best = e;
      *module = i;
    }
  }
  return best;
}

// Of tables without sequences: the first entry at the address, else the entry at or below it
// in the last module whose span holds it; nullptr none.
const LineEntry* SpanLine(uint32_t address, uint32_t* module, uint32_t* nearest) {
  const LineEntry* best = nullptr;
  for (uint32_t i = 0; i < gModuleCount; ++i) {
    ModuleRecord* m = GetModuleRecord(i);
    if (m->lineCount == 0 || address - m->lowestAddress > m->span || m->fromSequences) continue;
    const uint32_t n = LastEntryAtOrBelow(m, address);
    best = EntryOf(m, n);
    *module = i;
    if (best->address == address) break;
    NoteNextEntry(i, m, n, address, nearest);
  }
  return best;
}

}  // namespace

const char* AddressToLine(uint32_t address, uint32_t* line) {
  uint32_t nearest = kNoAddress, module = 0;
  gFoundLine = kNoAddress;
  gNextEntryModule = 0xFFFF;
  gNextEntry = kNoAddress;
  const LineSequence* sequence = SequenceAt(address);
  const LineEntry* best = sequence ? SequenceLine(address, *sequence, &module, &nearest)
                                   : SpanLine(address, &module, &nearest);
  if (!best) return nullptr;
  gFoundLine = best->line;
  GetModuleName(GetModuleRecord(module), gFoundLineModule, sizeof gFoundLineModule);
  // A line begins at a statement, unless it goes on with the statement before it.
  if (best->address != address || best->notStatement || best->goesOn) return nullptr;
  *line = best->line;
  return gFoundLineModule;
}

const char* AddressToContainingLine(uint32_t address, uint32_t* line) {
  const char* name = AddressToLine(address, line);
  if (name) return name;
  if (gFoundLine == kNoAddress) return nullptr;
  *line = gFoundLine;
  return gFoundLineModule;
}

// ---- Scopes ----

ScopeRecord* GetScopeRecord(uint32_t n) {
  if (n >= gScopeCount) return nullptr;
  return reinterpret_cast<ScopeRecord*>(gScopePages.pages[n / kScopesPerPage]) + n % kScopesPerPage;
}

int AddScopeRecord(const ScopeRecord& record) {
  uint32_t n = gScopeCount;
  if (n % kScopesPerPage == 0 && n / kScopesPerPage >= gScopePages.count) {
    if (!AddTablePage(gScopePages, false, kScopesPerPage * sizeof(ScopeRecord))) return 1;
  }
  ++gScopeCount;
  *GetScopeRecord(n) = record;
  if (record.kind == kScopeUnit) {
    if (gLastUnitRecord) GetScopeRecord(gLastUnitRecord - 1)->link = n + 1;
    gLastUnitRecord = n + 1;
    gLastBlockRecord = 0;
  } else if (record.kind == kScopeBlock) {
    if (gLastBlockRecord) GetScopeRecord(gLastBlockRecord - 1)->link = n;
    gLastBlockRecord = n + 1;
  }
  return 0;
}

int AddNamedScopeRecord(uint16_t kind, uint32_t type, uint32_t address, const char* name) {
  if (!name || !name[0]) return 0;
  uint32_t id = InternName(name);
  if (id == 0) return 1;
  return AddScopeRecord(ScopeRecord{kind, address, type, 0, 0, id, 0});
}

void GetScopeName(const ScopeRecord* r, char* buffer, uint32_t size) {
  GetNameText(r->name, buffer, size);
  ResolveTypedefName(buffer, r->type, size);
}

int AddressInRange(uint32_t address, uint32_t start, uint32_t size) {
  if (start != kChainedRange) return address - start < size ? 1 : 0;
  uint32_t id = size;
  for (uint32_t steps = 0; id && steps < kChainStepLimit; ++steps) {
    uint32_t length = 0;
    const uint8_t* e = PoolEntryData(id, &length);
    if (!e || length < 12) return 0;
    uint32_t from, to;
    std::memcpy(&from, e, 4);
    std::memcpy(&to, e + 4, 4);
    if (address >= from && address < to) return 1;
    std::memcpy(&id, e + 8, 4);
  }
  return 0;
}

int AddAddressRange(uint32_t* start, uint32_t* size, uint32_t from, uint32_t to) {
  if (from >= to) return 0;
  if (*start != kChainedRange) {
    if (*size == 0) {
      *start = from;
      *size = to - from;
      return 0;
    }
    if (*start + *size == from) {
      *size += to - from;
      return 0;
    }
    if (*start == to) {
      *start = from;
      *size += to - from;
      return 0;
    }
    uint32_t first[3] = {*start, *start + *size, 0};
    uint32_t id = AddPoolString(12, first);
    if (id == 0) return 3;
    *start = kChainedRange;
    *size = id;
  }
  uint32_t id = *size;
  uint8_t* last = nullptr;
  for (uint32_t steps = 0; id && steps < kChainStepLimit; ++steps) {
    uint32_t length = 0;
    uint8_t* e = const_cast<uint8_t*>(PoolEntryData(id, &length));
    if (!e || length < 12) break;
    uint32_t a, b;
    std::memcpy(&a, e, 4);
    std::memcpy(&b, e + 4, 4);
    if (b == from) {
      std::memcpy(e + 4, &to, 4);
      return 0;
    }
    if (a == to) {
      std::memcpy(e, &from, 4);
      return 0;
    }
    last = e;
    std::memcpy(&id, e + 8, 4);
  }
  uint32_t entry[3] = {from, to, 0};
  uint32_t fresh = AddPoolString(12, entry);
  if (fresh == 0) return 3;
  if (last) std::memcpy(last + 8, &fresh, 4);
  return 0;
}

uint32_t FindScopeOfKind(uint32_t start, uint16_t kind, uint32_t address) {
  if (gScopeCount == 0 || gDebugInfoTruncated) return 0;
  if (kind == kScopeBlock) gFirstBlock = 0;
  uint32_t result = 0;
  uint32_t r = start;
  while (r < gScopeCount) {
    const ScopeRecord* s = GetScopeRecord(r);
    if (s->kind == kind) {
      if (AddressInRange(address, s->value, s->size)) {
        gFoundScopeStart = s->value;
        gFoundScopeSize = s->size;
        result = r + 1;
        if (kind == kScopeBlock && gFirstBlock == 0) {
          gFirstBlock = r + 1;
          gFirstBlockPc = address;
        }
      }
      if (s->link == 0) break;
      uint32_t next = kind == kScopeUnit ? s->link - 1 : s->link;
      if (next <= r) break;  // links only point forward
      r = next;
    } else {
      if (kind == kScopeUnit || s->kind == kScopeUnit) break;
      ++r;
    }
  }
  return result;
}

uint32_t FindInnermostScope(uint32_t address) {
  if (!InLoadedCode(address)) return 0;
  uint32_t unit = FindScopeOfKind(0, kScopeUnit, address);
  if (unit == 0) return 0;
  uint32_t r = unit;
  while (r < gScopeCount && GetScopeRecord(r)->kind == kScopeStatic) ++r;
  return FindScopeOfKind(r, kScopeBlock, address);
}

uint32_t FindEnclosingScope(uint32_t block) {
  if (gFirstBlock == 0 || block <= gFirstBlock || block > gScopeCount) return 0;
  // Blocks are nested or apart: a block before this one that holds the same program counter
  // encloses it.
  uint32_t result = 0;
  for (uint32_t r = gFirstBlock - 1; r + 1 < block; ++r) {
    const ScopeRecord* s = GetScopeRecord(r);
    if (s->kind == kScopeUnit) break;
    if (s->kind == kScopeBlock && AddressInRange(gFirstBlockPc, s->value, s->size)) result = r + 1;
  }
  if (result) {
    gFoundScopeStart = GetScopeRecord(result - 1)->value;
    gFoundScopeSize = GetScopeRecord(result - 1)->size;
  }
  return result;
}

uint32_t FindLocalByName(const char* name, uint32_t address, uint32_t* framePc) {
  uint32_t pc = address;
  // While the walk lists a frame's arguments, that frame is already the one read.
  uint32_t block = gArgumentMode ? FindInnermostScope(address) : FindFrameScope(address, &pc);
  if (framePc) *framePc = pc;
  if (block == 0) return 0;
  if (gArgumentMode) return FindArgumentByName(name, block - 1);
  for (; block; block = FindEnclosingScope(block)) {
    uint32_t found = 0;
    uint32_t end = BlockVariablesEnd(block - 1);
    for (uint32_t r = block; r < end; ++r) {
      const ScopeRecord* v = GetScopeRecord(r);
      if (IsVariableKind(v->kind) && ScopeNameIs(v, name)) found = r;
    }
    if (found) return found;
  }
  return 0;
}

uint32_t FindStaticByName(const char* name, uint32_t address) {
  uint32_t unit = FindScopeOfKind(0, kScopeUnit, address);
  if (unit == 0) return 0;
  uint32_t result = 0;
  WalkUnitStatics(unit, false, [&](uint32_t r, const ScopeRecord* s) {
    if (!ScopeNameIs(s, name)) return false;
    result = r;
    return true;
  });
  return result;
}

uint32_t FindNearestStatic(uint32_t address, uint32_t value) {
  uint32_t unit = FindScopeOfKind(0, kScopeUnit, address);
  if (unit == 0) return 0;
  uint32_t result = 0, bestStart = 0;
  WalkUnitStatics(unit, true, [&](uint32_t r, const ScopeRecord* s) {
    if (s->kind != kScopeStatic || s->value > value || value - s->value >= kNearWindow) return false;
    if (result == 0 || s->value > bestStart) {
      result = r;
      bestStart = s->value;
    }
    return s->value == value;
  });
  return result;
}

uint32_t FindLocalSymbol(uint32_t address, uint32_t value, uint32_t want) {
  uint32_t block = FindInnermostScope(address);
  uint32_t result = 0, bestStart = 0;
  for (; block; block = FindEnclosingScope(block)) {
    uint32_t end = BlockVariablesEnd(block - 1);
    for (uint32_t r = block; r < end; ++r) {
      const ScopeRecord* v = GetScopeRecord(r);
      if (!(want & 0x80)) {
        if (v->kind == kScopeRegister && v->value == want) return r + 1;
        continue;
      }
      uint16_t kind = want == 129 ? kScopeStatic : kScopeFrame;
      if (v->kind != kind || v->value > value || value - v->value >= kNearWindow) continue;
      if (v->value == value) return r + 1;
      if (result == 0 || v->value > bestStart) {
        result = r + 1;
        bestStart = v->value;
      }
    }
  }
  return result;
}

const char* FormatLocalSymbol(uint32_t address, uint32_t value, uint32_t want) {
  uint32_t r = FindLocalSymbol(address, value, want);
  if (r == 0) return nullptr;
  const ScopeRecord* v = GetScopeRecord(r - 1);
  char name[256];
  GetScopeName(v, name, sizeof name);
  int32_t offset = v->kind == kScopeRegister ? 0 : static_cast<int32_t>(value - v->value);
  return FormatNameText(name, offset, false, 0);
}
