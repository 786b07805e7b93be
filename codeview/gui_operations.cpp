#include "codeview/gui_operations.h"

#include <cstring>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/code_view_state.h"
#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "target/run/breakpoints.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_entry.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"

namespace {


uint32_t ThirdOfView() { return static_cast<uint32_t>((CodeViewEndRow() - CodeViewFirstRow()) / 3); }

void MoveCursorTo(int row) {
  HideCursorMark();
  SetCodeCursorRow(row - CodeViewFirstRow());
  ShowCursorMark();
}

uint32_t TopLineAround(uint32_t line) {
  uint32_t third = ThirdOfView();
  return line > third ? line - third : 1;
}

// Operation 5: the Memory or Register view's entered values.
void EnterValues() {
  const uint16_t type = UpperAscii(static_cast<char>(gRequestArg3));
  if (!type || !std::strchr("BWDSLT", type)) {
    ReportError(MSG_DATA_ERROR);
    return;
  }
  RadixScope radix(gRequestArg2 == 10 ? 10 : 16);
  const uint32_t address = static_cast<uint32_t>(gRequestArg1);
  // A running target stops for the write and its verify: the GUI side reads a running target's
  // memory as 0xFF bytes, so the verify would fail.
  struct Suspension {
    Suspension() { SuspendTarget(); }
    ~Suspension() { ResumeTarget(); }
  } suspended;
  bool failed = false;
  gRequestResult = static_cast<intptr_t>(WriteEnteredValues(address, type, &failed) - address);
}

// Operation 8: a line of the shown file (digits only), or the disassembly's new top address.
void GoToLine() {
  const char* text = SkipBlanksFrom(gLexPos);
  if (gCodeViewMode == kCodeViewSource) {
    uint32_t line = 0;
    const char* p = text;
    for (; IsDigit(*p) && line <= 0xFFFF; ++p) line = line * 10 + static_cast<uint32_t>(*p - '0');
    if (p == text || *SkipBlanksFrom(p) || line == 0 || line > 0xFFFF) {
      ReportError(MSG_DATA_ERROR);
      return;
    }
    // Tried at the top first: a line the file does not have leaves the view as it was.
    const char* file = ShownSourceFile();
    if (ShowSourceFile(file, line, false) != 0) {
      ReportError(MSG_DATA_ERROR);
      return;
    }
    ShowSourceFile(file, TopLineAround(line), false);
    MoveCursorTo(SourceRowOfLine(line));
    return;
  }
  gLexPos = text;
  uint32_t address = ScanArgument();
  if (gErrorFlag) return;
  if (!CheckMemoryMap(address)) {
    gMemoryAccessError = 0;
    ReportError(MSG_BUS_ERROR);
    return;
  }
  SetCodeViewMode(kCodeViewDisassembly);
  gCodeViewAddress = address;
  RefreshAsmView(kRowInstruction);
}

void ReplayBreakPoints() {
  LoadBreakPoints();
  gErrorFlag = 0;
  gPendingMessage = 0;
}

// Plug-in request 1: the line under the jump bar.
void MarkSourceLine(const char* file, uint32_t line) {
  RemoveJumpBar();
  const bool shown = gCodeViewMode == kCodeViewSource && CompareStringsNoCase(ShownSourceFile(), file) == 0;
  int row = shown ? SourceRowOfLine(line) : -1;
  if (row < 0 && ShowSourceFileLine(file, TopLineAround(line)) == 0) row = SourceRowOfLine(line);
  if (row >= 0) SetRowBar(row, kJumpBarAttribute);
}

// Plug-in request 2: the address's instruction under the cursor and the jump bar.
void MarkAddress(uint32_t address) {
  RemoveJumpBar();
  int row = gCodeViewMode == kCodeViewDisassembly ? InstructionRowAt(address) : -1;
  if (row < 0) {
    SetCodeViewMode(kCodeViewDisassembly);
    gCodeViewAddress = address;
    RefreshAsmView(kRowInstruction);
    row = InstructionRowAt(address);
  }
  if (row < 0) return;
  MoveCursorTo(row);
  SetRowBar(row, kJumpBarAttribute);
}

// Plug-in request 5 steps instructions: a source view shows the disassembly at PC first.
void LeaveSourceView() {
  if (gCodeViewKind != kViewKindSource) return;
  RemovePcBar();
  HideCursorMark();
  SetCodeViewMode(kCodeViewDisassembly);
  SetCodeAddress(InstructionPc(), 1);
}

}  // namespace

void InstallGuiOperations() {
  GuiOperationSeams& s = gGuiOperationSeams;
  s.enterValues = EnterValues;
  s.showExecutionPoint = [] { SetCodeAddress(InstructionPc(), 1); };
  s.goToLine = GoToLine;
  s.loadBreakPoints = ReplayBreakPoints;
  s.saveBreakPoints = [] { SaveBreakPoints(true); };
  s.redrawTextPage = RedrawTextPage;
  s.markSourceLine = MarkSourceLine;
  s.markAddress = MarkAddress;
  s.addBreakPoint = [](uint32_t address) { return AddBreakPoint(address, 1, nullptr) == 0; };
  s.removeBreakPoint = [](uint32_t address) { RemoveBreakPointAt(address); };
  s.requestStop = RequestStopFromFrontEnd;
  s.redrawCodeView = RefreshCodeView;
  s.leaveSourceView = LeaveSourceView;
}
