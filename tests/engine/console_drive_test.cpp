// The engine driver program end to end: options on its command line, lines on standard input.
#include <gtest/gtest.h>

#include <string>

#include "tests/drive/run_drive.h"

namespace {

std::string RunDrive(const std::string& args, const std::string& input) {
  int exitCode = -1;
  std::string out = RunEngineDrive(args, input, &exitCode);
  EXPECT_EQ(exitCode, 0);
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
