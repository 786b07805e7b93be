#include "codeview/code_view_scroll.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/disassembler.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/navigation/source_navigation.h"
#include "debuginfo/store/source_files.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/gui_events.h"
#include "engine/host_services.h"
#include "engine/key_bindings.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/run/breakpoints.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"

namespace {

// The address column of a disassembly row: a click there toggles a breakpoint.
constexpr int kAddressColumns = 8;
// The disassembly's end as the scroll bar reaches it: a few rows before the range's end.
constexpr uint32_t kLastTopBeforeEnd = 0x30;
constexpr int kSidewaysStep = 5;
// The cursor's text column stays this far from the right edge.
constexpr int kRightMargin = 6;

// The disassembly cursor's text column cycles over the address, the code and the mnemonic.
constexpr uint16_t kAsmCursorColumns[] = {0, 9, 21};
size_t gAsmCursorColumn = 0;

int ViewRows() { return std::max(0, CodeViewEndRow() - CodeViewFirstRow()); }


bool SourceMode() { return gCodeViewMode == kCodeViewSource; }

uint32_t FileLines() { return SourceLineCount(ShownSourceFile()); }

// The top line that shows the file's last line on the view's last row (1 for a short file).
uint32_t LastTopLine() {
  uint32_t lines = FileLines(), rows = static_cast<uint32_t>(ViewRows());
  if (lines == 0) return gSourceTopLine;
  return lines > rows ? lines - rows + 1 : 1;
}

// The last cursor row: in source mode the row of the file's last line when the file ends in the view.
int LastCursorRow() {
  int last = ViewRows() - 1;
  if (!SourceMode()) return last;
  uint32_t lines = FileLines();
  if (lines == 0 || lines < gSourceTopLine) return last;
  return std::min<int64_t>(last, lines - gSourceTopLine);
}

bool HasLabel(uint32_t address) {
  std::string name;
  AppendNearestSymbol(name, address, false);
  return name.find_first_not_of(' ') != std::string::npos;
}

bool HasSourceLine(uint32_t address) {
  uint32_t line = 0;
  return AddressToLine(address, &line) != nullptr;
}

// The kind of row above one of kind `kind` that makes RenderAsmRow draw it as that kind.
uint8_t KindThatRenders(uint8_t kind) {
  if (kind == kRowLabel) return kRowInstruction;
  if (kind == kRowSourceLine) return kRowLabel;
  return kRowSourceLine;
}

struct AsmRow {
  uint32_t address;
  uint8_t kind;
};

// The rows the disassembly shows from start up to (not including) the top row.
std::vector<AsmRow> RowsBefore(uint32_t start, uint32_t top, uint8_t topKind) {
  std::vector<AsmRow> rows;
  std::string text;
  for (uint32_t address = start; address < top;) {
    if (HasLabel(address)) rows.push_back({address, kRowLabel});
    if (HasSourceLine(address)) rows.push_back({address, kRowSourceLine});
    rows.push_back({address, kRowInstruction});
    uint32_t next = address + 2 * static_cast<uint32_t>(DisassembleTargetAt(address, text));
    if (next <= address) break;  // the top of the address space
    address = next;
  }
  // Label and source rows of the top address itself stand above an instruction row there.
  if (topKind != kRowLabel && HasLabel(top)) rows.push_back({top, kRowLabel});
  if (topKind == kRowInstruction && HasSourceLine(top)) rows.push_back({top, kRowSourceLine});
  return rows;
}

template <class Draw>
void DrawCodeRows(Draw&& draw) {
  RunGuardedRegion(AfterAbort::Skip, [&] {
    CodeOutputScope out;
    draw();
  });
}

// The row below a disassembly row begins at the same address unless the row is an instruction.
uint32_t AddressAfter(CodeRow row) {
  if (row.kind != kRowInstruction) return row.value;
  std::string text;
  return row.value + 2 * static_cast<uint32_t>(DisassembleTargetAt(row.value, text));
}

// The view's content one line further (down) or back; false at the start or end.
bool ScrollOneLine(bool down) {
  const int first = CodeViewFirstRow(), last = CodeViewEndRow() - 1;
  const uint32_t rows = static_cast<uint32_t>(ViewRows());
  if (SourceMode()) {
    if (down ? gSourceTopLine >= LastTopLine() : gSourceTopLine <= 1) return false;
    ScrollCodeView(down);
    gSourceTopLine += down ? 1 : -1;
    DrawCodeRows([&] { RenderSourceRow(down ? last : first, down ? gSourceTopLine + rows - 1 : gSourceTopLine); });
    return true;
  }
  if (down) {
    const uint32_t next = AddressAfter(GetCodeRow(last));
    if (next <= GetCodeRow(last).value && GetCodeRow(last).kind == kRowInstruction) return false;
    const uint8_t firstKind = GetCodeRow(first).kind;
    ScrollCodeView(true);
    SetCodeKindBeforeTop(firstKind);
    SetCodeRow(last, {next, kRowInstruction});
    // Taken after the new row is set: in a view of one row it is the new top.
    gCodeViewAddress = GetCodeRow(first).value;
    DrawCodeRows([&] { RenderAsmRow(last); });
    return true;
  }
  const uint32_t top = gCodeViewAddress;
  const uint8_t kindBefore = CodeKindBeforeTop();
  const uint8_t kind = FindTopAddressBack(1);
  if (gCodeViewAddress == top && kind == kindBefore) return false;
  ScrollCodeView(false);
  SetCodeKindBeforeTop(kind);
  SetCodeRow(first, {gCodeViewAddress, kRowInstruction});
  DrawCodeRows([&] { RenderAsmRow(first); });
  // The old top row was drawn as if a row of kindBefore stood above it; where the row found
  // there is of another kind, the whole view is drawn again from the new top.
  if (GetCodeRow(first).kind != kindBefore) RefreshAsmView(kind);
  return true;
}

uint32_t SourceLineLength(uint32_t line) { return static_cast<uint32_t>(ShownLineCells(line).size()); }

// The file at line, which stands a third of the view from the top with the cursor on it.
bool ShowSourceLineWithCursor(const char* file, uint32_t line) {
  const uint32_t third = static_cast<uint32_t>(ViewRows() / 3);
  const uint32_t top = line > third ? line - third : 1;
  char name[kPathSize];
  CopyString(name, sizeof name, file);
  if (ShowSourceFileLine(name, top) != 0) return false;
  HideCursorMark();
  SetCodeCursorRow(static_cast<int>(line - top));
  ShowCursorMark();
  return true;
}

void ShowDisassemblyFrom(uint32_t address) {
  SetCodeViewMode(kCodeViewDisassembly);
  gCodeViewAddress = address;
  RefreshAsmView(kRowInstruction);
}

// ---- Breakpoints from a click into the margin. ----

// GUI-side work on the engine's stack: its errors become a status instead of console text.
void ToggleBreakAtRow(int row) {
  if (!RequireTargetStopped()) return;
  const uint32_t inConsole = gInConsole, onConsoleStack = gOnConsoleStack;
  const int16_t errorFlag = gErrorFlag;
  gInConsole = 0;
  gOnConsoleStack = 1;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    uint32_t address = 0;
    const bool found = CodeRowAddress(row, &address);
    const LinePlaces line = found && SourceMode() ? FoundLinePlaces() : LinePlaces{};
    // A source line's own point: a line without code of its own (whose address is the next
    // line's) has none to set or remove.
    if (!found || (SourceMode() && line.line != GetCodeRow(row).value))
      ReportError(MSG_ADDRESS_ERROR);
    else if (SourceMode())
      ToggleLineBreakPoint(line);
    else
      ToggleBreakPointAt(address);
  });
  gInConsole = inConsole;
  gOnConsoleStack = onConsoleStack;
  gErrorFlag = errorFlag;
  ReportPendingMessage();
  if (gInConsole) {
    gRequestCode = REQ_REFRESH_BREAKS;
    gRequestArg1 = 1;
    YieldToGui();
  }
  RefreshCodeView();
}

// ---- The engine's seams. ----

bool CursorCellSeam(int* column, int* row) {
  if (!CodeCursorBarOn() || ViewRows() <= 0) return false;
  *column = SourceMode() ? CodeCursorColumn() : kAsmCursorColumns[gAsmCursorColumn];
  *row = CodeViewFirstRow() + std::min(CodeCursorRow(), ViewRows() - 1);
  return true;
}

int PageSeam(bool down, bool toEdge) { return CodeViewPage(down, toEdge); }
int LineSeam(bool down) { return CodeViewLine(down); }

struct ScrollFrame {
  int cursorRow = 0;
  bool cursorBar = false;
};
ScrollFrame gScrollFrame;

void BeginScroll(bool fromCodeWindow) {
  HideCursorMark();
  gScrollFrame = {CodeCursorRow(), SetCodeCursorBar(fromCodeWindow)};
}

void EndScroll() {
  // The scroll marked the edge row it moved the cursor to; the cursor goes back to its own row.
  HideCursorMark();
  SetCodeCursorRow(gScrollFrame.cursorRow);
  ShowCursorMark();
  SetCodeCursorBar(gScrollFrame.cursorBar);
}

void CursorToEdgeRow(bool last) { SetCodeCursorRow(last ? ViewRows() - 1 : 0); }

void ThumbPosition(int value) {
  const int rows = ViewRows();
  if (rows <= 0 || gCodeViewMode == kCodeViewNone) return;
  if (SourceMode()) {
    const uint32_t lines = FileLines();
    if (lines == 0) return;
    uint32_t line = std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(value) * lines / 1000));
    // Less than a window of lines below it: the view shows the end instead.
    if (lines - line + 1 < static_cast<uint32_t>(rows)) line = LastTopLine();
    ShowSourceFile(ShownSourceFile(), line, false);
  } else {
    const MemoryMapEntry* range = FindMapRange(gCodeViewAddress);
    if (!range) {
      CheckMemoryMap(gCodeViewAddress);
      return;
    }
    const uint32_t size = range->last - range->first;
    const uint32_t offset = size >= 0x100000 ? size / 1000 * static_cast<uint32_t>(value)
                                             : size * static_cast<uint32_t>(value) / 1000;
    uint32_t top = (range->first + offset) & ~3u;
    if (size > kLastTopBeforeEnd && top > range->last - kLastTopBeforeEnd) top = (range->last - kLastTopBeforeEnd) & ~3u;
    if (top < range->first) top = range->first;
    gCodeViewAddress = top;
    RefreshAsmView(kRowInstruction);
  }
  SetCodeCursorRow(CodeCursorRow());
  UpdateCodeScrollBar();
}

void Click(int column, int row) {
  const Viewport console = GetViewport(0);
  if (row >= console.top && row < console.end) {
    SetCodeCursorBar(false);
    return;
  }
  const int first = CodeViewFirstRow();
  if (row < first || row >= CodeViewEndRow() || gCodeViewMode == kCodeViewNone) return;
  SetCodeCursorBar(true);
  if (SourceMode()) {
    if (column < kMarkColumns) {
      ToggleBreakAtRow(row);
      return;
    }
    const CodeRow entry = GetCodeRow(row);
    if (entry.value == 0) return;
    // Past the end of a short line the click still takes the line: the mark goes to its last
    // character, so short and blank lines can be chosen for F7 and F9.
    const int length = static_cast<int>(SourceLineLength(entry.value));
    const int last = kMarkColumns + std::max(0, length - 1 - gCodeViewScrollColumn);
    HideCursorMark();
    SetCodeCursorRow(row - first);
    SetCodeCursorColumn(static_cast<uint16_t>(std::min(column, last)));
    ShowCursorMark();
    return;
  }
  if (column < kAddressColumns)
    ToggleBreakAtRow(row);
  else
    SetCodeCursorRow(row - first);
}

// Key actions 31 and 40: refused where the switch cannot be shown or would leave a running
// source step.
void SwitchModeAction(bool atCursor) {
  if (gCurrentViewport != 0 || gModuleCount == 0) {
    Beep();
    return;
  }
  if (SourceMode() && RefuseWhileRunning()) return;
  SwitchCodeViewMode(atCursor);
}

// 0 source, 1 disassembly: the view switches at the execution point unless it shows that already.
void SetModeEvent(int mode) {
  if ((mode == 0 && gCodeViewMode == kCodeViewDisassembly) || (mode == 1 && SourceMode())) SwitchModeAction(false);
}

void SelectionEvent(bool end) {
  if (CodeCursorBarOn()) SetCursorMark(end);
}

// A back-trace line: " FILE.C : 52 : 001001D8 name()" or an address after the last colon.
void JumpToFrame(const char* line) {
  const char* colon = std::strchr(line, ':');
  if (!colon) return;
  if (SourceMode()) {
    std::string file(line, colon);
    file.erase(0, file.find_first_not_of(' '));
    file.erase(file.find_last_not_of(' ') + 1);
    const char* digits = colon + 1;
    while (*digits == ' ') ++digits;
    char* end = nullptr;
    const unsigned long number = std::strtoul(digits, &end, 10);
    if (!file.empty() && end != digits && number > 0 && number <= 0xFFFF && ShowSourceLineWithCursor(file.c_str(), number))
      return;
  }
  const char* hex = std::strrchr(line, ':') + 1;
  while (*hex == ' ') ++hex;
  char* end = nullptr;
  const unsigned long address = std::strtoul(hex, &end, 16);
  if (end == hex) return;
  ShowDisassemblyFrom(static_cast<uint32_t>(address));
  SetCodeCursorRow(0);
}

// The source cursor on a text column of a line of length columns (at most its last character);
// the view scrolls sideways in steps until that column is on screen.
void PlaceSourceCursor(int textColumn, int length) {
  if (textColumn > length - 1) textColumn = length - 1;
  textColumn = std::max(0, textColumn);
  const int shown = kPageColumns - kMarkColumns - kRightMargin;
  int scroll = gCodeViewScrollColumn;
  while (textColumn < scroll) scroll -= kSidewaysStep;
  while (textColumn >= scroll + shown) scroll += kSidewaysStep;
  scroll = std::max(0, scroll);
  SetCodeCursorColumn(static_cast<uint16_t>(textColumn - scroll + kMarkColumns));
  if (scroll == gCodeViewScrollColumn) return;
  gCodeViewScrollColumn = static_cast<uint16_t>(scroll);
  HideCursorMark();
  ShowSourceFile(ShownSourceFile(), gSourceTopLine, false);
}

bool IsWordCell(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

int WordLeft(const std::string& line, int at) {
  if (at <= 0) return 0;
  --at;
  while (at > 0 && !IsWordCell(line[static_cast<size_t>(at)])) --at;
  while (at > 0 && IsWordCell(line[static_cast<size_t>(at - 1)])) --at;
  return at;
}

// The start of the next word; the line's end when none follows.
int WordRight(const std::string& line, int at) {
  const int length = static_cast<int>(line.size());
  while (at < length && IsWordCell(line[static_cast<size_t>(at)])) ++at;
  while (at < length && !IsWordCell(line[static_cast<size_t>(at)])) ++at;
  return at;
}

// Moves the source cursor within its line: to(line, text column) gives the new text column.
// false outside the source view.
bool MoveSourceCursor(int (*to)(const std::string& line, int at)) {
  if (!SourceMode()) return false;
  const CodeRow entry = GetCodeRow(CodeViewFirstRow() + CodeCursorRow());
  if (entry.value == 0) return true;
  const std::string line = ShownLineCells(entry.value);
  const int at = CodeCursorColumn() - kMarkColumns + gCodeViewScrollColumn;
  PlaceSourceCursor(to(line, at), static_cast<int>(line.size()));
  return true;
}

// Key actions 68 and 69; false (a beep) when the history has no such step.
bool StepJumpHistoryAction(bool forward) {
  if (!StepJumpHistory(forward)) return false;
  UpdateCodeScrollBar();
  return true;
}

struct ViewActionRow {
  int action;
  bool needsCursorBar;  // without the bar the action keeps its line-editor meaning
  // false: the action is not the view's here (its line-editor meaning applies).
  bool (*run)(bool prefix);
};
const ViewActionRow kViewActions[] = {
    {16, true, [](bool prefix) { CodeViewPage(false, prefix); return true; }},
    {17, true, [](bool prefix) { CodeViewPage(true, prefix); return true; }},
    {18, true, [](bool) { CodeViewLine(false); ScrollSourceToCursor(); return true; }},
    {25, true, [](bool) { CodeViewLine(true); ScrollSourceToCursor(); return true; }},
    {62, true, [](bool) { CodeViewLine(false); ScrollSourceToCursor(); return true; }},
    {61, true, [](bool) { CodeViewLine(true); ScrollSourceToCursor(); return true; }},
    {29, false, [](bool) { ToggleCodeCursor(); return true; }},
    {68, false, [](bool) { return StepJumpHistoryAction(true); }},
    {69, false, [](bool) { return StepJumpHistoryAction(false); }},
    {50, false, [](bool) { RequestMultiStepEnd(); return true; }},
    {31, false, [](bool) { SwitchModeAction(true); return true; }},
    {40, false, [](bool) { SwitchModeAction(false); return true; }},
    {10, true, [](bool) {
       if (!MoveSourceCursor(WordLeft)) Beep();
       return true;
     }},
    // With the prefix it is the backward search, which is not the cursor's.
    {19, true, [](bool prefix) {
       if (prefix) return false;
       if (MoveSourceCursor(WordRight)) return true;
       gAsmCursorColumn = (gAsmCursorColumn + 1) % std::size(kAsmCursorColumns);
       return true;
     }},
    {23, true, [](bool prefix) {
       return MoveSourceCursor(prefix ? +[](const std::string&, int) { return 0; }
                                      : +[](const std::string&, int at) { return at - 1; });
     }},
    {24, true, [](bool prefix) {
       return MoveSourceCursor(prefix ? +[](const std::string& line, int) { return static_cast<int>(line.size()) - 1; }
                                      : +[](const std::string&, int at) { return at + 1; });
     }},
};

int ViewAction(int action, bool prefix, bool withCharacter) {
  if (int taken = NavigationKeyAction(action, prefix, withCharacter); taken >= 0) return taken;
  for (const ViewActionRow& row : kViewActions) {
    if (row.action != action) continue;
    if (row.needsCursorBar && !CodeCursorBarOn()) return -1;
    return row.run(prefix) ? 0 : -1;
  }
  return -1;
}

}  // namespace

std::string ShownLineCells(uint32_t line) {
  char text[kSourceLineMax + 1];
  std::string cells;
  if (!CopyShownSourceLine(line, text, sizeof text)) return cells;
  for (const char* c = text; *c; ++c) {
    if (*c != '\t') cells += *c;
    else cells.append(8 - cells.size() % 8, ' ');
  }
  return cells;
}

uint8_t FindTopAddressBack(int rows) {
  const uint32_t top = gCodeViewAddress;
  const uint8_t topKind = GetCodeRow(CodeViewFirstRow()).kind;
  const uint32_t back = 4 * static_cast<uint32_t>(rows) + 10;
  uint32_t start = (top > back ? top - back : 0) & ~1u;
  for (;;) {
    const std::vector<AsmRow> found = RowsBefore(start, top, topKind);
    if (static_cast<int>(found.size()) >= rows || start == 0) {
      if (found.empty()) return CodeKindBeforeTop();
      const AsmRow& row = found[found.size() >= static_cast<size_t>(rows) ? found.size() - rows : 0];
      gCodeViewAddress = row.address;
      return KindThatRenders(row.kind);
    }
    start = start > 16 ? start - 16 : 0;
  }
}

int CodeViewPage(bool down, bool toEdge) {
  const int rows = ViewRows();
  if (rows <= 0 || gCodeViewMode == kCodeViewNone) return 3;
  SetCodeCursorRow(CodeCursorRow());
  bool moved;
  if (SourceMode()) {
    const uint32_t top = gSourceTopLine, step = static_cast<uint32_t>(std::max(1, rows - 1));
    uint32_t wanted = down ? std::min(LastTopLine(), top + step) : (top > step ? top - step : 1);
    if (toEdge) wanted = down ? LastTopLine() : 1;
    // Shown from past the last full page (a stop near the file's end), down never moves back.
    if (down && wanted < top) wanted = top;
    moved = wanted != top;
    if (moved) {
      HideCursorMark();
      ShowSourceFile(ShownSourceFile(), wanted, false);
    }
  } else {
    const uint32_t top = gCodeViewAddress;
    const uint8_t kindBefore = CodeKindBeforeTop();
    uint8_t kind = kRowInstruction;
    if (toEdge) {
      const MemoryMapEntry* range = FindMapRange(top);
      const uint32_t first = range ? range->first : 0;
      const uint32_t last = range ? range->last : 0xFFFFFFFFu;
      gCodeViewAddress = down ? std::max(first, (last - kLastTopBeforeEnd) & ~3u) : first;
    } else if (down) {
      const int last = CodeViewEndRow() - 1;
      const CodeRow row = GetCodeRow(rows > 1 ? last : CodeViewFirstRow());
      gCodeViewAddress = rows > 1 ? row.value : AddressAfter(row);
      kind = rows > 1 ? KindThatRenders(row.kind) : static_cast<uint8_t>(kRowInstruction);
    } else {
      kind = FindTopAddressBack(std::max(1, rows - 1));
    }
    moved = gCodeViewAddress != top || kind != kindBefore;
    if (moved) RefreshAsmView(kind);
  }
  if (!moved || toEdge) {
    HideCursorMark();
    SetCodeCursorRow(down ? LastCursorRow() : 0);
    ShowCursorMark();
  }
  if (!moved) return 3;
  UpdateCodeScrollBar();
  return 0;
}

int CodeViewLine(bool down) {
  if (ViewRows() <= 0 || gCodeViewMode == kCodeViewNone) return 0;
  HideCursorMark();
  const int row = std::min(CodeCursorRow(), ViewRows() - 1);
  int moved = 0;
  if (down ? row < LastCursorRow() : row > 0)
    SetCodeCursorRow(row + (down ? 1 : -1));
  else
    moved = ScrollOneLine(down) ? 1 : 0;
  ShowCursorMark();
  if (moved) UpdateCodeScrollBar();
  return moved;
}

void ToggleCodeCursor() {
  SetCodeCursorRow(CodeCursorRow());
  SetCodeCursorBar(!CodeCursorBarOn());
}

void SetCursorMark(bool on) {
  if (on)
    ShowCursorMark();
  else
    HideCursorMark();
}

void ScrollSourceToCursor() {
  if (!SourceMode()) return;
  const CodeRow entry = GetCodeRow(CodeViewFirstRow() + CodeCursorRow());
  if (entry.value == 0) return;
  PlaceSourceCursor(CodeCursorColumn() - kMarkColumns + gCodeViewScrollColumn,
                    static_cast<int>(SourceLineLength(entry.value)));
}

void SwitchCodeViewMode(bool atCursor) {
  const int cursorRow = CodeViewFirstRow() + CodeCursorRow();
  if (SourceMode()) {
    uint32_t address = 0;
    HideCursorMark();
    if (atCursor && CodeRowAddress(cursorRow, &address)) {
      ShowDisassemblyFrom(address);
      SetCodeCursorRow(0);
    } else {
      SetCodeViewMode(kCodeViewDisassembly);
      ShowExecutionPointAtPc(InstructionPc());
    }
    return;
  }
  uint32_t line = 0;
  const char* file = atCursor ? AddressToContainingLine(GetCodeRow(cursorRow).value, &line) : nullptr;
  if (!file) file = AddressToContainingLine(InstructionPc(), &line);
  if (file && ShowSourceLineWithCursor(file, line)) return;
  if (ShownSourceFile()[0]) {
    char name[kPathSize];
    CopyString(name, sizeof name, ShownSourceFile());
    ShowSourceFileLine(name, 0);
  }
}

int UpdateCodeScrollBarOutside() {
  if (SourceMode()) {
    const uint32_t lines = FileLines(), rows = static_cast<uint32_t>(ViewRows());
    if (lines <= rows) return 0;
    if (gSourceTopLine - 1 >= lines - rows) return 1000;
    return static_cast<int>(static_cast<uint64_t>(gSourceTopLine - 1) * 1000 / (lines - rows));
  }
  if (gCodeViewMode != kCodeViewDisassembly) return 0;
  const MemoryMapEntry* range = FindMapRange(gCodeViewAddress);
  if (!range || range->last == range->first) return 0;
  const uint64_t position = static_cast<uint64_t>(gCodeViewAddress - range->first) * 1000 / (range->last - range->first);
  return static_cast<int>(std::min<uint64_t>(position, 1000));
}

void UpdateCodeScrollBar() {
  if (!gInConsole) return;
  gRequestCode = REQ_SET_SCROLL_POS;
  gRequestArg1 = 0;
  gRequestArg2 = UpdateCodeScrollBarOutside();
  YieldToGui();
}

void InstallCodeViewScrollSeams() {
  gEngineSeams.codeViewPage = PageSeam;
  gEngineSeams.codeViewLine = LineSeam;
  gEngineSeams.codeCursorCell = CursorCellSeam;
  gKeyActionSeams.codeCursorBarOn = CodeCursorBarOn;
  gKeyActionSeams.viewAction = ViewAction;
  gGuiEventSeams.beginScroll = BeginScroll;
  gGuiEventSeams.endScroll = EndScroll;
  gGuiEventSeams.cursorToEdgeRow = CursorToEdgeRow;
  gGuiEventSeams.thumbPosition = ThumbPosition;
  gGuiEventSeams.updateScrollBar = UpdateCodeScrollBar;
  gGuiEventSeams.click = Click;
  gGuiEventSeams.setMode = SetModeEvent;
  gGuiEventSeams.selection = SelectionEvent;
  gGuiEventSeams.jumpToFrame = JumpToFrame;
}
