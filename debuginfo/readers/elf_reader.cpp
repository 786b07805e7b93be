/*
 * Loads a 32-bit ELF file: its bytes go to target memory, its symbols to the symbol store, and the
 * places of its debug sections to gElfSections for the debug readers. LoadElfFile resets the
 * per-load state and brackets ReadElfFile, which fixes the order of the steps. gHeader must be
 * filled before a section or program header is read, and ScanElfSections must run before symbols
 * or debug information, since both work from the slots and flags it sets. Under -XG with debug
 * information the sections are scanned twice, because the download addresses can depend on symbols
 * that the first scan locates.
 */
#include "debuginfo/readers/elf_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/common_type_table.h"
#include "debuginfo/readers/dwarf1_reader.h"
#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/dwarf2_reader.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/readers/source_info_reader.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/readers/vdebug_reader.h"
#include "engine/startup_options.h"
#include "target/memory/memory_access.h"
#include "target/probe/progress.h"
#include "target/probe/registers.h"

ElfDebugSections gElfSections;
uint16_t gElfSectionFlags = 0;
LoadAddressRow gLoadAddressMap[kLoadAddressRows];
uint16_t gLoadAddressRowCount = 0;
uint32_t gXferAddress = 0, gErdataAddress = 0, gDataAddress = 0, gEdataAddress = 0;

namespace {

constexpr uint32_t kElfHeaderSize = 52;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kProgramHeaderSize = 32;
constexpr uint32_t kSymbolSize = 16;
constexpr uint32_t kSymbolGroup = 128;
// All ones rather than 0, because 0 can be a real address of .text.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

constexpr uint32_t kSectionProgramBits = 1;
constexpr uint32_t kSectionSymbols = 2;
constexpr uint32_t kSectionStrings = 3;
// Handled like program bits: recorded by name, or downloaded when allocated.
constexpr uint32_t kSectionProcessorBits = 0x70000005;
// Recorded by name when it is a known debug section, but never downloaded.
constexpr uint32_t kSectionProcessorNames = 0x7000001E;
constexpr uint32_t kSectionAllocated = 2;
constexpr uint32_t kSegmentLoad = 1;

struct ElfHeader {
  uint32_t phoff, shoff;
  uint16_t phentsize, phnum, shentsize, shnum, shstrndx;
};

// The first six words of a section header in file order; ReadSectionHeader fills them by position,
// so the order of the fields matters.
struct SectionHeader {
  uint32_t name, type, flags, addr, offset, size;
};

// Likewise the first six words of a program header, filled by position.
struct ProgramHeader {
  uint32_t type, offset, vaddr, paddr, filesz, memsz;
};

ElfHeader gHeader;
// Address of the first .text section downloaded. LoadElfFile resets it, not the scan.
uint32_t gEntryAddress = kNoEntry;
// Set once .debug or .vdebug has been met; under -XG no section behind it is downloaded.
bool gPastDebugSections = false;
// The entry and line slots hold a section of the format the load reads; another format's
// section of the same kind, before or after it, never takes the slot from it.
int gEntriesRank = 0, gLinesRank = 0;

// Checks both header tables against the file once, so the readers below need only an index under
// shnum or phnum. The counts are 16-bit, so the products cannot overflow: 65535 * 40 is 2,621,400.
// A count of 0 is accepted and means that the table is absent.
int ReadElfHeader() {
  uint8_t b[kElfHeaderSize];
  if (!ReadExactly(0, 0, b, sizeof b)) return kReadBadFormat;
  if (std::memcmp(b + 1, "ELF", 3) != 0) return kReadBadFormat;
  // Only 32-bit little-endian files have the layout read below.
  if (b[4] != 1 || b[5] != 1) return kReadBadFormat;
  gHeader.phoff = GetLittle(b + 28, 4);
  gHeader.shoff = GetLittle(b + 32, 4);
  gHeader.phentsize = static_cast<uint16_t>(GetLittle(b + 42, 2));
  gHeader.phnum = static_cast<uint16_t>(GetLittle(b + 44, 2));
  gHeader.shentsize = static_cast<uint16_t>(GetLittle(b + 46, 2));
  gHeader.shnum = static_cast<uint16_t>(GetLittle(b + 48, 2));
  gHeader.shstrndx = static_cast<uint16_t>(GetLittle(b + 50, 2));
  if (gHeader.shnum != 0) {
    // ScanElfSections reads the header at shstrndx without another check, so the index has to be
    // proved here.
    if (gHeader.shentsize != kSectionHeaderSize || gHeader.shstrndx >= gHeader.shnum) return kReadBadFormat;
    if (!InsideFile(gHeader.shoff, gHeader.shnum * kSectionHeaderSize)) return kReadBadFormat;
  }
  if (gHeader.phnum != 0) {
    if (gHeader.phentsize != kProgramHeaderSize) return kReadBadFormat;
    if (!InsideFile(gHeader.phoff, gHeader.phnum * kProgramHeaderSize)) return kReadBadFormat;
  }
  return 0;
}

bool ReadSectionHeader(uint32_t index, SectionHeader& s) {
  uint8_t b[kSectionHeaderSize];
  if (!ReadExactly(0, gHeader.shoff + index * kSectionHeaderSize, b, sizeof b)) return false;
  s = {GetLittle(b, 4), GetLittle(b + 4, 4), GetLittle(b + 8, 4), GetLittle(b + 12, 4), GetLittle(b + 16, 4), GetLittle(b + 20, 4)};
  return true;
}

bool ReadProgramHeader(uint32_t index, ProgramHeader& p) {
  uint8_t b[kProgramHeaderSize];
  if (!ReadExactly(0, gHeader.phoff + index * kProgramHeaderSize, b, sizeof b)) return false;
  p = {GetLittle(b, 4), GetLittle(b + 4, 4), GetLittle(b + 8, 4), GetLittle(b + 12, 4), GetLittle(b + 16, 4), GetLittle(b + 20, 4)};
  return true;
}

// Used under -XCW. Only the filesz bytes present in the file are written, at the virtual address;
// the rest of memsz is left as it is. A refused write shows in gDownloadFailed, not in the result.
int LoadElfSegments() {
  for (uint32_t i = 0; i < gHeader.phnum; ++i) {
    ProgramHeader p;
    if (!ReadProgramHeader(i, p)) return kReadBadFormat;
    if (p.type != kSegmentLoad || p.filesz == 0) continue;
    if (!InsideFile(p.offset, p.filesz)) return kReadBadFormat;
    DownloadBytes(p.offset, p.vaddr, p.filesz);
  }
  return 0;
}

// Takes headers of every type, not just loadable ones, and stops when the map's 64 rows are used.
// The size is memsz, so addresses behind the file bytes of a segment translate too.
int BuildLoadAddressMap() {
  gLoadAddressRowCount = 0;
  for (uint32_t i = 0; i < gHeader.phnum && gLoadAddressRowCount < kLoadAddressRows; ++i) {
    ProgramHeader p;
    if (!ReadProgramHeader(i, p)) return kReadBadFormat;
    // Equal addresses need no row: the lookups return an address unchanged when no row holds it.
    if (p.vaddr != p.paddr) gLoadAddressMap[gLoadAddressRowCount++] = {p.vaddr, p.paddr, p.memsz};
  }
  return 0;
}

bool NameIs(const char* name, const char* want) { return std::strcmp(name, want) == 0; }

bool EndsWith(const char* name, const char* tail) {
  size_t n = std::strlen(name), t = std::strlen(tail);
  // The length test comes first, because n - t would wrap for a name shorter than the tail.
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

enum class SlotFormat { kDwarf2, kDwarf1, kDialect };

// How much the load wants a section of a format in the entry or line slot: -XN reads its own
// dialect; the other options read DWARF 2 where the file has it, else DWARF 1.
int SlotRank(SlotFormat format) {
  if (ObjectFormat == kFormatXN) return format == SlotFormat::kDialect ? 2 : 1;
  // Even the lowest rank is above the 0 of an empty slot, so a lone section of any format is kept.
  return format == SlotFormat::kDwarf2 ? 3 : format == SlotFormat::kDwarf1 ? 2 : 1;
}

// On equal rank the later section wins. Without -XN, .debug_line (3) followed by .line (2) keeps
// .debug_line, and in the opposite order .debug_line replaces .line.
void KeepInSlot(ElfFileSection& slot, int& keptRank, SlotFormat format, const ElfFileSection& section) {
  int rank = SlotRank(format);
  if (rank < keptRank) return;
  slot = section;
  keptRank = rank;
}

// Records a debug section by name; false for any other name.
bool RecordDebugSection(const char* name, const ElfFileSection& at) {
  ElfDebugSections& d = gElfSections;
  if (NameIs(name, ".vline") || NameIs(name, ".line")) {
    KeepInSlot(d.lines, gLinesRank, NameIs(name, ".vline") ? SlotFormat::kDialect : SlotFormat::kDwarf1, at);
  } else if (NameIs(name, ".vdebug") || NameIs(name, ".debug")) {
    KeepInSlot(d.entries, gEntriesRank, NameIs(name, ".vdebug") ? SlotFormat::kDialect : SlotFormat::kDwarf1, at);
    gPastDebugSections = true;
  } else if (NameIs(name, ".debug_srcinfo")) {
    d.sourceInfo = at;
  } else if (NameIs(name, ".debug_sfnames")) {
    d.sourceNames = at;
  } else if (NameIs(name, ".debug_line")) {
    KeepInSlot(d.lines, gLinesRank, SlotFormat::kDwarf2, at);
    // Set whether or not the section won the slot, so under -XN the flag can be on while the slot
    // holds .vline.
    gElfSectionFlags |= kElfHasDwarf2Lines;
  } else if (NameIs(name, ".debug_info")) {
    KeepInSlot(d.entries, gEntriesRank, SlotFormat::kDwarf2, at);
    gElfSectionFlags |= kElfHasDwarf2Info;
  } else if (NameIs(name, ".debug_abbrev")) {
    d.abbreviations = at;
    gElfSectionFlags |= kElfHasDwarf2Info;
  } else if (NameIs(name, ".debug_loc")) {
    d.locations = at;
    gElfSectionFlags |= kElfHasDwarf2Info;
  } else if (NameIs(name, ".debug_str")) {
    d.strings = at;
  } else {
    return false;
  }
  return true;
}

// Sends one section to the target, at its own address except under -XG, where the load-address map
// or else the copy window can move it.
void DownloadSection(const char* name, const SectionHeader& s) {
  uint32_t target = s.addr;
  if (NameIs(name, ".text")) {
    // The first .text sets the entry; later ones, and a second scan, leave it alone.
    if (gEntryAddress == kNoEntry) gEntryAddress = s.addr;
    if (gLoadedCodeStart == 0) {
      gLoadedCodeStart = s.addr;
      gLoadedCodeSize = s.addr + s.size;  // the end until the load makes it a size
    }
  }
  if (ObjectFormat == kFormatXG) {
    if (EndsWith(name, "_ram") || gPastDebugSections) return;
    if (gLoadAddressRowCount != 0) {
      target = RunToLoadAddress(target);
    } else if (gXferAddress != 0 && target >= gDataAddress && target < gEdataAddress) {
      // Moves an address in [__data, __edata) to the same distance from __erdata. With __data
      // 0x8000 and __erdata 0x2000, 0x8040 becomes 0x2040; the unsigned difference wraps, but the
      // sum comes out right.
      target += gErdataAddress - gDataAddress;
    }
  }
  DownloadBytes(s.offset, target, s.size);
}

// Starts from empty slots, so it can be repeated: debug sections are recorded on each scan, while
// the others are sent only when download is true.
int ScanElfSections(bool download) {
  gElfSections = {};
  gElfSectionFlags = 0;
  gPastDebugSections = false;
  gEntriesRank = gLinesRank = 0;
  if (gHeader.shnum == 0) return 0;
  SectionHeader names;
  if (!ReadSectionHeader(gHeader.shstrndx, names)) return kReadBadFormat;
  if (!InsideFile(names.offset, names.size)) return kReadBadFormat;
  // Needed on every scan, because ReadElfSymbols switches the current string table to .strtab.
  SetStringTable(names.offset, names.size);
  for (uint32_t i = 0; i < gHeader.shnum; ++i) {
    SectionHeader s;
    if (!ReadSectionHeader(i, s)) return kReadBadFormat;
    bool bits = s.type == kSectionProgramBits || s.type == kSectionProcessorBits;
    // This skip must precede the range check: a .bss section has a size but no bytes in the file,
    // and could fail that check in a good file.
    if (!bits && s.type != kSectionProcessorNames && s.type != kSectionSymbols && s.type != kSectionStrings) continue;
    if (!InsideFile(s.offset, s.size)) return kReadBadFormat;
    // Copied: the name window moves on with the next name.
    char name[64];
    std::strncpy(name, ReadStringTableEntry(s.name), sizeof name - 1);
    name[sizeof name - 1] = 0;
    ElfFileSection at{s.offset, s.size};
    if (s.type == kSectionSymbols) {
      gElfSections.symbols = at;
      // A partial entry at the end is dropped: 40 bytes give 2 symbols.
      gElfSections.symbolCount = s.size / kSymbolSize;
    } else if (s.type == kSectionStrings) {
      if (NameIs(name, ".strtab")) gElfSections.names = at;
      if (NameIs(name, ".vdbstrtab")) gElfSections.debugNames = at;
    } else if (!RecordDebugSection(name, at) && bits && download && (s.flags & kSectionAllocated) &&
               gLoadVariant != kLoadDebugOnly) {
      DownloadSection(name, s);
    }
  }
  return 0;
}

// Under -XC with DWARF 2, the addresses the debug information gave symbols already.
std::vector<uint32_t> DebugSymbolAddresses(uint32_t firstSymbol) {
  std::vector<uint32_t> addresses;
  for (uint32_t n = firstSymbol; n < gSymbolCount; ++n) addresses.push_back(GetSymbolRecord(n)->address);
  // ReadElfSymbols looks addresses up by binary search, which needs them in order.
  std::sort(addresses.begin(), addresses.end());
  return addresses;
}

// The high four bits of info are the binding, the low four the type. 0x12 (global function) and
// 0x02 (local function) are taken; 0x01 (local data) is not.
bool TakesSymbol(uint8_t info) {
  uint8_t binding = info >> 4, type = info & 0xF;
  constexpr uint8_t kLocal = 0, kGlobal = 1, kWeak = 2, kFunction = 2;
  // A static function is still the label of its code.
  return binding == kGlobal || binding == kWeak || (binding == kLocal && type == kFunction);
}

// Adds the ELF symbols to the store in groups of 128. A missing symbol table or .strtab is no
// error. dwarfSymbolsFrom is the symbol count before the debug information was read, and matters
// only under -XC with DWARF 2.
int ReadElfSymbols(uint32_t dwarfSymbolsFrom) {
  const ElfDebugSections& d = gElfSections;
  if (d.symbols.size == 0 || d.names.size == 0) return 0;
  SetStringTable(d.names.offset, d.names.size);
  bool skipKnown = ObjectFormat == kFormatXC && (gElfSectionFlags & kElfHasDwarf2Info);
  std::vector<uint32_t> known;
  // Taken before the loop adds anything, so two ELF symbols at one address do not shut each other
  // out.
  if (skipKnown) known = DebugSymbolAddresses(dwarfSymbolsFrom);
  uint8_t group[kSymbolGroup * kSymbolSize];
  for (uint32_t first = 0; first < d.symbolCount; first += kSymbolGroup) {
    // The last group may be short: 300 symbols are read as 128, 128 and 44.
    uint32_t n = std::min(kSymbolGroup, d.symbolCount - first);
    if (!ReadExactly(0, d.symbols.offset + first * kSymbolSize, group, n * kSymbolSize)) return kReadBadFormat;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = group + i * kSymbolSize;
      if (!TakesSymbol(e[12])) continue;
      uint32_t value = GetLittle(e + 4, 4);
      // The pointer holds only until the next name is read, so the symbol is added within the same
      // pass.
      const char* name = ReadStringTableEntry(GetLittle(e, 4));
      if (!name[0]) continue;  // a name outside the table: no label to show
      if (ObjectFormat == kFormatXC) {
        if (name[0] == '.' && name[1] == '.') continue;
        if (skipKnown) {
          // The debug information already gave a symbol at this address, so the ELF name is left
          // out.
          if (std::binary_search(known.begin(), known.end(), value)) continue;
          if (name[0] == '_') ++name;
        }
      }
      if (AddSymbol(name, value, 0) != 0) return kReadStoreFull;
    }
  }
  SortSymbolsByAddress();
  return 0;
}

// Needs the ELF symbols in the store. gXferAddress is cleared first because 0 tells
// DownloadSection that there is no window; it looks at the other three only when gXferAddress is
// not 0.
void LookupCopyWindow() {
  gXferAddress = 0;
  if (!LookupSymbolAddressPlain("__xfer", &gXferAddress)) gXferAddress = 0;
  LookupSymbolAddressPlain("__erdata", &gErdataAddress);
  LookupSymbolAddressPlain("__data", &gDataAddress);
  LookupSymbolAddressPlain("__edata", &gEdataAddress);
}

// Picks the readers by the -X option first and by the sections found second. Each assignment
// inside a condition stops at the first nonzero result and returns it.
int ReadElfDebugInformation(uint32_t symbolsBefore) {
  int r = 0;
  if (ObjectFormat == kFormatXN) {
    gDebugInfoKind = kDebugInfoElfXN;
    if ((r = ReadVdebug()) || (r = ReadVline())) return r;
  } else if (gElfSectionFlags & kElfHasDwarf2Info) {
    if ((r = ReadDwarf2Info())) return r;
    // Held back until now so that the addresses DWARF 2 gave can be compared with the ELF symbols.
    if (ObjectFormat == kFormatXC && (r = ReadElfSymbols(symbolsBefore))) return r;
  } else if (gElfSections.entries.size != 0 && (r = ReadDwarf1Debug())) {
    return r;
  }
  // Under -XN the line slot is the dialect's, read above.
  if ((gElfSectionFlags & kElfHasDwarf2Lines) && ObjectFormat != kFormatXN) {
    // Depends on the line flag alone, so it also runs when the entries were DWARF 1.
    if ((r = ReadDwarf2Line())) return r;
    if (ObjectFormat == kFormatXC) gUnderscoreMode = 1;
  }
  if (ObjectFormat == kFormatXG && gElfSections.sourceInfo.size != 0 && gElfSections.sourceNames.size != 0)
    return ReadSrcinfo();
  return 0;
}

void SetInitialProgramCounter(bool readDebugInfo) {
  // The .text address is the fallback; the first start symbol found below replaces it.
  if (gEntryAddress != kNoEntry) gTargetRegs[kRowPc] = RunToLoadAddress(gEntryAddress);
  static const char* const kStartSymbols[] = {"___start", "__start", "_start"};
  for (const char* name : kStartSymbols) {
    uint32_t address;
    // A load without debug information adds no ELF symbols, so a hit then comes from symbols
    // already in the store.
    if (LookupSymbolAddressPlain(name, &address)) {
      gTargetRegs[kRowPc] = RunToLoadAddress(address);
      if (!readDebugInfo && gModuleCount != 0) gCodeViewKind = kViewKindSource;
      return;
    }
  }
}

int ReadElfFile(const char* path, uint16_t flags) {
  bool debug = (flags & kElfReadDebugInfo) != 0;
  bool xg = ObjectFormat == kFormatXG;
  int r = ReadElfHeader();
  if (r) return r;
  if (ObjectFormat == kFormatXCW && gLoadVariant != kLoadDebugOnly && (r = LoadElfSegments())) return r;
  // Setting bit 0x20 folds the case: both "C:" and "c:" count, and the letter is kept as written.
  // An empty path fails on its first character, so path[1] is not read.
  gDefaultDrive = (((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':') ? path[0] : 0;
  // Has to come before the scan, as DownloadSection translates through this map.
  if (xg && (r = BuildLoadAddressMap())) return r;
  // Under -XG with debug information this pass only records; the download waits for the copy
  // window.
  if ((r = ScanElfSections(!(xg && debug)))) return r;
  uint32_t symbolsBefore = gSymbolCount;
  if (debug) {
    r = LoadCommonTypeTable(path);
    // A result of -1 does not stop the load.
    if (r != 0 && r != -1) return r;
    if (!(ObjectFormat == kFormatXC && (gElfSectionFlags & kElfHasDwarf2Info)) && (r = ReadElfSymbols(symbolsBefore)))
      return r;
  }
  if (xg && debug) {
    LookupCopyWindow();
    // The symbols are in the store and the window is known, so the sections can now go to their
    // final addresses.
    if ((r = ScanElfSections(true))) return r;
  }
  if (debug && (r = ReadElfDebugInformation(symbolsBefore))) return r;
  // A debug-only load leaves the target's registers alone.
  if (gLoadVariant != kLoadDebugOnly) SetInitialProgramCounter(debug);
  return 0;
}

}  // namespace

// The first row holding the address decides. Comparing the distance with the size avoids an
// overflow at the row's end. With run 0x80000, load 0x1000 and size 0x200, 0x80010 gives 0x1010,
// while 0x80200 is outside and comes back unchanged.
uint32_t RunToLoadAddress(uint32_t address) {
  for (uint16_t i = 0; i < gLoadAddressRowCount; ++i) {
    const LoadAddressRow& row = gLoadAddressMap[i];
    if (address >= row.run && address - row.run < row.size) return address + row.load - row.run;
  }
  return address;
}

// The opposite direction through the same rows; where load ranges overlap, the first row wins.
uint32_t LoadToRunAddress(uint32_t address) {
  for (uint16_t i = 0; i < gLoadAddressRowCount; ++i) {
    const LoadAddressRow& row = gLoadAddressMap[i];
    if (address >= row.load && address - row.load < row.size) return address + row.run - row.load;
  }
  return address;
}

// gEntryAddress and the slot ranks are not cleared here, because each load sets them itself.
void ResetElfReader() {
  gElfSections = {};
  gElfSectionFlags = 0;
  gLoadAddressRowCount = 0;
  gXferAddress = gErdataAddress = gDataAddress = gEdataAddress = 0;
  gDownloadFailed = 0;
}

// With kElfHandlesOpen the caller has opened the reader files, yet they are closed here all the
// same. A refused download is not part of the result; it is found in gDownloadFailed.
int LoadElfFile(const char* path, uint16_t flags) {
  gDebugInfoKind = kDebugInfoElf;
  if (!(flags & kElfHandlesOpen) && OpenReaderFiles(path) != 0) return kReadNoFile;
  gLoaderWindow.handle = 0;
  AllocLoaderWindow();
  gEntryAddress = kNoEntry;
  CloseSourceFiles();
  int r = ReadElfFile(path, flags);
  ReleaseLoaderWindow();
  CloseReaderFiles();
  return r;
}
