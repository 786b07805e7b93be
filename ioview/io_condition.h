// The condition evaluator of the definition preprocessor: C-like expressions over unsigned
// 32-bit values, names taken from the preprocessor's #define table.
#pragma once
#include <cstdint>

// Nonzero when the last evaluation failed.
extern uint16_t gIoConditionError;

// The value of text (up to its NUL); gIoConditionError says whether it was a valid condition.
// After an error the value is what had been combined until then.
uint32_t EvaluateIoCondition(const char* text);

// Bytes that end a name, in conditions and where names are replaced by their values.
bool IsIoNameDelimiter(uint8_t c);
