#include "debuginfo/lines/watch_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/expressions/value_command.h"
#include "debuginfo/expressions/value_formatter.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"

LineModel gWatchLines;
LineModel gLocalLines;
uint16_t gLocalViewFlags = 0;

namespace {

constexpr MessageNumber MSG_LINES_MISSING = 126;
// An expression this long is never expanded: its children's would not fit.
constexpr size_t kLongestExpandable = 64;
constexpr int kWatchMarkerColumn = 3;
constexpr int kLocalMarkerColumn = 1;
constexpr int kHistoryEntries = 5;
constexpr int kHistoryLines = 10;

// The model the builders write into.
LineModel* gActive = nullptr;
// Set when a builder had more lines than the model takes.
bool gLinesLeftOut = false;

// The level and flags of records, as a change of expansion puts them aside while new child lines
// take their places.
using SavedRecords = std::array<std::pair<uint8_t, uint8_t>, kModelLines>;

struct LocalHistoryEntry {
  uint32_t function = 0;
  uint32_t top = 0;
  uint16_t cursor = 0;
  uint8_t lines[kHistoryLines] = {};
  uint8_t flags[kHistoryLines] = {};  // a 0 flag ends the list
};
LocalHistoryEntry gLocalHistory[kHistoryEntries];
uint32_t gLastFunction = 0xFFFF;
uint16_t gSavedCursorRow = 0;

bool IsExpandableKind(uint16_t kind) {
  return kind == kAggregatePointer || kind == kAggregateStructure || kind == kAggregateArray;
}

void ClearRecord(WatchLine& r) {
  r.level = 0;
  r.flags = 0;
  r.expression[0] = 0;
}

// Console output to the scratch viewport, captured into a buffer, for one line; undone also
// when an abort leaves the line.
class LineCapture {
 public:
  explicit LineCapture(char* buffer) {
    SwitchViewport(7, 0);
    BeginOutputCapture(buffer);
  }
  ~LineCapture() {
    if (OutputCaptureActive()) EndOutputCapture();
    SwitchViewport(0, 1);
  }
  LineCapture(const LineCapture&) = delete;
  LineCapture& operator=(const LineCapture&) = delete;
};

// The records after line `at` whose level is deeper than its own: its children.
int ChildCount(int at) {
  const uint8_t level = gActive->records[at].level;
  int n = 0;
  while (at + 1 + n < kModelLines && gActive->records[at + 1 + n].level > level) ++n;
  return n;
}

// Removes n records (and their texts) from first on; the later ones move up.
void RemoveRecords(LineModel& model, int first, int n) {
  if (n <= 0) return;
  for (int i = first; i < kModelLines; ++i) {
    if (i + n < kModelLines) {
      model.records[i] = model.records[i + n];
      std::memcpy(model.texts[i], model.texts[i + n], kModelTextSize);
    } else {
      ClearRecord(model.records[i]);
      model.texts[i][0] = 0;
    }
  }
}

// A pending toggle of the aggregate line `at` is done; its marker goes into text at column.
// Returns the records put aside when the line has just been expanded (its new children take
// their places), for RestoreLineFlags.
std::unique_ptr<SavedRecords> ApplyLineToggle(int at, const char* childText, int column, char* text) {
  WatchLine& r = gActive->records[at];
  bool changed = false;
  if (r.flags & kLineToggle) {
    r.flags = static_cast<uint8_t>((r.flags ^ kLineExpanded) & ~kLineToggle);
    changed = true;
  }
  r.flags = static_cast<uint8_t>((r.flags | kLineValid) & ~kLinePlaceholder);
  std::unique_ptr<SavedRecords> saved;
  const bool expandable = !childText || std::strlen(childText) < kLongestExpandable;
  if ((r.flags & kLineExpanded) && expandable) {
    text[column] = '-';
    if (changed) {
      saved = std::make_unique<SavedRecords>();
      for (int i = at + 1; i < kModelLines; ++i) {
        WatchLine& later = gActive->records[i];
        (*saved)[i] = {later.level, later.flags};
        later.level = 0;
        later.flags = 0;
      }
    }
  } else {
    if (changed) RemoveRecords(*gActive, at + 1, ChildCount(at));
    r.flags &= static_cast<uint8_t>(~kLineExpanded);
    text[column] = '+';
  }
  return saved;
}

// The records put aside come back after the new child lines, from the current line on.
void RestoreLineFlags(std::unique_ptr<SavedRecords> saved, int firstSaved) {
  if (!saved) return;
  for (int from = firstSaved, to = gActive->count; from < kModelLines && to < kModelLines; ++from, ++to) {
    gActive->records[to].level = (*saved)[from].first;
    gActive->records[to].flags = (*saved)[from].second;
  }
}

// Adds the model's next line: text, level and expression. Its record index.
int AddLine(const char* text, uint8_t level, const char* expression) {
  const int at = gActive->count++;
  CopyWholeCharacters(gActive->texts[at], kModelTextSize, text);
  WatchLine& r = gActive->records[at];
  r.level = level;
  CopyWholeCharacters(r.expression, sizeof r.expression, expression);
  return at;
}

// The lines of the elements or members of the aggregate that info describes, below the line of
// parent at depth; nested expanded children follow theirs. True when the model overflowed.
bool ExpandAggregateLines(const AggregateInfo& info, const std::string& parent, int depth) {
  const uint16_t busError = gMemoryAccessError;
  gMemoryAccessError = 0;
  uint32_t children = 0;
  if (info.kind == kAggregatePointer)
    children = 1;
  else if (info.kind == kAggregateStructure)
    children = info.count;
  else if (info.kind == kAggregateArray && info.elementSize != 0)
    children = std::min<uint32_t>(info.totalSize / info.elementSize, kModelBuildLimit);
  const uint16_t flags = static_cast<uint16_t>(info.kind | kLineModelForm | depth * kLineDepthUnit);
  bool overflow = false;
  for (uint32_t n = 0; n < children; ++n) {
    if (gActive->count >= kModelBuildLimit) {
      overflow = true;
      gLinesLeftOut = true;
      break;
    }
    char line[kModelTextSize] = {};
    std::string expression = parent;
    ValueRecord r = info.record;
    // What the child's own line met decides whether it can be expanded in turn.
    AggregateInfo child;
    if (info.kind == kAggregateStructure) {
      FormatMemberLine(flags, r, line, n);
      if (!line[0]) break;
      child = gAggregateInfo;
      BuildMemberExpression(flags, r, line, expression);
    } else {
      FormatArrayElementLine(flags, r, line, static_cast<int32_t>(n), info.elementSize);
      child = gAggregateInfo;
      BuildElementExpression(flags, r, line, expression, static_cast<int32_t>(n));
    }
    const int at = gActive->count;
    std::unique_ptr<SavedRecords> saved;
    if (IsExpandableKind(child.kind))
      saved = ApplyLineToggle(at, expression.c_str(), kWatchMarkerColumn + 2 * depth, line);
    else
      gActive->records[at].flags = 0;
    // Without the parent's expression the child has none either.
    if (parent.empty()) expression.clear();
    AddLine(line, static_cast<uint8_t>(depth + 1), expression.c_str());
    if (line[kWatchMarkerColumn + 2 * depth] == '-' && depth + 1 < kMaxExpansionDepth) {
      overflow = ExpandAggregateLines(child, expression, depth + 1);
      RestoreLineFlags(std::move(saved), at + 1);
      if (overflow) break;
    }
  }
  gMemoryAccessError = busError;
  return overflow;
}

// The old child lines of the expanded line `at`, whose value cannot be had now, stay as they
// were with "???" for their values.
void MarkPlaceholderLines(int at) {
  const uint8_t level = gActive->records[at].level;
  while (gActive->count < kModelLines) {
    const int i = gActive->count;
    WatchLine& r = gActive->records[i];
    if (r.level <= level) break;
    if (i >= kModelBuildLimit) {
      gLinesLeftOut = true;
      break;
    }
    char* text = gActive->texts[i];
    const int column = kWatchMarkerColumn + 2 * (r.level - 1);
    if (column < kModelTextSize) {
      if ((r.flags & kLineToggle) && (r.flags & kLineExpanded)) {
        RemoveRecords(*gActive, i + 1, ChildCount(i));
        r.flags &= static_cast<uint8_t>(~(kLineToggle | kLineExpanded));
        text[column] = ' ';
      }
      if (text[column] == '+') text[column] = ' ';
    }
    if (char* equals = std::strstr(text, " = ")) std::strcpy(equals + 3, "???");
    r.flags |= kLinePlaceholder;
    ++gActive->count;
  }
}

// A full model's last line says that lines were left out, so that the user knows to collapse
// something. Its record keeps its flags: they belong to a line that may come back into view.
void NoteLinesLeftOut() {
  if (!gLinesLeftOut || gActive->count >= kModelLines) return;
  const int at = gActive->count++;
  CopyString(gActive->texts[at], kModelTextSize, BoxText(LoadStringText(MSG_LINES_MISSING + 1)));
  gActive->records[at].level = 0;
  gActive->records[at].expression[0] = 0;
}

void GetLineText(const LineModel& model, char* out, uint16_t index) {
  const uint16_t line = index & ~kExpressionTextIndex;
  if (line >= model.count) {
    out[0] = 0;
    return;
  }
  if (index & kExpressionTextIndex)
    CopyString(out, kModelExpressionSize, model.records[line].expression);
  else
    CopyString(out, kModelTextSize, model.texts[line]);
}

int ToggleLine(LineModel& model, int flag, uint16_t line) {
  if (line >= model.count || line >= kModelBuildLimit) return 0;
  return RequestLineToggle(model.records[line], flag);
}

// The local model's lines of the function left go into the history; those of the function
// entered come back from it, with the view's rows.
void ChangeLocalFunction(uint32_t function, uint16_t lastCount, uint32_t* top, uint16_t* cursor) {
  const uint32_t savedTop = *top;
  const uint16_t savedCursor = *cursor;
  *top = 0;
  *cursor = gSavedCursorRow;
  for (int i = 0; i < kHistoryEntries; ++i) {
    if (gLocalHistory[i].function != gLastFunction) continue;
    for (int j = i; j + 1 < kHistoryEntries; ++j) gLocalHistory[j] = gLocalHistory[j + 1];
    gLocalHistory[kHistoryEntries - 1] = {};
    break;
  }
  LocalHistoryEntry left;
  int kept = 0;
  // Only expansions are worth remembering: a collapsed aggregate line is valid again at once.
  for (int i = 0; i < std::min<int>(lastCount, kModelBuildLimit) && kept < kHistoryLines; ++i) {
    if (!(gLocalLines.records[i].flags & kLineExpanded)) continue;
    left.lines[kept] = static_cast<uint8_t>(i);
    left.flags[kept++] = gLocalLines.records[i].flags;
  }
  if (kept || savedTop) {
    for (int j = kHistoryEntries - 1; j > 0; --j) gLocalHistory[j] = gLocalHistory[j - 1];
    left.function = gLastFunction;
    left.top = savedTop;
    left.cursor = savedCursor;
    gLocalHistory[0] = left;
  } else {
    gSavedCursorRow = savedCursor;
  }
  for (WatchLine& r : gLocalLines.records) {
    r.level = 0;
    r.flags = 0;
  }
  for (const LocalHistoryEntry& h : gLocalHistory) {
    if (h.function != function || (h.top == 0 && h.flags[0] == 0)) continue;
    for (int k = 0; k < kHistoryLines && h.flags[k]; ++k) gLocalLines.records[h.lines[k]].flags = h.flags[k];
    *top = h.top;
    *cursor = h.cursor;
    break;
  }
  gLastFunction = function;
}

// A variable of the local model's top level already carries this name.
bool IsShadowedLocal(const char* name) {
  for (int i = 0; i < gActive->count; ++i) {
    const WatchLine& r = gActive->records[i];
    if (r.level == 0 && std::strcmp(r.expression, name) == 0) return true;
  }
  return false;
}

// "[FP-0008] ", "[    r10] " or "[00100344   ] ": where the variable lives.
void PrintLocation(const ValueRecord& r) {
  switch (StorageOf(r)) {
    case kStorageFrame: {
      const int32_t offset = static_cast<int32_t>(r.location);
      if (offset < 0)
        ConsolePrintf("[FP-%04lx] ", static_cast<uint32_t>(-offset));
      else
        ConsolePrintf("[FP+%04lx] ", static_cast<uint32_t>(offset));
      break;
    }
    case kStorageRegister:
      ConsolePrintf("[%7s] ", gRegisterTable[r.location & 31].name);
      break;
    case kStoragePieces:
      ConsolePrintf("[%7s] ", "????");
      break;
    case kStorageComputed:  // a constant: a value without a place
      ConsolePrintf("[%7s] ", "");
      break;
    default:
      ConsolePrintf("[%04x   ] ", r.location);
      break;
  }
}

}  // namespace

int RequestLineToggle(WatchLine& record, int flag) {
  if (flag == 0) return record.flags;
  if (!(record.flags & kLineValid)) return 0;
  if ((record.flags & kLinePlaceholder) && !(record.flags & kLineExpanded)) return 0;
  record.flags |= kLineToggle;
  return 1;
}

uint16_t RefreshWatchLines() {
  if (gRunState & kRunRunning) {
    gWatchLines.count = 1;
    CopyString(gWatchLines.texts[0], kModelTextSize, BoxText(LoadMessageText(MSG_TARGET_RUNNING)));
    gWatchLines.records[0].expression[0] = 0;
    return 1;
  }
  gActive = &gWatchLines;
  gActive->count = 0;
  gLinesLeftOut = false;
  if (gPendingMessage) return 0;
  RunGuardedRegion(AfterAbort::Skip, [] {
    int entry = 0;
    for (; entry < gWatchCount && gActive->count < kModelBuildLimit; ++entry) {
      char line[kModelTextSize] = {};
      const int current = FormatWatchLine(line, entry);
      const AggregateInfo info = gAggregateInfo;
      const int at = gActive->count;
      WatchLine& r = gActive->records[at];
      const char* text = gWatchTable[entry].text.c_str();
      std::unique_ptr<SavedRecords> saved;
      if (gWatchTable[entry].IsExpression() && IsExpandableKind(info.kind)) {
        saved = ApplyLineToggle(at, text, kWatchMarkerColumn, line);
      } else if (current) {
        r.flags = 0;
      } else {
        if ((r.flags & kLineValid) && (r.flags & kLineExpanded)) {
          if (r.flags & kLineToggle) {
            saved = ApplyLineToggle(at, text, kWatchMarkerColumn, line);
            line[kWatchMarkerColumn] = ' ';
          } else {
            line[kWatchMarkerColumn] = '-';
          }
        }
        r.flags |= kLinePlaceholder;
      }
      // The line shows as much of the text as fits; the record keeps all of it.
      const char* expression = gWatchTable[entry].IsExpression() ? text : "";
      AddLine(line, 1, expression);
      if (line[kWatchMarkerColumn] != '-') continue;
      if (current) {
        const bool overflow = ExpandAggregateLines(info, expression, 1);
        RestoreLineFlags(std::move(saved), at + 1);
        if (overflow) break;
      } else {
        MarkPlaceholderLines(at);
      }
    }
    if (entry < gWatchCount) gLinesLeftOut = true;
  });
  NoteLinesLeftOut();
  return gActive->count;
}

uint16_t RefreshLocalLines(uint32_t* top, uint16_t* cursor) {
  if (gRunState & kRunRunning) return 0;
  const uint16_t lastCount = gLocalLines.count;
  gActive = &gLocalLines;
  gActive->count = 0;
  gLinesLeftOut = false;
  gValuePrintMode = 0;
  if (gPendingMessage) return 0;
  SwitchViewport(7, 0);
  RunGuardedRegion(AfterAbort::Skip, [&] {
    const uint32_t pc = gTargetRegs[kRowPc];
    uint32_t framePc = pc;
    const uint32_t block = FindFrameScope(pc, &framePc);
    const ScopeRecord* scope = block ? GetScopeRecord(block - 1) : nullptr;
    const uint32_t function = scope ? scope->value : 0;
    if (function != gLastFunction) ChangeLocalFunction(function, lastCount, top, cursor);
    PrintScopeChainVariables(pc, "");
  });
  SwitchViewport(0, 1);
  NoteLinesLeftOut();
  gActive = nullptr;
  return gLocalLines.count;
}

void ResetLineModels() {
  gWatchLines = {};
  gLocalLines = {};
  for (LocalHistoryEntry& h : gLocalHistory) h = {};
  gLastFunction = 0xFFFF;
  gSavedCursorRow = 0;
}

bool BuildingLocalLines() { return gActive == &gLocalLines; }

void AddLocalVariableLine(ValueRecord& r, const char* name) {
  if (gActive->count >= kModelBuildLimit) {
    gLinesLeftOut = true;
    return;
  }
  // Scopes come innermost first: a name met before is an inner variable that hides this one, so
  // the name would evaluate to that one. Such a line and its children carry no expression.
  const char* expression = IsShadowedLocal(name) ? "" : name;
  char line[kModelTextSize] = {};
  {
    LineCapture capture(line);
    ConsolePutString("  ");
    if (gLocalViewFlags & kLocalShowLocation) PrintLocation(r);
    ConsolePutString(name);
    ConsolePutString(" = ");
    PrintValue(r);
  }
  const AggregateInfo info = gAggregateInfo;
  const int at = gActive->count;
  std::unique_ptr<SavedRecords> saved;
  if (IsExpandableKind(info.kind))
    saved = ApplyLineToggle(at, name, kLocalMarkerColumn, line);
  else
    gActive->records[at].flags = 0;
  AddLine(line, 0, expression);
  if (line[kLocalMarkerColumn] == '-') {
    ExpandAggregateLines(info, expression, 0);
    RestoreLineFlags(std::move(saved), at + 1);
  }
}

void GetWatchLineText(char* out, uint16_t index) { GetLineText(gWatchLines, out, index); }
void GetLocalLineText(char* out, uint16_t index) { GetLineText(gLocalLines, out, index); }
int ToggleWatchLine(int flag, uint16_t line) { return ToggleLine(gWatchLines, flag, line); }
int ToggleLocalLine(int flag, uint16_t line) { return ToggleLine(gLocalLines, flag, line); }

void RemoveWatchLines(int entry) {
  int seen = -1;
  for (int top = 0; top < gWatchLines.count; ++top) {
    if (gWatchLines.records[top].level != 1 || ++seen != entry) continue;
    int end = top + 1;
    while (end < gWatchLines.count && gWatchLines.records[end].level > 1) ++end;
    RemoveRecords(gWatchLines, top, end - top);
    gWatchLines.count = static_cast<uint16_t>(gWatchLines.count - (end - top));
    return;
  }
}
