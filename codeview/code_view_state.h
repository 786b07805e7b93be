// What the code windows need of the code view: its state copied out of and back into the engine
// as the twins take turns, the module or function at the view's cursor for their locks, the page
// laid out again after a size or window change, and the lines their searches read.
#pragma once
#include <cstdint>

#include "codeview/code_view.h"

// Everything that brings the view back as it was; drawing it again gives the same rows.
struct CodeViewState {
  uint16_t mode = kCodeViewNone;
  uint16_t kind = kViewKindDisassembly;
  uint32_t address = 0;       // top address of the disassembly
  uint32_t topLine = 1;       // top line of the source view
  uint16_t scrollColumn = 0;  // first shown text column of the source view
  char currentModuleFile[256] = {};
  char file[256] = {};        // the shown source file and its module
  int32_t module = -1;
  int cursorRow = 0;          // from the view's first row
  uint16_t cursorColumn = kMarkColumns;
  uint8_t kindBeforeTop = kRowInstruction;
  int jumpBarOffset = -1;     // the jump bar's row from the view's first row, -1 none
  uint32_t jumpBarValue = 0;  // what that row showed
};

// restore false: the view's state into record; true: record into the view. The page is not
// drawn: RedrawTextPage follows.
void TransferCodeViewState(CodeViewState& record, bool restore);

enum class LocationVariant { kModule, kFunction };
struct LocationText {
  uint32_t start = 0;  // the range as AddressInRange takes it
  uint32_t size = 0;
  char text[256] = {};  // the module's file name, or the function's name
};
// The module or function of the code view's cursor row; false when the view shows none.
bool GetLocationText(LocationVariant variant, LocationText& out);

// The code view drawn again into its rows of the page (after a size change, or after a code
// window took the view over), with the cursor pulled inside them and the jump bar kept.
void RedrawTextPage();

// The view's line source for the front end's searching and copying: in source mode line n of the
// shown file, else line n of the console's scroll-back (1 the oldest line held). buffer holds
// kViewLineSize bytes. 0, or kNoViewLine before the first or past the last line (buffer empty).
// Called from the GUI side: a failing read cannot abort the caller.
constexpr uint32_t kViewLineSize = 1024;
constexpr uint16_t kNoViewLine = 0xFFFF;
uint16_t GetViewLineText(char* buffer, int line);
// How many lines GetViewLineText gives.
int ViewLineCount();
