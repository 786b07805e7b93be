// Field values of a register and the values a user types for them: a field's bits need not be
// contiguous, so a field value is its mask's bits packed from the lowest one upwards.
#pragma once
#include <cstdint>

// The register value's bits under mask, packed into a right-aligned number.
uint32_t ExtractIoFieldValue(uint32_t value, uint32_t mask);
// value with the low bits of field spread over mask's bits, from the lowest mask bit upwards.
uint32_t InsertIoFieldValue(uint32_t value, uint32_t mask, uint32_t field);

// How a typed value is read: its radix, and the bits it may hold.
struct IoInputFormat {
  int radix = 16;
  uint32_t mask = 0xFFFFFFFF;
};
// A field's value is typed as the field shows it: in the radix of its get format's letter ("H:"
// or "D:", either case), else of its put format (decimal for d and u, else hexadecimal), and no
// larger than the field's bits hold.
IoInputFormat IoFieldInputFormat(const char* getFormat, const char* putFormat, uint32_t fieldMask);
// The characters of the largest value the format takes.
int IoInputDigits(const IoInputFormat& format);
// 0 with the typed value in *typed, 1 when the text is no value or has bits outside the format.
int CheckIoTypedValue(const IoInputFormat& format, const char* text, uint32_t* typed);
