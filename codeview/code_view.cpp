/*
 * Draws disassembly or source text into the code viewport's rows of the text page, and records in
 * gRows what each page row stands for, so that later calls can find an address or a line without
 * parsing the screen. A stop enters through ShowExecutionPoint, which moves the PC bar when the
 * place is already on screen and otherwise redraws through RefreshAsmView or ShowSourceFile. Bars
 * are attribute changes laid over drawn rows, with the covered colours kept for their removal. The
 * row renderers write through the console routines, so the code viewport must be the current one,
 * which CodeOutputScope arranges.
 */
#include "codeview/code_view.h"

#include <cstring>
#include <string>

#include "codeview/code_listing.h"
#include "codeview/disassembler.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/run/breakpoints.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"

uint16_t gCodeViewMode = kCodeViewNone;
uint16_t gCodeViewKind = kViewKindDisassembly;
uint16_t gCodeViewRedrawLock = 0;
uint16_t gPcLine = kPcLineElsewhere;
uint32_t gSourceTopLine = 1;
char gCodeTitle[256];

namespace {

constexpr uint8_t kNormalAttribute = 7;
constexpr int kCodeTitleText = 962;
// These two values share the module field of a jump entry with real module numbers, so a module
// number must stay below 0xFFFE to be told apart from them.
constexpr uint16_t kAddressEntry = 0xFFFE;
constexpr uint16_t kEndEntry = 0xFFFF;
constexpr uint16_t kNoRow = 0xFFFF;

// Indexed by page row, not by offset from the view's first row; gCursorRow, in contrast, is such
// an offset.
CodeRow gRows[kPageRows];
// Kind of the row above the top row: the top row is rendered as if it followed it.
uint8_t gKindBeforeTop = kRowInstruction;
char gShownFile[kPathSize];
int32_t gShownModule = -1;
int gCursorRow = 0;  // offset from the view's first row
uint16_t gCursorColumn = kMarkColumns;
bool gCursorBarOn = false;

// A bar that lies over one page row: row is -1 while there is none, and saved holds the attributes
// the row had before the bar was laid on it.
struct RowBar {
  int row = -1;
  uint8_t saved[kPageColumns];
};
RowBar gPcBar, gJumpBar;

struct JumpEntry {
  uint16_t module;     // kAddressEntry, kEndEntry or a module number
  uint32_t value;      // address or line of the top row
  uint8_t kindBefore;  // kind of the row above the top row
  uint16_t barRow;     // the highlighted PC row at the time, kNoRow none
};
JumpEntry gJumpHistory[kJumpHistorySize];
int gJumpIndex = 0;

// A cell is two bytes, the character and then its attribute. Nothing is checked here, so column
// and row must lie on the page.
uint8_t* Cell(int column, int row) { return gTextPage + row * kPageRowBytes + column * 2; }

bool SameFile(const char* a, const char* b) { return CompareStringsNoCase(a, b) == 0; }


// The view's rows with their page cells, clipped to the page.
int FirstRow() { return GetViewport(kCodeViewport).top; }
int EndRow() {
  int end = GetViewport(kCodeViewport).end;
  return end > kPageRows ? kPageRows : end;
}
int ViewRows() { return EndRow() > FirstRow() ? EndRow() - FirstRow() : 0; }
bool RowShown(int row) { return row >= FirstRow() && row < EndRow(); }

void BeginRow(int row) {
  LocateCursor(0, row);
  gTextAttribute = kNormalAttribute;
}

void ClearRowTail(int column, int row) {
  for (int c = column < 0 ? 0 : column; c < kPageColumns; ++c) {
    Cell(c, row)[0] = ' ';
    Cell(c, row)[1] = kNormalAttribute;
  }
}

void FillRow(int row, uint8_t attribute) {
  for (int c = 0; c < kPageColumns; ++c) Cell(c, row)[1] = attribute;
}

void SetMarkCells(int row, int count, uint8_t attribute) {
  for (int c = 0; c < count; ++c) Cell(c, row)[1] = attribute;
}

// The row must not carry this bar already: its colours would then be saved as the row's own, and
// removing the bar would leave it on the page. SetRowBar therefore takes the old bar off first,
// and the full redraws set the bar's row to -1.
void HighlightRow(RowBar& bar, int row, uint8_t attribute) {
  for (int c = 0; c < kPageColumns; ++c) bar.saved[c] = Cell(c, row)[1];
  FillRow(row, attribute);
  bar.row = row;
}

// The saved colours go back only if the first cell still has the bar's colour; otherwise the row
// has been repainted since, and old attributes would spoil it. The bar counts as gone in either
// case.
void RestoreRowBar(RowBar& bar, uint8_t attribute) {
  if (bar.row < 0) return;
  if (RowShown(bar.row) && Cell(0, bar.row)[1] == attribute)
    for (int c = 0; c < kPageColumns; ++c) Cell(c, bar.row)[1] = bar.saved[c];
  bar.row = -1;
}

// The cursor row's first four cells from one mark colour to the other; not in disassembly.
void RecolourCursorMark(uint8_t from, uint8_t to) {
  // Cells with another colour than from are left alone, so a cursor on the PC row does not break
  // the PC bar. RemovePcBar makes up for the mark colour that was not applied there.
  if (gCodeViewMode != kCodeViewSource) return;
  int row = FirstRow() + gCursorRow;
  if (!RowShown(row)) return;
  for (int c = 0; c < 4; ++c)
    if (Cell(c, row)[1] == from) Cell(c, row)[1] = to;
}

// The symbol text without its surrounding blanks; a text of nothing but blanks becomes empty,
// which RenderAsmRow takes as no label.
std::string NearestSymbolText(uint32_t address, bool allowOffset) {
  std::string name;
  AppendNearestSymbol(name, address, allowOffset);
  size_t begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  size_t end = name.find_last_not_of(' ');
  return name.substr(begin, end - begin + 1);
}

}  // namespace

// One address can take up to three rows, and the kind of the row above decides which comes next:
// label, then source line, then instruction. With a symbol and a source line at 0x1000, three rows
// hold the value 0x1000; the first two return 0x1000 again, and the instruction row returns 0x1000
// plus its length. The row above must therefore be rendered first, or gKindBeforeTop be set for
// the top row.
uint32_t RenderAsmRow(int row) {
  uint32_t address = gRows[row].value;
  uint8_t before = row > FirstRow() ? gRows[row - 1].kind : gKindBeforeTop;
  BeginRow(row);
  uint8_t kind = kRowInstruction;
  uint32_t next = address;
  // A label is looked up only below an instruction row; below a label or a source line the same
  // address would otherwise print its label again and the view would never advance.
  std::string label = before == kRowInstruction ? NearestSymbolText(address, false) : std::string();
  if (!label.empty()) {
    kind = kRowLabel;
    ConsolePutString(label.c_str());
    ConsolePutChar(':');
  } else if (before != kRowSourceLine && PrintSourceLineText(address)) {
    kind = kRowSourceLine;
  } else {
    // FormatListingLine reads and advances gCodeViewAddress, which is also the view's top address.
    // It is borrowed for this row and put back, and the advanced value becomes the address of the
    // next row.
    uint32_t listingAddress = gCodeViewAddress;
    std::string line;
    gCodeViewAddress = address;
    FormatListingLine(true, line);
    next = gCodeViewAddress;
    gCodeViewAddress = listingAddress;
    ConsolePutString(line.c_str());
  }
  gRows[row].kind = kind;
  ClearRowTail(gCursorX, row);
  if (kind == kRowInstruction) {
    // The breakpoint colour goes on before the PC bar, so that the bar saves it and it reappears
    // when the bar leaves the row.
    if (FindEnabledBreakPoint(address) >= 0) FillRow(row, kBreakBarAttribute);
    if (address == InstructionPc()) HighlightRow(gPcBar, row, kPcBarAttribute);
  }
  return next;
}

namespace {

void RedrawAsmView() {
  int first = FirstRow(), end = EndRow();
  // Entries are emptied before drawing starts, because a target-memory error can end the loop
  // early; rows not reached then do not keep addresses of the previous picture.
  for (int r = first; r < end; ++r) gRows[r] = {0, kRowInstruction};
  gPcBar.row = -1;
  gJumpBar.row = -1;
  uint32_t address = gCodeViewAddress;
  for (int r = first; r < end; ++r) {
    // RenderAsmRow takes its address from the row entry, so the entry must be filled first.
    gRows[r].value = address;
    address = RenderAsmRow(r);
  }
  SetCodeTitle(NearestSymbolText(gCodeViewAddress, true).c_str());
}

bool BreakpointOnLine(uint32_t line) {
  for (int i = 0; i < gBreakPointCount; ++i) {
    const BreakPointEntry& e = gBreakPoints[i];
    // The test for module >= 0 matters when the shown file belongs to no module: gShownModule is
    // then -1, and a breakpoint with module -1 would match on its line number alone.
    if (e.state == 1 && e.module >= 0 && e.module == gShownModule && e.line == line) return true;
  }
  return false;
}

}  // namespace

bool RenderSourceRow(int row, uint32_t line) {
  BeginRow(row);
  uint16_t readMode = gSourceReadMode;
  gSourceReadMode = 1;
  int read = ReadSourceLine(gShownFile, line);
  gSourceReadMode = readMode;
  ClearRowTail(read ? gCursorX : 0, row);
  // A row without a line gets the value 0, which SourceRowOfLine and CodeRowAddress treat as no
  // line.
  gRows[row] = {read ? line : 0, kRowSourceLine};
  if (!read) return false;
  if (BreakpointOnLine(line)) {
    FillRow(row, kBreakBarAttribute);
    // The mark columns get their usual colour back on a breakpoint row, since the cursor mark is
    // applied only to cells that have kMarkAttribute.
    SetMarkCells(row, kMarkColumns, kMarkAttribute);
  }
  if (line == gPcLine) HighlightRow(gPcBar, row, kPcBarAttribute);
  return true;
}

namespace {

// The shown file's record, or null when it has no module or its number is out of range.
// gCurrentModule is kept across the lookup, so asking for the record does not change the current
// module.
ModuleRecord* ShownModuleRecord() {
  if (gShownModule < 0 || gShownModule >= gModuleCount) return nullptr;
  uint16_t current = gCurrentModule;
  ModuleRecord* m = GetModuleRecord(static_cast<uint32_t>(gShownModule));
  gCurrentModule = current;
  return m;
}

void SaveSourceViewState() {
  ModuleRecord* m = ShownModuleRecord();
  if (!m) return;
  m->viewLine = gSourceTopLine;
  m->viewWord1 = gCursorColumn;
  m->viewWord2 = static_cast<uint16_t>(gCursorRow);
  // The scroll column is stored with kMarkColumns added: a scroll of 10 is kept as 15 and comes
  // back as 10. RestoreSourceViewState reads a stored value below 5, such as the 0 of a record
  // never saved, as no scroll.
  m->viewWord3 = static_cast<uint16_t>(gCodeViewScrollColumn + kMarkColumns);
}

void RestoreSourceViewState() {
  ModuleRecord* m = ShownModuleRecord();
  gSourceTopLine = m && m->viewLine ? m->viewLine : 1;
  gCursorColumn = m && m->viewWord1 >= kMarkColumns ? m->viewWord1 : kMarkColumns;
  gCursorRow = m ? m->viewWord2 : 0;
  gCodeViewScrollColumn = m && m->viewWord3 >= kMarkColumns ? m->viewWord3 - kMarkColumns : 0;
  // The view may have become smaller since the row was saved; a row that no longer fits goes back
  // to the first one.
  if (gCursorRow >= ViewRows()) gCursorRow = 0;
}

// Makes file the shown one and finds its module, -1 if there is none. FindModuleByName delivers
// the number in gCurrentModule, which is read and then put back; gCurrentModuleFile, however,
// changes to the new file.
void TakeShownFile(const char* file) {
  CopyString(gShownFile, sizeof gShownFile, file);
  uint16_t current = gCurrentModule;
  gShownModule = FindModuleByName(file) ? gCurrentModule : -1;
  gCurrentModule = current;
  CopyString(gCurrentModuleFile, sizeof gCurrentModuleFile, file);
}

// The last instruction row that shows address, -1 none.
void ShowDisassemblyAt(uint32_t address) {
  SetCodeViewMode(kCodeViewDisassembly);
  gCodeViewAddress = address;
  RefreshAsmView(kRowInstruction);
}

// The front end may show the execution point in the twin code window instead.
void AskForTwinWindow(int otherFile, uint32_t pc) {
  if (!gInConsole) return;
  gRequestCode = REQ_CHECK_CODE_ADDRESS;
  gRequestArg1 = otherFile;
  gRequestArg2 = gStopDisplayMark;
  gRequestArg3 = static_cast<intptr_t>(pc);
  // Cleared before the first request, so that a front end that sets no result counts as declining
  // and no switch is requested.
  gRequestResult = 0;
  YieldToGui();
  if (gRequestResult == 0) return;
  gRequestCode = REQ_SWITCH_CODE_WINDOW;
  YieldToGui();
}

void ShowPcInSource(const char* file, uint32_t line, uint32_t top, uint32_t pc) {
  SetCodeViewMode(kCodeViewSource);
  // Set before drawing, because RenderSourceRow lays the PC bar on the row whose line equals
  // gPcLine.
  gPcLine = static_cast<uint16_t>(line);
  // A file whose line cannot be read leaves the execution point in the disassembly.
  if (ShowSourceFile(file, top, false) != 0) {
    gPcLine = kPcLineElsewhere;
    ShowDisassemblyAt(pc);
  }
}

void CursorBarOff() { gCursorBarOn = false; }

}  // namespace

// Label and source rows carry the same address as the instruction below them, so the kind is
// compared as well.
int InstructionRowAt(uint32_t address) {
  int found = -1;
  for (int r = FirstRow(); r < EndRow(); ++r)
    if (gRows[r].kind == kRowInstruction && gRows[r].value == address) found = r;
  return found;
}

int SourceRowOfLine(uint32_t line) {
  for (int r = FirstRow(); r < EndRow(); ++r)
    if (gRows[r].kind == kRowSourceLine && gRows[r].value == line && line != 0) return r;
  return -1;
}

uint16_t PcLineIn(const char* file) {
  uint32_t line = 0;
  const char* pcFile = AddressToContainingLine(InstructionPc(), &line);
  return pcFile && SameFile(pcFile, file) ? static_cast<uint16_t>(line) : kPcLineElsewhere;
}

// A row off the page yields an entry with address 0 instead of reading outside gRows.
CodeRow GetCodeRow(int row) { return row >= 0 && row < kPageRows ? gRows[row] : CodeRow{0, kRowInstruction}; }
int CodeViewFirstRow() { return FirstRow(); }
int CodeViewEndRow() { return EndRow(); }

// kindBeforeTop is stored first, since rendering the top row depends on it. It stays stored for
// RefreshCodeView, so that a later redraw begins with the same kind of row.
void RefreshAsmView(uint8_t kindBeforeTop) {
  CodeOutputScope out;
  gKindBeforeTop = kindBeforeTop;
  RunGuardedRegion(AfterAbort::Skip, RedrawAsmView);
}

// Shows file from line, or from its remembered line when line is 0. A change of file first saves
// the old file's position and then loads the new one's, so the order of these steps matters: both
// use gShownModule. An empty view returns 0 without reading anything.
int ShowSourceFile(const char* file, uint32_t line, bool reset) {
  CodeOutputScope out;
  if (!SameFile(file, gShownFile)) {
    if (gCodeViewMode == kCodeViewSource && gShownFile[0]) {
      HideCursorMark();
      SaveSourceViewState();
    }
    TakeShownFile(file);
    RestoreSourceViewState();
  }
  int first = FirstRow(), end = EndRow();
  if (first >= end) return 0;
  uint32_t top = line ? line : gSourceTopLine;
  // The first row is tried before the view changes; a line that cannot be read leaves it as it was.
  uint8_t savedRow[kPageRowBytes];
  std::memcpy(savedRow, Cell(0, first), sizeof savedRow);
  CodeRow savedEntry = gRows[first];
  int pcBarRow = gPcBar.row;
  // The bar is forgotten while the first row is tried, since a successful redraw replaces its row.
  // On failure RenderSourceRow returns before laying a bar, so gPcBar.saved is still valid and
  // restoring the row number is enough.
  gPcBar.row = -1;
  if (!RenderSourceRow(first, top)) {
    std::memcpy(Cell(0, first), savedRow, sizeof savedRow);
    gRows[first] = savedEntry;
    gPcBar.row = pcBarRow;
    return 1;
  }
  if (reset) {
    gCursorColumn = kMarkColumns;
    gCodeViewScrollColumn = 0;
  }
  gJumpBar.row = -1;
  gSourceTopLine = top;
  SetCodeTitle(gShownFile);
  int lastLineRow = first;
  for (int r = first + 1; r < end; ++r)
    if (RenderSourceRow(r, top + static_cast<uint32_t>(r - first))) lastLineRow = r;
  // The cursor stays on a line: a view that now ends its file above the cursor's row takes it up.
  if (gCursorRow > lastLineRow - first) gCursorRow = lastLineRow - first;
  // The rows were drawn with plain mark colours, so the cursor mark has to be applied anew.
  ShowCursorMark();
  return 0;
}

int ShowSourceFileLine(const char* file, uint32_t line) {
  SetCodeViewMode(kCodeViewSource);
  gPcLine = PcLineIn(file);
  return ShowSourceFile(file, line, false);
}

// The name is copied first, so the calls below do not depend on the caller's buffer staying
// unchanged. Unlike ShowSourceFileLine, this leaves gPcLine as it is.
int ShowSourceAt(const char* file, uint32_t line) {
  char name[kPathSize];
  CopyString(name, sizeof name, file);
  SetCodeViewMode(kCodeViewSource);
  return ShowSourceFile(name, line, false);
}

// Switches the state but draws nothing; the caller must redraw. The source position is saved on
// leaving source mode and loaded on entering it, both for gShownModule, so a caller that wants
// another file calls ShowSourceFile afterwards.
void SetCodeViewMode(uint16_t mode) {
  if (mode == gCodeViewMode) return;
  if (gCodeViewMode == kCodeViewSource) SaveSourceViewState();
  if (mode == kCodeViewSource) RestoreSourceViewState();
  gCodeViewMode = mode;
  gCodeViewKind = mode == kCodeViewSource ? kViewKindSource : kViewKindDisassembly;
  gCodeViewSourceMode = mode == kCodeViewSource ? 1 : 0;
}

void RefreshCodeView() {
  if (gCodeViewRedrawLock) return;
  if (gCodeViewMode == kCodeViewDisassembly) {
    RefreshAsmView(gKindBeforeTop);
  } else if (gCodeViewMode == kCodeViewSource) {
    ShowSourceFile(gShownFile, gSourceTopLine, false);
  }
}

// Does nothing while output goes to a viewport other than the console or the code view. A pending
// error is set aside during the drawing and put back at the end, so neither affects the other.
void ShowExecutionPoint(const char* file, uint32_t line) {
  if (gCurrentViewport != 0 && gCurrentViewport != kCodeViewport) return;
  int16_t savedError = gErrorFlag;
  gErrorFlag = 0;
  {
    CodeOutputScope out;
    bool haveFile = file && *file;
    uint32_t third = static_cast<uint32_t>(ViewRows() / 3);
    uint32_t top = line > third ? line - third : 1;
    uint32_t pc = InstructionPc();
    // The bar must go while the mode and rows are still those it was drawn in, because RemovePcBar
    // chooses the mark colours by mode.
    RemovePcBar();
    if (gCodeViewMode == kCodeViewNone) {
      if (gCodeViewKind == kViewKindSource && haveFile)
        ShowPcInSource(file, line, top, pc);
      else
        ShowDisassemblyAt(pc);
    } else if (gCodeViewMode == kCodeViewDisassembly) {
      AskForTwinWindow(0, pc);
      int row = InstructionRowAt(pc);
      if (gCodeViewKind == kViewKindSource && haveFile)
        ShowPcInSource(file, line, top, pc);
      else if (row >= 0)
        SetRowBar(row, kPcBarAttribute);
      else
        ShowDisassemblyAt(pc);
    } else {
      bool otherFile = haveFile && !SameFile(file, gShownFile);
      AskForTwinWindow(otherFile ? 1 : 0, pc);
      if (!haveFile) {
        ShowDisassemblyAt(pc);
      } else if (otherFile) {
        ShowPcInSource(file, line, top, pc);
      } else {
        // The file is already shown, so if the line is on screen the bar alone moves and the text
        // stays still; a redraw is needed only when the line is outside the view.
        gPcLine = static_cast<uint16_t>(line);
        int row = SourceRowOfLine(line);
        if (row >= 0)
          SetRowBar(row, kPcBarAttribute);
        else
          ShowPcInSource(file, line, top, pc);
      }
    }
    // Recorded last, when the mode, top row and PC bar are those of the new stop.
    PushJumpHistory();
  }
  // The caller asks the front end for one refresh of the views once the stop is shown.
  gErrorFlag = savedError;
}

void ShowExecutionPointAtPc(uint32_t pc) {
  uint32_t line = 0;
  // Bit 0 is cleared for the lookup, so an odd PC value finds the line of the halfword it lies in.
  const char* file = AddressToContainingLine(pc & ~1u, &line);
  char name[kPathSize] = "";
  if (file) CopyString(name, sizeof name, file);
  ShowExecutionPoint(file ? name : nullptr, line);
}

void SetRowBar(int row, uint8_t attribute) {
  if (!RowShown(row)) return;
  if (attribute == kJumpBarAttribute) {
    RemoveJumpBar();
    HighlightRow(gJumpBar, row, attribute);
  } else {
    RemovePcBar();
    HighlightRow(gPcBar, row, attribute);
  }
}

void RemovePcBar() {
  if (gPcBar.row < 0) return;
  if (gCodeViewMode == kCodeViewSource) {
    bool cursorRow = gPcBar.row - FirstRow() == gCursorRow;
    // The cursor may have come to or left this row while the bar covered it, and the mark
    // functions skip cells in the bar's colour. The first four saved colours are therefore set
    // from the present cursor position rather than from the time the bar was laid.
    for (int c = 0; c < 4; ++c) gPcBar.saved[c] = cursorRow ? kCursorMarkAttribute : kMarkAttribute;
  }
  RestoreRowBar(gPcBar, kPcBarAttribute);
}

void RemoveJumpBar() { RestoreRowBar(gJumpBar, kJumpBarAttribute); }

void ShowCursorMark() { RecolourCursorMark(kMarkAttribute, kCursorMarkAttribute); }

void HideCursorMark() { RecolourCursorMark(kCursorMarkAttribute, kMarkAttribute); }

bool SetCodeCursorBar(bool on) {
  bool was = gCursorBarOn;
  gCursorBarOn = on;
  return was;
}

void InitJumpHistory() {
  for (JumpEntry& e : gJumpHistory) e = {kEndEntry, 0, 0, kNoRow};
  gJumpIndex = 0;
}

void ResetJumpHistory() { InitJumpHistory(); }

void PushJumpHistory() {
  // Entry 0 is the newest position and the oldest drops off the end. The index returns to 0 even
  // after stepping back, and the entries stepped over stay in the list behind the new one.
  std::memmove(&gJumpHistory[1], &gJumpHistory[0], sizeof gJumpHistory[0] * (kJumpHistorySize - 1));
  bool source = gCodeViewMode == kCodeViewSource;
  int first = FirstRow();
  gJumpHistory[0] = {
      source ? static_cast<uint16_t>(gShownModule < 0 ? kEndEntry : gShownModule) : kAddressEntry,
      source ? gSourceTopLine : gRows[first].value,
      source ? static_cast<uint8_t>(kRowInstruction) : gKindBeforeTop,
      gPcBar.row >= 0 ? static_cast<uint16_t>(gPcBar.row) : kNoRow,
  };
  gJumpIndex = 0;
}

// Back means a higher index, forward a lower one. At either end of the list, or at an entry marked
// kEndEntry, it returns 0 before touching the view. gJumpIndex changes only after the target has
// been shown, so a source line that cannot be read does not count as a step.
int StepJumpHistory(bool forward) {
  int index = forward ? gJumpIndex - 1 : gJumpIndex + 1;
  if (index < 0 || index >= kJumpHistorySize || gJumpHistory[index].module == kEndEntry) return 0;
  const JumpEntry& e = gJumpHistory[index];
  CodeOutputScope out;
  RemovePcBar();
  if (e.module == kAddressEntry) {
    SetCodeViewMode(kCodeViewDisassembly);
    gCodeViewAddress = e.value;
    RefreshAsmView(e.kindBefore);
  } else {
    ModuleRecord* m = GetModuleRecord(e.module);
    if (!m) return 0;
    char name[kPathSize];
    GetModuleName(m, name, sizeof name);
    SetCodeViewMode(kCodeViewSource);
    if (ShowSourceFile(name, e.value, false) != 0) return 0;
  }
  gJumpIndex = index;
  // Older positions show where the PC bar was at that time, in the jump colour. Entry 0 gets no
  // jump bar.
  if (gJumpIndex != 0 && e.barRow != kNoRow) SetRowBar(e.barRow, kJumpBarAttribute);
  return 1;
}

void SetCodeTitle(const char* name) {
  // One leading byte 0xFE or 0xFF is skipped before the test for an empty name, so a name made of
  // that byte alone also gets the view's own title.
  if (name && (static_cast<uint8_t>(name[0]) == 0xFE || static_cast<uint8_t>(name[0]) == 0xFF)) ++name;
  if (!name || !*name) name = LoadStringText(kCodeTitleText);
  CopyWholeCharacters(gCodeTitle, sizeof gCodeTitle, name);
}

void ResetCodeView() {
  gCodeViewMode = kCodeViewNone;
  gCodeViewKind = kViewKindDisassembly;
  gCodeViewSourceMode = 0;
  gCodeViewRedrawLock = 0;
  gPcLine = kPcLineElsewhere;
  gSourceTopLine = 1;
  gShownFile[0] = 0;
  gShownModule = -1;
  gCursorRow = 0;
  gCursorColumn = kMarkColumns;
  gCursorBarOn = false;
  gKindBeforeTop = kRowInstruction;
  gPcBar.row = gJumpBar.row = -1;
  for (CodeRow& r : gRows) r = {0, kRowInstruction};
  InitJumpHistory();
  SetCodeTitle(nullptr);
}

void ShowLoadedProgram(int haveLineTables) {
  if (haveLineTables && gCurrentModuleFile[0]) {
    CodeOutputScope out;
    RemovePcBar();
    ResetJumpHistory();
    // An empty name makes ShowSourceFile take the file as a new one even if its name is unchanged:
    // the module is looked up again, and the position from before the load is not saved there.
    gShownFile[0] = 0;
    gCodeViewKind = kViewKindSource;
    ShowSourceFileLine(gCurrentModuleFile, 1);
    PushJumpHistory();
    return;
  }
  SetCodeAddress(gTargetRegs[kRowPc], 1);
}

void ShowCodeViewAtStart() {
  SetCodeViewMode(kCodeViewDisassembly);
  RefreshAsmView(kRowInstruction);
}

void InstallCodeViewSeams() {
  gEngineSeams.codeCursorBarOff = CursorBarOff;
  gEngineSeams.showCodeViewAtStart = ShowCodeViewAtStart;
}

int CodeCursorRow() { return gCursorRow; }

// The upper limit is applied before the lower one, so a view without rows, where last is -1, ends
// up with 0.
void SetCodeCursorRow(int offset) {
  int last = ViewRows() - 1;
  gCursorRow = offset > last ? last : offset;
  if (gCursorRow < 0) gCursorRow = 0;
}

uint16_t CodeCursorColumn() { return gCursorColumn; }

void SetCodeCursorColumn(uint16_t column) { gCursorColumn = column < kMarkColumns ? kMarkColumns : column; }

bool CodeCursorBarOn() { return gCursorBarOn; }

const char* ShownSourceFile() { return gShownFile; }

namespace {

// A line read for the view's own use: the caller's read mode and command line come back, also
// after an abort.
class CopyReadScope {
 public:
  CopyReadScope() : mode_(gSourceReadMode) {
    std::memcpy(savedLine_, gDispatchLine, sizeof savedLine_);
    gSourceReadMode = 2;
  }
  ~CopyReadScope() {
    gSourceReadMode = mode_;
    std::memcpy(gDispatchLine, savedLine_, sizeof savedLine_);
  }
  CopyReadScope(const CopyReadScope&) = delete;
  CopyReadScope& operator=(const CopyReadScope&) = delete;

 private:
  uint16_t mode_;
  char savedLine_[kLineSize];
};

}  // namespace

bool CopyShownSourceLine(uint32_t line, char* text, uint32_t size) {
  if (size == 0) return false;
  if (const char* cached = GetCachedSourceLine(line)) {
    CopyString(text, size, cached);
    return true;
  }
  // Opened only when the cache has no such line. In read mode 2 the line arrives in gDispatchLine,
  // which holds the caller's command line; the text must be copied out before the scope ends and
  // restores that buffer.
  CopyReadScope scope;
  if (!ReadSourceLine(gShownFile, line)) return false;
  CopyString(text, size, gDispatchLine);
  return true;
}

void SetCodeRow(int row, CodeRow entry) {
  if (row >= 0 && row < kPageRows) gRows[row] = entry;
}

// In source mode a blank row has no address, and neither does a line for which LineToAddress finds
// nothing; *address is then left unchanged.
bool CodeRowAddress(int row, uint32_t* address) {
  if (!RowShown(row)) return false;
  const CodeRow entry = gRows[row];
  if (gCodeViewMode == kCodeViewDisassembly) {
    *address = entry.value;
    return true;
  }
  if (gCodeViewMode != kCodeViewSource || entry.value == 0) return false;
  uint32_t found = 0;
  const int32_t line = LineToAddress(gShownFile, entry.value, &found);
  // 0xFFFF: a module without line entries (a file shown by name) has no code at all.
  if (line <= 0 || line == 0xFFFF) return false;
  *address = found;
  return true;
}

uint8_t CodeKindBeforeTop() { return gKindBeforeTop; }

void SetCodeKindBeforeTop(uint8_t kind) { gKindBeforeTop = kind; }

// With view rows 2 to 11 and up set, rows 3 to 11 move to 2 to 10 and row 11 is uncovered. The
// caller keeps gSourceTopLine, gCodeViewAddress and gKindBeforeTop in step, as they are not
// changed here. A view of fewer than two rows is left alone.
void ScrollCodeView(bool up) {
  const int first = FirstRow(), last = EndRow() - 1;
  if (last <= first) return;
  const int from = up ? first + 1 : first, to = up ? first : first + 1;
  if (gInConsole) {
    gRequestCode = REQ_REPAINT_TEXT;
    gRequestArg1 = 1;
    // Source row in the low 16 bits and destination row above them: moving row 3 to row 2 gives
    // 0x20003.
    gRequestArg2 = from | (to << 16);
    gRequestArg3 = last;
    YieldToGui();
  }
  const int moved = last - first;
  // The two ranges overlap in all but one row, which memmove allows and memcpy does not.
  std::memmove(Cell(0, to), Cell(0, from), static_cast<size_t>(moved) * kPageRowBytes);
  std::memmove(&gRows[to], &gRows[from], static_cast<size_t>(moved) * sizeof gRows[0]);
  const int uncovered = up ? last : first;
  ClearRowTail(0, uncovered);
  gRows[uncovered] = {0, kRowInstruction};
  for (RowBar* bar : {&gPcBar, &gJumpBar}) {
    if (bar->row < 0) continue;
    // The bar's colours moved with the page cells, so its row number must follow for a later
    // removal to find it; a bar pushed out of the view is forgotten.
    bar->row += to - from;
    if (!RowShown(bar->row)) bar->row = -1;
  }
}

int32_t ShownSourceModule() { return gShownModule; }

// The module comes from the caller and is not looked up. Since the name then matches, a following
// ShowSourceFile for this file neither saves nor loads a remembered position.
void SetShownSource(const char* file, int32_t module) {
  CopyString(gShownFile, sizeof gShownFile, file);
  gShownModule = module;
}

int CodeJumpBarRow() { return gJumpBar.row; }

// Suitable only before a redraw: on a page that stays as it is, the bar's colours could no longer
// be taken off.
void ForgetCodeBars() { gPcBar.row = gJumpBar.row = -1; }

void ClearCodeRows() {
  for (int row = FirstRow(); row < EndRow(); ++row) {
    ClearRowTail(0, row);
    gRows[row] = {0, kRowInstruction};
  }
}
