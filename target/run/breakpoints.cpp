#include "target/run/breakpoints.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/expressions/source_position.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "target/events/access_break_settings.h"
#include "target/events/event_resources.h"
#include "target/events/event_settings.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_breaks.h"
#include "target/probe/probe_run.h"
#include "target/run/run_control.h"

BreakPointEntry gBreakPoints[kMaxBreakPoints + 1];
uint16_t gBreakPointCount = 0;
uint16_t gBreakHitNumber = 0;
uint16_t gBreakViewRow = 0;
std::string gSavedBreakText;

namespace {

// The program the table's points belong to (its file name without the directory; "" none).
std::string gBreakProgram;
// The program gSavedBreakText was saved from ("" none named: any program may take it).
std::string gSavedBreakProgram;

// The project file's points, one group a program in the file's order ("" the points of a file
// that names no program: the first program loaded takes them). The table stands for the loaded
// program's group.
struct BreakGroup {
  std::string program;
  std::string text;
};
std::vector<BreakGroup> gBreakGroups;
// The loaded program's table was emptied by loading that program again and not touched since:
// its group keeps the points the load set aside (BL gives them back).
bool gTableEmptiedByReload = false;

// A group's first line names the program its points belong to.
constexpr const char kProgramKey[] = "Program=";

std::vector<BreakGroup>::iterator FindBreakGroup(std::vector<BreakGroup>& groups, const std::string& program) {
  return std::find_if(groups.begin(), groups.end(), [&](const BreakGroup& g) { return g.program == program; });
}

std::vector<BreakGroup> ParseBreakGroups(const std::string& body) {
  std::vector<BreakGroup> groups;
  BreakGroup* current = nullptr;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = std::min(body.find('\n', start), body.size());
    std::string line = body.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, sizeof kProgramKey - 1, kProgramKey) == 0) {
      std::string program = line.substr(sizeof kProgramKey - 1);
      auto g = FindBreakGroup(groups, program);
      current = g != groups.end() ? &*g : &groups.emplace_back(BreakGroup{program, ""});
      continue;
    }
    if (line.empty()) continue;
    if (!current) current = &groups.emplace_back(BreakGroup{"", ""});
    current->text += line + "\r\n";
  }
  std::erase_if(groups, [](const BreakGroup& g) { return g.text.empty(); });
  return groups;
}

constexpr MessageNumber MSG_BAD_ADDRESS = 0;
constexpr MessageNumber MSG_BAD_DATA = 1;
constexpr MessageNumber MSG_NO_SUCH_SETTING = 13;
constexpr MessageNumber MSG_BREAK_TABLE_FULL = 14;

// The settings' word for their break points (clear in mode 6, ask in mode 7), and the access
// break request for both points.
constexpr uint32_t kHardwareClear = 2;
constexpr uint32_t kAllHardwareBreaks = 0xFFFFFFFF;

bool gTemporarySet = false;
// Every address the temporary break is armed at; its record holds the first.
std::vector<uint32_t> gTemporaryAddresses;
uint16_t gCommandDue = 0;
std::string gCommandCopy;

void Arm(uint32_t address) { AcquireProbeBreak(address, kOwnerUser); }
void Disarm(uint32_t address) { ReleaseProbeBreak(address, kOwnerUser); }

std::vector<uint32_t> PlacesOf(const BreakPointEntry& e) {
  std::vector<uint32_t> places = {e.address};
  places.insert(places.end(), e.morePlaces.begin(), e.morePlaces.end());
  return places;
}
void ArmPlaces(const BreakPointEntry& e) {
  for (uint32_t place : PlacesOf(e)) Arm(place);
}
void DisarmPlaces(const BreakPointEntry& e) {
  for (uint32_t place : PlacesOf(e)) Disarm(place);
}
// Arms every place of the point, or (when the probe refuses one) none: false then.
bool AcquirePlaces(const BreakPointEntry& e) {
  const std::vector<uint32_t> places = PlacesOf(e);
  for (size_t i = 0; i < places.size(); ++i) {
    if (AcquireProbeBreak(places[i], kOwnerUser)) continue;
    for (size_t k = 0; k < i; ++k) Disarm(places[k]);
    return false;
  }
  return true;
}

void RefuseWhileTargetRuns() {
  if (gRunState & kRunRunning) AbortCommand(MSG_TARGET_RUNNING);
}

// The BP operands at gLexPos: address[,pass][,command text]. False when they do not read, with
// the number of the message that says why (not shown yet: BL reports after its quiet reading).
// An address given as a source line alone leaves the places where the line begins in *line.
bool ReadBreakOperands(uint32_t* address, uint32_t* pass, const char** command, MessageNumber* refusal,
                       LinePlaces* line) {
  gErrorFlag = 0;
  const char* operand = SkipBlanksFrom(gLexPos);
  *address = GetArgument();
  *line = {};
  if (!gErrorFlag && LineOfSourcePosition(std::string(operand, gLexPos)) != 0) *line = FoundLinePlaces();
  if (gErrorFlag) {
    *refusal = MSG_BAD_ADDRESS;
    return false;
  }
  *pass = 1;
  *command = nullptr;
  SkipBlanks();
  if (*gLexPos == ',') {
    ++gLexPos;
    SkipBlanks();
    if (*gLexPos != ',') *pass = GetDecimalArgument();
    SkipBlanks();
    if (!gErrorFlag && *gLexPos == ',') {
      *command = SkipBlanksFrom(gLexPos + 1);
    } else if (!gErrorFlag && *gLexPos != 0) {
      gErrorFlag = 1;
    }
  } else if (*gLexPos != 0) {
    gErrorFlag = 1;
  }
  if (gErrorFlag || *pass > 0xFFFF) {
    *refusal = MSG_BAD_DATA;
    return false;
  }
  return true;
}

// Pass count 0 removes the point at the address (a line's: at its places); any other adds it.
// False when it could not be added (the table or the probe said why).
bool ApplyBreak(uint32_t address, uint32_t pass, const char* command, const LinePlaces& line) {
  const std::vector<uint32_t> places = line.addresses.empty() ? std::vector<uint32_t>{address} : line.addresses;
  if (pass == 0) {
    for (uint32_t place : places) RemoveBreakPointAt(place);
    return true;
  }
  if (!line.addresses.empty()) return AddLineBreakPoint(line, static_cast<uint16_t>(pass), command) == 0;
  return AddBreakPoint(address, static_cast<uint16_t>(pass), command) == 0;
}

}  // namespace

int ParseEntryNumbers(int* out, int capacity, uint32_t count) {
  SkipBlanks();
  if (*gLexPos == ',') ++gLexPos;
  SkipBlanks();
  if (*gLexPos == '*') return 0;
  int n = 0;
  for (;;) {
    gErrorFlag = 0;
    uint32_t number = GetDecimalArgument();
    if (gErrorFlag || number < 1 || number > count || n >= capacity) {
      ReportError(MSG_NO_SUCH_SETTING);
      return -1;
    }
    out[n++] = static_cast<int>(number) - 1;
    SkipBlanks();
    if (*gLexPos == 0) return n;
    if (*gLexPos != ',') {
      ReportError(MSG_NO_SUCH_SETTING);
      return -1;
    }
    ++gLexPos;
  }
}

namespace {

int ParseBreakNumbers(int* out, int capacity) { return ParseEntryNumbers(out, capacity, gBreakPointCount); }

void ChangeBreakStates(char letter) {
  RefuseWhileTargetRuns();
  int numbers[kMaxBreakPoints * 4];
  RemoveAllBreakPoints();
  int n = ParseBreakNumbers(numbers, static_cast<int>(sizeof numbers / sizeof numbers[0]));
  if (n == 0) {
    if (letter == 'C') {
      gBreakPointCount = 0;
    } else {
      for (int i = 0; i < gBreakPointCount; ++i) gBreakPoints[i].state = letter == 'E' ? 1 : 0;
    }
  } else if (n > 0) {
    uint8_t state = letter == 'E' ? 1 : letter == 'D' ? 0 : 2;
    for (int i = 0; i < n; ++i) gBreakPoints[numbers[i]].state = state;
    if (letter == 'C')
      for (int i = gBreakPointCount - 1; i >= 0; --i)
        if (gBreakPoints[i].state == 2) DeleteBreakPointEntry(i);
  }
  ArmAllBreakPoints();
  gTableEmptiedByReload = false;
  RefreshBreakViews(0);
}

void CopyText(char* buffer, int size, const char* text) {
  std::strncpy(buffer, text, static_cast<size_t>(size) - 1);
  buffer[size - 1] = 0;
}

// The symbol at or below the address, as a name that reads back: no marker bytes, and no
// leading underscore unless the reader kept the names as written. False when there is none.
bool SymbolAtOrBelow(uint32_t address, std::string& name, uint32_t* start) {
  uint32_t p = FindSymbolByAddress(address);
  const SymbolRecord* r = p ? GetSymbolAtRank(p - 1) : nullptr;
  if (!r) return false;
  char text[kLineSize];
  GetSymbolName(r, text, sizeof text);
  const char* t = text;
  if (static_cast<uint8_t>(*t) == 0xFF) ++t;
  name.clear();
  for (; *t; ++t)
    if (static_cast<uint8_t>(*t) != 0xFE) name += *t;
  if (!gUnderscoreMode && name.size() > 1 && name[0] == '_') name.erase(0, 1);
  *start = r->address;
  return true;
}

std::string ExactSymbol(uint32_t address) {
  std::string name;
  uint32_t start = 0;
  return SymbolAtOrBelow(address, name, &start) && start == address ? name : std::string();
}

std::string FileLineText(const char* file, uint32_t line) {
  char text[300];
  FormatToBuffer(text, sizeof text, "%s:%d", file, static_cast<int>(line));
  return text;
}

// "file:line" of a line that starts at the address; "" when none.
std::string SourceLineText(uint32_t address) {
  uint32_t line = 0;
  const char* file = AddressToLine(address, &line);
  return file ? FileLineText(file, line) : "";
}

// The file of a point set by a line.
std::string PointFile(const BreakPointEntry& e) {
  char name[kPathSize];
  const uint16_t current = gCurrentModule;
  GetModuleName(GetModuleRecord(static_cast<uint32_t>(e.module)), name, sizeof name);
  gCurrentModule = current;
  return name;
}

// "file:line" of the point: the line it was set by when it has several places.
std::string PointLineText(const BreakPointEntry& e) {
  return e.morePlaces.empty() ? SourceLineText(e.address) : FileLineText(PointFile(e).c_str(), e.line);
}

// A line as a source position that reads back: its distance from the line of the function below
// the address, when that function's own line is known and not after it; else the file and line.
std::string LinePosition(uint32_t address, const std::string& file, uint32_t line) {
  std::string name;
  uint32_t start = 0, startLine = 0;
  if (SymbolAtOrBelow(address, name, &start) && AddressToLine(start, &startLine) && line >= startLine)
    return "." + name + "+" + std::to_string(line - startLine);
  return "." + FileLineText(file.c_str(), line);
}

}  // namespace

namespace {

// A hardware line of the Break view, printed by the settings it shows: 0 the access break
// heading, then the access break points, then the break event.
void GetHardwareBreakLine(char* buffer, int size, int offset) {
  char text[kCaptureBufferSize] = {};
  RunGuardedRegion(AfterAbort::Skip, [&] {
    StartOutputCapture(text);
    if (offset <= gHardwareBreakRecords)
      AccessBreakSettings(nullptr, 0, SETTINGS_PRINT, static_cast<uint32_t>(offset));
    else
      EventSettings(nullptr, 0, SETTINGS_PRINT, 0);
    EndOutputCapture();
  });
  if (OutputCaptureActive()) EndOutputCapture();
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  CopyText(buffer, size, text);
}

// The rows after the software points: the access break points, then the break event. Only
// delete acts on them.
void DeleteHardwareRow(int row) {
  const int point = row - gBreakPointCount - 1;
  if (point >= 1 && point <= gHardwareBreakRecords)
    AccessBreakSettings(nullptr, static_cast<uint32_t>(point), SETTINGS_REARM, kHardwareClear);
  else if (point == gHardwareBreakRecords + 1)
    EventSettings(nullptr, 0, SETTINGS_REARM, kHardwareClear);
}

}  // namespace

void RefreshBreakViews(int full) {
  if (!gOutputOn || !gInConsole) return;
  gRequestCode = REQ_REFRESH_BREAKS;
  gRequestArg1 = full;
  YieldToGui();
  RefreshCodeView();
}

int AddBreakPoint(uint32_t address, uint16_t passCount, const char* command) {
  // The probe breaks at even addresses only: an odd point would never be the one hit.
  if (address & 1) {
    ReportError(MSG_BAD_ADDRESS);
    return 1;
  }
  RemoveBreakPointAt(address);
  if (BreakPlacesInUse() >= kMaxBreakPoints) {
    ReportError(MSG_BREAK_TABLE_FULL);
    return 1;
  }
  // The temporary break (if any) moves behind the new entry.
  if (gTemporarySet) gBreakPoints[gBreakPointCount + 1] = gBreakPoints[gBreakPointCount];
  BreakPointEntry& e = gBreakPoints[gBreakPointCount];
  e = BreakPointEntry{};
  e.address = address;
  uint32_t line = 0;
  if (AddressToLine(address, &line)) {
    e.module = static_cast<int16_t>(gCurrentModule);
    e.line = static_cast<uint16_t>(line);
  }
  e.passCount = passCount ? passCount : 1;
  e.command = command ? SkipBlanksFrom(command) : "";
  gErrorFlag = 0;
  if (!AcquireProbeBreak(address, kOwnerUser)) {
    if (gTemporarySet) gBreakPoints[gBreakPointCount] = gBreakPoints[gBreakPointCount + 1];
    return 1;
  }
  ++gBreakPointCount;
  gTableEmptiedByReload = false;
  return 0;
}

int RemoveBreakPointAt(uint32_t address) {
  for (int i = 0; i < gBreakPointCount; ++i) {
    if (!gBreakPoints[i].At(address)) continue;
    DeleteBreakPointEntry(i);
    return 0;
  }
  return 1;
}

void DeleteBreakPointEntry(int index) {
  if (index < 0 || index >= gBreakPointCount) return;
  if (gBreakPoints[index].state == 1) DisarmPlaces(gBreakPoints[index]);
  int last = gBreakPointCount + (gTemporarySet ? 1 : 0);
  for (int i = index; i + 1 < last; ++i) gBreakPoints[i] = gBreakPoints[i + 1];
  --gBreakPointCount;
}

void ArmAllBreakPoints() {
  for (int i = 0; i < gBreakPointCount; ++i)
    if (gBreakPoints[i].state == 1) ArmPlaces(gBreakPoints[i]);
}

void RemoveAllBreakPoints() {
  for (int i = 0; i < gBreakPointCount; ++i)
    if (gBreakPoints[i].state == 1) DisarmPlaces(gBreakPoints[i]);
}

int FindEnabledBreakPoint(uint32_t address) {
  for (int i = 0; i < gBreakPointCount; ++i)
    if (gBreakPoints[i].state == 1 && gBreakPoints[i].At(address)) return i;
  return -1;
}

LinePlaces FoundLinePlaces() {
  LinePlaces places;
  if (const LineEntry* e = gLineEntryFound ? GetLineEntry(gLineEntryFound - 1) : nullptr) {
    places.module = static_cast<int16_t>(gCurrentModule);
    places.line = static_cast<uint16_t>(e->line);
  }
  places.addresses = FoundLineAddresses();
  return places;
}

int BreakPlacesInUse() {
  int places = 0;
  for (int i = 0; i < gBreakPointCount; ++i) places += 1 + static_cast<int>(gBreakPoints[i].morePlaces.size());
  return places;
}

int AddLineBreakPoint(const LinePlaces& places, uint16_t passCount, const char* command) {
  if (places.addresses.size() == 1) return AddBreakPoint(places.addresses.front(), passCount, command);
  // Adding replaces every point at the line's places.
  for (uint32_t place : places.addresses) RemoveBreakPointAt(place);
  if (BreakPlacesInUse() + places.addresses.size() > kMaxBreakPoints) {
    ReportError(MSG_BREAK_TABLE_FULL);
    return 1;
  }
  if (AddBreakPoint(places.addresses.front(), passCount, command) != 0) return 1;
  BreakPointEntry& e = gBreakPoints[gBreakPointCount - 1];
  for (size_t i = 1; i < places.addresses.size(); ++i) {
    if (!AcquireProbeBreak(places.addresses[i], kOwnerUser)) {
      DeleteBreakPointEntry(gBreakPointCount - 1);
      return 1;
    }
    e.morePlaces.push_back(places.addresses[i]);
  }
  e.module = places.module;
  e.line = places.line;
  return 0;
}

int ToggleBreakPoint(const LinePlaces& places) {
  bool removed = false;
  for (uint32_t place : places.addresses) removed = RemoveBreakPointAt(place) == 0 || removed;
  if (removed) return 0;
  return AddLineBreakPoint(places, 1, nullptr) == 0 ? 1 : -1;
}

void ClearBreakPoints() {
  RemoveAllBreakPoints();
  gBreakPointCount = 0;
}

void ResetBreakPoints() {
  gBreakPointCount = 0;
  gTemporarySet = false;
  gBreakHitNumber = 0;
  gCommandDue = 0;
  gSavedBreakText.clear();
  gBreakProgram.clear();
  gSavedBreakProgram.clear();
  gBreakGroups.clear();
  gTableEmptiedByReload = false;
  gSysCallEntry = 0;
  ForgetProbeBreaks();
}

bool SetTemporaryBreak(const std::vector<uint32_t>& addresses) {
  DropTemporaryBreak();
  gErrorFlag = 0;
  if (addresses.empty()) return false;
  for (uint32_t address : addresses) {
    if (!AcquireProbeBreak(address, kOwnerTemporary)) {
      for (uint32_t armed : gTemporaryAddresses) ReleaseProbeBreak(armed, kOwnerTemporary);
      gTemporaryAddresses.clear();
      return false;
    }
    gTemporaryAddresses.push_back(address);
  }
  BreakPointEntry& e = gBreakPoints[gBreakPointCount];
  e = BreakPointEntry{};
  e.address = addresses.front();
  gTemporarySet = true;
  return true;
}

void DropTemporaryBreak() {
  if (!gTemporarySet) return;
  gTemporarySet = false;
  for (uint32_t address : gTemporaryAddresses) ReleaseProbeBreak(address, kOwnerTemporary);
  gTemporaryAddresses.clear();
}

bool TemporaryBreakAt(uint32_t address) {
  return gTemporarySet && std::find(gTemporaryAddresses.begin(), gTemporaryAddresses.end(), address) !=
                              gTemporaryAddresses.end();
}

bool TemporaryBreakSet() { return gTemporarySet; }
int ActiveBreakEntries() { return gBreakPointCount + (gTemporarySet ? 1 : 0); }

void MarkBreakCommandDue() { gCommandDue = gBreakHitNumber; }

const char* TakeBreakCommand() {
  uint16_t due = gCommandDue;
  gCommandDue = 0;
  if (due == 0 || due > gBreakPointCount || gBreakPoints[due - 1].command.empty()) return nullptr;
  gCommandCopy = gBreakPoints[due - 1].command;
  return gCommandCopy.c_str();
}

void FormatBreakLocation(char* buffer, int size, uint32_t address, int mode) {
  std::string exact = ExactSymbol(address);
  if (mode == 0) {
    FormatToBuffer(buffer, static_cast<size_t>(size), "%-15s", (exact.empty() ? SourceLineText(address) : exact).c_str());
    return;
  }
  std::string name;
  uint32_t start = 0;
  bool below = SymbolAtOrBelow(address, name, &start);
  uint32_t line = 0;
  std::string file = AddressToLine(address, &line) ? gFoundLineModule : "";
  if (!exact.empty()) {
    CopyText(buffer, size, exact.c_str());
  } else if (!file.empty()) {
    CopyText(buffer, size, LinePosition(address, file, line).c_str());
  } else if (below) {
    FormatToBuffer(buffer, static_cast<size_t>(size), "%s+0x%lx", name.c_str(), address - start);
  } else {
    FormatToBuffer(buffer, static_cast<size_t>(size), "0x%lx", address);
  }
  if (mode == 2) {
    size_t used = std::strlen(buffer);
    FormatToBuffer(buffer + used, static_cast<size_t>(size) - used, " (%lx)", address);
  }
}

void ListBreakPoints() {
  RefuseWhileTargetRuns();
  ConsolePutString("\nNO E/D Address\t      Pass\t\t    Command");
  ResetPagedLines();
  for (int i = 0; i < gBreakPointCount; ++i) {
    if (PagedNewline()) return;
    const BreakPointEntry& e = gBreakPoints[i];
    ConsolePrintf("%2d  %c  ", i + 1, e.state == 1 ? 'E' : 'D');
    std::string line = PointLineText(e);
    bool source = gCodeViewMode == kCodeViewSource;
    if (source && !line.empty())
      ConsolePrintf("%-13s ", line.c_str());
    else
      ConsolePrintf("%08lx      ", e.address);
    ConsolePrintf("%5u ", e.passCount);
    ConsolePrintf("%-15s : %s", ExactSymbol(e.address).c_str(), e.command.c_str());
    // The further places of a point set by a line, each on a row of its own below it.
    for (uint32_t place : e.morePlaces) {
      if (PagedNewline()) return;
      ConsolePrintf("       %08lx            %-15s", place, ExactSymbol(place).c_str());
    }
  }
}

int SaveBreakPoints(bool quiet) {
  if (gBreakPointCount == 0) {
    if (!quiet) ReportError(MSG_COMMAND_ERROR);
    return 1;
  }
  if (!quiet) ConsolePutString("\nSave Break Point");
  std::string text;
  char location[kLineSize + 64];
  for (int i = 0; i < gBreakPointCount; ++i) {
    const BreakPointEntry& e = gBreakPoints[i];
    // A point set by a line at several places is saved as its line, which sets it again whole.
    if (e.morePlaces.empty())
      FormatBreakLocation(location, sizeof location, e.address, 1);
    else
      CopyText(location, sizeof location, LinePosition(e.address, PointFile(e), e.line).c_str());
    text += e.state == 1 ? "E " : "D ";
    text += location;
    text += "," + std::to_string(e.passCount);
    if (!e.command.empty()) text += "," + e.command;
    text += "\r\n";
  }
  gSavedBreakText = text;
  gSavedBreakProgram = gBreakProgram;
  return 0;
}

namespace {

// Each line of the text fed to BP, with the output off; the first refusal's message
// number + 1, 0 when every line became a point.
int ReplayBreakText(const std::string& text) {
  int refused = 0;
  gOutputOn = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2) continue;
    // A line that reads as no point (too long for a command line, a name the program no longer
    // has) is reported once the output is back.
    char buffer[kLineSize];
    if (line.size() - 1 >= sizeof buffer) {
      if (!refused) refused = MSG_BAD_ADDRESS + 1;
      continue;
    }
    CopyText(buffer, sizeof buffer, line.c_str() + 1);
    gLexPos = buffer;
    uint32_t address = 0, pass = 0;
    const char* command = nullptr;
    MessageNumber refusal = MSG_BAD_DATA;
    LinePlaces places;
    if (!ReadBreakOperands(&address, &pass, &command, &refusal, &places)) {
      if (!refused) refused = refusal + 1;
      continue;
    }
    int before = gBreakPointCount;
    // Whether the table has room for the point's places.
    const bool full = BreakPlacesInUse() + std::max<size_t>(1, places.addresses.size()) > kMaxBreakPoints;
    if (!ApplyBreak(address, pass, command, places)) {
      // No room, or no point can be at the address (odd, or the probe refused it).
      if (!refused) refused = (full ? MSG_BREAK_TABLE_FULL : MSG_BAD_ADDRESS) + 1;
      continue;
    }
    if (line[0] == 'D' && gBreakPointCount > before) {
      BreakPointEntry& added = gBreakPoints[gBreakPointCount - 1];
      added.state = 0;
      DisarmPlaces(added);
    }
  }
  gOutputOn = 1;
  gErrorFlag = 0;
  return refused;
}

}  // namespace

bool HaveBreakTextToLoad() {
  return !gSavedBreakText.empty() && (gSavedBreakProgram.empty() || gSavedBreakProgram == gBreakProgram);
}

void LoadBreakPoints() {
  // Another program's points would land on whatever this one has at their places.
  if (!HaveBreakTextToLoad()) {
    ReportError(MSG_COMMAND_ERROR);
    return;
  }
  if (int refused = ReplayBreakText(gSavedBreakText)) ReportError(static_cast<MessageNumber>(refused - 1));
  RefreshBreakViews(1);
  ListBreakPoints();
}

void SetBreakPointsAside() {
  std::string text = SaveBreakPoints(true) == 0 ? gSavedBreakText : std::string();
  if (gBreakProgram.empty() || (text.empty() && gTableEmptiedByReload)) return;
  // The table is the loaded program's group: loading another program keeps it in the file.
  auto group = FindBreakGroup(gBreakGroups, gBreakProgram);
  if (group == gBreakGroups.end()) {
    if (!text.empty()) gBreakGroups.push_back(BreakGroup{gBreakProgram, text});
  } else if (text.empty()) {
    gBreakGroups.erase(group);
  } else {
    group->text = text;
  }
}

void RestoreProjectBreakPoints(const char* program, bool added) {
  const std::string previous = gBreakProgram;
  // A file added to the program being debugged leaves that program the owner of the points.
  gBreakProgram = !program ? "" : added && !previous.empty() ? previous : GetFileNamePart(program);
  // Loading the same program again empties the table, as any load does: BL gives it back.
  gTableEmptiedByReload = program && gBreakProgram == previous;
  if (!program || gBreakProgram == previous) return;
  auto group = FindBreakGroup(gBreakGroups, gBreakProgram);
  if (group == gBreakGroups.end()) group = FindBreakGroup(gBreakGroups, "");
  if (group == gBreakGroups.end()) return;
  group->program = gBreakProgram;
  // Points set aside from no program stay what BL gives back: the group's are set here anyway.
  if (!previous.empty() || !gSavedBreakProgram.empty() || gSavedBreakText.empty()) {
    gSavedBreakText = group->text;
    gSavedBreakProgram = gBreakProgram;
  }
  // A load is no place for a refusal: a point the program has no place for is left out.
  ReplayBreakText(group->text);
}

std::string TransferBreakSettingsText(const char* text) {
  if (text && *text) {
    gBreakGroups = ParseBreakGroups(text);
    gSavedBreakText.clear();
    gSavedBreakProgram.clear();
    if (!gBreakGroups.empty()) {
      gSavedBreakText = gBreakGroups.front().text;
      gSavedBreakProgram = gBreakGroups.front().program;
    }
    return gSavedBreakText;
  }
  std::vector<BreakGroup> groups = gBreakGroups;
  std::string table = gBreakPointCount && SaveBreakPoints(true) == 0 ? gSavedBreakText : std::string();
  // Points set with no program loaded stand for the unnamed group only when there are some.
  if (!gBreakProgram.empty() || !table.empty()) {
    auto own = FindBreakGroup(groups, gBreakProgram);
    if (own != groups.end()) {
      if (!table.empty() || !gTableEmptiedByReload) own->text = table;
    }
    else if (gBreakProgram.empty())
      groups.insert(groups.begin(), BreakGroup{"", table});  // lines before any program line
    else
      groups.push_back(BreakGroup{gBreakProgram, table});
  }
  std::string body;
  for (const BreakGroup& g : groups)
    if (!g.text.empty()) body += (g.program.empty() ? "" : kProgramKey + g.program + "\r\n") + g.text;
  return body;
}

bool HardwareBreakRowSet(int row) {
  const int point = row - gBreakPointCount - 1;
  if (point >= 1 && point <= gHardwareBreakRecords)
    return AccessBreakSettings(nullptr, static_cast<uint32_t>(point), SETTINGS_TRANSFER, kHardwareClear) != 0;
  if (gHardwareBreakRecords && point == gHardwareBreakRecords + 1)
    return EventSettings(nullptr, 0, SETTINGS_TRANSFER, kHardwareClear) != 0;
  return false;
}

bool AnyHardwareBreakSet() {
  return gHardwareBreakRecords &&
         (AccessBreakSettings(nullptr, kAllHardwareBreaks, SETTINGS_TRANSFER, kHardwareClear) != 0 ||
          EventSettings(nullptr, 0, SETTINGS_TRANSFER, kHardwareClear) != 0);
}

void BreakViewOperation(uint16_t selector) {
  const uint16_t operation = selector & kBreakOpMask;
  const int row = selector & 0xFF;
  if (operation == kBreakOpSelect) {
    gBreakViewRow = static_cast<uint16_t>(row);
    RefreshBreakViews(1);  // the view shows its last line: a point was added
    return;
  }
  if (!RequireTargetStopped()) return;
  if (operation == kBreakOpDeleteAll) {
    ClearBreakPoints();
    if (gHardwareBreakRecords) {
      AccessBreakSettings(nullptr, kAllHardwareBreaks, SETTINGS_REARM, kHardwareClear);
      EventSettings(nullptr, 0, SETTINGS_REARM, kHardwareClear);
    }
  } else if (row > gBreakPointCount && operation == kBreakOpDelete) {
    DeleteHardwareRow(row);
  } else if (row >= 1 && row <= gBreakPointCount) {
    BreakPointEntry& e = gBreakPoints[row - 1];
    if (operation == kBreakOpDelete) {
      // The probe break stays while the system-call hook owns the address too.
      DeleteBreakPointEntry(row - 1);
    } else if (operation == kBreakOpToggle) {
      if (e.state == 1) {
        DisarmPlaces(e);
        e.state = 0;
      } else {
        int16_t pending = gErrorFlag;
        e.state = AcquirePlaces(e) ? 1 : 0;
        gErrorFlag = pending;
      }
    }
  }
  RefreshBreakViews(0);  // the view keeps its cursor
}

int CountBreakWindowLines() {
  // The hardware lines: the access break heading, its points, the break event.
  return gBreakPointCount + 1 + (gHardwareBreakRecords ? gHardwareBreakRecords + 2 : 0);
}

void GetBreakWindowLine(char* buffer, int size, int line) {
  if (line == 0) {
    CopyText(buffer, size, " NO E/D Address                   Pass  Command");
    return;
  }
  if (line > gBreakPointCount && line < CountBreakWindowLines()) {
    GetHardwareBreakLine(buffer, size, line - gBreakPointCount - 1);
    return;
  }
  if (line < 1 || line > gBreakPointCount) {
    buffer[0] = 0;
    return;
  }
  const BreakPointEntry& e = gBreakPoints[line - 1];
  char location[64];
  if (e.morePlaces.empty())
    FormatBreakLocation(location, sizeof location, e.address, 0);
  else
    CopyText(location, sizeof location, PointLineText(e).c_str());
  FormatToBuffer(buffer, static_cast<size_t>(size), " %2d  %c  %08lX %-15.15s %5u :%s", line, e.state == 1 ? 'E' : 'D',
                 e.address, location, e.passCount, e.command.c_str());
}

void BpCommand() {
  // The probe cannot set a break while the target runs: the whole command waits for a stop.
  RefuseWhileTargetRuns();
  SkipBlanks();
  if (*gLexPos == 0) {
    ListBreakPoints();
    return;
  }
  uint32_t address = 0, pass = 0;
  const char* command = nullptr;
  MessageNumber refusal = MSG_BAD_DATA;
  LinePlaces places;
  if (!ReadBreakOperands(&address, &pass, &command, &refusal, &places))
    ReportError(refusal);
  else
    ApplyBreak(address, pass, command, places);
  RefreshBreakViews(1);
}

void BreakListCommand() {
  char letter = static_cast<char>(gLexPos[-1] & ~0x20);
  switch (letter) {
    case 'S':
      SaveBreakPoints(false);
      break;
    case 'L':
      LoadBreakPoints();
      break;
    default:
      ChangeBreakStates(letter);
      break;
  }
}
