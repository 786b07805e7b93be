// The text page: the engine's character screen of 160 rows of 200 cells, which the front end
// only paints. Viewports say where the next byte lands: 0 the command region (the console),
// 1 the code region, 2 a region that ignores line feeds, 3 scratch over the whole page.
#pragma once
#include <cstdint>

constexpr int kPageColumns = 200;
constexpr int kPageRows = 160;
constexpr int kPageRowBytes = kPageColumns * 2;
constexpr int kMaxConsoleRows = 159;
constexpr int kViewportCount = 4;

// A cell is two bytes: the character, then the attribute (low nibble foreground, high nibble
// background). Cell (column c, row r) lies at r * kPageRowBytes + c * 2.
extern uint8_t gTextPage[kPageRows * kPageRowBytes];

// Geometry. The front end sets the rows of its two windows and calls SetConsoleGeometry.
extern uint16_t gCaptureLimit;  // column count, always 200
extern uint16_t gConsoleRows;   // code rows + command rows, at most 159
extern uint16_t gCodeRows, gCommandRows;
// Both regions' rows until a front end's windows give theirs.
constexpr uint16_t kInitialRegionRows = 10;

struct Viewport {
  uint16_t cursorX, cursorY, top, end;  // end: the first row below the region
};

// The current viewport's words.
extern uint16_t gCursorX, gCursorY;
extern uint16_t gViewTop, gViewEnd;
extern uint16_t gViewWidth;       // columns that are stored; the rest are clipped
extern uint16_t gTextAttribute;   // 7 by default; 0xFFFF while a colour byte is awaited
extern uint16_t gCurrentViewport;
// Set by the code view while it shows source; a tab in the code region otherwise counts its
// stops from column 5 (after the address column).
extern uint8_t gCodeViewSourceMode;

// Viewports back to their initial slots, viewport 0 current, attribute 7, empty stack.
void ResetViewports();
// Zero-fills the page, resets the viewports and empties the scroll-back ring.
void AllocTextPage();
// Recomputes the regions after a window of kind changedKind (11 the command window) changed
// its rows; the other region gives way when both do not fit.
void SetConsoleGeometry(int changedKind);
// The command region begins at row top; the code region ends on the row above it.
void SetCommandRegionTop(int top);
// Blanks the rows of the current viewport; the cursor goes to its top row.
void ClearViewport();
// Blanks the first n rows with attribute 7.
void ClearTextRows(int n);

void LocateCursor(int column, int row);
// Row of the command region where the prompt stands.
int ConsoleLastRow();
// Top and end rows of viewport n, wherever its words are held now.
Viewport GetViewport(int n);

// Saves the current viewport into slot a, loads slot b; returns the new cell offset.
uint32_t ExchangeViewport(int a, int b);
// Output back to viewport 0 (every abort does this).
void RestoreDefaultViewport();
// flag 0: push, take attribute, the full width and viewport 3; flag 1: pop. At most 3 pushes.
void SwitchViewport(uint16_t attribute, int flag);

// Writes one byte at the cursor of the current viewport (control and colour bytes included).
void PutPageChar(uint8_t c);
// The console's screen writer: the page and, for viewport 0, the scroll-back ring.
void PutScreenChar(uint8_t c);
// PutScreenChar for each of n printable ASCII bytes (0x20-0x7E) in viewport 0.
void PutScreenText(const uint8_t* text, uint32_t n);

// Writes text (up to a line feed) into one row from column 0 with attribute 7 and blanks the
// rest of the row; the cursor and the attribute stay as they were.
void DrawPageRow(int row, const uint8_t* text, uint32_t length);

// Attribute byte of a cell.
uint8_t GetPageCell(int column, int row);
void SetPageCell(int column, int row, uint8_t attribute);

// Reverse video for the cell (and its second half when it holds a double-byte character).
void ShowBlockCursor(int column, int row);
void HideBlockCursor();

// Sees every byte offered to the console screen of viewport 0; nullptr for none.
void SetConsoleScreenObserver(void (*observer)(uint8_t c));

// Inside the engine: asks the front end to refresh its list views, and lets it do so.
void RequestRefresh();
