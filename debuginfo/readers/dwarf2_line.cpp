#include "debuginfo/readers/dwarf2_line.h"

#include <map>

#include "codeview/code_view.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "engine/startup_options.h"

namespace {

std::map<uint32_t, std::string> gCompilationDirectories;  // by line-program offset

bool IsAbsolutePath(const char* name) {
  if (name[0] == '\\' || name[0] == '/') return true;
  return name[0] && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// Begins the module of a file of the program.
int BeginFileModule(const LineProgram& program, uint32_t file) {
  return BeginSourceFileModule(program.files[file - 1].name, program.offset);
}

// The end of the code of each module's last sequence: the bytes after a unit's last row (its
// epilogue) belong to that row's line.
std::map<uint16_t, uint32_t> gModuleCodeEnds;

// Adds the statement rows of one decoded program to the module line tables.
int AddProgramRows(const LineProgram& program) {
  uint32_t currentFile = 0;
  const LineRow* previous = nullptr;
  for (const LineRow& row : program.rows) {
    if (row.endSequence && currentFile != 0 && !row.sequenceIgnored) {
      uint32_t& end = gModuleCodeEnds[gCurrentModule];
      if (row.address > end) end = row.address;
    }
    // Rows that are not statements (code moved by the optimiser) would put a line's breakpoint
    // on code that is not the statement's. Still, when they hold another line, a statement of
    // the last entry's line after them is where that line runs again.
    bool otherLineBetween = previous && !previous->endSequence &&
                            (previous->line != row.line || previous->file != row.file);
    previous = &row;
    if (row.endSequence || row.sequenceIgnored || !row.isStmt || row.line == 0) {
      if (currentFile != 0 && otherLineBetween && !row.endSequence) BreakLineRun();
      continue;
    }
    if (row.file != currentFile) {
      if (currentFile != 0) EndModule();
      if (BeginFileModule(program, row.file)) return kReadStoreFull;
      currentFile = row.file;
    }
    // An entry refused for want of line pages is dropped.
    AddLineEntry(row.line, row.address, SameAddressRow::kStands);
  }
  if (currentFile != 0) EndModule();
  return 0;
}

void ExtendModuleSpans() {
  for (const auto& [module, end] : gModuleCodeEnds) {
    ModuleRecord* m = GetModuleRecord(module);
    if (m && m->lineCount != 0 && end > m->lowestAddress && end - 1 - m->lowestAddress > m->span)
      m->span = end - 1 - m->lowestAddress;
  }
}

}  // namespace

int BeginSourceFileModule(const char* name, uint32_t lineOffset) {
  if (!gModulePathMode) return BeginModule(name, nullptr);
  std::string directory;
  if (IsAbsolutePath(name)) {
    std::string path(name);
    size_t cut = path.find_last_of("/\\");
    directory = path.substr(0, cut);
    return BeginModule(path.c_str() + cut + 1, directory.c_str());
  }
  auto it = gCompilationDirectories.find(lineOffset);
  return BeginModule(name, it == gCompilationDirectories.end() ? nullptr : it->second.c_str());
}

void NoteCompilationDirectory(uint32_t lineOffset, const char* directory) {
  gCompilationDirectories[lineOffset] = directory;
}

void ClearCompilationDirectories() { gCompilationDirectories.clear(); }

int ReadDwarf2Line() {
  const ElfFileSection& lines = gElfSections.lines;
  if (lines.size == 0) return 0;
  std::vector<uint8_t> section(lines.size);
  SeekLoaderFile(2, lines.offset, 0);
  if (ReadLoaderBytes(2, section.data(), lines.size) != lines.size) return kReadBadFormat;
  bool ignoreZeroSequences = ObjectFormat == kFormatXG;
  LineProgram program;
  gModuleCodeEnds.clear();
  for (uint32_t offset = 0; offset < lines.size;) {
    uint32_t next = DecodeLineProgram(section.data(), lines.size, offset, ignoreZeroSequences, program);
    if (next == 0) return kReadBadFormat;
    if (int r = AddProgramRows(program)) return r;
    offset = next;
  }
  ExtendModuleSpans();
  if (gModuleCount != 0) gCodeViewKind = kViewKindSource;
  return 0;
}
