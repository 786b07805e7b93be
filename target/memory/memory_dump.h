// The dump commands D, DB, DW, DD, DS, DL, DT and DA.
#pragma once
#include <cstdint>

enum DumpRadix : uint8_t { kRadixHex, kRadixDecimal, kRadixOctal };

// What the next D without operands continues with.
struct DumpState {
  uint32_t next = 0;
  bool pastTop = false;  // the last dump ended at 0xFFFFFFFF: next is no address to go on from
  DumpRadix radix = kRadixHex;
  uint16_t units = 16;
  uint16_t type = 'B';  // B W D S L T, or A for text
};
extern DumpState gDumpState;

void DumpCommand();
// The operands of a dump after its type letter, from gLexPos: [start][,end][,units][,/H|,/D|,/O].
// Without a start the dump goes on where the last one ended. False on a bad operand, a unit
// count out of range or an end below the start.
struct DumpArguments {
  uint32_t start = 0;
  bool haveStart = false;
  uint32_t end = 0;
  bool haveEnd = false;
  uint16_t units = 0;
  DumpRadix radix = kRadixHex;
  uint16_t type = 'B';
};
bool ParseDumpArguments(uint16_t type, DumpArguments* out);
// The units of a line after its address field, with the text column; the address after them.
uint32_t PrintDumpUnits(uint32_t address, DumpRadix radix, uint16_t type, uint16_t units);
// One line from address; returns the address after it. *stop is set when the range must end
// (the address lies outside the memory map).
uint32_t PrintDumpLine(uint32_t address, DumpRadix radix, uint16_t type, uint16_t units, bool* stop);
// The Memory view's dump settings. Type: an index into kMemoryViewTypes.
constexpr char kMemoryViewTypes[] = "BWDSLTA";
enum MemoryViewType : uint32_t { kViewByte, kViewWord, kViewDword, kViewFloat, kViewDouble, kViewTen, kViewAscii };
struct MemoryViewDump {
  uint32_t start = 0;  // the address of line 0
  DumpRadix radix = kRadixHex;
  uint32_t units = 16;  // per line; 0: the type's and radix's default
  uint32_t unitSize = 1;
  uint32_t type = kViewByte;
  uint32_t columnWidth = 2;  // characters of one unit's text
  uint32_t changed = 1;      // the layout is computed again at the next line
};
// Where the address field of a Memory-view line ends and the units begin.
constexpr int kMemoryViewMargin = 11;
// Line of the Memory view into buffer (at least size bytes): the address, the units and the text
// column, as the dump prints them, read without stopping a running target. While the changed
// flag is set the layout is computed first: units per line (when 0), unit size and column width;
// a line written into buffer clears the flag.
void GetMemoryWindowLine(char* buffer, int size, uint32_t line, MemoryViewDump& dump);

// Line down at the console's newest line while the last command was a dump: one more line of
// it, with the type, units and radix it used.
void ContinueDump();
