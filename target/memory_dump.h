// The dump commands D, DB, DW, DD, DS, DL, DT and DA.
#pragma once
#include <cstdint>

enum DumpRadix : uint8_t { kRadixHex, kRadixDecimal, kRadixOctal };

// What the next D without operands continues with.
struct DumpState {
  uint32_t next = 0;
  DumpRadix radix = kRadixHex;
  uint16_t units = 16;
  uint16_t type = 'B';  // B W D S L T, or A for text
};
extern DumpState gDumpState;

void DumpCommand();
// One line from address; returns the address after it. *stop is set when the range must end
// (the address lies outside the memory map).
uint32_t PrintDumpLine(uint32_t address, DumpRadix radix, uint16_t type, uint16_t units, bool* stop);
// Line down at the console's newest line while the last command was a dump: one more line of
// it, with the type, units and radix it used.
void ContinueDump();
