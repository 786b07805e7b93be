// Source files: finding a module's file through the search path whatever the case of its name,
// reading line N, tabs, long lines, the remembered offsets, missing files, UTF-8 sources and the
// line cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/startup_options.h"
#include "tests/debuginfo/store_fixture.h"
#include "tests/drive/temp_directory.h"

namespace {

using namespace store_fixture;

char gPathList[1024];

std::string LineText(uint32_t n) {
  if (n == 3) return "\tx";
  if (n == 4) return "abcdefghij\ty";
  if (n == 5) return std::string(2000, 'z');
  return "line " + std::to_string(n);
}

class SourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("src", 0755);
    std::string text;
    for (uint32_t n = 1; n <= 100; ++n) {
      if (n == 21) offsetOf21_ = static_cast<uint32_t>(text.size());
      if (n == 41) offsetOf41_ = static_cast<uint32_t>(text.size());
      text += LineText(n) + (n % 2 ? "\r\n" : "\n");
    }
    WriteTestFile("src/main.c", text);
    FreshStore();
    AddModule("MAIN.C", {{1, 0x100}, {100, 0x200}});
    AddModule("GONE.C", {{1, 0x300}, {30, 0x310}});
    FinishLineTables();
    UsePathList("nowhere;;src");
    gTabSize = 8;
    gSourceReadMode = 2;
  }
  void TearDown() override {
    gSourcePathList = nullptr;
    gObjectDirectory[0] = 0;
    gWorkDirectory[0] = 0;
    gSourceReadMode = 0;
    unsetenv("OVSRC");
    CloseSourceFiles();
  }
  static void UsePathList(const std::string& list) {
    std::strncpy(gPathList, list.c_str(), sizeof gPathList - 1);
    gSourcePathList = gPathList;
  }
  // Line n as mode 2 copies it, or "-" when there is none.
  static std::string Read(const char* file, uint32_t n) {
    return ReadSourceLine(file, n) ? std::string(gDispatchLine) : "-";
  }
  uint32_t offsetOf21_ = 0, offsetOf41_ = 0;
};

TEST_F(SourceFiles, FoundThroughThePathWhateverTheCaseOfTheName) {
  EXPECT_EQ(Read("MAIN.C", 1), "line 1");
  EXPECT_EQ(Read("MAIN.C", 0), "line 1");
  EXPECT_EQ(Read("main.c", 2), "line 2");
  EXPECT_EQ(Read("MAIN.C", 100), "line 100");
  EXPECT_EQ(Read("MAIN.C", 101), "-");
  EXPECT_EQ(Read("MAIN.C", 6), "line 6");
}

TEST_F(SourceFiles, TabsAndLongLines) {
  EXPECT_EQ(Read("MAIN.C", 3), "        x");
  EXPECT_EQ(Read("MAIN.C", 4), "abcdefghij      y");
  EXPECT_EQ(Read("MAIN.C", 5), std::string(1023, 'z'));
  EXPECT_EQ(Read("MAIN.C", 6), "line 6");
}

TEST_F(SourceFiles, OffsetsAreRememberedEveryTwentyLines) {
  EXPECT_EQ(Read("MAIN.C", 45), "line 45");
  ASSERT_NE(FindModuleByName("MAIN.C"), nullptr);
  ASSERT_NE(GetLineOffsetSlot(1), nullptr);
  EXPECT_EQ(*GetLineOffsetSlot(0), offsetOf21_);
  EXPECT_EQ(*GetLineOffsetSlot(1), offsetOf41_);
  EXPECT_EQ(Read("MAIN.C", 21), "line 21");
  EXPECT_EQ(Read("MAIN.C", 44), "line 44");
  EXPECT_EQ(Read("MAIN.C", 2), "line 2");
}

TEST_F(SourceFiles, PrintedWithTheirPosition) {
  gSourceReadMode = 0;
  char captured[kCaptureBufferSize];
  StartOutputCapture(captured);
  EXPECT_EQ(ReadSourceLine("MAIN.C", 7), 1);
  EndOutputCapture();
  EXPECT_STREQ(captured, "MAIN.C:0007:line 7");
}

TEST_F(SourceFiles, MissingFileGivesNumberedEmptyLinesAndIsNotSearchedAgain) {
  gSourceReadMode = 3;
  EXPECT_EQ(Read("GONE.C", 5), "");
  EXPECT_EQ(Read("GONE.C", 29), "");
  EXPECT_EQ(Read("GONE.C", 30), "-");  // 20 lines of slots and 9 more
  gSourceReadMode = 2;
  EXPECT_EQ(Read("GONE.C", 1), "-");
  WriteTestFile("src/gone.c", "here\n");
  EXPECT_EQ(Read("MAIN.C", 1), "line 1");
  EXPECT_EQ(Read("GONE.C", 1), "-");
  // A new program forgets where files were not found.
  FreshStore();
  EXPECT_EQ(Read("GONE.C", 1), "here");
}

TEST_F(SourceFiles, WhereFilesAreLookedFor) {
  // An over-long directory of the list is passed over; an over-long name is not found.
  UsePathList(std::string(300, 'd') + ";src");
  EXPECT_EQ(Read("MAIN.C", 1), "line 1");
  EXPECT_EQ(Read((std::string(300, 'n') + ".c").c_str(), 1), "-");
  // The variable OVSRC serves only without -SD.
  setenv("OVSRC", "  elsewhere;src", 1);
  UsePathList("nowhere");
  FreshStore();
  EXPECT_EQ(Read("MAIN.C", 1), "-");
  gSourcePathList = nullptr;
  FreshStore();
  EXPECT_EQ(Read("MAIN.C", 1), "line 1");
  // The object file's directory comes first.
  unsetenv("OVSRC");
  FreshStore();
  std::strcpy(gObjectDirectory, "src\\");
  EXPECT_EQ(Read("MAIN.C", 1), "line 1");
}

// A source in UTF-8 is shown in CP932 (tabs laid out after the conversion); a CP932 source with
// the same text is shown as it is.
TEST_F(SourceFiles, Utf8SourcesAreShownInCp932) {
  const std::string cp932 = "// \x93\xFA\x96\x7B\x8C\xEA\xB6";  // 日本語ｶ
  WriteTestFile("src/utf.c", "int a;\n// \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xEF\xBD\xB6\tx\n");
  WriteTestFile("src/sjis.c", "int a;\n" + cp932 + "\tx\n");
  for (const char* file : {"UTF.C", "SJIS.C"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Read(file, 1), "int a;");
    EXPECT_EQ(Read(file, 2), cp932 + "      x");
  }
}

TEST_F(SourceFiles, PathHelpers) {
  EXPECT_STREQ(GetFileNamePart("c:\\dir/sub\\x.c"), "x.c");
  EXPECT_STREQ(GetFileNamePart("\x95\x5C.c"), "\x95\x5C.c");  // a trail byte is no separator
  char path[300] = "a.txt";
  gWorkDirectory[0] = 0;  // whatever an earlier test set
  EXPECT_EQ(PrefixSourceDirectory(path, sizeof path), 0);
  std::strcpy(gWorkDirectory, "/w");
  EXPECT_EQ(PrefixSourceDirectory(path, sizeof path), 1);
  EXPECT_STREQ(path, "/w/a.txt");  // paths here are joined with /
  std::strcpy(path, "/abs");
  EXPECT_EQ(PrefixSourceDirectory(path, sizeof path), 0);
  std::strcpy(path, "./rel");
  EXPECT_EQ(PrefixSourceDirectory(path, sizeof path), 1);
  std::strcpy(path, "rel");
  EXPECT_EQ(PrefixSourceDirectory(path, 6), 0);
  EXPECT_STREQ(path, "rel");
  gWorkDirectory[0] = 0;
}

TEST_F(SourceFiles, LineCacheRing) {
  ResetSourceLineCache();
  CacheSourceLine(10, "ten");
  CacheSourceLine(9, "nine");
  CacheSourceLine(11, "eleven");
  EXPECT_STREQ(GetCachedSourceLine(9), "nine");
  EXPECT_STREQ(GetCachedSourceLine(11), "eleven");
  EXPECT_EQ(GetCachedSourceLine(12), nullptr);
  CacheSourceLine(20, "twenty");  // not next to the cached lines: the cache starts over
  EXPECT_EQ(GetCachedSourceLine(10), nullptr);
  for (uint32_t n = 21; n < 20 + kLineCacheSlots + 5; ++n) CacheSourceLine(n, std::to_string(n).c_str());
  EXPECT_EQ(GetCachedSourceLine(24), nullptr);
  EXPECT_STREQ(GetCachedSourceLine(25), "25");
  EXPECT_STREQ(GetCachedSourceLine(179), "179");
  CacheSourceLine(24, "24");  // in front: the last line goes
  EXPECT_STREQ(GetCachedSourceLine(24), "24");
  EXPECT_EQ(GetCachedSourceLine(179), nullptr);
}

}  // namespace
