// The engine driver program end to end: options on its command line, lines on standard input.
#include <gtest/gtest.h>

#include <string>

#include "tests/drive/run_drive.h"

namespace {

// What the program printed after its start-up banner, which must come first.
std::string RunDrive(const std::string& args, const std::string& input) {
  int exitCode = -1;
  bool banner = false;
  std::string out = RunEngineDrive(args, input, &exitCode, &banner);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(banner) << out;
  return out;
}

TEST(EngineDrive, StartUpPrintsTheVersionBlocksBannerAndTheProbesBeforeThePrompt) {
  // The banner is VER's.
  EXPECT_EQ(RunDrive("", "VER\n"), std::string(">VER") + kStartBanner + ">\n");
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

namespace {

TEST(EngineDrive, ExitAndQEndTheProgramWithNothingTypedAfter) {
  for (const char* line : {"EXIT", "exit 1", "Q"}) {
    SCOPED_TRACE(line);
    std::string out = RunDrive("", std::string(line) + "\nFS\n");
    EXPECT_EQ(out.find("FS"), std::string::npos) << out;
    EXPECT_EQ(out.find("コマンド エラー"), std::string::npos) << out;
  }
}

}  // namespace
