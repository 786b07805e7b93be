// Field values of a register and the values a user types for them: a field's bits need not be
// contiguous, so a field value is its mask's bits packed from the lowest one upwards.
#pragma once
#include <cstdint>

// The register value's bits under mask, packed into a right-aligned number.
uint32_t ExtractIoFieldValue(uint32_t value, uint32_t mask);
// value with the low bits of field spread over mask's bits, from the lowest mask bit upwards.
uint32_t InsertIoFieldValue(uint32_t value, uint32_t mask, uint32_t field);

// How a typed value is read: its radix, and the bits it may hold (mask << shift), which are
// moved down by shift.
struct IoInputFormat {
  int radix = 16;
  uint16_t shift = 0;
  uint32_t mask = 0xFFFFFFFF;
};
// A field's get format "H:first-last" or "D:first-last" (either case); a format that breaks off
// keeps what was read of it, a range that is no range keeps shift and mask.
IoInputFormat ParseIoGetFormat(const char* format);
// 0 with the typed value in *typed, 1 when the text is no value or has bits outside the format.
int CheckIoTypedValue(const IoInputFormat& format, const char* text, uint32_t* typed);
