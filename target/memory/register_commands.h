// Registers at the console and in dialogs: the register set's settings routine, the R and STAT
// commands, the one-line assignment "_NAME=value", and the register edit dialog.
#pragma once
#include <cstdint>

class DialogControls;

// Register view display options (the view toggles them and keeps them with its settings).
enum : uint16_t {
  kRegViewDecimal = 0x0001,
  kRegViewMemory = 0x0002,
  kRegViewSymbol = 0x0004,
  kRegViewSystemSet = 0x0100,
  kRegViewWide = 0x1000,  // the 64-bit display form
};
extern uint16_t gRegViewFlags;

// The item of the modes that address a set: the general set (R0-R31, PC) or the system set,
// whose rows are then given as 0-8.
constexpr uint32_t kGeneralSet = 0;
constexpr uint32_t kSystemSet = 256;
// Mode 7 items.
enum : uint32_t {
  kTransferSystemLines = 0, kTransferWriteBack = 1, kTransferRead = 2, kTransferClear = 3,
  kTransferIncrement = 4, kTransferDecrement = 5,
};
constexpr uint32_t kAllRows = 0xFFFFFFFF;

// The SettingsRoutine of the register set; arg is a row (kAllRows for a whole set). Mode 0 shows
// the row in control item, 2 reads it back (1 done, 0 refused), 3 parses a console tail (item 1:
// the assignment line), 4 runs the edit dialog, 5 prints, 6 edits one row (item 0 asks for the
// value, 1 takes it from the text), 7 transfers. Modes 3-7: 0 done, 1 refused or error, mode 3
// -1 when no register was named.
int RegisterSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// One register as the console and the Register view print it (view: console false).
void PrintRegisterRow(int row, bool console);

void RegisterCommand();  // R
void StatCommand();      // STAT
void NdpCommand();       // NDP: the set is absent on this target
void CprCommand();       // CPR: command error
// The engine's seam for a line "_NAME=value": false when it names no register.
bool AssignRegisterLine();

// Installs the register assignment line and the register commands into the engine.
void InstallRegisterSeams();
