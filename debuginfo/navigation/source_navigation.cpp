/*
 * Carries out what the user asks for at the code view's cursor: inspecting or watching an
 * expression, running to a line, toggling a breakpoint, and moving between modules.
 * NavigationKeyAction, the double click and the INS command are the ways in. The cursor's row
 * becomes an address through GetCursorAddress and its text an expression through
 * SelectWordAtCursor. The text to inspect is passed on in the shared gInspectText, and dialogs are
 * requested through the gRequest variables followed by YieldToGui.
 */
#include "debuginfo/navigation/source_navigation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/navigation/cursor_word.h"
#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/expressions/source_position.h"
#include "debuginfo/navigation/source_search.h"
#include "debuginfo/expressions/value_command.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/gui_events.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/messages.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/run/breakpoints.h"
#include "target/run/call_stack.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"

namespace {

constexpr int kStatusCannotInspect = 2;
constexpr int kStatusNoBreakPoint = 3;
constexpr int kStatusCannotWatch = 4;
// A function's definition is looked for this many lines above its first line of code.
constexpr uint32_t kDefinitionLookBack = 20;
// The module list holds at most this many modules.
constexpr int kMaxListedModules = 16384;

char gInspectText[kInspectTextSize];

bool SourceMode() { return gCodeViewMode == kCodeViewSource; }

int CursorPageRow() { return CodeViewFirstRow() + CodeCursorRow(); }

// In disassembly the row holds its address; in source the line is looked up. With exact, a line
// without code of its own fails instead of giving the address of the line found for it. The beep
// flag makes no sound here: it only lets a line with code at several places through.
int CursorAddress(uint32_t* address, bool exact, bool beep) {
  if (gCodeViewMode == kCodeViewDisassembly) {
    const CodeRow row = GetCodeRow(CursorPageRow());
    if (row.kind != kRowInstruction) return 0;
    *address = row.value;
    return 1;
  }
  if (!SourceMode()) return 0;
  const uint32_t line = GetCodeRow(CursorPageRow()).value;
  if (line == 0) return 0;
  uint32_t found = 0;
  const int32_t foundLine = LineToAddress(ShownSourceFile(), line, &found);
  if (foundLine <= 0 || foundLine == 0xFFFF) return 0;
  if (exact && static_cast<uint32_t>(foundLine) != line) return 0;
  // Code at several places (a loop's head) has no one address to stand for it.
  if (!beep && gSameLineNext != 0) return 0;
  *address = found;
  return 1;
}

// The captured value line on the console's current row, over what was being typed there; the
// typed line follows on a row of its own.
void ShowValueOnConsole(const char* line) {
  if (*line == ' ') ++line;
  // The cursor column is taken before the carriage return moves it. It tells how many typed
  // characters must be covered: a value of 10 characters over 14 typed ones is followed by 4
  // blanks.
  const int covered = gCursorX;
  ConsolePutChar('\r');
  ConsolePutString(line);
  for (int n = static_cast<int>(std::strlen(line)); n < covered; ++n) ConsolePutChar(' ');
  ConsolePutChar('\n');
  ConsolePutChar(gPromptChar);
  RestartEditedLine();
}

// Does the line name `name` followed by "(" (a function's definition or declaration)?
bool NamesFunction(const char* line, const char* name) {
  // Compares whole words only, so "foobar(" does not match "foo". In "static int foo (int a)" the
  // words static and int are passed over and foo matches, blanks before the "(" being allowed.
  const size_t length = std::strlen(name);
  const char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '*') ++p;
    const char* word = p;
    while (*p && IsIdentifierChar(*p)) ++p;
    // No identifier character here: one character is stepped over, which keeps the loop moving.
    if (p == word) {
      if (*p) ++p;
      continue;
    }
    // Digits sort below "A", so a word that starts with one is a number and not a name.
    if (static_cast<uint8_t>(*word) < 'A') continue;
    if (static_cast<size_t>(p - word) != length || std::strncmp(word, name, length) != 0) continue;
    const char* after = p;
    while (*after == ' ' || *after == '\t') ++after;
    if (*after == '(') return true;
  }
  return false;
}

// The definition of the function named by text in the source view, its first line on the
// view's first row with the cursor there. False when text names no function with a source.
bool ShowFunctionDefinition(const char* text) {
  const char* p = text;
  int16_t first = 0;
  if (ParseSourcePosition(&p, &first) != 0 || first <= 0) return false;
  char file[kPathSize];
  // Copied now, so that the file name stays the same through the reads and the showing below.
  CopyString(file, sizeof file, gCurrentSourceFile);
  // The reader copies into the command line: it is kept for the command that runs.
  const std::string savedLine(gDispatchLine, sizeof gDispatchLine);
  const uint16_t readMode = gSourceReadMode;
  gSourceReadMode = 2;
  uint32_t found = 0;
  for (uint32_t line = static_cast<uint32_t>(first); line >= 1 && line + kDefinitionLookBack > static_cast<uint32_t>(first);
       --line) {
    if (ReadSourceLine(file, line) && NamesFunction(gDispatchLine, text)) {
      found = line;
      break;
    }
  }
  // Read mode and command line are put back before the result is tested, so a failed search
  // restores them too.
  gSourceReadMode = readMode;
  std::memcpy(gDispatchLine, savedLine.data(), sizeof gDispatchLine);
  // The cursor and the scroll position are changed only below this point, so a name that is not
  // found leaves them alone.
  if (found == 0) return false;
  HideCursorMark();
  SetCodeCursorColumn(kMarkColumns);
  SetCodeCursorRow(0);
  gCodeViewScrollColumn = 0;
  CloseSourceFiles();
  CodeOutputScope out;
  if (ShowSourceFileLine(file, found) != 0) return false;
  SetCodeCursorColumn(kMarkColumns);
  SetCodeCursorRow(0);
  ShowCursorMark();
  return true;
}

// ---- The module list ----

std::string ModuleText(int module) {
  char name[kPathSize];
  GetModuleFileText(module, name, sizeof name);
  return name;
}

// Comb sort by file name; equal names put the higher module number first.
void SortModules(std::vector<uint16_t>& order, const std::vector<std::string>& names) {
  const size_t count = order.size();
  size_t gap = count;
  for (;;) {
    // The gap shrinks by 1.3 each pass, and 9 is replaced by 11. From 12 it runs 11, 8, 6, 4, 3,
    // 2, 1. Passes with gap 1 then repeat until one swaps nothing, which is what guarantees the
    // order.
    gap = gap * 10000 / 13000;
    if (gap == 0) gap = 1;
    if (gap == 9) gap = 11;
    bool swapped = false;
    for (size_t i = 0; i + gap < count; ++i) {
      const int compared = CompareStrings(names[order[i + gap]].c_str(), names[order[i]].c_str());
      if (compared < 0 || (compared == 0 && order[i + gap] > order[i])) {
        std::swap(order[i], order[i + gap]);
        swapped = true;
      }
    }
    if (gap == 1 && !swapped) break;
  }
}

int CurrentModule() {
  const uint16_t saved = gCurrentModule;
  // FindModuleByName leaves its answer in gCurrentModule, so the old value is saved around the
  // call. The result is -1 when the shown file belongs to no module.
  const int current = FindModuleByName(gCurrentModuleFile) ? gCurrentModule : -1;
  gCurrentModule = saved;
  return current;
}

// ---- Events and keys ----

void DoubleClick(int, int row) {
  // Only a double click on the row that already holds the cursor counts, because the word is taken
  // at the cursor and not at the mouse.
  if (!SourceMode() || !CodeCursorBarOn() || row != CursorPageRow()) return;
  if (!RefuseWhileRunning()) InspectWordAtCursor(kInspectView);
}

// The word at the cursor (source) or the cursor row's instruction (disassembly) as typed input.
void TypeCursorText() {
  char text[kInspectTextSize];
  const int taken = SourceMode() ? SelectWordAtCursor(text, sizeof text, kWordPlain) : GetCursorInstructionText(text, sizeof text);
  if (!taken) {
    // Silent for disassembly, where GetCursorInstructionText has already beeped on a row without
    // an instruction.
    if (SourceMode()) Beep();
    return;
  }
  QueueCommandText(text, 1);
}

void CopyCursorWord() {
  // The word goes to the GUI in gMessageText; the request itself carries no argument.
  if (!SelectWordAtCursor(gMessageText, kMessageTextSize, kWordPlain)) {
    Beep();
    return;
  }
  gRequestCode = REQ_COPY_TEXT;
  YieldToGui();
}

// Key action 20: Ctrl+L searches again; with the prefix in the code view it asks for a line.
void SearchForwardOrLine(bool prefix) {
  if (CodeCursorBarOn() && gCodeViewMode == kCodeViewDisassembly && RefuseWhileRunning()) return;
  if (prefix && CodeCursorBarOn()) {
    gRequestCode = REQ_LINE_DIALOG;
    YieldToGui();
    return;
  }
  SearchSourceText(kSearchAgain);
}

void InspectCommandHandler() { InspectCommand(); }

constexpr CommandHandlerRow kNavigationHandlers[] = {
    {CMD_INS, InspectCommandHandler},
};

}  // namespace

int GetCursorAddress(uint32_t* address, bool exact, bool beep) {
  const int found = CursorAddress(address, exact, beep);
  if (!found && beep) Beep();
  return found;
}

// Evaluates in the scope of the function around the cursor, or around the PC when the cursor gives
// no single address. With kInspectGivenText the caller must have filled gInspectText beforehand.
int InspectWordAtCursor(int mode) {
  uint32_t scope = 0;
  if (!GetCursorAddress(&scope, false, false)) scope = InstructionPc();
  uint32_t start = 0, type = 0;
  // Narrowed to the function's start, so any line of a function gives the same scope.
  if (LookupFunctionFrameInfo(scope, &start, &type)) scope = start;
  if (!(mode & kInspectGivenText) && !SelectWordAtCursor(gInspectText, sizeof gInspectText, kWordExpression)) {
    ReportStatus(kStatusCannotInspect, 1);
    return 0;
  }
  // The inspection may change the radix; it is put back, and the refresh redraws what was shown
  // meanwhile.
  const uint16_t radix = gRadix;
  const int result = InspectExpression(mode & 0xFF, scope);
  if (gRadix != radix) {
    gRadix = radix;
    RequestRefresh();
    PostStatusHint();
  }
  return result;
}

// Tries gInspectText as a variable first and as a function name second. Returns 255 in every case,
// so the result does not tell whether anything was found.
int InspectExpression(int mode, uint32_t scope) {
  gCurrentScope = scope;
  gErrorFlag = 0;
  gEvalValidRange = {};
  ValueRecord r;
  // A successful evaluation is not enough: a highest of 0 means no variable took part, as with a
  // plain constant, and the text is then tried as a function.
  const bool variable = EvaluateExpression(r, scope, gInspectText, 0) == kEvalOk && gEvalValidRange.highest != 0;
  gErrorFlag = 0;
  if (variable) {
    // The two tests are independent: kInspectView skips the console line, kInspectConsole skips
    // the view, and another mode gets both.
    if (mode != kInspectView) {
      char line[kCaptureBufferSize];
      FormatExpressionLine(0, r, line, gInspectText);
      ShowValueOnConsole(line);
    }
    if (mode != kInspectConsole) OpenInspectRequest(gInspectText, scope);
    return 255;
  }
  if (!ShowFunctionDefinition(gInspectText)) ReportStatus(kStatusCannotInspect, 1);
  return 255;
}

void InspectCommand() {
  gEvalValidRange = {};
  char text[kLineSize];
  uint32_t scope = 0;
  if (!ParseScopeArgument(text, &scope)) return;
  char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) *--end = 0;
  if (!text[0] || std::strlen(text) >= sizeof gInspectText) {
    ReportError(MSG_DATA_ERROR);
    return;
  }
  CopyString(gInspectText, sizeof gInspectText, text);
  ValueRecord r;
  // Evaluated here as well as in InspectExpression, which would go on to look for a function's
  // source. The command reports a data error instead when the text is no variable.
  const bool variable = EvaluateExpression(r, scope, gInspectText, 0) == kEvalOk && gEvalValidRange.highest != 0;
  gErrorFlag = 0;
  if (!variable) {
    ReportError(MSG_DATA_ERROR);
    return;
  }
  InspectExpression(kInspectView, scope);
}

void AddWatchFromCursor() {
  char text[kInspectTextSize];
  // AddWatch gives no message for this source, so the status text covers both a missing word and a
  // refused watch.
  if (!SelectWordAtCursor(text, sizeof text, kWordExpression) || AddWatch(kWatchFromCursor, text) != 0)
    ReportStatus(kStatusCannotWatch, 1);
}

void RunToCursorLine() {
  uint32_t address = 0;
  if (!GetCursorAddress(&address, true, true)) {
    ReportStatus(kStatusNoBreakPoint, 1);
    return;
  }
  // A source line stops the run where a point set by the line stops.
  const std::vector<uint32_t> addresses = SourceMode() ? FoundLinePlaces().addresses : std::vector<uint32_t>{address};
  CloseSourceFiles();
  if (!RunToAddresses(addresses)) ReportStatus(kStatusNoBreakPoint, 1);
  ResetFrameSelection();
}

void ToggleBreakAtCursor() {
  uint32_t address = 0;
  if (!GetCursorAddress(&address, true, true)) {
    ReportStatus(kStatusNoBreakPoint, 1);
    return;
  }
  // A point set by a source line stops wherever the line's code begins; F9 there sets or removes
  // the line's own point, never another line's that shares an address with it.
  const int toggled = SourceMode() ? ToggleLineBreakPoint(FoundLinePlaces()) : ToggleBreakPointAt(address);
  // Negative means that no point could be toggled. The error flag is cleared because the beep
  // already tells the user.
  if (toggled < 0) {
    Beep();
    gErrorFlag = 0;
    return;
  }
  const bool set = toggled == 1;
  // Drawn again, the rows carry the breakpoint bars, marks and the PC bar as they now stand.
  const int cursorRow = CodeCursorRow();
  // The cursor row is saved before the redraw and set again after it, so the cursor stays on the
  // line that was toggled.
  RefreshCodeView();
  SetCodeCursorRow(cursorRow);
  if (gInConsole) {
    gRequestCode = REQ_REFRESH_BREAKS;
    gRequestArg1 = set ? 1 : 0;
    YieldToGui();
  }
}

void GetModuleFileText(int module, char* buffer, size_t size) {
  if (size == 0) return;
  buffer[0] = 0;
  // Saved around the lookup, so that listing the names does not change the current module.
  const uint16_t saved = gCurrentModule;
  char name[kPathSize];
  GetModuleName(GetModuleRecord(static_cast<uint32_t>(module)), name, sizeof name);
  gCurrentModule = saved;
  CopyString(buffer, size, gModulePathMode ? GetFileNamePart(name) : name);
}

void SelectModuleFromList() {
  if (gModuleCount == 0) return;
  const int count = gModuleCount < kMaxListedModules ? gModuleCount : kMaxListedModules;
  std::vector<uint16_t> numbers(static_cast<size_t>(count)), order(static_cast<size_t>(count));
  std::vector<std::string> names(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Both start as the identity, but only order is sorted. If module 7 sorts to the third place,
    // order[2] is 7, and the answer 2 leads through numbers[7] back to module 7.
    numbers[static_cast<size_t>(i)] = order[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    names[static_cast<size_t>(i)] = ModuleText(i);
  }
  SortModules(order, names);
  const int current = CurrentModule();
  int position = 0;
  for (int i = 0; i < count; ++i)
    if (order[static_cast<size_t>(i)] == current) position = i;
  gRequestArg1 = count;
  // The dialog gets pointers into vectors of this frame. They stay alive while the coroutine waits
  // in YieldToGui, and must not be used once it has returned.
  gRequestArg2 = reinterpret_cast<intptr_t>(order.data());
  gRequestArg3 = reinterpret_cast<intptr_t>(numbers.data());
  // Used both ways: it goes out as the row to preselect and comes back as the row chosen. The
  // limit of 16384 modules keeps it within 16 bits.
  gModuleDialogAnswer = static_cast<int16_t>(position);
  gRequestCode = REQ_MODULE_DIALOG;
  YieldToGui();
  const int chosen = gModuleDialogAnswer;
  // A negative answer chooses nothing. Choosing the preselected row matters only outside source
  // mode, where it still brings up the source.
  if (chosen < 0 || chosen >= count || (chosen == position && SourceMode())) return;
  ShowModuleSource(numbers[order[static_cast<size_t>(chosen)]]);
  gCodeViewKind = kViewKindSource;
}

void ShowModuleSource(int module) {
  char name[kPathSize];
  const uint16_t saved = gCurrentModule;
  GetModuleName(GetModuleRecord(static_cast<uint32_t>(module)), name, sizeof name);
  gCurrentModule = saved;
  // A module already shown is left alone, so its scroll position and cursor do not change.
  if (!name[0] || (SourceMode() && CompareStringsNoCase(name, gCurrentModuleFile) == 0)) return;
  CodeOutputScope out;
  RemovePcBar();
  ShowSourceFileLine(name, 0);
}

void ShowNextModule() {
  if (!SourceMode() || gModuleCount == 0) return;
  const int current = CurrentModule();
  // After the last module it starts again at 0. A shown file that belongs to no module gives -1,
  // so it also goes on to module 0.
  ShowModuleSource(current + 1 < gModuleCount ? current + 1 : 0);
}

// Returns -1 when the action does not apply in the current view, and 0 when it was taken. A
// request refused because the target runs still counts as taken.
int NavigationKeyAction(int action, bool prefix, bool) {
  const bool bar = CodeCursorBarOn();
  switch (action) {
    case 11:
    case 26:
      if (!SourceMode() || !bar) return -1;
      if (!RefuseWhileRunning()) InspectWordAtCursor(action == 11 ? kInspectView : kInspectConsole);
      return 0;
    case 27:
      // With the prefix the key is not taken here, unlike action 19, which needs it.
      if (!SourceMode() || !bar || prefix) return -1;
      if (!RefuseWhileRunning()) AddWatchFromCursor();
      return 0;
    case 22:
      if (!bar || gCodeViewMode == kCodeViewNone) return -1;
      TypeCursorText();
      return 0;
    case 33:
      if (!SourceMode() || !bar) return -1;
      CopyCursorWord();
      return 0;
    case 30:
      ShowNextModule();
      return 0;
    case 38:
      SelectModuleFromList();
      return 0;
    case 45:
      if (!RefuseWhileRunning()) ToggleBreakAtCursor();
      return 0;
    case 19:
      if (!prefix) return -1;
      SearchSourceText(kSearchNew);
      return 0;
    case 20:
      SearchForwardOrLine(prefix);
      return 0;
    case 32:
      SearchSourceText(kSearchAgain);
      return 0;
    case 41:
      SearchSourceText(kSearchNew);
      return 0;
    default:
      return -1;
  }
}

// Called by InstallDebugInfoSeams after its own handlers; adds the INS command and the two GUI
// events that are served here.
void InstallSourceNavigation() {
  InstallCommandHandlers(kNavigationHandlers);
  gGuiEventSeams.selectModule = SelectModuleFromList;
  gGuiEventSeams.doubleClick = DoubleClick;
}
