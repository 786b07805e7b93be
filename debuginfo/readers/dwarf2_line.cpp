#include "debuginfo/readers/dwarf2_line.h"

#include <cctype>
#include <map>
#include <set>

#include "codeview/code_view.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/readers/program_loading.h"
#include "engine/startup_options.h"

namespace {

std::map<uint32_t, std::string> gCompilationDirectories;  // by line-program offset

bool IsAbsolutePath(const char* name) {
  if (name[0] == '\\' || name[0] == '/') return true;
  return name[0] && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// The path with its "." folders dropped and each ".." folder taking the one before it away.
std::string ResolveDotFolders(const std::string& path) {
  std::vector<std::string> folders;
  size_t rooted = IsAbsolutePath(path.c_str()) ? path.find_first_of("/\\") + 1 : 0;
  for (size_t at = rooted; at <= path.size();) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(at, end - at);
    if (folder == ".." && !folders.empty() && folders.back() != "..") folders.pop_back();
    else if (!folder.empty() && folder != ".") folders.push_back(folder);
    at = end + 1;
  }
  std::string resolved = path.substr(0, rooted);
  for (size_t i = 0; i < folders.size(); ++i) resolved += (i ? "/" : "") + folders[i];
  return resolved;
}

// The file's path as the line program gives it: its include directory, then its name.
std::string FilePath(const LineProgram& program, uint32_t file) {
  const LineProgram::File& f = program.files[file - 1];
  std::string path;
  if (!IsAbsolutePath(f.name) && f.directory > 0 && f.directory <= program.directories.size())
    path = std::string(program.directories[f.directory - 1]) + "/";
  return ResolveDotFolders(path + f.name);
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// File names (upper case) that files of different paths with code share: their modules keep
// their folders.
std::set<std::string> SharedFileNames(const std::vector<LineProgram>& programs) {
  std::map<std::string, std::string> pathOfName;
  std::set<std::string> shared;
  for (const LineProgram& program : programs) {
    std::set<uint32_t> used;
    for (const LineRow& row : program.rows) used.insert(row.file);
    for (uint32_t file : used) {
      std::string path = UpperCase(FilePath(program, file));
      std::string name = GetFileNamePart(path.c_str());
      auto [known, added] = pathOfName.emplace(name, path);
      if (!added && known->second != path) shared.insert(name);
    }
  }
  return shared;
}

// Begins the module of a file of the program.
int BeginFileModule(const LineProgram& program, uint32_t file, const std::set<std::string>& shared) {
  std::string path = FilePath(program, file);
  if (!gModulePathMode && shared.count(UpperCase(GetFileNamePart(path.c_str()))))
    return BeginModuleOfPath(path.c_str());
  return BeginSourceFileModule(path.c_str(), program.offset);
}

// The end of the code of each module's last sequence: the bytes after a unit's last row (its
// epilogue) belong to that row's line.
std::map<uint16_t, uint32_t> gModuleCodeEnds;

// The end address of each row's sequence: that of its end_sequence, or past its last row when
// the program stops without one.
std::vector<uint32_t> SequenceEnds(const LineProgram& program) {
  std::vector<uint32_t> ends(program.rows.size());
  uint32_t end = 0;
  for (size_t i = program.rows.size(); i-- > 0;) {
    const LineRow& row = program.rows[i];
    if (row.endSequence) end = row.address;
    else if (i + 1 == program.rows.size()) end = row.address + 1;
    ends[i] = end;
  }
  return ends;
}

// Adds every row of one decoded program to the module line tables, each with its statement
// flag, and notes the range of each sequence. A row at or past its sequence's end covers no
// code.
int AddProgramRows(const LineProgram& program, const std::set<std::string>& shared,
                   std::vector<LineSequence>& sequences) {
  const std::vector<uint32_t> ends = SequenceEnds(program);
  uint32_t currentFile = 0;
  bool sequenceBegins = true, runBegins = true;
  for (size_t i = 0; i < program.rows.size(); ++i) {
    const LineRow& row = program.rows[i];
    if (sequenceBegins && !row.sequenceIgnored && row.address < ends[i]) sequences.push_back({row.address, ends[i]});
    sequenceBegins = row.endSequence;
    runBegins = runBegins || row.endSequence;
    if (row.endSequence && currentFile != 0 && !row.sequenceIgnored) {
      uint32_t& end = gModuleCodeEnds[gCurrentModule];
      if (row.address > end) end = row.address;
    }
    if (row.endSequence || row.sequenceIgnored || row.line == 0 || row.address >= ends[i]) continue;
    if (row.file != currentFile) {
      if (currentFile != 0) EndModule();
      if (BeginFileModule(program, row.file, shared)) return kReadStoreFull;
      GetModuleRecord(gCurrentModule)->fromSequences = 1;
      currentFile = row.file;
      runBegins = true;
    }
    if (runBegins) BreakLineRun();
    runBegins = false;
    // An entry refused for want of line pages is dropped.
    AddLineEntry(row.line, row.address, row.isStmt ? LineRowKind::kStatement : LineRowKind::kNotStatement);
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
  // Every program is decoded before any module begins: which file names are shared decides how
  // modules are named.
  std::vector<LineProgram> programs;
  for (uint32_t offset = 0; offset < lines.size;) {
    programs.emplace_back();
    uint32_t next = DecodeLineProgram(section.data(), lines.size, offset, ignoreZeroSequences, programs.back());
    if (next == 0) return kReadBadFormat;
    offset = next;
  }
  const std::set<std::string> shared = SharedFileNames(programs);
  gModuleCodeEnds.clear();
  std::vector<LineSequence> sequences;
  for (const LineProgram& program : programs) {
    if (int r = AddProgramRows(program, shared, sequences)) return r;
  }
  if (AddLineSequences(std::move(sequences))) return kReadStoreFull;
  ExtendModuleSpans();
  if (gModuleCount != 0) gCodeViewKind = kViewKindSource;
  return 0;
}
