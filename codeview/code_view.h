// The code view: viewport 1 of the text page, listing disassembly (with label rows and the
// source lines that start at the listed addresses) or a source file, with the execution-point,
// breakpoint and jump bars and a history of the positions jumped to.
#pragma once
#include <cstdint>

#include "engine/text_page.h"

enum CodeViewModeValue : uint16_t { kCodeViewNone = 0, kCodeViewDisassembly = 1, kCodeViewSource = 2 };
enum CodeViewKindValue : uint16_t { kViewKindDisassembly = 0, kViewKindSource = 2 };
enum CodeRowKind : uint8_t { kRowInstruction = 0, kRowLabel = 1, kRowSourceLine = 2 };

constexpr uint8_t kPcBarAttribute = 96;
constexpr uint8_t kBreakBarAttribute = 15;
constexpr uint8_t kJumpBarAttribute = 32;
constexpr uint8_t kMarkAttribute = 3;
constexpr uint8_t kCursorMarkAttribute = 48;
// Source rows begin with the line number and a bar in these columns.
constexpr int kMarkColumns = 5;
constexpr uint16_t kPcLineElsewhere = 0x8000;
constexpr int kJumpHistorySize = 32;
constexpr int kCodeViewport = 1;

extern uint16_t gCodeViewMode;        // CodeViewModeValue
extern uint16_t gCodeViewKind;        // CodeViewKindValue: what a stop shows
extern uint16_t gCodeViewRedrawLock;  // set: redraws are skipped
extern uint16_t gPcLine;              // kPcLineElsewhere when PC is not in the shown file
extern uint32_t gSourceTopLine;       // line on the view's first row in source mode
extern char gCodeTitle[256];

// What a page row of the view holds: an address, or in source mode the line number.
struct CodeRow {
  uint32_t value;
  uint8_t kind;  // CodeRowKind
};
CodeRow GetCodeRow(int row);
// The page row of the view showing the instruction at address (the last one), or the source
// line; -1 when it is not on screen.
int InstructionRowAt(uint32_t address);
int SourceRowOfLine(uint32_t line);
// The line of the file that holds PC; kPcLineElsewhere when PC lies in no line of it.
uint16_t PcLineIn(const char* file);
// Page rows of the view: [first, end).
int CodeViewFirstRow();
int CodeViewEndRow();

// Output goes to the code viewport while this lives (unless it already did). An abort returns
// output to the console on its own, which is then left alone.
class CodeOutputScope {
 public:
  CodeOutputScope() : switched_(gCurrentViewport == 0), attribute_(gTextAttribute) {
    if (switched_) {
      ExchangeViewport(0, kCodeViewport);
      gCurrentViewport = kCodeViewport;
    }
  }
  ~CodeOutputScope() {
    if (switched_ && gCurrentViewport == kCodeViewport) {
      ExchangeViewport(kCodeViewport, 0);
      gCurrentViewport = 0;
    }
    gTextAttribute = attribute_;
  }
  CodeOutputScope(const CodeOutputScope&) = delete;
  CodeOutputScope& operator=(const CodeOutputScope&) = delete;

 private:
  bool switched_;
  uint16_t attribute_;
};

// Brings the view to the execution point after a stop, step, load or reset; file may be null.
void ShowExecutionPoint(const char* file, uint32_t line);
// The same for PC, with the file and line that contain it.
void ShowExecutionPointAtPc(uint32_t pc);

// Disassembly from gCodeViewAddress; a target-memory error cannot abort the caller.
void RefreshAsmView(uint8_t kindBeforeTop);
// One row of the disassembly at its row entry's address, rendered as the row above it asks;
// returns the address of the row below. Output must go to the code viewport.
uint32_t RenderAsmRow(int row);
// One row of the source view; false when the file has no such line (the row is then blank).
// Output must go to the code viewport.
bool RenderSourceRow(int row, uint32_t line);
// 0, or 1 when the line cannot be read (the view stays as it was).
int ShowSourceFile(const char* file, uint32_t line, bool reset);
// Source mode at line (0 keeps the file's remembered line); remembers the PC line when PC lies
// in that file. 1 when the line cannot be read.
int ShowSourceFileLine(const char* file, uint32_t line);
// The shown file from line (on the view's first row) in source mode, cursor and sideways scroll
// kept. 1 when the line cannot be read.
int ShowSourceAt(const char* file, uint32_t line);
void SetCodeViewMode(uint16_t mode);
// Redraw in the current mode unless the redraw lock is set.
void RefreshCodeView();

void HighlightRow(int row, uint8_t attribute);
void SetRowBar(int row, uint8_t attribute);  // kPcBarAttribute or kJumpBarAttribute
void RemovePcBar();
void RemoveJumpBar();
void ShowCursorMark();
void HideCursorMark();
// The cursor bar: the view keys act on the code view while it is on. Returns the old state.
bool SetCodeCursorBar(bool on);

void InitJumpHistory();
void ResetJumpHistory();
void PushJumpHistory();
// 1 when it moved.
int StepJumpHistory(bool forward);

// Without a name (or an empty one) the view's own title.
void SetCodeTitle(const char* name);

// The cursor: its row as an offset from the view's first row, and in source mode its screen
// column (the text starts at kMarkColumns). A row outside the view is pulled into it.
int CodeCursorRow();
void SetCodeCursorRow(int offset);
uint16_t CodeCursorColumn();
void SetCodeCursorColumn(uint16_t column);
bool CodeCursorBarOn();
// The source file the view shows or showed last ("" none).
const char* ShownSourceFile();
// Line n of that file into text (at most size - 1 bytes and a NUL) without touching the view:
// from the line cache, else read from the file; the reader's mode and the command line it
// copies into stay as they were. False when the file has no such line.
bool CopyShownSourceLine(uint32_t line, char* text, uint32_t size);
// Sets the row entry of a page row of the view.
void SetCodeRow(int row, CodeRow entry);
// The code address of a page row of the view: its own in disassembly, the first code of its
// line (or of the next line that has code) in source mode. False when it has none.
bool CodeRowAddress(int row, uint32_t* address);
// How the top row is rendered: as if a row of this kind stood above it.
uint8_t CodeKindBeforeTop();
void SetCodeKindBeforeTop(uint8_t kind);
// Moves the view's rows by one row, with their row entries and bars (up: towards the first
// row); the uncovered row is left blank for the caller to draw. The front end is told first,
// so that it moves what it shows of them.
void ScrollCodeView(bool up);

// Engine start-up: nothing shown, empty history.
void ResetCodeView();
// After a load: line 1 of the current module in source mode when there are line tables, else
// disassembly at the PC.
void ShowLoadedProgram(int haveLineTables);
// Engine start-up: disassembly at the code address (the PC), drawn once.
void ShowCodeViewAtStart();
// The engine's abort switches the cursor bar off; its start-up shows the view.
void InstallCodeViewSeams();

// The shown file's module, -1 none.
int32_t ShownSourceModule();
// From now on the view shows file (of module); nothing is drawn. The code windows keep it while
// the twin shows the view.
void SetShownSource(const char* file, int32_t module);
// Page row of the jump bar, -1 none.
int CodeJumpBarRow();
// The view's rows blank: what the console wrote there before the view took them (the start-up
// prompt) does not stay.
void ClearCodeRows();
// The bars are forgotten without touching the page: its rows are about to be drawn anew.
void ForgetCodeBars();
