// The readers' read window and name window over a file of known bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "debuginfo/readers/loader_files.h"
#include "debuginfo/readers/loader_window.h"
#include "tests/drive/temp_directory.h"

namespace {

uint8_t PatternByte(uint32_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 8)); }

std::string Pattern(uint32_t size) {
  std::string bytes(size, 0);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(PatternByte(i));
  return bytes;
}

class LoaderWindowTest : public testing::Test {
 protected:
  void Open(const std::string& bytes) {
    WriteTestFile("obj.elf", bytes);
    ASSERT_EQ(OpenReaderFiles("obj.elf"), 0);
    gLoaderWindow.handle = 0;
    ASSERT_EQ(AllocLoaderWindow(), kLoaderWindowSize);
  }
  void TearDown() override { CloseReaderFiles(); }

  // The cursor's bytes are the file's, as far as the window says it holds them.
  void ExpectCursorBytes() {
    uint32_t at = LoaderWindowOffset();
    uint32_t n = LoaderWindowRemaining();
    for (uint32_t i = 0; i < n; i += 97) ASSERT_EQ(gLoaderWindow.cursor[i], PatternByte(at + i)) << at + i;
  }
};

TEST_F(LoaderWindowTest, RefillKeepsAnEntryAfterTheCursor) {
  constexpr uint32_t kSize = 200000;
  Open(Pattern(kSize));
  SeekLoaderWindow(1000);
  EXPECT_EQ(LoaderWindowRemaining(), kLoaderWindowSize);
  struct Step {
    uint32_t advance;     // cursor moves by this much, then RefillLoaderWindow
    uint32_t offsetAfter; // file offset of the cursor
  } steps[] = {
      {100, 1100},                 // plenty left: nothing moves
      {62000, 63100},              // fewer than 4,096 bytes left: the rest moves to the front
      {70000, 133100},             // past the window: reloaded where the cursor is
      {66000, 199100},             // past the window near the end of the file
  };
  for (const Step& s : steps) {
    gLoaderWindow.cursor += s.advance;
    RefillLoaderWindow();
    EXPECT_EQ(LoaderWindowOffset(), s.offsetAfter);
    uint32_t want = std::min<uint32_t>(kSize - s.offsetAfter, kLoaderEntryReserve);
    EXPECT_GE(LoaderWindowRemaining(), want) << s.offsetAfter;
    ExpectCursorBytes();
  }
  EXPECT_EQ(LoaderWindowRemaining(), kSize - 199100);
  gLoaderWindow.cursor += LoaderWindowRemaining() + 10;
  RefillLoaderWindow();
  EXPECT_EQ(LoaderWindowRemaining(), 0u);  // past the end of the file: nothing to parse
}

TEST_F(LoaderWindowTest, NamesStayInsideTheirTable) {
  // A table at file offset 10 of 5,000 bytes: names at 0, 5 and 4,990, the last one unended.
  std::string file(10, 'x');
  std::string table = std::string("main") + '\0' + "walk" + '\0';
  table += std::string(4990 - table.size(), 'n');
  table += "0123456789";
  file += table + "AFTER";
  Open(file);
  SetStringTable(10, static_cast<uint32_t>(table.size()));
  EXPECT_STREQ(ReadStringTableEntry(0), "main");
  EXPECT_STREQ(ReadStringTableEntry(5), "walk");
  EXPECT_STREQ(ReadStringTableEntry(4990), "0123456789");  // cut at the table's end
  EXPECT_STREQ(ReadStringTableEntry(5000), "");
  EXPECT_STREQ(ReadStringTableEntry(0xFFFFFFFF), "");
  EXPECT_EQ(std::string(ReadStringTableEntry(10)).size(), 4990u);
  EXPECT_STREQ(ReadStringTableEntry(1), "ain");
}

TEST_F(LoaderWindowTest, NamesOfALargeTableAreReadWholeInAnyOrder) {
  // 10,000 names of 10 bytes: "n" and eight digits, each followed by its NUL.
  std::string table;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%08d", i);
    table += std::string(name) + '\0';
  }
  Open("xx" + table);
  SetStringTable(2, static_cast<uint32_t>(table.size()));
  for (int i : {0, 9999, 6553, 6554, 1, 5000, 6553}) {
    char want[16];
    std::snprintf(want, sizeof want, "n%08d", i);
    EXPECT_STREQ(ReadStringTableEntry(static_cast<uint32_t>(i) * 10), want) << i;
  }
}

}  // namespace
