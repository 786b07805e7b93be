/*
 * Runs the ZF console command from the text at gLexPos. ZCommand checks for the F, and ZfCommand
 * picks the subcommand by its first letter. Erase, Stat and Clear then read an optional address
 * through shared helpers, while the flush goes straight to the programming code. Looking up an
 * address also selects the current flash area, and the handlers take their buffer from that
 * selection.
 */
#include "target/flash/flash_command.h"

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "engine/text_routines.h"
#include "target/flash/flash_buffers.h"
#include "target/flash/flash_messages.h"
#include "target/flash/flash_programming.h"

namespace {

constexpr MessageNumber kMessageTargetRunning = 125;
// Indexed by FlashSectorState, so the order must follow that enum.
constexpr const char* kStateNames[] = {"Invalid", "Valid", "Dirty"};

// gActivity says "ZF runs" for as long as the command does, so its messages go to the console.
class FlashActivity {
 public:
  FlashActivity() { ChangeActivity(kActivityFlash); }
  // Runs on every return from ZfCommand, and sets the command activity rather than whatever was
  // set before.
  ~FlashActivity() { ChangeActivity(kActivityCommand); }
  FlashActivity(const FlashActivity&) = delete;
  FlashActivity& operator=(const FlashActivity&) = delete;
};

void PrintHelp() {
  ConsolePutString("\nZF command  (Flash ROM command)  *** Flash Rev. 1.30 ***");
  ConsolePutString("\nZF Erase,adr\t... Erase Chip");
  ConsolePutString("\nZF Flush\t... buffer flush(Write Flash ROM)");
  ConsolePutString("\nZF Clear\t... buffer Clear");
  ConsolePutString("\nZF Stat[,adr]\t... Flash ROM Staus display");
}

// After the keyword's first letter: the rest of the word, a "," and blanks.
void SkipToOperand() {
  while (*gLexPos && *gLexPos != ',' && *gLexPos != ' ' && *gLexPos != '\t') ++gLexPos;
  // Blanks are skipped on both sides of an optional comma, so "Erase,1000", "Erase , 1000" and "E
  // 1000" all leave gLexPos at "1000".
  SkipBlanks();
  if (*gLexPos == ',') ++gLexPos;
  SkipBlanks();
}

// The sector holding address, when the address lies in an area's sectors; else the address
// error is shown.
bool FindSector(uint32_t address, FlashSector* sector) {
  // The area must be found first, because FlashSectorOf measures from the current area's start.
  if (FindFlashArea(address) == 0) {
    *sector = FlashSectorOf(address);
    if (sector->size != 0) return true;
  }
  ReportFlashError(kFlashAddressError);
  return false;
}

// The address operand, when there is one; false after message 0 for a bad one.
bool TakeAddress(bool* given, uint32_t* address) {
  *given = *gLexPos != 0;
  if (!*given) return true;
  // Cleared first, so that an error left from earlier is not blamed on this operand.
  gErrorFlag = 0;
  *address = GetArgument();
  if (gErrorFlag) {
    ReportError(MSG_ADDRESS_ERROR);
    return false;
  }
  return true;
}

void PrintAreaHeading(const FlashBuffer& b) {
  ConsolePrintf("\n=== Flash ROM status / Address:%08lx - %08lx", b.start, b.start + b.size - 1);
  ConsolePutString("\n Sec.,      Address      , Status");
}

void PrintSectorState(const FlashBuffer& b, const FlashSector& s) {
  ConsolePrintf("\n %3d , %08lx-%08lx , %s", s.number, s.start, s.start + s.size - 1, kStateNames[b.states[s.number]]);
}

void Erase() {
  bool given = false;
  uint32_t address = 0;
  if (!TakeAddress(&given, &address)) return;
  if (!given) {
    ReportError(MSG_ADDRESS_ERROR);
    return;
  }
  // Stands when no area holds the address, so that case shares the reporting below.
  int r = kFlashAddressError;
  if (FindFlashArea(address) == 0) {
    const FlashBuffer& b = gFlashBuffers[gCurrentFlashArea];
    const uint32_t first = b.start, last = b.start + b.size - 1;
    ShowFlashMessage(4, first, last);
    // The area's first address is passed, whichever address inside it was typed: any address in an
    // area erases all of it.
    r = EraseFlashArea(first);
    if (r == kFlashDone) ShowFlashResult(11, first, last, "CHIP-Erase.");
  }
  ReportFlashError(r);
  gErrorFlag = static_cast<int16_t>(r);
}

// The operand of Stat and Clear: false after its error; *given, and the sector, when one was
// named.
bool TakeSectorOperand(bool* given, FlashSector* sector) {
  uint32_t address = 0;
  if (!TakeAddress(given, &address)) return false;
  // Without an operand this succeeds and leaves *sector unset, so callers must test *given before
  // using it.
  return !*given || FindSector(address, sector);
}

void Stat() {
  bool given = false;
  FlashSector s;
  if (!TakeSectorOperand(&given, &s)) return;
  if (given) {
    const FlashBuffer& b = gFlashBuffers[gCurrentFlashArea];
    PrintAreaHeading(b);
    PrintSectorState(b, s);
    return;
  }
  for (int area = 0; area < kFlashAreaSlots && gFlashBuffers[area].size != 0; ++area) {
    if (area > 0 && AskContinue()) return;
    ConsolePutChar('\n');
    const FlashBuffer& b = gFlashBuffers[area];
    PrintAreaHeading(b);
    // FlashSectorCount and FlashSectorRange work on the current area, so it has to be switched
    // before they are called.
    gCurrentFlashArea = area;
    const uint32_t count = FlashSectorCount();
    for (uint32_t n = 0; n < count; ++n) PrintSectorState(b, FlashSectorRange(n));
  }
}

void Clear() {
  bool given = false;
  FlashSector s;
  if (!TakeSectorOperand(&given, &s)) return;
  if (given) {
    // Changes not yet written back are given up: reads of this sector go to the target again, and
    // the next write to it reads it afresh.
    gFlashBuffers[gCurrentFlashArea].states[s.number] = kSectorInvalid;
    ShowFlashResult(11, s.start, s.start + s.size - 1, "Buffer clear");
    return;
  }
  if (gFlashBuffers[0].size == 0) return;
  ShowFlashMessage(7, 0, 0);
  InvalidateFlashSectors();
}

void ZfCommand() {
  if (gRunState & kRunRunning) {
    ReportError(kMessageTargetRunning);
    return;
  }
  // Declared after the running check, so a refused command leaves the activity untouched.
  FlashActivity activity;
  SkipBlanks();
  if (*gLexPos == 0) {
    PrintHelp();
    return;
  }
  // MatchKeyword gives 0 for a match. One letter decides, and SkipToOperand passes over the rest
  // of the word without checking its spelling.
  if (MatchKeyword("E") == 0) {
    SkipToOperand();
    Erase();
  } else if (MatchKeyword("F") == 0) {
    FlushFlashBuffers(kFlushAfterChange);
  } else if (MatchKeyword("S") == 0) {
    SkipToOperand();
    Stat();
  } else if (MatchKeyword("C") == 0) {
    SkipToOperand();
    Clear();
  } else {
    ReportError(MSG_COMMAND_FORMAT);
  }
}

}  // namespace

void ZCommand() {
  SkipBlanks();
  if (MatchKeyword("F") != 0) {
    ReportCommandError();
    return;
  }
  ZfCommand();
}
