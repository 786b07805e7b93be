// The console screen as the rest of the engine sees it: the cursor of the command region, the
// current viewport and the screen writer. Until the text page and its viewports exist, the
// screen keeps only the cursor of its last row, and every byte it receives goes to the screen
// observer (the engine driver's transcript).
#pragma once
#include <cstdint>

extern uint16_t gCursorX, gCursorY;
extern uint16_t gCurrentViewport;  // 0 the console

// Row of the command region where the prompt stands.
int ConsoleLastRow();
void LocateCursor(int column, int row);
// The console's screen writer (command region and scroll-back).
void PutScreenChar(uint8_t c);
// Output into the viewport that is current when it is not the console.
void PutPageChar(uint8_t c);
// Console output back to viewport 0 (every abort does this).
void RestoreDefaultViewport();

// Sees every byte the console screen receives; nullptr for none.
void SetConsoleScreenObserver(void (*observer)(uint8_t c));
