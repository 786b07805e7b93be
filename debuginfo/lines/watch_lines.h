// The line models of the Watch and Local views: 160 lines of finished text each, built anew at
// every refresh. Lines of pointers, arrays and structures can be expanded into lines of their
// elements and members, down to 15 levels; the expansion state is kept in the line records and
// survives each rebuild, and for the locals of the five functions left last also a change of
// function.
#pragma once
#include <cstdint>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/lines/inspect_lines.h"

constexpr int kModelLines = 160;
constexpr int kModelBuildLimit = 159;
constexpr int kModelTextSize = 200;
constexpr int kModelExpressionSize = kExpressionTextSize;
constexpr int kMaxExpansionDepth = 15;
// Index bit of GetWatchLineText and GetLocalLineText: the line's expression text.
constexpr uint16_t kExpressionTextIndex = 0x8000;

// Flags of a line record.
enum : uint8_t {
  kLineExpanded = 0x01,
  kLineToggle = 0x02,       // asked for by a view, done at the next refresh
  kLinePlaceholder = 0x04,  // the value could not be evaluated
  kLineValid = 0x80,        // an expandable line whose state is known
};

struct WatchLine {
  uint8_t level = 0;  // watch lines start at 1, local lines at 0; each expansion adds 1
  uint8_t flags = 0;
  char expression[kModelExpressionSize] = {};  // the C expression that names the line's object
};

struct LineModel {
  WatchLine records[kModelLines];
  char texts[kModelLines][kModelTextSize] = {};
  uint16_t count = 0;
};
extern LineModel gWatchLines;
extern LineModel gLocalLines;

// Bit 0: local lines show where each variable lives.
extern uint16_t gLocalViewFlags;
constexpr uint16_t kLocalShowLocation = 1;

// Builds the watch model; the line count. While the target runs the model is the one line that
// says so.
uint16_t RefreshWatchLines();
// Builds the local model for the function of the PC; the line count (0 while the target runs).
// top and cursor are the Local view's rows: a change of function saves them for the function
// left and gives those of the function entered.
uint16_t RefreshLocalLines(uint32_t* top, uint16_t* cursor);
// The display text of line index into out (kModelTextSize bytes), or with kExpressionTextIndex
// its expression (kModelExpressionSize bytes); an empty text past the last line.
void GetWatchLineText(char* out, uint16_t index);
void GetLocalLineText(char* out, uint16_t index);
// flag 0: the line's flags; otherwise asks for the line to be expanded or collapsed at the next
// refresh: 1 when it can be, else 0.
int ToggleWatchLine(int flag, uint16_t line);
int ToggleLocalLine(int flag, uint16_t line);
int RequestLineToggle(WatchLine& record, int flag);
// The lines of watch entry (its own and its children) leave the watch model.
void RemoveWatchLines(int entry);

// Empty models, no flags, no history: a new engine's.
void ResetLineModels();

// True while the local model is being built: the variable listing adds its lines through
// AddLocalVariableLine.
bool BuildingLocalLines();
void AddLocalVariableLine(ValueRecord& r, const char* name);
