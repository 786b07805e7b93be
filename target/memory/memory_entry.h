// The entry commands E, EB, EW, ED, ES, EL and ET.
#pragma once
#include <cstdint>

extern uint64_t gEnterAddress;  // where the last E left off; past the top after a unit at the top

void EnterCommand();
// Parses a value list at gLexPos for the current entry type and writes it from address with
// verify; returns the address after what was written. Reports message 1, 8 or 108 (a unit past
// the top of the address space or outside the map) and returns the address of the unit that
// failed.
uint64_t WriteEnteredValues(uint64_t address, uint16_t type, bool* failed);
