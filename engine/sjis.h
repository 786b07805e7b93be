// Shift-JIS (code page 932) byte classes.
#pragma once
#include <cstdint>

// Classifies single bytes by range; the ranges overlap, so a byte's role also depends on the one
// before it.
inline bool IsSjisLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsSjisTrailByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
inline bool IsHalfWidthKana(uint8_t c) { return c >= 0xA1 && c <= 0xDF; }
