// The code view's cursor and scrolling: the view keys while its cursor bar is on, the code
// window's scroll bar, and the mouse and mode events of the code windows.
#pragma once
#include <cstdint>
#include <string>

// Sets gCodeViewAddress to the address of the row `rows` rows above the top row and returns
// the kind of row that renders it (the kind to pass to RefreshAsmView).
uint8_t FindTopAddressBack(int rows);

// Page moves: a page less one row, or with toEdge to the start or the end. 3 when the view
// already showed that page (the cursor then goes to its first or last row).
int CodeViewPage(bool down, bool toEdge);
// The cursor one row down or up; at the view's edge the view moves one line instead. 1 when
// the view's rows moved.
int CodeViewLine(bool down);

// Key action 29: the cursor bar on (with its row inside the view) or off.
void ToggleCodeCursor();
// The cursor mark shown or hidden on the cursor row (source mode only).
void SetCursorMark(bool on);
// The source view scrolls sideways in steps of 5 columns until the cursor's text column shows.
void ScrollSourceToCursor();
// Between source and disassembly, at the cursor row (atCursor) or at the execution point.
void SwitchCodeViewMode(bool atCursor);

// The code window's scroll position in thousandths: source mode by the top line in the file,
// disassembly by the top address in its memory-map range (0 outside the map). Callable from
// the front end outside the engine.
int UpdateCodeScrollBarOutside();
// Posts that position to the front end (inside the engine; outside it does nothing).
void UpdateCodeScrollBar();

// Line n of the shown file as the view lays it out (tabs to the next multiple of 8), without
// changing the view; empty when it cannot be read.
std::string ShownLineCells(uint32_t line);

// The engine's seams of the code view: the view keys, the key actions and the GUI events.
void InstallCodeViewScrollSeams();
