/*
 * Reads or writes units at an aligned target address from the console, once or repeatedly until a
 * key is pressed; reads can also cover a range. Both commands share the operand parsing, which
 * refuses a running target, a float type or a misaligned address. The rest of the line is read
 * from gLexPos and has to be used up before the target is touched. Access errors come back in
 * gErrorFlag, which is cleared before each access and ends the command when set.
 */
#include "target/memory/port_commands.h"

#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "target/memory/memory_values.h"
#include "target/probe/registers.h"

namespace {


struct PortLayout {
  uint16_t type;
  const char* line;  // address, value, bits
};
constexpr PortLayout kPortLayouts[] = {
    {'B', "%08lx    %02x        %s"},
    {'W', "%08lx   %04x       %s"},
    {'D', "%08lx   %08lx   %s"},
};

const char* LineFormat(uint16_t type) {
  for (const PortLayout& l : kPortLayouts)
    if (l.type == type) return l.line;
  return kPortLayouts[0].line;
}

// The unit's bits from the highest, in groups of four separated by blanks.
void FormatBits(uint32_t value, int bits, char* out) {
  int n = 0;
  for (int b = bits - 1; b >= 0; --b) {
    out[n++] = static_cast<char>('0' + ((value >> b) & 1));
    // No blank follows the last group: 0xA5 in 8 bits gives 1010 0101.
    if (b % 4 == 0 && b != 0) out[n++] = ' ';
  }
  out[n] = 0;
}

uint32_t PeekUnit(uint32_t address, int size) {
  return size == 1 ? PeekTargetByte(address) : size == 2 ? PeekTargetWord(address) : PeekTargetDword(address);
}

void PokeUnit(uint32_t address, uint32_t value, int size) {
  if (size == 1)
    PokeTargetByte(address, static_cast<uint8_t>(value));
  else if (size == 2)
    PokeTargetWord(address, static_cast<uint16_t>(value));
  else
    PokeTargetDword(address, value);
}

// The type letter and the address of both commands; aborts on a refusal.
uint16_t ReadPortOperands(uint32_t* address) {
  if (gRunState & 1) AbortCommand(MSG_TARGET_RUNNING);
  SkipCommandName(2);
  // The float letters are taken as well so that IsIntegerType can refuse them; left unread, S
  // would count as type B with the letter still in the address text.
  uint16_t type = ReadTypeLetter("BWDSLT");
  gErrorFlag = 0;
  *address = GetArgument();
  const uint32_t size = static_cast<uint32_t>(UnitSizeOf(type));
  if (gErrorFlag || !IsIntegerType(type) || *address % size != 0) AbortCommand(MSG_ADDRESS_ERROR);
  return type;
}

bool AtSwitch(char letter) {
  const char* p = SkipBlanksFrom(gLexPos);
  // Clearing bit 0x20 folds c to C, so letter must be upper case. gLexPos moves only on a match,
  // which leaves other text for the next parser.
  if (p[0] != ',' || p[1] != '/' || (p[2] & ~0x20) != letter) return false;
  gLexPos = p + 3;
  return true;
}

}  // namespace

int WaitMillisecondsOrKey(uint32_t ms) {
  for (uint32_t i = 0; i < ms; ++i) {
    SleepMilliseconds(1);
    if (ReadKey()) return 1;
  }
  return 0;
}

void PortInCommand() {
  uint32_t address;
  const uint16_t type = ReadPortOperands(&address);
  const int size = UnitSizeOf(type);
  uint32_t end = address;
  bool continuous = false, newLines = false;
  if (AtSwitch('C')) {
    continuous = true;
    newLines = AtSwitch('S');
  } else if (*SkipBlanksFrom(gLexPos) == ',') {
    end = GetNextArgument();
  }
  SkipBlanks();
  if (gErrorFlag || end < address || *gLexPos != 0) AbortCommand(MSG_ADDRESS_ERROR);

  ConsolePutString("\naddress  : data     : bit data\n");
  // 32 bits, 7 blanks and the terminating null fill the 40 characters exactly.
  char bits[40];
  // at is 64 bits wide so that a range up to 0xFFFFFFFF ends: after the dword at 0xFFFFFFFC it
  // becomes 0x100000000, where 32 bits would wrap to 0.
  for (uint64_t at = address; at <= end;) {
    gErrorFlag = 0;
    uint32_t value = PeekUnit(static_cast<uint32_t>(at), size);
    if (gErrorFlag) return;
    FormatBits(value, size * 8, bits);
    ConsolePrintf(LineFormat(type), static_cast<uint32_t>(at), value, bits);
    if (continuous) {
      ConsolePutChar(newLines ? '\n' : '\r');
      if (ReadKey()) return;
      // at stays put, so the same unit is read until a key or an access error.
      continue;
    }
    ConsolePutChar('\n');
    at += static_cast<uint32_t>(size);
    // A long range can be stopped like a dump.
    if (CheckBreakKey()) return;
  }
}

void PortOutCommand() {
  uint32_t address;
  const uint16_t type = ReadPortOperands(&address);
  const int size = UnitSizeOf(type);
  uint32_t value = GetNextArgument();
  bool continuous = AtSwitch('C');
  uint32_t pause = 1;
  const char* p = SkipBlanksFrom(gLexPos);
  if (continuous && *p == ',') {
    gLexPos = p + 1;
    pause = GetDecimalArgument();
  }
  SkipBlanks();
  if (gErrorFlag || *gLexPos != 0) AbortCommand(MSG_ADDRESS_ERROR);
  ConsolePutChar('\n');
  // The first write happens in any case; without the C switch the loop ends after it.
  do {
    gErrorFlag = 0;
    PokeUnit(address, value, size);
    if (gErrorFlag) return;
  } while (continuous && !WaitMillisecondsOrKey(pause));
}
