/*
 * Parses one or two values and prints them in several notations. One value gets a single row; two
 * give their sum and difference, then a double built from both words.
 */
#include "target/memory/calculator_command.h"

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "target/memory/memory_values.h"

namespace {

// One row: octal, signed decimal, hexadecimal, the four bytes as the dump shows them (most
// significant first) and the word as a single-precision float.
void PrintCalculatorRow(const char* label, uint32_t value) {
  // The top byte comes first, so 0x41424344 reads as ABCD.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  char text[8];
  FormatTextColumn(bytes, 4, text);
  char number[48];
  FormatFloatUnit(number, sizeof number, value, 4);
  ConsolePrintf("\n%4s  %011lo  %11ld  %08lx  '%4s'  %s", label, value, value, value, text, number);
}

}  // namespace

void CalculatorCommand() {
  // Cleared so that the test below sees only errors from parsing these arguments.
  gErrorFlag = 0;
  uint32_t a = GetArgument();
  SkipBlanks();
  bool two = *gLexPos == ',';
  uint32_t b = two ? GetNextArgument() : 0;
  RequireFieldEnd();
  if (gErrorFlag) AbortCommand(MSG_DATA_ERROR);
  ConsolePutString("\n          oct           dec       hex      asc      float");
  if (!two) {
    PrintCalculatorRow("    ", a);
    return;
  }
  PrintCalculatorRow(" + :", a + b);
  // Both results wrap at 32 bits: 1 - 2 shows FFFFFFFF in hexadecimal and -1 in decimal.
  PrintCalculatorRow(" - :", a - b);
  char number[48];
  // The first argument is the high word: 0x3FF00000 and 0 form the double 1.0.
  FormatFloatUnit(number, sizeof number, (static_cast<uint64_t>(a) << 32) | b, 8);
  ConsolePutString("\ndouble: ");
  ConsolePutString(number);
}
