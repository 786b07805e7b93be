// Where console output goes: capture buffers, line capture, the screen and the log file.
#include "engine/console_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/command_files.h"
#include "engine/text_page.h"
#include "engine/host_services.h"
#include "engine/text_routines.h"
#include "tests/drive/temp_directory.h"

namespace {

// Global because the observer is a lambda without captures and can reach nothing in the fixture.
std::string gScreen;

class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    gScreen.clear();
    SetConsoleScreenObserver([](uint8_t c) { gScreen += static_cast<char>(c); });
    gOutputOn = 1;
    gLastCharWritten = 0;
  }
  void TearDown() override {
    SetConsoleScreenObserver(nullptr);
    // Closes a log that a test left open by stopping at a failed assertion.
    CloseLogFile(false);
    gOutputOn = 1;
  }
};

TEST_F(ConsoleOutput, OutputOffReachesNothing) {
  ConsolePutString("ab");
  gOutputOn = 0;
  ConsolePutString("cd");
  EXPECT_EQ(gScreen, "ab");
  // The last character is not updated while output is off: it stays 'b' although 'd' came later.
  EXPECT_EQ(gLastCharWritten, 'b');
}

TEST_F(ConsoleOutput, CaptureBufferKeepsAtMost199BytesAndNoAttributeEscapesOutsideTheEngine) {
  char buffer[kCaptureBufferSize];
  StartOutputCapture(buffer);
  ConsolePutString("x\xFF\x03y\xFEz");
  for (int i = 0; i < 300; ++i) ConsolePutChar('.');
  // FF and FE are dropped but 03 is kept, so x, 03, y and z make 4 bytes. With 300 dots that is
  // 304, of which 199 fit.
  EXPECT_EQ(EndOutputCapture(), 199);
  EXPECT_EQ(std::string(buffer).substr(0, 6), "x\x03yz..");
  EXPECT_EQ(gScreen, "");
  EXPECT_FALSE(OutputCaptureActive());
}

TEST_F(ConsoleOutput, LineCaptureExpandsTabsAndDropsEmptyLines) {
  char buffer[64];
  BeginLineCapture(buffer, sizeof buffer);
  ConsolePutString("\n\na\tb\r\n\nlast line that does not fit in the buffer at all, not even nearly\n");
  EXPECT_EQ(EndLineCapture(), 2u);
  EXPECT_STREQ(buffer, "a       b");
  std::string second = buffer + std::strlen(buffer) + 1;
  // The first line takes 10 bytes: a, seven blanks up to the tab stop, b and the NUL. Of the
  // remaining 54, one is the second line's NUL, so 53 characters are kept.
  EXPECT_EQ(second.size(), sizeof buffer - 10 - 1);
  EXPECT_EQ(gScreen, "");
}

TEST_F(ConsoleOutput, StringFromACountOfCharacters) {
  struct Case {
    const char* text;
    int skip;
    const char* shown;
  } cases[] = {
      {"abcdef", 2, "cdef"},
      {"\x83\x52\x83\x7D" "x", 2, "\x83\x7D" "x"},
      {"\x83\x52\x83\x7D" "x", 1, " \x83\x7D" "x"},  // the cut falls inside a character
      {"ab", 5, ""},
  };
  for (const Case& c : cases) {
    gScreen.clear();
    // The skip counts bytes. Skipping 1 of a double-byte character drops both its bytes and puts a
    // blank in place of the second, so the columns behind it do not move.
    ConsolePutStringFrom(c.text, c.skip);
    EXPECT_EQ(gScreen, c.shown) << c.text;
  }
  gScreen.clear();
  ConsolePutNumberField("1.5");
  ConsolePutNumberField("-2");
  PrintAddressLine(0xABC);
  // Both numbers have their last digit before the point in the sixth column: five blanks and 1,
  // four blanks and -2. The fraction goes beyond that.
  EXPECT_EQ(gScreen, "     1.5    -2\n00000ABC ");
}

TEST_F(ConsoleOutput, LogKeepsTextAndDropsControlBytes) {
  gLogFileHandle = CreateFileHandle("out.log");
  ASSERT_GT(gLogFileHandle, 0);
  ConsolePutString("a\tb\n\x01\x83\x5C\xFF\x03" "c");
  ConsolePutString("xy\b");
  ConsolePutString("z");
  CloseLogFile(true);
  // The bytes 01, FF and 03 are dropped, while 5C survives as the second byte of a double-byte
  // character. The backspace removes the y already logged, and closing with true adds the Ctrl-Z.
  EXPECT_EQ(ReadTestFile("out.log"), "a\tb\r\n\x83\x5C" "cxz\x1A");
}

TEST(TextRoutines, StringsAndBytes) {
  EXPECT_LT(CompareStrings("abc", "abd"), 0);
  // As a signed byte F0 is -16 and so sorts below 1.
  EXPECT_GT(CompareStrings("a\x01", "a\xF0"), 0);  // signed bytes
  EXPECT_EQ(CompareStringsNoCase("Hello", "hELLO"), 0);
  char small[5];
  EXPECT_EQ(CopyString(small, sizeof small, "abcdefg"), 4u);
  EXPECT_STREQ(small, "abcd");
  char text[8] = "ab";
  // Returns the number of bytes added, not the total length: 2 + 5 characters and the NUL fill the
  // 8 bytes.
  EXPECT_EQ(AppendString(text, sizeof text, "cdefghij"), 5u);
  EXPECT_STREQ(text, "abcdefg");
  char bytes[] = "123456";
  // The source comes first and the destination overlaps it from behind. A plain ascending copy
  // would read bytes it had already overwritten and give "121212".
  CopyBytes(bytes, bytes + 2, 4);
  EXPECT_STREQ(bytes, "121234");
  uint8_t cells[8] = {};
  CopyToCells(cells, "ab", 2);
  FillCellBytes(cells, 1, 4, 7);
  // Text goes to the even bytes and the fill value to the odd ones, here for four cells.
  EXPECT_EQ(std::vector<uint8_t>(cells, cells + 8), (std::vector<uint8_t>{'a', 7, 'b', 7, 0, 7, 0, 7}));
  EXPECT_EQ(SegOffToLinear(0xF000, 0xFFFF), 0xFFFFFu);
  // 0001:0000 and 0000:0010 are both linear address 10 hex, so they compare as equal despite their
  // different halves.
  EXPECT_EQ(CompareSegmentedAddresses(0x00010000, 0x00000010), 0);
  EXPECT_EQ(CompareSegmentedAddresses(0x00010001, 0x00000010), 1);
  EXPECT_EQ(CompareSegmentedAddresses(0x00000010, 0x00020000), -1);
}

}  // namespace
