/*
 * Prints target memory as lines of address, values and text, for the dump commands, the console's
 * line-by-line continuation and the Memory view. Both dump paths go through PrintDumpLine, which
 * checks the map and prints the address, then PrintDumpUnits, which reads and formats the line;
 * the view calls PrintDumpUnits directly and captures the output. gDumpState carries the next
 * address, radix, units and type from one dump to its continuation. Line functions return 32-bit
 * addresses, so their callers recognise a run past the top of memory by a result that is not above
 * the start.
 */
#include "target/memory/memory_dump.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_values.h"
#include "target/probe/probe_connection.h"

DumpState gDumpState;

namespace {

constexpr int kMaxUnits = 32;
// With 32 units of at most 4 bytes, or 128 text characters, a line that ParseDumpArguments accepts
// holds at most 128 bytes.
constexpr int kMaxTextUnits = 128;
constexpr int kViewportLines = 8;

// Number formats and widths by radix (rows) and unit size 1, 2, 4 (columns).
struct NumberFormat {
  const char* format;
  int width;
};
// The rows follow the order of DumpRadix, so the two must change together. A width leaves out the
// format's trailing blank, which ValuesWidth adds back.
constexpr NumberFormat kFormats[3][3] = {
    {{"%02lx ", 2}, {"%04lx ", 4}, {"%08lx ", 8}},
    {{"%4ld ", 4}, {"%6ld ", 6}, {"%11ld ", 11}},
    {{"%03lo ", 3}, {"%06lo ", 6}, {"%011lo ", 11}},
};
// The same rows and columns as kFormats. The hex row makes 16-byte lines: 16 * 1, 8 * 2 and 4 * 4.
constexpr uint16_t kDefaultUnits[3][3] = {{16, 8, 4}, {8, 4, 4}, {8, 4, 4}};

int SizeColumn(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }

// Signed in the decimal radix for bytes and halfwords; words as their format gives.
uint32_t ShownValue(uint32_t v, int size, DumpRadix radix) {
  return radix == kRadixDecimal ? static_cast<uint32_t>(SignedUnit(v, size)) : v;
}

void PutTextColumn(const uint8_t* bytes, int count) {
  char text[kMaxTextUnits * 8 + 1];
  FormatTextColumn(bytes, count, text);
  ConsolePutString(text);
}

// Characters the values of a line take, for the "????" of a line that cannot be read.
int ValuesWidth(DumpRadix radix, uint16_t type, int units) {
  if (type == 'A') return units;
  int size = UnitSizeOf(type);
  // The raw bytes, the number field's five blanks and the float text with its 3-digit exponent.
  if (IsFloatType(type)) return size * 3 + 5 + (size == 4 ? 13 : 22);
  // Adds the blank after each value, and for an even count the extra one in the middle: 16 hex
  // bytes take 16 * 3 + 1 = 49 characters.
  int width = units * (kFormats[radix][SizeColumn(size)].width + 1);
  return units % 2 == 0 ? width + 1 : width;
}

// Pads with blanks up to width; a width below four still gets all four marks.
void PutUnreadable(int width) {
  ConsolePutString("????");
  for (int i = 4; i < width; ++i) ConsolePutChar(' ');
}

void PutFloatUnit(const uint8_t* bytes, int size) {
  for (int i = 0; i < size; ++i) ConsolePrintf("%02x ", bytes[i]);
  // The raw bytes are shown in memory order, while the value is put together with the low word
  // from the lower address.
  uint64_t bits = GetLittle(bytes, 4);
  if (size == 8) bits |= uint64_t{GetLittle(bytes + 4, 4)} << 32;
  char text[48];
  FormatFloatUnit(text, sizeof text, bits, size);
  ConsolePutNumberField(text);
}

// Radix option letters after ",/".
bool ReadRadixOption(DumpRadix* radix) {
  // Clearing bit 0x20 makes lower-case letters match too. The position moves on only after a known
  // letter.
  switch (*gLexPos == 0 ? 0 : gLexPos[0] & ~0x20) {
    case 'H': *radix = kRadixHex; break;
    case 'D': *radix = kRadixDecimal; break;
    case 'O': *radix = kRadixOctal; break;
    default: return false;
  }
  ++gLexPos;
  return true;
}

// Only looks ahead, past blanks after the comma; gLexPos stays on the comma.
bool AtOption() { return gLexPos[0] == ',' && SkipBlanksFrom(gLexPos + 1)[0] == '/'; }

}  // namespace

// The line is read as one block, so a failed read turns all its values into question marks and
// leaves out the text column. The returned address wraps: 16 bytes from 0xFFFFFFF0 give 0.
uint32_t PrintDumpUnits(uint32_t address, DumpRadix radix, uint16_t type, uint16_t units) {
  const int size = UnitSizeOf(type);
  const uint32_t length = static_cast<uint32_t>(units) * static_cast<uint32_t>(size);
  const uint32_t next = address + length;
  uint8_t bytes[kMaxTextUnits * 8];
  int read = ReadMemoryBlock(bytes, address, length);
  if (gEmuLinkLost || read != kBlockDone) {
    PutUnreadable(ValuesWidth(radix, type, units));
    return next;
  }
  if (type == 'A') {
    PutTextColumn(bytes, static_cast<int>(length));
    return next;
  }
  if (IsFloatType(type)) {
    PutFloatUnit(bytes, size);
    return next;
  }
  const NumberFormat& f = kFormats[radix][SizeColumn(size)];
  for (int i = 0; i < units; ++i) {
    ConsolePrintf(f.format, ShownValue(GetLittle(bytes + i * size, size), size, radix));
    // An even count is split into two halves by an extra blank; an odd count has no middle.
    if (units % 2 == 0 && i == units / 2 - 1) ConsolePutChar(' ');
  }
  ConsolePutChar(' ');
  PutTextColumn(bytes, static_cast<int>(length));
  return next;
}

uint32_t PrintDumpLine(uint32_t address, DumpRadix radix, uint16_t type, uint16_t units, bool* stop) {
  *stop = false;
  if (gActivity && !CheckMemoryMap(address)) {
    // CheckMemoryMap has set the error word; it is cleared here because the message below already
    // reports it.
    gMemoryAccessError = 0;
    ConsolePutChar('\n');
    ReportError(MSG_BUS_ERROR);
    *stop = true;
    return address;
  }
  ConsolePrintf("\n%08lx  ", address);
  return PrintDumpUnits(address, radix, type, units);
}

void GetMemoryWindowLine(char* buffer, int size, uint32_t line, MemoryViewDump& dump) {
  // A type beyond the table is taken as the last one, text.
  const uint16_t letter = static_cast<uint16_t>(kMemoryViewTypes[std::min<uint32_t>(dump.type, kViewAscii)]);
  if (dump.changed) {
    const int unitSize = UnitSizeOf(letter);
    const DumpRadix radix = dump.radix == kRadixDecimal ? kRadixDecimal : kRadixHex;
    if (dump.units == 0)
      dump.units = IsFloatType(letter) ? 1 : letter == 'A' ? 32 : kDefaultUnits[radix][SizeColumn(unitSize)];
    dump.unitSize = static_cast<uint32_t>(unitSize);
    if (letter == 'A')
      dump.columnWidth = 1;
    else if (IsFloatType(letter))
      dump.columnWidth = unitSize == 4 ? 14 : 23;  // the sign and the text of "%#12.6e" or "%#21.15e"
    else
      dump.columnWidth = static_cast<uint32_t>(kFormats[radix][SizeColumn(unitSize)].width);
  }
  // A call without a buffer only computes the layout and leaves the changed flag set.
  if (!buffer || size <= 0) return;
  dump.changed = 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  const uint32_t address = dump.start + line * dump.units * dump.unitSize;
  // A view line leaves the error words as the last command left them.
  const int16_t error = gErrorFlag;
  const uint16_t accessError = gMemoryAccessError;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    BeginLineCapture(buffer, static_cast<size_t>(size));
    ConsolePrintf("%08lx   ", address);
    PrintDumpUnits(address, dump.radix, letter, static_cast<uint16_t>(dump.units));
    EndLineCapture();
  });
  // If the region was left before its own EndLineCapture, the capture is still open and is closed
  // here.
  if (gLineCapture) EndLineCapture();
  gErrorFlag = error;
  gMemoryAccessError = accessError;
}

bool ParseDumpArguments(uint16_t type, DumpArguments* out) {
  gErrorFlag = 0;
  SkipBlanks();
  // Radix carries over from the last dump as the start does, but the unit count does not: when
  // omitted it comes from the defaults for type and radix.
  uint32_t start = gDumpState.next;
  const bool haveStart = *gLexPos != 0 && *gLexPos != ',';
  if (haveStart) start = GetArgument();
  bool haveEnd = false, haveUnits = false;
  uint32_t end = start, units = 0;
  DumpRadix radix = gDumpState.radix;
  // Each field may be empty. In "1000,,8,/D" the end is skipped, 8 is the unit count and /D the
  // radix; in "1000,/D" the first comma already belongs to the option.
  if (!gErrorFlag && *gLexPos == ',' && !AtOption()) {
    ++gLexPos;
    SkipBlanks();
    if (*gLexPos != ',' && *gLexPos != 0) {
      end = GetArgument();
      haveEnd = true;
    }
    if (!gErrorFlag && *gLexPos == ',' && !AtOption()) {
      const char* next = SkipBlanksFrom(gLexPos + 1);
      if (*next == ',' && SkipBlanksFrom(next + 1)[0] == '/') {
        gLexPos = next;  // an empty units field before the radix, like an empty end
      } else {
        units = GetNextArgument();
        haveUnits = true;
      }
    }
  }
  // Options may repeat, and the last one wins. Text left after them is an error.
  while (!gErrorFlag && AtOption()) {
    gLexPos = SkipBlanksFrom(gLexPos + 1) + 1;
    if (!ReadRadixOption(&radix)) gErrorFlag = 1;
  }
  SkipBlanks();
  if (*gLexPos != 0) gErrorFlag = 1;

  const int size = UnitSizeOf(type);
  // Float lines hold one value, whatever count was typed.
  if (IsFloatType(type))
    units = 1;
  else if (!haveUnits)
    units = type == 'A' ? 32 : kDefaultUnits[radix][SizeColumn(size)];
  // On failure *out is left untouched.
  if (gErrorFlag || units == 0 || units > static_cast<uint32_t>(type == 'A' ? kMaxTextUnits : kMaxUnits) ||
      (haveEnd && end < start))
    return false;
  *out = {start, haveStart, end, haveEnd, static_cast<uint16_t>(units), radix, type};
  return true;
}

void DumpCommand() {
  SkipCommandName(1);
  uint16_t type;
  // A letter directly after the D is a type, so an address that begins with a letter needs a blank
  // before it.
  if ((*gLexPos & ~0x20) == 'A') {
    ++gLexPos;
    type = 'A';
  } else if (const char c = UpperAscii(*gLexPos); c < 'A' || c > 'Z') {
    type = gDumpState.type;  // a plain D goes on with the last dump's type
  } else {
    type = ReadTypeLetter("BWDSLT");
  }
  DumpArguments a;
  if (!ParseDumpArguments(type, &a)) AbortCommand(MSG_ADDRESS_ERROR);
  // The last dump ended at the top of the address space: it does not go on at address 0.
  if (!a.haveStart && gDumpState.pastTop) {
    ConsolePutChar('\n');
    AbortCommand(MSG_BUS_ERROR);
  }
  const uint32_t start = a.start, end = a.end, units = a.units;
  const bool haveEnd = a.haveEnd;
  const DumpRadix radix = a.radix;
  const int size = UnitSizeOf(type);
  const uint32_t lineBytes = units * static_cast<uint32_t>(size);
  // Without an end, viewport 0 shows one line and others eight: 16-byte lines from 0x1000 give a
  // last address of 0x107F.
  uint64_t last = haveEnd ? end : gCurrentViewport == 0 ? start : uint64_t{start} + lineBytes * kViewportLines - 1;

  // The loop below ends on a set error word, so one left by an earlier command would cut the dump
  // to a single line.
  gMemoryAccessError = 0;
  uint64_t address = start;
  bool stop = false;
  // Lines are printed whole, at least one, even when the end lies inside a line.
  do {
    address = PrintDumpLine(static_cast<uint32_t>(address), radix, type, static_cast<uint16_t>(units), &stop);
    if (!stop && address <= start) address = uint64_t{1} << 32;  // past the top of memory
  } while (!stop && address <= last && !gMemoryAccessError && !CheckBreakKey());
  // An address of 0x100000000 is stored as 0 with pastTop set, which keeps a later D without a
  // start from going on at 0.
  gDumpState = {static_cast<uint32_t>(address), address > 0xFFFFFFFF, radix, static_cast<uint16_t>(units), type};
  gDumpContinuation = kContinueDump;
}

void ContinueDump() {
  if (gDumpContinuation != kContinueDump) return;
  // Past the end of the map or the top of the address space there is nothing more to show.
  if (gDumpState.pastTop || !CheckMemoryMap(gDumpState.next)) {
    gMemoryAccessError = 0;
    gDumpContinuation = 0;
    return;
  }
  const int16_t error = gErrorFlag;
  bool stop = false;
  const uint32_t from = gDumpState.next;
  gDumpState.next = PrintDumpLine(from, gDumpState.radix, gDumpState.type, gDumpState.units, &stop);
  // A next address not above this line's start means that the line reached the top and wrapped.
  if (!stop && gDumpState.next <= from) gDumpState.pastTop = true;
  gErrorFlag = error;
}
