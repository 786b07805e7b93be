/*
 * Checks the engine's printf-like formatter through a table of formats, arguments and expected
 * texts, and then its limits on buffer size, field width and string length. The Format helper
 * passes an argument array and also checks the returned length, while the limit tests call the
 * variadic or callback entry directly. The last two tests turn on the global mode in which "&" is
 * the escape and strings are fetched by address through a seam; they put both globals back, since
 * the other tests need the plain mode.
 */
#include "engine/formatter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_seams.h"

namespace {

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

std::string Format(const char* format, const std::vector<FormatArg>& args) {
  char buffer[256];
  int n = FormatToBufferArgs(buffer, sizeof buffer, format, args.data(), args.size());
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

TEST(Formatter, Conversions) {
  // Some rows differ from C. A precision on %d cuts digits, so "%.2d" of 12345 gives "12"; missing
  // arguments read as 0 or as an empty string; an unknown conversion prints its letter. In "%05d"
  // the sign counts towards the width, and "-" overrides "0".
  const Case cases[] = {
      {"%08lx ", {0x1234}, "00001234 "},
      {"%x", {0xabc}, "ABC"},
      {"%X", {0xabc}, "ABC"},
      {"%d", {0x80000000u}, "-2147483648"},
      {"%u", {0x80000000u}, "2147483648"},
      {"%u", {0xFFFFFFFFu}, "4294967295"},
      {"%o", {8}, "10"},
      {"%011lo", {16}, "00000000020"},
      {"%11ld", {-1}, "         -1"},
      {"%d", {0}, "0"},
      {"%05d", {-5}, "-0005"},
      {"%5d", {-5}, "   -5"},
      {"%-5d|", {-5}, "-5   |"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%-6s|", {"ab"}, "ab    |"},
      {"%6s", {"ab"}, "    ab"},
      {"%5%", {}, "    %"},
      {"%*d", {6, 42}, "    42"},
      {"%.*s", {2, "xyz"}, "xy"},
      {"%c%c", {'O', 0x14B}, "OK"},
      {"%.2d", {12345}, "12"},
      {"%s", {}, ""},
      {"%d %d", {7}, "7 0"},
      {"%q", {1}, "q"},
      {"50%", {}, "50"},
      {"%-05d|", {3}, "3    |"},
      {"%3c|", {'a'}, "  a|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Formatter, BufferNeverOverflows) {
  char small[8];
  // The full text "abcdefgh-12345" has 14 characters; 7 and the NUL fit.
  int n = FormatToBuffer(small, sizeof small, "%s-%d", "abcdefgh", 12345);
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(small, "abcdefg");
  char one[1];
  EXPECT_EQ(FormatToBuffer(one, sizeof one, "%d", 5), 0);
  EXPECT_STREQ(one, "");
}

TEST(Formatter, HugeWidthIsBounded) {
  std::string big(2048, 0);
  int n = FormatToBuffer(big.data(), big.size(), "%*d", 0x7FFFFFFF, 1);
  // The buffer holds 2048 bytes, so a result of at most 1024 shows a limit of the formatter's own.
  EXPECT_LE(n, 1024);
}

// PRINTF formats with "&" as the escape and reads strings from target memory.
TEST(Formatter, TargetStringMode) {
  static const char kMemory[] = "hello";
  gEngineSeams.readTargetByte = [](uint32_t a) -> int {
    // The string lies at address 100 hex with its NUL included in the readable range; -1 marks an
    // unreadable byte.
    return a >= 0x100 && a < 0x100 + sizeof kMemory ? static_cast<uint8_t>(kMemory[a - 0x100]) : -1;
  };
  gTargetStringFormat = 1;
  EXPECT_EQ(Format("100% &s &.3s &-7s| &d", {0x100, 0x101, 0x100, 9}), "100% hello ell hello  | 9");
  EXPECT_EQ(Format("&s", {0x200}), "");
  gTargetStringFormat = 0;
  gEngineSeams.readTargetByte = nullptr;
}

// A target string without a NUL ends after 1024 bytes, or earlier at an unreadable byte.
TEST(Formatter, TargetStringIsBounded) {
  gEngineSeams.readTargetByte = [](uint32_t a) -> int { return a < 0x10000 ? 'a' : -1; };
  gTargetStringFormat = 1;
  std::string all;
  const FormatArg zero[] = {FormatArg(0)};
  // Calls the engine with a sink that grows, because the 256-byte buffer in Format would cut the
  // text before the 1024-byte limit showed.
  FormatEngine([](uint8_t c, void* out) { static_cast<std::string*>(out)->push_back(static_cast<char>(c)); }, &all,
               "&s", zero, 1);
  EXPECT_EQ(all, std::string(1024, 'a'));
  EXPECT_EQ(Format("&.5s|", {0}), "aaaaa|");
  // Bytes FFFE and FFFF are readable and 10000 is not, which leaves two characters.
  EXPECT_EQ(Format("&s|", {0xFFFE}), "aa|");
  gTargetStringFormat = 0;
  gEngineSeams.readTargetByte = nullptr;
}

}  // namespace
