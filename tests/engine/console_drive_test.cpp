// The engine driver program end to end: options on its command line, lines on standard input.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/drive/temp_directory.h"

namespace {

std::string RunDrive(const std::string& args, const std::string& input) {
  {
    std::ofstream in("drive-input.txt", std::ios::binary);
    in << input;
  }
  std::string command = std::string(ENGINE_DRIVE_PATH) + " " + args + " < drive-input.txt 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST(EngineDrive, CommandWithoutHandlerReportsCommandErrorAndPromptsAgain) {
  EXPECT_EQ(RunDrive("", "FS\n"), ">FS\n コマンド エラー\n>\n");
}

TEST(EngineDrive, EmptyLineGivesOnlyANewPrompt) {
  EXPECT_EQ(RunDrive("", "\n"), ">\n>\n");
}

TEST(EngineDrive, UnknownOptionShowsBoxAndStartUpReachesThePrompt) {
  EXPECT_EQ(RunDrive("-C", "FS\n"),
            ">FS\n コマンド エラー\n>\n"
            "[box] ORVENTA ERROR: 不正なオプション指定 : -C\n");
}

TEST(EngineDrive, JapaneseInputIsConvertedBothWays) {
  EXPECT_EQ(RunDrive("", "ＡＢ\n"), ">ＡＢ\n コマンド エラー\n>\n");
}

}  // namespace
