/*
 * Reads, shows and changes the target's registers through one settings routine, which console
 * commands, the edit dialog and the assignment line call with different modes. A change goes into
 * the local register table first, is then written back to the target and read again, so the table
 * ends up with what the target holds. Console parsing runs on gLexPos and reports mistakes through
 * gErrorFlag, while a result of -1 means that no register was named and makes R and STAT print
 * their set.
 */
#include "target/memory/register_commands.h"

#include "codeview/code_listing.h"
#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/text_page.h"
#include "engine/formatter.h"
#include "engine/console_output.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_options.h"
#include "target/probe/progress.h"
#include "target/probe/registers.h"
#include "target/probe/target_seams.h"
#include "target/run/run_control.h"

// Also governs console output: the wide bit changes what R and STAT print, not just the view.
uint16_t gRegViewFlags = 0;

namespace {

constexpr uint16_t kRegisterDialogId = 110;
constexpr uint16_t kRegisterHelpContext = 93;
constexpr uint16_t kRegisterValueControl = 135;
constexpr uint16_t kRegisterLabelControl = 136;
constexpr size_t kRegisterTextSize = 129;

// The row named at gLexPos, by name or alias (rows tried from the last), or -1.
int LookUpRegister() {
  SkipBlanks();
  for (int row = kRegisterCount - 1; row >= 0; --row) {
    const RegisterRow& r = gRegisterTable[row];
    // A match gives 0 and leaves gLexPos after the name, where ParseRegisterTail goes on parsing.
    if (MatchOptionKeyword(r.name) == 0 || MatchOptionKeyword(r.alias) == 0) return row;
  }
  return -1;
}

// Mode 6: item 0 asks for the value on the console, item 1 takes it from gLexPos.
int EditRegister(int row, uint32_t item) {
  if (!IsRegisterRow(row) || IsReadOnlyRegister(row)) {
    gErrorFlag = 1;
    return 1;
  }
  const RegisterRow& r = gRegisterTable[row];
  if (item == 0) {
    if (row < kGeneralRegisterCount)
      ConsolePrintf("\n%-4s=(dec)%11ld   (hex)%08lX   ", r.name, *r.value, *r.value);
    else
      ConsolePrintf("\n%-8s= %08lX    ", r.name, *r.value);
    // A dot or the end of input leaves the whole command, so a round through several registers
    // stops here too.
    if (!NextInputLine() || gCommandLine[0] == '.') AbortToRecoveryPoint();
    // An empty line keeps the value and returns 0, which lets ParseRegisterTail move on to the
    // next register.
    if (gCommandLine[0] == 0) return 0;
    gLexPos = gCommandLine;
  }
  SkipBlanks();
  // A line of blanks at the prompt ends the round with 1 and no error, but on the assignment line
  // a missing value is an error.
  if (*gLexPos == '.' || *gLexPos == 0) {
    if (item != 0) gErrorFlag = 1;
    return 1;
  }
  uint32_t value = EvaluateArgument();
  // "10 00" is not the value 10: what follows the value makes the line a mistake.
  if (!gErrorFlag && *SkipBlanksFrom(gLexPos) != 0) gErrorFlag = 1;
  if (gErrorFlag) return gErrorFlag;
  *r.value = value;
  WriteBackRegisters(row);
  ReadRegisters(row);
  // A new PC also moves the code address, using the value just read back.
  if (row == kRowPc) SetCodeAddress(*r.value, 1);
  return gErrorFlag ? 1 : 0;
}

// Mode 3: item 1 the assignment line "_NAME=value"; otherwise R or STAT with a register name,
// which edits that register and, for a general one, those after it up to PC.
int ParseRegisterTail(uint32_t item) {
  SkipBlanks();
  // Other items are set numbers. They are not looked at again here, so R and STAT both accept a
  // name from either set.
  if (item == 1) {
    if (*gLexPos != '_') {
      gErrorFlag = 1;
      return 1;
    }
    ++gLexPos;
  }
  int row = LookUpRegister();
  if (row < 0) return -1;
  if (item == 1) {
    SkipBlanks();
    if (*gLexPos != '=') {
      gErrorFlag = 1;
      return 1;
    }
    ++gLexPos;
    int result = EditRegister(row, 1);
    RequestRefresh();
    return result;
  }
  int result = EditRegister(row, 0);
  // Starting at R30 asks for R30, R31 and PC; a non-zero result stops the round. A system register
  // is edited alone.
  if (row < kGeneralRegisterCount)
    while (result == 0 && ++row < kGeneralRegisterCount) result = EditRegister(row, 0);
  return result;
}

void PrintGeneralSet() {
  if (gRegViewFlags & kRegViewWide) {
    for (int row = 0; row < 32; ++row) {
      if (row % 2 == 0) ConsolePutChar('\n');
      PrintRegisterRow(row, true);
    }
    ConsolePrintf("\n PC      = %08lX", gTargetRegs[kRowPc]);
    return;
  }
  ConsolePutString("\n       R0 / R8  R1 / R9  R2 /R10  R3 /R11  R4 /R12  R5 /R13  R6 /R14  R7 /R15");
  ConsolePutString("\n       R16/R24  R17/R25  R18/R26  R19/R27  R20/R28  R21/R29  R22/R30  R23/R31");
  for (int first = 0; first < 32; first += 8) {
    ConsolePrintf("\nR%2d-%2d:", first, first + 7);
    for (int row = first; row < first + 8; ++row) ConsolePrintf("%08lX ", gTargetRegs[row]);
  }
  ConsolePrintf("\n    PC:%08lX", gTargetRegs[kRowPc]);
}

int PrintRegisters(uint32_t item, uint32_t arg) {
  int first = item == kSystemSet ? kGeneralRegisterCount : 0;
  if (arg == kAllRows) {
    if (item != kSystemSet) {
      PrintGeneralSet();
      return 0;
    }
    for (int row = first; row < kRegisterCount; ++row) {
      ConsolePutChar('\n');
      PrintRegisterRow(row, true);
    }
    return 0;
  }
  int row = first + static_cast<int>(arg);
  // arg is tested before the row is used: 0xFFFFFFFE would turn into -2, and added to the system
  // set's first row that is a general register.
  if (arg >= static_cast<uint32_t>(kRegisterCount) || !IsRegisterRow(row)) return 1;
  PrintRegisterRow(row, true);
  return 0;
}

// Mode 7. Rows are table rows; kAllRows for every row.
int TransferRegisters(uint32_t item, uint32_t arg) {
  // -1 stands for the whole table in the write and read calls below.
  int row = arg == kAllRows ? -1 : static_cast<int>(arg);
  if (row != -1 && !IsRegisterRow(row)) return 1;
  switch (item) {
    // This result is a count, the heading plus the system rows, not a status.
    case kTransferSystemLines: return 1 + kSystemRegisterCount;
    case kTransferWriteBack: return static_cast<int>(WriteBackRegisters(row));
    case kTransferRead: return static_cast<int>(ReadRegisters(row));
    case kTransferClear:
    case kTransferIncrement:
    case kTransferDecrement: {
      if (row == -1 || IsReadOnlyRegister(row)) return 1;
      uint32_t& value = gTargetRegs[row];
      // Unsigned arithmetic wraps: incrementing 0xFFFFFFFF gives 0 and decrementing 0 gives
      // 0xFFFFFFFF.
      value = item == kTransferClear ? 0 : item == kTransferIncrement ? value + 1 : value - 1;
      if (uint32_t result = WriteBackRegisters(row)) return static_cast<int>(result);
      return static_cast<int>(ReadRegisters(row));
    }
    default: return 1;
  }
}

// Mode 2 in the edit dialog: the control's text into the row (1), or 0 with the reason shown.
int StoreRegisterControl(DialogControls* dialog, uint32_t item, int row) {
  if (!dialog || !IsRegisterRow(row) || IsReadOnlyRegister(row)) return 0;
  char text[kRegisterTextSize];
  dialog->GetControlText(static_cast<uint16_t>(item), text, sizeof text);
  gErrorFlag = 0;
  gLexPos = text;
  uint32_t value;
  {
    // The field shows "%08lX", so it is read back in hex whatever the console radix.
    RadixScope hex(16);
    value = EvaluateArgument();
  }
  RequireFieldEnd();
  if (gErrorFlag) {
    ReportOptionStoreFailure();
    return 0;
  }
  // Changes the local table only; RunRegisterDialog writes the target after OK.
  gTargetRegs[row] = value;
  return 1;
}

// Mode 4: the edit dialog for a table row; written back and read back after OK.
int RunRegisterDialog(int row) {
  if (!IsRegisterRow(row) || IsReadOnlyRegister(row)) return 0;
  char label[32];
  RegisterLabel(row, label, sizeof label);
  const OptionItem items[] = {
      {nullptr, kRegisterValueControl, nullptr, OPT_CALLBACK, 0, nullptr, RegisterSettings,
       static_cast<uint32_t>(row), nullptr},
      {nullptr, kRegisterLabelControl, label, OPT_TEXT, 0, nullptr, nullptr, 0, nullptr},
  };
  // Leaving here on anything but 1 skips the write, so a cancelled dialog does not reach the
  // target.
  if (RunOptionDialog(kRegisterDialogId, kRegisterHelpContext, 2, items) != 1) return 0;
  if (WriteBackRegisters(row) == 0) {
    ReadRegisters(row);
    RequestRefresh();
  }
  return 1;
}

// R and STAT: with a register name that register is edited, without one the set is printed.
void EditOrPrintRegisterSet(uint32_t set) {
  if (RegisterSettings(nullptr, set, SETTINGS_CONSOLE, 0) == -1) RegisterSettings(nullptr, set, SETTINGS_PRINT, kAllRows);
  if (gErrorFlag) ReportError(MSG_DATA_ERROR);
}

}  // namespace

void PrintRegisterRow(int row, bool console) {
  if (!IsRegisterRow(row)) return;
  const RegisterRow& r = gRegisterTable[row];
  char label[32];
  RegisterLabel(row, label, sizeof label);
  if (!console)
    ConsolePrintf(" %-16s", label);
  else if (row >= kGeneralRegisterCount)
    ConsolePrintf("%-16s= ", label);
  else
    ConsolePrintf(" %-8s= ", label);
  ConsolePrintf((gRegViewFlags & kRegViewWide) ? "        %08lX  " : "%08lX  ", *r.value);
  if (!r.fields) return;
  // The list ends at a null name. Each field prints the bits its mask selects, highest first:
  // value 0xA5 with mask 0xF0 gives 1010.
  for (const RegisterFieldDef* f = r.fields; f->name; ++f) {
    ConsolePrintf(" %s:", f->name);
    for (int bit = 31; bit >= 0; --bit)
      if (f->mask & (1u << bit)) ConsolePutChar((*r.value >> bit) & 1 ? '1' : '0');
  }
}

// item and arg change meaning with mode: item is a control number in modes 0 and 2, a set when
// printing, and an operation in mode 7. row is arg as a signed number, so kAllRows becomes -1; the
// print and transfer modes take arg itself to recognise it.
int RegisterSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg) {
  int row = static_cast<int>(arg);
  switch (mode) {
    case SETTINGS_INIT_CONTROL: {
      if (!dialog || !IsRegisterRow(row)) return 1;
      char text[16];
      FormatToBuffer(text, sizeof text, "%08lX", gTargetRegs[row]);
      dialog->SetControlText(static_cast<uint16_t>(item), text);
      return 1;
    }
    case SETTINGS_APPLY: return StoreRegisterControl(dialog, item, row);
    case SETTINGS_CONSOLE: return ParseRegisterTail(item);
    case SETTINGS_DIALOG: return RunRegisterDialog(row);
    case SETTINGS_PRINT: return PrintRegisters(item, arg);
    case SETTINGS_REARM: return EditRegister(row, item);  // for this set: edit one register
    case SETTINGS_TRANSFER: return TransferRegisters(item, arg);
    default: return 1;
  }
}

void RegisterCommand() { EditOrPrintRegisterSet(kGeneralSet); }
void StatCommand() { EditOrPrintRegisterSet(kSystemSet); }

// Accepted without effect or message, unlike CPR.
void NdpCommand() {}

void CprCommand() { ReportCommandError(); }

bool AssignRegisterLine() {
  char line[kLineSize];
  CopyString(line, sizeof line, gCommandLine);
  gLexPos = SkipBlanksFrom(line);
  if (*gLexPos != '_') return false;
  const char* start = gLexPos;
  ++gLexPos;
  // This lookup just decides whether the line belongs here; gLexPos then returns to the underscore
  // because ParseRegisterTail expects to read it. False leaves gCommandLine as it was, since a
  // copy is parsed.
  if (LookUpRegister() < 0) return false;
  gLexPos = start;
  SuspendTarget();
  int result = RegisterSettings(nullptr, 1, SETTINGS_CONSOLE, 0);
  ResumeTarget();
  if (result != 0) ReportError(MSG_DATA_ERROR);
  // True even after a failed assignment, whose error has been reported already.
  return true;
}

void InstallRegisterSeams() {
  gEngineSeams.assignRegister = AssignRegisterLine;
  static constexpr CommandHandlerRow kHandlers[] = {
      {CMD_R, RegisterCommand},
      {CMD_STAT, StatCommand},
      {CMD_NDP, NdpCommand},
      {CMD_CPR, CprCommand},
  };
  InstallCommandHandlers(kHandlers);
}
