// The scroll-back ring: the last 16384 bytes of command-region output, kept as whole lines, from
// which the command window is scrolled back.
#pragma once
#include <cstdint>

constexpr uint32_t kScrollBackSize = 16384;

void ResetScrollBack();
// Appends one byte of console output (a backspace takes the last byte back).
void PutScrollBackChar(uint8_t c);
// The same for n printable bytes (no line feed, no backspace), the first written at column x.
void PutScrollBackText(const uint8_t* text, uint32_t n, uint32_t x);
// Complete lines held.
int ScrollBackLineCount();
// Line n as it was written, control and colour bytes included: 1 the oldest line held,
// ScrollBackLineCount() + 1 the live line. At most size - 1 bytes and a NUL go into text;
// the result is their count, -1 when there is no line n.
int GetScrollBackLine(int n, char* text, uint32_t size);

// The view keys: they browse the command window, or act on the code view while its cursor bar
// is on. toStart / toEnd jump to the oldest / newest lines.
void ScrollViewPageUp(int toStart);
// 3 when the window already shows the live end.
int ScrollViewPageDown(int toEnd);
// 1 when the window's rows moved.
int ScrollViewLineUp();
// At the live end of the command window it continues the last memory dump or trace listing
// instead.
int ScrollViewLineDown();
// The command window to a scroll-bar position (0-1000): its bottom row shows that share of the
// lines, never less than a window of them.
void ScrollViewToPosition(int value);
bool BrowsingScrollBack();
// Lines numbered as GetScrollBackLine numbers them. The command window's row that shows line
// (-1 none), and the line its last row shows (at the live end the live line).
int CommandAreaRowOfLine(int line);
int CommandAreaBottomLine();
// The command window shows the scroll-back from line top; from the live end's top on it shows
// its live rows again.
void RedrawCommandArea(int top);
// Puts the rows the window showed before browsing back (new output and size changes).
void ReturnToLiveEnd();

// After a size change: the newest complete lines into the command region's rows above row (the
// newest just above it), in the plain attribute.
void RedrawLinesAbove(int row);
// Posts the command window's scroll position (thousandths) inside the engine; the live end's
// position only when it changed.
void UpdateCommandScrollBar();
// The same, posted even when the front end had it already.
void RepostCommandScrollBar();
