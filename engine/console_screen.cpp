/*
 * Keeps a cursor position for the console and forwards every screen byte to one optional observer.
 * Nothing is drawn here, and bytes for other viewports are dropped.
 */
#include "engine/console_screen.h"

uint16_t gCursorX = 0, gCursorY = 0;
uint16_t gCurrentViewport = 0;

namespace {
constexpr int kColumns = 200;
constexpr int kDefaultRows = 20;  // code and command regions of 10 rows each
void (*gObserver)(uint8_t) = nullptr;
}  // namespace

int ConsoleLastRow() { return kDefaultRows - 1; }

void LocateCursor(int column, int row) {
  gCursorX = static_cast<uint16_t>(column);
  gCursorY = static_cast<uint16_t>(row);
}

void PutScreenChar(uint8_t c) {
  switch (c) {
    case '\r':
    // Only the column changes; the row stays where LocateCursor put it.
    case '\n': gCursorX = 0; break;
    case '\b':
      if (gCursorX > 0 && gCursorX < kColumns) --gCursorX;
      break;
    default: ++gCursorX; break;
  }
  if (gObserver) gObserver(c);
}

void PutPageChar(uint8_t) {}

void RestoreDefaultViewport() { gCurrentViewport = 0; }

void SetConsoleScreenObserver(void (*observer)(uint8_t)) { gObserver = observer; }
