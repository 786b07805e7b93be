// Values with don't-care bits: the console reads them with "X" digits, the settings dialogs show
// them the same way. A mask bit of 1 means the value bit counts.
#pragma once
#include <cstddef>
#include <cstdint>

// The next argument at gLexPos (one "," stepped over). Hex digits or, after "@", binary digits
// may be X; each X clears its nibble or bit in *mask (all ones otherwise). Errors go to gErrorFlag.
uint32_t ParseMaskedValue32(uint32_t* mask);

// digits nibbles of value: hex with "X" for masked-out nibbles, or "@" and binary digits when a
// nibble is partly masked. out receives at most size - 1 characters and a NUL.
void FormatMaskedValue(char* out, size_t size, uint32_t value, uint32_t mask, int digits);
