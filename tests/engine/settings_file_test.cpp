// The settings file QOVNB85EX.DAT across restarts of the engine: its exact layout, the round
// trip of history, key strings and #define texts, and files that are short or malformed.
#include "engine/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/command_history.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/run_drive.h"
#include "tests/drive/temp_directory.h"

namespace {

const std::string kError = "\n コマンド エラー\n>";

// Two bytes, low byte first. Negative values come out in two's complement, so -5 gives FB FF,
// which a malformed case below relies on.
std::string U16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A settings file: positions, the ring and the 42 strings.
std::string SettingsFile(int write, int oldest, int nonEmpty, const std::string& ring,
                         const std::vector<std::string>& strings) {
  // Three words and a ring padded to 1400 bytes make the fixed part of 1406 bytes.
  std::string ringBytes = ring;
  ringBytes.resize(kHistoryRingSize, '\0');
  std::string out = U16(write) + U16(oldest) + U16(nonEmpty) + ringBytes;
  // Strings missing from the list still get their terminator, so there are always 42 of them: 10
  // key strings, then 32 define texts. With all of them empty the file has 1406 + 42 bytes.
  for (int i = 0; i < kSettingsStringCount; ++i)
    out += (i < static_cast<int>(strings.size()) ? strings[i] : std::string()) + '\0';
  return out;
}

TEST(SettingsFile, QuitWritesTheLayoutByteForByte) {
  RunEngineDrive("", "AB\nC\n");
  // "AB" and "C" with their terminators fill 5 bytes, so the write position is 5 and the oldest
  // line is at 0. The explicit length keeps the zero bytes inside the string.
  std::string expected = SettingsFile(5, 0, 1, std::string("AB\0C\0", 5), {});
  EXPECT_EQ(ReadTestFile(kSettingsFileName), expected);
  EXPECT_EQ(expected.size(), 1406u + 42u);
  EXPECT_TRUE(std::filesystem::exists(kMemoFileName));
  // The save works through this temporary name, and nothing may be left under it afterwards.
  EXPECT_FALSE(std::filesystem::exists("QOVNB85EX.$$$"));
}

TEST(SettingsFile, HistoryKeyStringsAndDefinesComeBackAfterARestart) {
  {
    // The inner scope ends the first session completely before the second one reads the file.
    EngineSession session;
    session.Start();
    session.TypeLine("DB 100");
    session.TypeLine("FS");
    for (int i = 0; i < kKeyStringCount; ++i) SetKeyString(i, ("KEY" + std::to_string(i)).c_str());
    for (int i = 0; i < kDefineTextCount; ++i) SetDefineText(i, ("N" + std::to_string(i) + " " + std::to_string(i)).c_str());
    session.Quit();
    ASSERT_TRUE(session.Ended());
  }
  std::string saved = ReadTestFile(kSettingsFileName);
  EngineSession session;
  session.Start();
  for (int i = 0; i < kKeyStringCount; ++i) EXPECT_STREQ(KeyStringText(i), ("KEY" + std::to_string(i)).c_str());
  for (int i = 0; i < kDefineTextCount; ++i)
    EXPECT_STREQ(DefineText(i), ("N" + std::to_string(i) + " " + std::to_string(i)).c_str());
  session.ClearTranscript();
  // The first key press recalls "FS", the second "DB 100", which replaces it on the line.
  session.TypeNamedKey("Shift+Up");
  session.TypeNamedKey("Shift+Up");
  EXPECT_EQ(session.TranscriptUtf8(), "DB 100");
  session.TypeNamedKey("Ctrl+U");
  // Types key string 9, the last of the ten.
  session.TypeNamedKey("Shift+Ctrl+F10");
  EXPECT_EQ(session.TranscriptUtf8(), "KEY9");
  // Saving again writes the same file.
  session.TypeNamedKey("Ctrl+U");
  // Recalling lines and typing a key string must not enter anything into the history, or the
  // second file would differ from the first.
  session.Quit();
  EXPECT_EQ(ReadTestFile(kSettingsFileName), saved);
}

TEST(SettingsFile, LongTextsBeyond4096BytesAreReadBackWhole) {
  {
    EngineSession session;
    session.Start();
    for (int i = 0; i < kKeyStringCount; ++i) SetKeyString(i, std::string(1000, static_cast<char>('a' + i)).c_str());
    for (int i = 0; i < kDefineTextCount; ++i) SetDefineText(i, std::string(1023, static_cast<char>('A' + i % 26)).c_str());
    session.Quit();
  }
  // Each text takes its length plus a terminator: 1406 + 10010 + 32768 = 44184 bytes, far beyond
  // one 4096-byte block.
  EXPECT_EQ(ReadTestFile(kSettingsFileName).size(), 1406u + 10 * 1001 + 32 * 1024);
  EngineSession session;
  session.Start();
  EXPECT_EQ(std::string(KeyStringText(9)), std::string(1000, 'j'));
  // The last define text has index 31, and 31 % 26 = 5 gives 'F'. Checking the last string of each
  // kind shows that the strings before it were read without a shift.
  EXPECT_EQ(std::string(DefineText(31)), std::string(1023, 'F'));
}

TEST(SettingsFile, WrappedRingKeepsItsOrderAcrossARestart) {
  std::string input;
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) {
    // Lines grow from 151 to 228 characters and need 2286 bytes with terminators, more than the
    // ring holds. Each has its own letters, so a mixed or cut line would show.
    lines.push_back(std::string(1, static_cast<char>('A' + i)) + std::string(150 + i * 7, static_cast<char>('a' + i)));
    input += lines.back() + "\n";
  }
  RunEngineDrive("", input);
  std::string first = ReadTestFile(kSettingsFileName);
  // The casts keep a byte of 0x80 or more from being sign-extended before the two halves are
  // joined.
  int write = static_cast<uint8_t>(first[0]) | (static_cast<uint8_t>(first[1]) << 8);
  int oldest = static_cast<uint8_t>(first[2]) | (static_cast<uint8_t>(first[3]) << 8);
  EXPECT_LT(write, oldest);  // the ring has wrapped

  EngineSession session;
  session.Start();
  std::vector<std::string> recalled;
  char line[kLineSize];
  // Browsing has to start from the newest line. The loop below also stops when that line comes
  // round again, so a recall that goes round the ring cannot run forever.
  HistoryBrowseFromNewest();
  while (HistoryRecall("", line, 1) && (recalled.empty() || recalled.front() != line)) recalled.push_back(line);
  // Whole lines, newest first, as many as fit in the ring.
  std::vector<std::string> expected;
  size_t held = 0;
  for (int i = 11; i >= 0 && held + lines[i].size() + 1 <= kHistoryRingSize; --i) {
    held += lines[i].size() + 1;
    expected.push_back(lines[i]);
  }
  EXPECT_EQ(recalled, expected);
  // Through the keys: the second newest line.
  session.ClearTranscript();
  session.TypeNamedKey("Shift+Up");
  session.TypeNamedKey("Shift+Up");
  EXPECT_EQ(session.TranscriptUtf8(), lines[10]);
  session.TypeNamedKey("Ctrl+U");
  // Loading and saving again gives the same bytes.
  session.Quit();
  EXPECT_EQ(ReadTestFile(kSettingsFileName), first);
}

struct BadFile {
  const char* what;
  std::string bytes;
};

TEST(SettingsFile, ShortOrMalformedFilesLeaveAnEmptyHistoryAndNoKeyStrings) {
  std::vector<std::string> strings = {"K1", "K2", "", "", "", "", "", "", "", "", "D1 1", "D2 2"};
  std::string good = SettingsFile(3, 0, 1, std::string("FS\0", 3), strings);
  // The first cut keeps 19 bytes of strings: K1 and K2 with 3 each, eight empty ones and "D1 1"
  // with its terminator. The file thus ends cleanly after the first define text, and the second is
  // missing.
  const BadFile cases[] = {
      {"truncated inside the strings", good.substr(0, 1406 + 3 + 3 + 10 + 3)},
      {"no strings at all", good.substr(0, 1406)},
      {"1402 bytes", good.substr(0, 1402)},
      {"write position out of the ring", SettingsFile(2000, 0, 1, std::string("FS\0", 3), strings)},
      {"oldest position negative", SettingsFile(4, -5, 1, std::string("FS\0", 3), strings)},
      {"ring without terminators", SettingsFile(3, 0, 1, "FSX", strings)},
      {"empty line in the ring", SettingsFile(4, 0, 1, std::string("\0FS\0", 4), strings)},
      {"ring of one unterminated 1400-byte line", SettingsFile(0, 0, 1, std::string(1400, 'x'), strings)},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTestFile(kSettingsFileName, c.bytes);
    {
      EngineSession session;
      session.Start();
      // K1 and K2 stand whole in most of these files, yet a bad file must leave no key string
      // behind.
      EXPECT_STREQ(KeyStringText(0), "");
      EXPECT_STREQ(KeyStringText(1), "");
      char line[kLineSize];
      HistoryBrowseFromNewest();
      EXPECT_EQ(HistoryRecall("", line, 1), 0);
      if (std::string(c.what) == "truncated inside the strings") {
        EXPECT_STREQ(DefineText(0), "D1 1");  // read before the failure
      }
      // The engine goes on and saves a sound file.
      session.TypeLine("X");
      session.Quit();
    }
    std::string saved = ReadTestFile(kSettingsFileName);
    // Compares the positions, the ring and the ten empty key strings. The define texts are left
    // out because the truncated case keeps "D1 1" and saves it again.
    EXPECT_EQ(saved.substr(0, 1406 + 10), SettingsFile(2, 0, 1, std::string("X\0", 2), {}).substr(0, 1406 + 10));
  }
  // The good file itself loads.
  WriteTestFile(kSettingsFileName, good);
  // The control case: the base file has to load, or the failures above could come from the test
  // data itself.
  EngineSession session;
  session.Start();
  EXPECT_STREQ(KeyStringText(1), "K2");
  EXPECT_STREQ(DefineText(1), "D2 2");
  session.TypeNamedKey("Shift+Up");
  EXPECT_EQ(session.TranscriptUtf8(), ">FS");
}

TEST(SettingsFile, FileShorterThan1400BytesIsDeletedAtStartUp) {
  WriteTestFile(kSettingsFileName, std::string(1000, 'x'));
  // The run starts and quits at once, so a new file is there by the time it is checked.
  EXPECT_EQ(RunEngineDrive("", ""), ">\n");
  // The quit writes a new one.
  EXPECT_EQ(ReadTestFile(kSettingsFileName).size(), 1406u + 42u);
  WriteTestFile(kSettingsFileName, std::string(1000, 'x'));
  {
    EngineSession session;
    session.Start();
    // Looked at before any quit, since the quit would write the file again.
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));
  }
  // With 1403 bytes the file is still too short for the fixed part, but it is not deleted at
  // start-up.
  WriteTestFile(kSettingsFileName, std::string(1403, '\0'));
  {
    EngineSession session;
    session.Start();
    EXPECT_TRUE(std::filesystem::exists(kSettingsFileName));
  }
}

TEST(SettingsFile, LongStringsOfAFileAreCutToTheirBuffers) {
  std::vector<std::string> strings(12);
  // Only 1023 characters and the terminator are kept. The rest has to be skipped as well, or
  // string 10 would not be found in its place as the first define text.
  strings[0] = std::string(3000, 'k');
  strings[10] = std::string(3000, 'd');
  WriteTestFile(kSettingsFileName, SettingsFile(3, 0, 1, std::string("AB\0", 3), strings));
  EngineSession session;
  session.Start();
  EXPECT_EQ(std::string(KeyStringText(0)), std::string(1023, 'k'));
  EXPECT_EQ(std::string(DefineText(0)), std::string(1023, 'd'));
  session.TypeNamedKey("Shift+Up");
  EXPECT_EQ(session.TranscriptUtf8(), ">AB");
}

TEST(SettingsFile, AFailedSaveKeepsThePreviousFile) {
  std::string previous = SettingsFile(3, 0, 1, std::string("FS\0", 3), {"K1"});
  WriteTestFile(kSettingsFileName, previous);
  std::filesystem::create_directory("QOVNB85EX.$$$");  // the temporary file cannot be created
  RunEngineDrive("", "NEW\n");
  // The new line "NEW" is lost, but the old file survives byte for byte, because a save that
  // cannot create its temporary file must not touch it.
  EXPECT_EQ(ReadTestFile(kSettingsFileName), previous);
}

}  // namespace
