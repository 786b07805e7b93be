// Small numeric helpers used program-wide.
#pragma once

#include <cstdint>
#include <string>

// "0"-"9", "A"-"F" for the low nibble.
char HexDigit(unsigned value);
// Four upper-case hex digits and a NUL into out[0..4].
void FormatHex16(char* out, unsigned value);
// Upper-case hex without leading zeros ("0" for zero), appended.
void FormatHexNoZeros(std::string& out, uint32_t value);
// The low 5 bits sign-extended to 16 bits.
uint16_t SignExtend5(unsigned value);
// A character that can continue an identifier.
bool IsSymbolChar(char c);
