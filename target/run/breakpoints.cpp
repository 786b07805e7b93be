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
// The lines of the loaded program's group that its load could not set (a function this build
// has inlined away, no room left): the group keeps them until the point is set again or the
// user clears every point.
std::vector<std::string> gKeptBreakLines;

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

using BreakTable = std::vector<BreakPointEntry>;

BreakTable CurrentTable() { return BreakTable(gBreakPoints, gBreakPoints + gBreakPointCount); }

std::vector<uint32_t> PlacesOf(const BreakPointEntry& e) {
  std::vector<uint32_t> places = {e.address};
  places.insert(places.end(), e.morePlaces.begin(), e.morePlaces.end());
  return places;
}

// The addresses the table's points hold (only the enabled ones: those armed), each once.
std::vector<uint32_t> HeldPlaces(const BreakTable& table, bool enabledOnly) {
  std::vector<uint32_t> places;
  for (const BreakPointEntry& e : table)
    if (!enabledOnly || e.state == 1) {
      const std::vector<uint32_t> own = PlacesOf(e);
      places.insert(places.end(), own.begin(), own.end());
    }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

bool Holds(const std::vector<uint32_t>& sorted, uint32_t place) {
  return std::binary_search(sorted.begin(), sorted.end(), place);
}

// The limit counts the addresses the points hold, each once: a point that shares its places
// with others costs only the places it adds.
bool BreakTableFits(const BreakTable& table) {
  return table.size() <= kMaxBreakPoints && HeldPlaces(table, false).size() <= kMaxBreakPoints;
}

// The table becomes the breakpoint table, with the probe armed wherever one of its enabled
// points has a place, each address once. Whether it fits and the probe takes every new address
// is known before anything changes: a refusal (message 14 reported, or the probe's error word
// set) leaves the table and the probe as they were.
bool CommitBreakTable(const BreakTable& table) {
  if (!BreakTableFits(table)) {
    ReportError(MSG_BREAK_TABLE_FULL);
    return false;
  }
  const std::vector<uint32_t> before = HeldPlaces(CurrentTable(), true), after = HeldPlaces(table, true);
  std::vector<uint32_t> armed;
  gErrorFlag = 0;
  for (uint32_t place : after) {
    if (Holds(before, place)) continue;
    if (!AcquireProbeBreak(place, kOwnerUser)) {
      for (uint32_t undone : armed) ReleaseProbeBreak(undone, kOwnerUser);
      return false;
    }
    armed.push_back(place);
  }
  for (uint32_t place : before)
    if (!Holds(after, place)) ReleaseProbeBreak(place, kOwnerUser);
  // G's temporary break keeps its record right after the user points.
  const BreakPointEntry temporary = gBreakPoints[gBreakPointCount];
  std::copy(table.begin(), table.end(), gBreakPoints);
  gBreakPointCount = static_cast<uint16_t>(table.size());
  if (gTemporarySet) gBreakPoints[gBreakPointCount] = temporary;
  gTableEmptiedByReload = false;
  return true;
}

bool SamePoint(const BreakPointEntry& a, const BreakPointEntry& b) {
  if (a.byLine != b.byLine) return false;
  return a.byLine ? a.module == b.module && a.line == b.line : a.address == b.address;
}

void ForgetKeptLineOf(const BreakPointEntry& e);

// Adds the point in place of the same point set before (and of no other). False when it could
// not be added: *refusal says why (an odd place or the probe's refusal: message 0; no room:
// message 14), and the table's message or the probe's has been reported.
bool AddPoint(BreakPointEntry e, MessageNumber* refusal) {
  *refusal = MSG_BAD_ADDRESS;
  // The probe breaks at even addresses only: an odd point would never be the one hit.
  for (uint32_t place : PlacesOf(e))
    if (place & 1) {
      ReportError(MSG_BAD_ADDRESS);
      return false;
    }
  BreakTable table = CurrentTable();
  std::erase_if(table, [&](const BreakPointEntry& old) { return SamePoint(old, e); });
  table.push_back(e);
  if (!BreakTableFits(table)) *refusal = MSG_BREAK_TABLE_FULL;
  if (!CommitBreakTable(table)) return false;
  ForgetKeptLineOf(e);
  return true;
}

BreakPointEntry PointAt(uint32_t address, uint16_t passCount, const char* command) {
  BreakPointEntry e;
  e.address = address;
  uint32_t line = 0;
  if (AddressToLine(address, &line)) {
    e.module = static_cast<int16_t>(gCurrentModule);
    e.line = static_cast<uint16_t>(line);
  }
  e.passCount = passCount ? passCount : 1;
  e.command = command ? SkipBlanksFrom(command) : "";
  return e;
}

BreakPointEntry PointByLine(const LinePlaces& places, uint16_t passCount, const char* command) {
  BreakPointEntry e = PointAt(places.addresses.front(), passCount, command);
  e.morePlaces.assign(places.addresses.begin() + 1, places.addresses.end());
  e.module = places.module;
  e.line = places.line;
  e.byLine = true;
  return e;
}

int FindLinePoint(const LinePlaces& places) {
  for (int i = 0; i < gBreakPointCount; ++i)
    if (gBreakPoints[i].byLine && gBreakPoints[i].module == places.module && gBreakPoints[i].line == places.line)
      return i;
  return -1;
}

void RefuseWhileTargetRuns() {
  if (gRunState & kRunRunning) AbortCommand(MSG_TARGET_RUNNING);
}

// The line a source position names, whether or not it has code.
int NamedLine(const std::string& position) {
  const char* p = position.c_str() + 1;
  int16_t line = 0;
  return ParseSourcePosition(&p, &line) == 0 ? line : -1;
}

// The BP operands at gLexPos: address[,pass][,command text]. False when they do not read, with
// the number of the message that says why (not shown yet: BL reports after its quiet reading).
// An address given as a source line alone leaves the places where the line begins in *line;
// a saved one (exactLine) must have code of its own: in another build of the program the line
// a point was set by may have none, and the next line's code is no place for that point.
bool ReadBreakOperands(uint32_t* address, uint32_t* pass, const char** command, MessageNumber* refusal,
                       LinePlaces* line, bool exactLine) {
  gErrorFlag = 0;
  const char* operand = SkipBlanksFrom(gLexPos);
  *address = GetArgument();
  *line = {};
  const std::string position(operand, gLexPos);
  if (!gErrorFlag && LineOfSourcePosition(position) != 0) {
    *line = FoundLinePlaces();
    if (exactLine && line->line != NamedLine(position)) gErrorFlag = 1;
  }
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

// Pass count 0 removes the point (a line's own point, or the one at the address); any other adds
// it. False when it could not be added: *refusal says why.
bool ApplyBreak(uint32_t address, uint32_t pass, const char* command, const LinePlaces& line,
                MessageNumber* refusal) {
  const bool byLine = !line.addresses.empty();
  if (pass == 0) {
    if (byLine)
      RemoveLineBreakPoint(line);
    else
      RemoveBreakPointAt(address);
    return true;
  }
  const uint16_t count = static_cast<uint16_t>(pass);
  return AddPoint(byLine ? PointByLine(line, count, command) : PointAt(address, count, command), refusal);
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
  int n = ParseBreakNumbers(numbers, static_cast<int>(sizeof numbers / sizeof numbers[0]));
  if (n >= 0) {
    BreakTable table = CurrentTable();
    const uint8_t state = letter == 'E' ? 1 : letter == 'D' ? 0 : 2;
    for (int i = 0; i < (n == 0 ? static_cast<int>(table.size()) : n); ++i) table[n == 0 ? i : numbers[i]].state = state;
    std::erase_if(table, [](const BreakPointEntry& e) { return e.state == 2; });
    // Clearing every point clears those the program had no place for as well.
    if (letter == 'C' && n == 0) gKeptBreakLines.clear();
    CommitBreakTable(table);
  }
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

// "file:line" of the point: the line it was set by, or the line that starts at its address.
std::string PointLineText(const BreakPointEntry& e) {
  return e.byLine ? FileLineText(PointFile(e).c_str(), e.line) : SourceLineText(e.address);
}

// The point as BS saves it: a line point as its file and line, which set it again at all its
// places in any build of the program that has code there; a point set at an address in a form
// that reads back as that address alone.
std::string SavedBreakLine(const BreakPointEntry& e) {
  char location[kLineSize + 64];
  if (e.byLine)
    CopyText(location, sizeof location, ("." + PointLineText(e)).c_str());
  else
    FormatBreakLocation(location, sizeof location, e.address, 1);
  std::string text = e.state == 1 ? "E " : "D ";
  text += location;
  text += "," + std::to_string(e.passCount);
  if (!e.command.empty()) text += "," + e.command;
  return text + "\r\n";
}

// A saved line's location: what lies between its state letter and the pass count.
std::string SavedLocation(const std::string& line) {
  const size_t start = std::min<size_t>(2, line.size());
  return line.substr(start, line.find(',', start) - start);
}

void ForgetKeptLineOf(const BreakPointEntry& e) {
  const std::string location = SavedLocation(SavedBreakLine(e));
  std::erase_if(gKeptBreakLines, [&](const std::string& line) { return SavedLocation(line) == location; });
}

// The loaded program's group: the table's saved text and the lines its load could not set.
std::string WithKeptLines(std::string text) {
  for (const std::string& line : gKeptBreakLines) text += line + "\r\n";
  return text;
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
  MessageNumber refusal = MSG_BAD_ADDRESS;
  return AddPoint(PointAt(address, passCount, command), &refusal) ? 0 : 1;
}

int AddLineBreakPoint(const LinePlaces& places, uint16_t passCount, const char* command) {
  if (places.addresses.empty()) {
    ReportError(MSG_BAD_ADDRESS);
    return 1;
  }
  MessageNumber refusal = MSG_BAD_ADDRESS;
  return AddPoint(PointByLine(places, passCount, command), &refusal) ? 0 : 1;
}

int RemoveLineBreakPoint(const LinePlaces& places) {
  const int index = FindLinePoint(places);
  if (index < 0) return 1;
  DeleteBreakPointEntry(index);
  return 0;
}

int RemoveBreakPointAt(uint32_t address) {
  int index = -1;
  for (int i = 0; i < gBreakPointCount && index < 0; ++i)
    if (!gBreakPoints[i].byLine && gBreakPoints[i].address == address) index = i;
  for (int i = 0; i < gBreakPointCount && index < 0; ++i)
    if (gBreakPoints[i].At(address)) index = i;
  if (index < 0) return 1;
  DeleteBreakPointEntry(index);
  return 0;
}

void DeleteBreakPointEntry(int index) {
  if (index < 0 || index >= gBreakPointCount) return;
  BreakTable table = CurrentTable();
  table.erase(table.begin() + index);
  CommitBreakTable(table);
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

int ToggleLineBreakPoint(const LinePlaces& places) {
  if (RemoveLineBreakPoint(places) == 0) return 0;
  return AddLineBreakPoint(places, 1, nullptr) == 0 ? 1 : -1;
}

int ToggleBreakPointAt(uint32_t address) {
  if (RemoveBreakPointAt(address) == 0) return 0;
  return AddBreakPoint(address, 1, nullptr) == 0 ? 1 : -1;
}

void ClearBreakPoints() {
  // Emptied by a load or INIT, the table still stands for the points the file keeps for it.
  const bool emptiedByReload = gTableEmptiedByReload;
  CommitBreakTable({});
  gTableEmptiedByReload = emptiedByReload;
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
  gKeptBreakLines.clear();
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
  if (!exact.empty())
    CopyText(buffer, size, exact.c_str());
  else if (SymbolAtOrBelow(address, name, &start))
    FormatToBuffer(buffer, static_cast<size_t>(size), "%s+0x%lx", name.c_str(), address - start);
  else
    FormatToBuffer(buffer, static_cast<size_t>(size), "0x%lx", address);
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
  for (int i = 0; i < gBreakPointCount; ++i) text += SavedBreakLine(gBreakPoints[i]);
  gSavedBreakText = text;
  gSavedBreakProgram = gBreakProgram;
  return 0;
}

namespace {

// Each line of the text fed to BP, with the output off; the first refusal's message
// number + 1, 0 when every line became a point. The lines that became none go to *unset.
int ReplayBreakText(const std::string& text, std::vector<std::string>* unset = nullptr) {
  int refused = 0;
  auto refuse = [&](MessageNumber n, const std::string& line) {
    if (!refused) refused = n + 1;
    if (unset) unset->push_back(line);
  };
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
      refuse(MSG_BAD_ADDRESS, line);
      continue;
    }
    CopyText(buffer, sizeof buffer, line.c_str() + 1);
    gLexPos = buffer;
    uint32_t address = 0, pass = 0;
    const char* command = nullptr;
    MessageNumber refusal = MSG_BAD_DATA;
    LinePlaces places;
    if (!ReadBreakOperands(&address, &pass, &command, &refusal, &places, true) ||
        !ApplyBreak(address, pass, command, places, &refusal)) {
      refuse(refusal, line);
      continue;
    }
    if (line[0] == 'D' && pass != 0) {
      BreakTable table = CurrentTable();
      table.back().state = 0;
      CommitBreakTable(table);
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
  text = WithKeptLines(text);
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
  if (gTableEmptiedByReload) return;
  gKeptBreakLines.clear();
  if (!program) return;
  auto group = FindBreakGroup(gBreakGroups, gBreakProgram);
  if (group == gBreakGroups.end()) group = FindBreakGroup(gBreakGroups, "");
  if (group == gBreakGroups.end()) return;
  group->program = gBreakProgram;
  // Points set aside from no program stay what BL gives back: the group's are set here anyway.
  if (!previous.empty() || !gSavedBreakProgram.empty() || gSavedBreakText.empty()) {
    gSavedBreakText = group->text;
    gSavedBreakProgram = gBreakProgram;
  }
  // A load is no place for a refusal: a point the program has no place for stays in the group.
  ReplayBreakText(group->text, &gKeptBreakLines);
}

std::string TransferBreakSettingsText(const char* text) {
  if (text && *text) {
    gBreakGroups = ParseBreakGroups(text);
    gKeptBreakLines.clear();
    gSavedBreakText.clear();
    gSavedBreakProgram.clear();
    if (!gBreakGroups.empty()) {
      gSavedBreakText = gBreakGroups.front().text;
      gSavedBreakProgram = gBreakGroups.front().program;
    }
    return gSavedBreakText;
  }
  std::vector<BreakGroup> groups = gBreakGroups;
  std::string table = WithKeptLines(gBreakPointCount && SaveBreakPoints(true) == 0 ? gSavedBreakText : "");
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
    gKeptBreakLines.clear();
    if (gHardwareBreakRecords) {
      AccessBreakSettings(nullptr, kAllHardwareBreaks, SETTINGS_REARM, kHardwareClear);
      EventSettings(nullptr, 0, SETTINGS_REARM, kHardwareClear);
    }
  } else if (row > gBreakPointCount && operation == kBreakOpDelete) {
    DeleteHardwareRow(row);
  } else if (row >= 1 && row <= gBreakPointCount) {
    if (operation == kBreakOpDelete) {
      // The probe break stays while another point or the system-call hook holds the address.
      DeleteBreakPointEntry(row - 1);
    } else if (operation == kBreakOpToggle) {
      BreakTable table = CurrentTable();
      table[row - 1].state = table[row - 1].state == 1 ? 0 : 1;
      // A point the probe refuses to arm again stays disabled.
      const int16_t pending = gErrorFlag;
      CommitBreakTable(table);
      gErrorFlag = pending;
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
  if (e.byLine)
    CopyText(location, sizeof location, PointLineText(e).c_str());
  else
    FormatBreakLocation(location, sizeof location, e.address, 0);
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
  if (!ReadBreakOperands(&address, &pass, &command, &refusal, &places, false))
    ReportError(refusal);
  else
    ApplyBreak(address, pass, command, places, &refusal);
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
