/*
 * Checks the text form of a value with a mask: digits whose mask bits are clear are written as X,
 * and parsing from gLexPos turns X back into clear mask bits.
 */
#include "target/events/masked_values.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_state.h"

namespace {

TEST(MaskedValues, FormatHexOrBinary) {
  struct Case {
    uint32_t value, mask;
    // Counted in hex digits. Mask 0xD splits a nibble, so that row prints "@" and 4 * 4 = 16
    // binary digits.
    int digits;
    const char* text;
  } cases[] = {
      {0x1204, 0xFF0F, 4, "12X4"},
      {0x5A, 0xFF, 4, "XX5a"},
      {9, 0xD, 4, "@XXXXXXXXXXXX10X1"},
      {0x12345678, 0, 8, "XXXXXXXX"},
      {0x89ABCDEF, 0xFFFFFFFF, 8, "89abcdef"},
  };
  for (const Case& c : cases) {
    char out[40];
    FormatMaskedValue(out, sizeof out, c.value, c.mask, c.digits);
    EXPECT_STREQ(out, c.text);
  }
  // Room for four of the eight digits plus the terminator.
  char small[5];
  FormatMaskedValue(small, sizeof small, 0x12345678, 0xFFFFFFFF, 8);
  EXPECT_STREQ(small, "1234");  // cut to the buffer
}

TEST(MaskedValues, ParseXDigits) {
  struct Case {
    const char* text;
    // Digits not typed stay significant: "12X4" clears only bits 4 to 7, giving 0xFFFFFF0F.
    uint32_t value, mask;
    // Includes a leading "," or "$"; 0 marks text that must fail.
    size_t consumed;
  } cases[] = {
      {"12X4 rest", 0x1204, 0xFFFFFF0F, 4},
      {"@10X1", 9, 0xFFFFFFFD, 5},
      {",@10X1", 9, 0xFFFFFFFD, 6},
      {"$FF,2", 0xFF, 0xFFFFFFFF, 3},
      {"1G", 0, 0, 0},
  };
  for (const Case& c : cases) {
    gErrorFlag = 0;
    gLexPos = c.text;
    uint32_t mask = 0;
    uint32_t value = ParseMaskedValue32(&mask);
    if (c.consumed == 0) {
      EXPECT_NE(gErrorFlag, 0) << c.text;
      continue;
    }
    EXPECT_EQ(gErrorFlag, 0) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(mask, c.mask) << c.text;
    EXPECT_EQ(static_cast<size_t>(gLexPos - c.text), c.consumed) << c.text;
  }
  // The last row leaves the global flag set.
  gErrorFlag = 0;
}

}  // namespace
