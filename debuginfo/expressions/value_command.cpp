/*
 * Evaluates an expression and prints its type and value, or, when it does not evaluate, treats the
 * text as a name pattern and lists matching variables. PrintValueCommand drives this:
 * ParseScopeArgument splits off the scope address, and ListMatchingSymbols walks the scopes
 * outwards, then the unit's statics and the globals. Variables from these sources are printed
 * through PrintVariableLine, whose result 1 travels up through the callers and ends the listing.
 * gListedLines counts the printed lines, so the command can tell when nothing matched.
 */
#include "debuginfo/expressions/value_command.h"

#include <cstring>

#include "debuginfo/expressions/expression_operands.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "debuginfo/lines/watch_lines.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/probe/registers.h"

namespace {

constexpr MessageNumber MSG_SIDE_EFFECT = 73;
constexpr MessageNumber MSG_NO_C_VARIABLE = 74;
constexpr int kNameSize = 256;
constexpr unsigned kFirstArgumentRegister = 6;
constexpr unsigned kArgumentRegisters = 4;

// Lines the current listing printed.
uint32_t gListedLines = 0;

}  // namespace

// Both bracket kinds share one depth count: in "f(1,2),main" the first comma lies at depth 1 and
// is passed over, the second is returned. A quote that is never closed gives nullptr, as no comma
// after it can be judged.
char* FindScopeComma(char* text) {
  int depth = 0;
  for (char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\'' || c == '"') {
      char* close = std::strchr(p + 1, c);
      if (!close) return nullptr;
      p = close;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 0) {
      return p;
    }
  }
  return nullptr;
}

namespace {

// A scope record as an object of the evaluator.
ValueRecord ScopeVariable(const ScopeRecord* s) {
  ValueRecord r;
  r.classWord = s->kind;
  r.location = s->value;
  r.type = s->type;
  r.baseRegister = s->baseRegister;
  PlaceRegisterRelativeStatic(r);
  return r;
}

// The unit's own statics (blocks stepped over) that have a sized type.
int PrintUnitStatics(uint32_t address, const char* pattern) {
  uint32_t unit = FindScopeOfKind(0, kScopeUnit, address);
  int result = 0;
  // Scope numbers count from 1 with 0 for none, while GetScopeRecord takes an index from 0. Number
  // 5 is thus the record at index 4, and starting at index 5 begins just after the unit's own
  // record.
  for (uint32_t r = unit; unit && r < gScopeCount;) {
    const ScopeRecord* s = GetScopeRecord(r);
    if (s->kind == kScopeUnit) break;
    if (s->kind == kScopeBlock) {
      // A link that does not lead forward would keep the loop going round, so the walk ends there.
      if (s->link <= r) break;
      r = s->link;
      continue;
    }
    if ((s->kind == kScopeStatic || s->kind == kScopeConstant) && IsObjectType(s->type)) {
      char name[kNameSize];
      GetScopeName(s, name, sizeof name);
      ValueRecord v = ScopeVariable(s);
      if (s->kind == kScopeConstant) PlaceVariableAt(v, r, address);
      result = PrintVariableLine(v, pattern, name);
      if (result == 1) return 1;
    }
    ++r;
  }
  return result;
}

int PrintGlobals(const char* pattern) {
  for (uint32_t n = 0; n < gSymbolCount; ++n) {
    const SymbolRecord* s = GetSymbolRecord(n);
    if (!s || s->address == kNoAddress || s->type == 0 || !IsObjectType(s->type)) continue;
    char name[kNameSize];
    GetSymbolName(s, name, sizeof name);
    // The pattern is compared with the name as shown: with gUnderscoreMode off, the symbol
    // "_count" matches "count".
    const char* shown = (!gUnderscoreMode && name[0] == '_') ? name + 1 : name;
    ValueRecord v;
    v.classWord = kStorageGlobal;
    v.location = s->address;
    v.type = s->type;
    if (PrintVariableLine(v, pattern, shown) == 1) return 1;
  }
  return 0;
}

bool HasWildcard(const char* pattern) { return std::strpbrk(pattern, "*?") != nullptr; }

}  // namespace

int StartValueLine() {
  if (gValuePrintMode == kPrintInline) return 0;
  return PagedNewline();
}

// Inline output and the building of local lines ignore the pattern and return 2, so their callers
// go on to the next variable. In a normal listing an exact name returns 1, which ends the search
// at the innermost variable of that name; a wildcard or an empty pattern returns 2.
int PrintVariableLine(ValueRecord& r, const char* pattern, const char* name) {
  if (gValuePrintMode == kPrintInline) {
    ConsolePrintf("%s=", name);
    FormatTypedValue(r, kFormatCompact);
    return 2;
  }
  if (BuildingLocalLines()) {
    AddLocalVariableLine(r, name);
    return 2;
  }
  int match = 2;
  if (pattern && *pattern) {
    if (!WildcardMatch(pattern, name)) return 0;
    match = HasWildcard(pattern) ? 2 : 1;
  }
  if (StartValueLine()) return 1;
  ++gListedLines;
  // The formatter notes an aggregate only while the kind is none, so without this reset the
  // details of an earlier variable would remain.
  gAggregateInfo.kind = kAggregateNone;
  PrintTypeName(r);
  ConsolePrintf("%s = ", name);
  PrintValue(r);
  return match;
}

int PrintScopeVariables(uint32_t block, const char* pattern, uint32_t pc) {
  const ScopeRecord* b = GetScopeRecord(block);
  if (!b) return 0;
  // A link that does not point past the block, or points beyond the table, is replaced by the
  // table's end; a unit or end record still stops the loop earlier.
  uint32_t end = b->link > block && b->link <= gScopeCount ? b->link : gScopeCount;
  int result = 0;
  unsigned listed = 0;
  bool first = true;
  for (uint32_t n = block + 1; n < end; ++n) {
    const ScopeRecord* s = GetScopeRecord(n);
    if (s->kind == kScopeUnit || s->kind == kScopeEnd) break;
    if (!IsVariableKind(s->kind) || !IsObjectType(s->type)) continue;
    if (gArgumentMode && listed >= gArgumentCount) break;
    // A parameter keeps its position also where it has no place.
    const unsigned position = listed++;
    ValueRecord v = ScopeVariable(s);
    if (gArgumentMode == kArgumentsInRegisters && position < kArgumentRegisters && GetTypeSize(s->type) <= 4) {
      // Listed as arguments, the first small parameters arrive in r6 to r9.
      v.classWord = kStorageRegister;
      // Position 0 maps to r6 and position 2 to r8; from position 4 on, or for a type above 4
      // bytes, PlaceVariableAt decides.
      v.location = kFirstArgumentRegister + position;
    } else if (!PlaceVariableAt(v, n, pc)) {
      continue;  // no place at pc: nothing to show
    }
    char name[kNameSize];
    GetScopeName(s, name, sizeof name);
    // The comma depends on what was shown before, not on the position, so a skipped variable
    // leaves no stray separator.
    if (gValuePrintMode == kPrintInline && !first) ConsolePutChar(',');
    first = false;
    result = PrintVariableLine(v, pattern, name);
    if (result == 1) return 1;
  }
  return result;
}

int PrintScopeChainVariables(uint32_t address, const char* pattern) {
  uint32_t framePc = address;
  // framePc starts as the address and is passed by pointer, so the variables are placed at
  // whatever pc FindFrameScope leaves in it.
  uint32_t block = FindFrameScope(address, &framePc);
  if (!block) return 2;
  int result = 0;
  for (; block; block = FindEnclosingScope(block)) {
    // The scope number counts from 1 and is turned into a record index. Result 1 ends the walk
    // before the enclosing scopes, so an exact name found inside hides the same name further out.
    result = PrintScopeVariables(block - 1, pattern, framePc);
    if (result == 1) return 1;
  }
  return result;
}

uint32_t ListMatchingSymbols(const char* pattern, uint32_t scope) {
  ResetPagedLines();
  gListedLines = 0;
  int result = PrintScopeChainVariables(scope, pattern);
  // Statics and globals are added only for a non-empty pattern at the current PC: with another
  // scope address, or no pattern, the listing stays with the scope chain. An exact match among the
  // statics also keeps the globals out.
  if (result != 1 && *pattern && scope == gTargetRegs[kRowPc]) {
    if (PrintUnitStatics(scope, pattern) != 1) PrintGlobals(pattern);
  }
  return gListedLines;
}

bool ParseScopeArgument(char* text, uint32_t* scope) {
  const char* argument = gLexPos;
  while (*argument == ' ' || *argument == '\t') ++argument;
  CopyString(text, kLineSize, argument);
  *scope = gTargetRegs[kRowPc];
  char* comma = FindScopeComma(text);
  if (!comma) return true;
  *comma = 0;
  const char* p = comma + 1;
  *scope = EvaluateNumeric(&p);
  // The flag is cleared because the error is reported here; the caller just returns.
  if (gErrorFlag) {
    gErrorFlag = 0;
    ReportError(MSG_ADDRESS_ERROR);
    return false;
  }
  return true;
}

void PrintValueCommand() {
  gValuePrintMode = 0;
  const char* line = gDispatchLine;
  while (*line == ' ' || *line == '\t') ++line;
  bool question = *line == '?';
  char text[kLineSize];
  uint32_t scope = 0;
  if (!ParseScopeArgument(text, &scope)) return;
  ValueRecord r;
  // Empty text counts as a failed evaluation, which leads to the listing below with an empty
  // pattern. The last argument is 0 for "?", which must not assign.
  int16_t status = text[0] ? EvaluateExpression(r, scope, text, question ? 0 : 1) : int16_t{kEvalError};
  // Cleared for failures too, since an expression that does not evaluate may still be a valid
  // pattern.
  gErrorFlag = 0;
  if (status == kEvalOk) {
    if (r.type == kTypeUntyped) r.type = kTypeInt;
    gAggregateInfo.kind = kAggregateNone;
    ConsolePutChar('\n');
    PrintTypeName(r);
    ConsolePutChar(' ');
    PrintValue(r);
    RequestRefresh();
    return;
  }
  if (status == kEvalTypeTableFull) return ReportError(MSG_DEBUG_AREA_FULL);
  if (status == kEvalSideEffect) return ReportError(MSG_SIDE_EFFECT);
  // The variable was found; it cannot take the value.
  if (status == kEvalNotStored) return ReportError(MSG_DATA_ERROR);
  // Anything else names the variables to list.
  char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
  if (ListMatchingSymbols(text, scope) == 0) ReportError(MSG_NO_C_VARIABLE);
}
