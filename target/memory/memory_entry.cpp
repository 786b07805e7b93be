#include "target/memory/memory_entry.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_blocks.h"
#include "target/memory/memory_values.h"
#include "target/probe/probe_connection.h"

uint64_t gEnterAddress = 0;

namespace {

constexpr MessageNumber MSG_VERIFY = 8;

struct EntryLayout {
  uint16_t type;
  const char* header;
  const char* format;  // integer types: text, octal, signed decimal, hex
};
constexpr EntryLayout kLayouts[] = {
    {'B', "asc oct  dec hex data", "'%1s' %03lo %4ld %02lx"},
    {'W', " asc   oct    dec  hex   data", "'%2s' %06lo %6ld %04lx"},
    {'D', "  asc      oct         dec       hex       data", "'%4s' %011lo %11ld %08lx"},
    {'S', "       float            data", nullptr},
    {'L', "             float                data", nullptr},
    {'T', "             float                data", nullptr},
};

const EntryLayout& LayoutOf(uint16_t type) {
  for (const EntryLayout& l : kLayouts)
    if (l.type == type) return l;
  return kLayouts[0];
}

// The columns of a unit's value: its text, octal, signed decimal and hex, or the float in a
// number field. Returns their width.
int FormatUnitColumns(char* out, size_t room, const uint8_t* bytes, uint16_t type) {
  const int size = UnitSizeOf(type);
  if (IsFloatType(type)) {
    uint64_t bits = GetLittle(bytes, 4);
    if (size == 8) bits |= uint64_t{GetLittle(bytes + 4, 4)} << 32;
    char text[48];
    FormatFloatUnit(text, sizeof text, bits, size);
    return FormatToBuffer(out, room, "    %s%s", text[0] == '-' ? "" : " ", text);
  }
  const uint32_t value = GetLittle(bytes, size);
  char text[8];
  FormatTextColumn(bytes, size, text);
  return FormatToBuffer(out, room, LayoutOf(type).format, text, value, SignedUnit(value, size), value);
}

// A unit the target cannot give (memory that is not there, with no map to say so beforehand)
// shows question marks as wide as a value, as a dump line does.
void PrintCurrentValue(uint32_t address, uint16_t type) {
  ConsolePrintf("\n%08lx ", address);
  uint8_t bytes[8] = {};
  char columns[64];
  const int width = FormatUnitColumns(columns, sizeof columns, bytes, type);
  if (ReadTargetUnit(address, bytes, static_cast<uint32_t>(UnitSizeOf(type))) && !gEmuLinkLost) {
    FormatUnitColumns(columns, sizeof columns, bytes, type);
  } else {
    std::memset(columns, ' ', static_cast<size_t>(width));
    std::memcpy(columns, "????", 4);
  }
  ConsolePutString(columns);
  ConsolePutString("  ");
}

void WriteUnit(uint32_t address, uint16_t type, uint64_t unit) {
  switch (UnitSizeOf(type)) {
    case 1: WriteVerifyTargetByte(address, static_cast<uint8_t>(unit)); break;
    case 2: WriteVerifyTargetWord(address, static_cast<uint16_t>(unit)); break;
    case 4: WriteVerifyTargetDword(address, static_cast<uint32_t>(unit)); break;
    default: WriteTargetDouble(address, unit); break;
  }
}

// Whether a unit of size bytes at address ends at or below the top of the address space (none
// runs on from 0xFFFFFFFF to address 0) and lies inside the memory map.
bool UnitInMap(uint64_t address, int size) {
  const uint64_t last = address + static_cast<uint64_t>(size) - 1;
  const bool inMap = FitsAddressSpace(address, static_cast<uint64_t>(size)) &&
                     CheckMemoryMap(static_cast<uint32_t>(address)) && CheckMemoryMap(static_cast<uint32_t>(last));
  gMemoryAccessError = 0;
  return inMap;
}

void ReportUnreachable() {
  ConsolePutChar('\n');
  ReportError(MSG_BUS_ERROR);
}

// Message 108 when the unit is not there to be shown or written.
bool UnitReachable(uint64_t address, int size) {
  if (UnitInMap(address, size)) return true;
  ReportUnreachable();
  return false;
}

}  // namespace

uint64_t WriteEnteredValues(uint64_t address, uint16_t type, bool* failed) {
  *failed = true;
  ValueList values;
  gErrorFlag = 0;
  if (!ParseValueList(type, values)) {
    ReportError(MSG_DATA_ERROR);
    return address;
  }
  const int size = UnitSizeOf(type);
  for (int i = 0; i < values.count; ++i) {
    if (!UnitReachable(address, size)) return address;
    gErrorFlag = 0;
    WriteUnit(static_cast<uint32_t>(address), type, values.units[i]);
    if (gErrorFlag) {
      ReportError(MSG_VERIFY);
      return address;
    }
    address += static_cast<uint64_t>(size);
  }
  *failed = false;
  RefreshViewsAfterChange();
  return address;
}

void EnterCommand() {
  SkipCommandName(1);
  const uint16_t type = ReadTypeLetter("BWDSLT");
  gErrorFlag = 0;
  SkipBlanks();
  uint64_t address = gEnterAddress;
  if (*gLexPos != 0 && *gLexPos != ',') address = GetArgument();
  if (gErrorFlag) AbortCommand(MSG_ADDRESS_ERROR);
  const int size = UnitSizeOf(type);
  if (!UnitInMap(address, size)) {
    ConsolePutChar('\n');
    AbortCommand(MSG_BUS_ERROR);
  }
  gEnterAddress = address;
  SkipBlanks();
  bool failed = false;
  if (*gLexPos == ',') {
    ++gLexPos;
    gEnterAddress = WriteEnteredValues(address, type, &failed);
    return;
  }
  if (*gLexPos != 0) AbortCommand(MSG_ADDRESS_ERROR);

  ConsolePrintf("\naddress  %s", LayoutOf(type).header);
  for (;;) {
    // A step onto a unit that is not there leaves the E address where the step was typed.
    if (!UnitReachable(address, size)) return;
    gEnterAddress = address;
    PrintCurrentValue(static_cast<uint32_t>(address), type);
    if (!NextInputLine()) return;
    gLexPos = SkipBlanksFrom(gCommandLine);
    if (*gLexPos == 0) {
      address += static_cast<uint64_t>(size);
    } else if (*gLexPos == '.') {
      return;
    } else if (*gLexPos == '/') {
      ++gLexPos;
      gErrorFlag = 0;
      uint32_t to = GetArgument();
      if (gErrorFlag) AbortCommand(MSG_ADDRESS_ERROR);
      address = to;
    } else if (*gLexPos == '-' && SkipBlanksFrom(gLexPos + 1)[0] == 0) {
      // Nothing runs back from address 0 to the top, as nothing runs on from the top to 0.
      if (address < static_cast<uint64_t>(size)) {
        ReportUnreachable();
        return;
      }
      address -= static_cast<uint64_t>(size);
    } else {
      address = WriteEnteredValues(address, type, &failed);
      if (failed) return;
    }
  }
}
