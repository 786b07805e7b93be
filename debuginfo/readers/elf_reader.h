// The ELF reader: header, sections and program headers, the download into target memory, the
// map between run and load addresses, the global symbols and the place of the debug sections.
#pragma once
#include <cstdint>

// LoadElfFile flags.
constexpr uint16_t kElfReadDebugInfo = 1;
constexpr uint16_t kElfHandlesOpen = 0x8000;
// 0 or a reader result code (loader_files.h).
int LoadElfFile(const char* path, uint16_t flags);
// Start-up: no load-address map, no copy window.
void ResetElfReader();

// File offset and size of a section, 0 and 0 when it is absent.
struct ElfFileSection {
  uint32_t offset = 0;
  uint32_t size = 0;
};
struct ElfDebugSections {
  ElfFileSection entries;        // .debug_info, .debug or .vdebug
  ElfFileSection lines;          // .debug_line, .line or .vline
  ElfFileSection abbreviations;  // .debug_abbrev
  ElfFileSection locations;      // .debug_loc
  ElfFileSection strings;        // .debug_str
  ElfFileSection sourceInfo;     // .debug_srcinfo
  ElfFileSection sourceNames;    // .debug_sfnames
  ElfFileSection symbols;        // the symbol table
  uint32_t symbolCount = 0;
  ElfFileSection names;          // .strtab
  ElfFileSection debugNames;     // .vdbstrtab
};
// Every offset and size here lies inside the file.
extern ElfDebugSections gElfSections;
constexpr uint16_t kElfHasDwarf2Lines = 1;  // .debug_line
constexpr uint16_t kElfHasDwarf2Info = 2;   // .debug_info, .debug_abbrev or .debug_loc
extern uint16_t gElfSectionFlags;

// -XG: program headers whose run and load addresses differ.
struct LoadAddressRow {
  uint32_t run, load, size;
};
constexpr int kLoadAddressRows = 64;
extern LoadAddressRow gLoadAddressMap[kLoadAddressRows];
extern uint16_t gLoadAddressRowCount;
uint32_t RunToLoadAddress(uint32_t address);
uint32_t LoadToRunAddress(uint32_t address);

// -XG: the ROM-to-RAM copy window ("__xfer" 0: none).
extern uint32_t gXferAddress, gErdataAddress, gDataAddress, gEdataAddress;
