/*
 * Keeps a table of watches, packed from index 0 up to gWatchCount, and turns each entry into one
 * line of text. AddWatch parses into a local entry and stores it only after the duplicate check,
 * so a refused text leaves the table as it was. Deletion goes through RemoveEntry, which also
 * takes the entry's lines out of the watch model. The table holds an expression's text and type
 * but no value: FormatWatchLine evaluates the text anew at the current PC on each call.
 */
#include "debuginfo/lines/watch_table.h"

#include <cstring>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "debuginfo/lines/watch_lines.h"
#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/text_page.h"
#include "target/run/breakpoints.h"
#include "target/memory/memory_dump.h"
#include "target/probe/registers.h"

WatchEntry gWatchTable[kMaxWatches];
uint16_t gWatchCount = 0;

namespace {

constexpr MessageNumber MSG_WATCH_DUPLICATE = 50;
constexpr MessageNumber MSG_WATCH_FULL = 107;

// Only the W command gets a console message; the other sources just receive the 1 and act on it
// themselves.
int Refuse(int source, MessageNumber n) {
  if (source == kWatchFromCommand) ReportError(n);
  return 1;
}

// Applied both when a watch is added and when it is shown, so an untyped result is stored as int
// and still compares equal at the next refresh.
uint32_t ShownType(uint32_t type) { return type == kTypeUntyped ? kTypeInt : type; }

// A memory watch from dump operands at gLexPos; false when they are not sound.
bool ParseMemoryWatch(WatchEntry& e) {
  DumpArguments a;
  if (!ParseDumpArguments(gDumpState.type, &a)) return false;
  e.lowAddress = a.start;
  e.elementCount = static_cast<int16_t>(a.units);
  e.unit = a.type;
  e.radix = a.radix;
  return true;
}

bool ParseExpressionWatch(WatchEntry& e, const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  // The line records keep the whole text: a longer one could not be inspected or expanded.
  if (!*text || std::strlen(text) >= kModelExpressionSize) return false;
  // Evaluation works on the global error flag, so the caller's value is put back afterwards.
  const int16_t error = gErrorFlag;
  // Must be cleared before evaluating: the check below takes a highest of 0 to mean that no
  // variable was met, and a range left by an earlier evaluation would let a plain constant
  // through.
  gEvalValidRange = {};
  ValueRecord r;
  const int16_t status = EvaluateExpression(r, gTargetRegs[kRowPc], text, 0);
  gErrorFlag = error;
  // A text that names no variable is no watch.
  if (status != kEvalOk || gEvalValidRange.highest == 0) return false;
  e.elementCount = -1;
  e.unit = ShownType(r.type);
  e.highAddress = 0xFFFFFFFF;
  e.text = text;
  return true;
}

void RemoveEntry(int index) {
  // Comes before the shift, because the line model is told the entry by its index and the shift
  // hands that index to the next entry. Removing index 1 of 4 moves 2 to 1 and 3 to 2, then clears
  // slot 3.
  RemoveWatchLines(index);
  for (int i = index; i + 1 < gWatchCount; ++i) gWatchTable[i] = std::move(gWatchTable[i + 1]);
  gWatchTable[--gWatchCount] = WatchEntry{};
}

}  // namespace

int AddWatch(int source, const char* text) {
  if (gRunState & kRunRunning) return Refuse(source, MSG_TARGET_RUNNING);
  if (gWatchCount >= kMaxWatches) return Refuse(source, MSG_WATCH_FULL);
  WatchEntry e;
  if (source == kWatchFromCommand) {
    gLexPos = text;
    SkipBlanks();
    if (*gLexPos != '?') {
      if (!ParseMemoryWatch(e)) return Refuse(source, MSG_ADDRESS_ERROR);
    } else if (!ParseExpressionWatch(e, gLexPos + 1)) {
      return Refuse(source, MSG_DATA_ERROR);
    }
  } else if (!text || !ParseExpressionWatch(e, text)) {
    return Refuse(source, MSG_DATA_ERROR);
  }
  // The comparison covers every field, so the same text is a duplicate only if its type agrees
  // too. Leading blanks were skipped by the parser; trailing ones still count.
  for (int i = 0; i < gWatchCount; ++i)
    if (gWatchTable[i] == e) return Refuse(source, MSG_WATCH_DUPLICATE);
  gWatchTable[gWatchCount++] = std::move(e);
  if (gInConsole) {
    gRequestCode = REQ_SHOW_WATCH;
    YieldToGui();
  }
  RequestRefresh();
  return 0;
}

void WatchCommand() { AddWatch(kWatchFromCommand, gLexPos); }

void DeleteWatchCommand() {
  if (gRunState & kRunRunning) AbortCommand(MSG_TARGET_RUNNING);
  SkipBlanks();
  if (*gLexPos == 0) {
    while (gWatchCount) RemoveEntry(gWatchCount - 1);
  } else {
    int numbers[kMaxWatches * 4];
    const int n = ParseEntryNumbers(numbers, static_cast<int>(std::size(numbers)), gWatchCount);
    // A negative count leaves the table untouched, while 0 deletes everything, as no operand does.
    if (n < 0) return;
    if (n == 0) {
      while (gWatchCount) RemoveEntry(gWatchCount - 1);
    } else {
      // From the last to the first, so that each number still names its entry.
      bool chosen[kMaxWatches] = {};
      // Marking instead of deleting here means a number typed twice removes one entry, not two.
      for (int i = 0; i < n; ++i) chosen[numbers[i]] = true;
      for (int i = gWatchCount - 1; i >= 0; --i)
        if (chosen[i]) RemoveEntry(i);
    }
  }
  RequestRefresh();
}

void DeleteAllWatches() {
  while (gWatchCount) RemoveEntry(gWatchCount - 1);
}

int FormatWatchLine(char* out, int entry) {
  out[0] = 0;
  if (entry < 0 || entry >= gWatchCount) return 0;
  const WatchEntry& e = gWatchTable[entry];
  const int16_t error = gErrorFlag;
  int current = 1;
  // The viewport is switched before the capture starts and switched back after it ends, so the
  // printing between the two lands in out.
  SwitchViewport(7, 0);
  BeginOutputCapture(out);
  ConsolePrintf("%2d| ", entry + 1);
  if (!e.IsExpression()) {
    ConsolePrintf("%08lx  ", e.lowAddress);
    PrintDumpUnits(e.lowAddress, static_cast<DumpRadix>(e.radix), static_cast<uint16_t>(e.unit),
                   static_cast<uint16_t>(e.elementCount));
  } else {
    gEvalValidRange = {e.lowAddress, e.highAddress};
    ValueRecord r;
    const int16_t status = EvaluateExpression(r, gTargetRegs[kRowPc], e.text.c_str(), 0);
    if (status == kEvalOk) r.type = ShownType(r.type);
    current = status == kEvalOk && TypesEqual(r.type, e.unit, 0) ? 1 : 0;
    if (!current) {
      r = ValueRecord{};
      r.type = e.unit;
    }
    PrintTypeName(r);
    ConsolePutString(e.text.c_str());
    ConsolePutString(" = ");
    if (current)
      PrintValue(r);
    else
      ConsolePutString("????");
  }
  EndOutputCapture();
  SwitchViewport(0, 1);
  gErrorFlag = error;
  return current;
}
