/*
 * Maps line numbers of the Register view to register table rows and serves their text and edits.
 * Counting the lines also sets where the system block starts, and the other calls depend on that
 * layout, so the lines must be counted again after the system set is switched on or off. Text
 * comes from the console print routines, with their output captured into the caller's buffer.
 */
#include "target/memory/register_view.h"

#include "debuginfo/store/symbol_store.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "target/memory/memory_access.h"
#include "target/events/option_tables.h"
#include "target/memory/register_commands.h"
#include "target/probe/registers.h"

RegisterViewLayout gRegisterViewLayout = {-1};

namespace {

// The table row a line shows, or -1 (a heading, or no such line).
int RowOfLine(int line) {
  if (line >= 0 && line < kGeneralRegisterCount) return line;
  int first = gRegisterViewLayout.systemFirstLine;
  if (first < 0 || line <= first || line > first + kSystemRegisterCount) return -1;
  return kGeneralRegisterCount + (line - first - 1);
}

void PrintGeneralLine(int row) {
  PrintRegisterRow(row, false);
  uint32_t value = gTargetRegs[row];
  if (gRegViewFlags & kRegViewDecimal) ConsolePrintf("(%11ld)", value);
  if (gRegViewFlags & kRegViewMemory) {
    // A view line must not leave an access error for the next command to report.
    const uint16_t pendingError = gMemoryAccessError;
    uint32_t word = ReadTargetDword(value);
    gMemoryAccessError = pendingError;
    ConsolePrintf(" *[%08lx]", word);
    if (gRegViewFlags & kRegViewDecimal) ConsolePrintf("(%11ld)", word);
  }
  if ((gRegViewFlags & kRegViewSymbol) && !(gRunState & kRunRunning)) {
    if (const char* symbol = AddressToSymbolText(value, true)) ConsolePrintf(" %s", symbol);
  }
}

}  // namespace

int CountRegisterWindowLines() {
  int lines = kGeneralRegisterCount;
  gRegisterViewLayout.systemFirstLine = -1;
  if (gRegViewFlags & kRegViewSystemSet) {
    gRegisterViewLayout.systemFirstLine = static_cast<int16_t>(lines);
    lines += 1 + kSystemRegisterCount;
  }
  return lines;
}

const char* GetRegisterWindowLine(char* buffer, int line) {
  buffer[0] = 0;
  int row = RowOfLine(line);
  if (row < 0) return buffer;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    StartOutputCapture(buffer);
    if (row < kGeneralRegisterCount)
      PrintGeneralLine(row);
    else
      PrintRegisterRow(row, false);
    EndOutputCapture();
  });
  // An abort skips the rest of the region, including its EndOutputCapture, so the capture is
  // closed here; otherwise later console output would still go to buffer.
  if (OutputCaptureActive()) EndOutputCapture();
  return buffer;
}

int ChangeRegisterWindowLine(int busy, int action, int line) {
  int row = RowOfLine(line);
  if (busy || row <= 0) return 0;
  // Actions 3 to 5 equal the transfer items for clear, increment and decrement and are passed on
  // as they are. That mode returns 0 for success, so the result is turned round, while the dialog
  // already returns 1.
  if (row < kGeneralRegisterCount && action >= 3 && action <= 5)
    return RegisterSettings(nullptr, static_cast<uint32_t>(action), SETTINGS_TRANSFER, static_cast<uint32_t>(row)) == 0 ? 1 : 0;
  if (row >= kGeneralRegisterCount || action == 0)
    return RegisterSettings(nullptr, 0, SETTINGS_DIALOG, static_cast<uint32_t>(row));
  return 0;
}
