// The entry commands E, EB, EW, ED, ES, EL and ET.
#pragma once
#include <cstdint>

extern uint32_t gEnterAddress;  // where the last E left off

void EnterCommand();
// Parses a value list at gLexPos for the current entry type and writes it from address with
// verify; returns the address after what was written. Reports message 1 or 8 and returns
// address on a failure.
uint32_t WriteEnteredValues(uint32_t address, uint16_t type, bool* failed);
