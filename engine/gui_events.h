// GUI events: input codes from 0x8000 up that the front end leaves in gKeyCode for the engine.
#pragma once
#include <cstdint>

// Where the code view and the breakpoints take events over. Unset, the event does nothing.
struct GuiEventSeams {
  // Around a scroll event: the code view hides its cursor mark, keeps its cursor row and
  // cursor bar, and points the bar at itself when a code window posted the event (away from
  // itself when the command window did); endScroll puts them back. Owner: the code view, as
  // for every entry up to jumpToFrame.
  void (*beginScroll)(bool fromCodeWindow) = nullptr;
  void (*endScroll)() = nullptr;
  // A line scroll of a code window first puts the cursor on the view's last or first row, so
  // that the view moves.
  void (*cursorToEdgeRow)(bool last) = nullptr;
  // The code window's scroll bar: its thumb released at value (0-1000), and its position
  // posted again.
  void (*thumbPosition)(int value) = nullptr;
  void (*updateScrollBar)() = nullptr;
  // A click at the page cell (column, row), in the command or the code region.
  void (*click)(int column, int row) = nullptr;
  // The code window's display mode: 0 source, 1 disassembly.
  void (*setMode)(int mode) = nullptr;
  // A mouse selection in a code window ends (true) or begins.
  void (*selection)(bool end) = nullptr;
  // The Back-trace view's selected line.
  void (*jumpToFrame)(const char* line) = nullptr;
  // GEV_MODULE: the module list; a double click at the page cell (column, row). Owner: the
  // source navigation.
  void (*selectModule)() = nullptr;
  void (*doubleClick)(int column, int row) = nullptr;
  // The text of GEV_INSPECT_AT, shown in an Inspect view. Owner: the inspect lines.
  void (*inspectAt)(const char* text) = nullptr;
  // The Break view's operation selector. Owner: the breakpoints.
  void (*breakOperation)(uint16_t selector) = nullptr;
  // An expression a view chose becomes a watch; false when it was refused. Owner: the watch
  // table.
  bool (*addWatch)(const char* text) = nullptr;
};
extern GuiEventSeams gGuiEventSeams;

// Runs the event in gKeyCode (called by the key poll while the line editor waits) and clears it.
// gGuiEventKind names the window that posted it; codes it does not know are taken and ignored.
void HandleGuiEvent();
