#include "debuginfo/readers/source_info_reader.h"

#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/readers/dwarf1_reader.h"
#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/reader_building.h"

namespace {

constexpr uint32_t kEndOfList = 0xFFFFFFFF;

struct SourceFileEntry {
  uint32_t position;  // in the unit's line table, its header included
  uint32_t name;      // from the record's names
};

// The entries of one record, up to its marker entry or the end of the section.
bool ReadEntries(DwarfCursor& c, std::vector<SourceFileEntry>& entries, uint32_t& end) {
  entries.clear();
  end = kEndOfList;
  while (!c.AtEnd()) {
    SourceFileEntry e{c.U32(), c.U32()};
    if (c.failed) return false;
    if (e.name == kEndOfList) {
      end = e.position;
      break;
    }
    entries.push_back(e);
  }
  return true;
}

}  // namespace

int ReadSrcinfo() {
  const ElfDebugSections& s = gElfSections;
  if (s.sourceInfo.size == 0 || s.sourceNames.size == 0) return 0;
  std::vector<uint8_t> info;
  if (!ReadSectionBytes(s.sourceInfo, info)) return kReadBadFormat;
  SetStringTable(s.sourceNames.offset, s.sourceNames.size);
  DwarfCursor c(info.data(), info.data() + info.size());
  std::vector<SourceFileEntry> entries;
  while (!c.AtEnd()) {
    // The unit's table in ".line", its names in ".debug_sfnames", its code range, a marker.
    uint32_t table = c.U32(), names = c.U32();
    c.Take(12);
    uint32_t end = 0;
    if (c.failed || !ReadEntries(c, entries, end)) return kReadBadFormat;
    if (!Dwarf1LineTableInside(table)) continue;  // the unit keeps all but its lines
    for (size_t i = 0; i < entries.size(); ++i) {
      const SourceFileEntry& e = entries[i];
      // A name past ".debug_sfnames" costs only that file's lines.
      if (names >= s.sourceNames.size || e.name >= s.sourceNames.size - names) continue;
      std::string name = ReadStringTableEntry(names + e.name);
      if (BeginSourceFileModule(name.c_str(), table)) return kReadStoreFull;
      gCodeViewKind = kViewKindSource;
      int r = AddDwarf1LineEntries(table, e.position, i + 1 < entries.size() ? entries[i + 1].position : end);
      EndModule();
      if (r) return r;
    }
  }
  return 0;
}
