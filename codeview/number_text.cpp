/*
 * Formats numbers as upper-case hex through HexDigit, sign-extends 5-bit values and classifies
 * identifier characters.
 */
#include "codeview/number_text.h"

char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

void FormatHex16(char* out, unsigned value)
{
    for (int i = 0; i < 4; ++i) out[i] = HexDigit(value >> (12 - 4 * i));
    out[4] = '\0';
}

void FormatHexNoZeros(std::string& out, uint32_t value)
{
    // The scan stops at shift 0, so zero still gives one digit; 0x1F starts at shift 4.
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += HexDigit(value >> shift);
}

uint16_t SignExtend5(unsigned value)
{
    // 0x1F has bit 4 set and becomes 0xFFFF.
    return static_cast<uint16_t>((value & 0x10) ? (value | 0xFFE0) : (value & 0x1F));
}

bool IsSymbolChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
