#include "debuginfo/readers/program_loading.h"

#include <cstring>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "debuginfo/readers/coff_reader.h"
#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/events/access_break_settings.h"
#include "target/run/breakpoints.h"
#include "target/events/event_settings.h"
#include "target/events/option_tables.h"
#include "target/probe/progress.h"
#include "target/probe/registers.h"
#include "target/run/system_calls.h"
#include "target/trace/trace_frames.h"
#include "target/probe/target_seams.h"

uint16_t gLoadVariant = kLoadAll;
char gProgramFileName[kProgramFileNameSize];
uint32_t gLoadResult = 0;
uint32_t gMainSymbol = 0;
uint32_t gProgramEntry = kNoProgramEntry;
uint16_t gHaveLineTables = 0;

namespace {

constexpr uint16_t kPluginProgramLoad = 0x50;
constexpr MessageNumber kMessageTargetRunning = 125;

// The extension after the last '.' of the file-name part; nullptr when there is none.
const char* Extension(const char* path) {
  const char* dot = std::strrchr(GetFileNamePart(path), '.');
  return dot ? dot + 1 : nullptr;
}

bool BeginsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (UpperAscii(*text) != *prefix) return false;
  return true;
}

bool OpensAsNamed(const char* path) {
  host::FileHandle h = OpenFileHandle(path, 0);
  if (h <= 0) return false;
  CloseFileHandle(h);
  return true;
}

bool CanOpen(const char* name) {
  char full[kProgramFileNameSize];
  CopyString(full, sizeof full, name);
  PrefixSourceDirectory(full, sizeof full);
  return OpensAsNamed(full);
}

// The file a typed name stands for, by its extension.
void ChooseFile(char* name, size_t size) {
  if (ObjectFormat == kFormatXCW) {
    const char* ext = Extension(name);
    size_t typed = StringLength(name);
    if (!ext || !BeginsWithNoCase(ext, "ELF")) AppendString(name, size, ".elf");
    if (CanOpen(name)) return;
    name[typed] = 0;
  }
  const char* ext = Extension(name);
  if (!ext) {
    AppendString(name, size, ".out");
  } else if (!BeginsWithNoCase(ext, "OUT")) {
    size_t typed = StringLength(name);
    AppendString(name, size, ".out");
    if (!CanOpen(name)) name[typed] = 0;
  }
}

void ShowPcInCodeView() { SetCodeAddress(gTargetRegs[kRowPc], 1); }

// The reader's result, kept for the end of the command: a full store keeps what was read.
int gReaderResult = 0;

int RunReader(const char* path, uint16_t flags) {
  uint32_t codeStartBefore = gLoadedCodeStart;
  gReaderResult = ObjectFormat == kFormatXN ? LoadElfFile(path, flags) : LoadCoffOrElf(path, flags);
  // A reader that found the program's code left its end in the size word; an earlier load's
  // range (LA) is a size already.
  if (codeStartBefore == 0 && gLoadedCodeStart != 0) gLoadedCodeSize -= gLoadedCodeStart;
  return gReaderResult;
}

void ReportReaderFailure(int result, const char* path) {
  if (result == kReadNoFile) {
    // The file with the directory it was looked for in.
    char shown[2 * kProgramFileNameSize];
    if (path[0] == '/' || path[0] == '\\') {
      CopyString(shown, sizeof shown, path);
    } else {
      char directory[256];
      GetCurrentDir(directory);
      FormatToBuffer(shown, sizeof shown, "%s/%s", directory, path);
    }
    ReportErrorNaming(MSG_FILE_NOT_FOUND, shown);
  } else {
    ReportError(static_cast<MessageNumber>(result + 42));
  }
  gErrorFlag = 0;
  gLoadResult = 1;
}

void KeepProgramDirectory(const char* path) {
  const char* name = GetFileNamePart(path);
  size_t length = static_cast<size_t>(name - path);
  if (length >= sizeof gObjectDirectory) length = sizeof gObjectDirectory - 1;
  std::memcpy(gObjectDirectory, path, length);
  gObjectDirectory[length] = 0;
  char directory[kProgramFileNameSize];
  CopyString(directory, sizeof directory, gObjectDirectory);
  size_t n = StringLength(directory);
  if (n == 0) {
    CopyString(directory, sizeof directory, ".");
  } else if (n == 2 && directory[1] == ':') {
    AppendString(directory, sizeof directory, ".");
  } else if (n > 1 && (directory[n - 1] == '/' || directory[n - 1] == '\\')) {
    directory[n - 1] = 0;
  }
  SetProgramDirectory(directory);
}

// The file name: the first word of text.
void TakeProgramFileName(const char* text) {
  size_t n = 0;
  while (text[n] && text[n] != ' ' && text[n] != '\t' && n + 1 < sizeof gProgramFileName) ++n;
  std::memcpy(gProgramFileName, text, n);
  gProgramFileName[n] = 0;
}

bool ConfirmReload() {
  ConsolePutChar(' ');
  ConsolePutChar(0xFF);
  ConsolePutString(gProgramFileName);
  ConsolePutChar(0xFE);
  ConsolePutString("\nSure ? (Y/N) ");
  uint8_t key = WaitKeyWithCaret();
  ConsolePutChar(key);
  return key == 'Y' || key == 'y';
}

}  // namespace

void ResetProgramLoading() {
  gLoadVariant = kLoadAll;
  gProgramFileName[0] = 0;
  gLoadResult = 0;
  gMainSymbol = 0;
  gProgramEntry = kNoProgramEntry;
  gHaveLineTables = 0;
  gWorkDirectory[0] = 0;
  gObjectDirectory[0] = 0;
  ResetElfReader();
}

uint16_t GetLoadVariant() {
  const char* p = gLexPos;
  while (p > gDispatchLine && (p[-1] == ' ' || p[-1] == '\t')) --p;
  char last = p > gDispatchLine ? UpperAscii(p[-1]) : 0;
  switch (last) {
    case 'A': return kLoadAdd;
    case 'P': return kLoadProgramOnly;
    case 'S': return kLoadDebugOnly;
    default: return kLoadAll;
  }
}

int LoadCoffOrElf(const char* path, uint16_t flags) {
  if (OpenReaderFiles(path) != 0) return kReadNoFile;
  uint8_t magic[4] = {};
  ReadLoaderBytes(3, magic, sizeof magic);
  if (std::memcmp(magic + 1, "ELF", 3) == 0) return LoadElfFile(path, flags | kElfHandlesOpen);
  return LoadCoffFile(flags & kElfReadDebugInfo);
}

void LoadObjectFile(const char* path) {
  gDownloadFailed = 0;
  if (gLoadVariant == kLoadProgramOnly) {
    int r = RunReader(path, 0);
    if (r) {
      ReportReaderFailure(r, path);
      return;
    }
  } else {
    SetBreakPointsAside();
    if (gLoadVariant != kLoadAdd) ResetDebugInformation();
    int r = RunReader(path, kElfReadDebugInfo);
    ClearBreakPoints();
    SysCallHookOff();
    gStatusCode = 0;
    // The probe's access breaks and events as the host has them, without a word on the console.
    const uint32_t inConsole = gInConsole;
    gInConsole = 0;
    AccessBreakSettings(nullptr, 0, SETTINGS_REARM, 0);
    EventSettings(nullptr, 0, SETTINGS_REARM, 0);
    gInConsole = inConsole;
    // Told after the status is cleared, so that the front end still has the failure's text.
    if (r) {
      if (r == kReadStoreFull) gDebugInfoTruncated = 1;
      ReportReaderFailure(r, path);
    }
    if (gLoadResult == 0 && !gProgressCancel) {
      if (gTargetSeams.deleteAllWatches) gTargetSeams.deleteAllWatches();
      gHaveLineTables = gModuleCount != 0;
    }
  }
  if (gLoadVariant != kLoadDebugOnly && gLoadResult == 0 && !gProgressCancel) {
    gProgramEntry = gTargetRegs[kRowPc];
    ClearTraceMemory();
  }
  KeepProgramDirectory(path);
  SortSymbolsByAddress();
  gMainSymbol = FindSymbolByName("main", 0);
  if (gMainSymbol == 0) gMainSymbol = FindSymbolByName("_main", 0);
  if (gLoadVariant != kLoadProgramOnly)
    RestoreProjectBreakPoints(gLoadResult == 0 && !gProgressCancel ? path : nullptr, gLoadVariant == kLoadAdd);
  ShowLoadedProgram(gHaveLineTables);
  RequestRefresh();
}

void LoadProgramCommand() {
  if (gRunState & kRunRunning) {
    ReportError(kMessageTargetRunning);
    return;
  }
  // The front end's load (an operation of ExecuteGuiCommand) neither yields nor shows the line.
  const bool fromFrontEnd = gGuiCommandFlag != 0;
  gLoadVariant = GetLoadVariant();
  SkipBlanks();
  char loadedName[kProgramFileNameSize];
  CopyString(loadedName, sizeof loadedName, gProgramFileName);
  bool namedAtStart = false;
  if (*gLexPos) {
    TakeProgramFileName(gLexPos);
  } else if (gProgramNamed && !gProgramFileName[0]) {
    TakeProgramFileName(gProgramText);
    namedAtStart = true;
  }
  if (!gProgramNamed) {
    if (!gProgramFileName[0]) {
      ConsolePutChar('\n');
      ReportError(MSG_FILE_NOT_FOUND);
      return;
    }
    // The front end asked for the reload itself, and its side has no console to answer on.
    if (!*gLexPos && !fromFrontEnd && !ConfirmReload()) return;
  }
  gProgramNamed = 0;
  bool loadLine = !fromFrontEnd;
  if (loadLine) {
    ConsolePutChar('\n');
    YieldToGui();
  }
  OpenProgress(gProgramFileName);
  char name[kProgramFileNameSize];
  CopyString(name, sizeof name, gProgramFileName);
  ChooseFile(name, sizeof name);
  // The start's own directory (-D) holds the program named at start before the directory the
  // project kept from an earlier load.
  if (!(namedAtStart && OpensAsNamed(name))) PrefixSourceDirectory(name, sizeof name);
  if (loadLine) {
    ConsolePutString("Load ");
    ConsolePutString(name);
    ConsolePutChar('\n');
  }
  gLoadResult = 0;
  // A file that cannot be opened has read nothing: what is loaded, its breakpoints and its name
  // stay as they were (a mistyped name must not cost the session).
  if (!OpensAsNamed(name)) {
    ReportReaderFailure(kReadNoFile, name);
    CopyString(gProgramFileName, sizeof gProgramFileName, loadedName);
    gErrorFlag = 1;
    if (!fromFrontEnd) ConsolePutChar('\n');
    CloseProgress(gErrorFlag);
    return;
  }
  gReaderResult = 0;
  LoadObjectFile(name);
  if (gLoadResult == 0) UpdateProgress(100);
  gErrorFlag = static_cast<int16_t>(gLoadResult);
  bool keepTruncated = gLoadResult && gReaderResult == kReadStoreFull;
  if ((gLoadResult && !keepTruncated) || gProgressCancel) {
    if (gProgressCancel) {
      gErrorFlag = 0;
      gLoadResult = 0;
    }
    ResetDebugInformation();
    gProgramFileName[0] = 0;
    ShowPcInCodeView();
  }
  // A download the probe refused is the load's error, though the symbols stay.
  if (gDownloadFailed && !gErrorFlag) gErrorFlag = 1;
  // The console's progress line ends on a line of its own, not over the reader's message.
  if (gLoadResult && !fromFrontEnd) ConsolePutChar('\n');
  CloseProgress(gErrorFlag);
  if (gLoadVariant == kLoadAll && gLoadResult == 0 && !gDownloadFailed && !fromFrontEnd) {
    gRequestCode = REQ_RESET_CODE_TWIN;
    YieldToGui();
  }
  // Every load that read a file, however it went: the plug-in's symbols and addresses may have
  // changed, and the program named at start-up comes this way too.
  if (gTargetSeams.notifyPluginStatus) gTargetSeams.notifyPluginStatus(kPluginProgramLoad);
}
