// The engine_drive program against the simulated probe: start, type, read the console.
#include <gtest/gtest.h>

#include <string>

#include "tests/drive/run_drive.h"
#include "tests/drive/temp_directory.h"

namespace {

struct DriveResult {
  std::string out;
  int exitCode;
};

// Drives the whole program once: the text stands in for what a user types, and the console output
// and exit code come back together.
DriveResult RunDrive(const std::string& input) {
  DriveResult r;
  r.out = RunEngineDrive("", input, &r.exitCode);
  return r;
}

TEST(TargetDrive, DumpsTheDefaultBoardsMemory) {
  DriveResult r = RunDrive("DB 100000\nMAP\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            ">DB 100000\n00100000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................\n"
            ">MAP\nMAP: [ 0] 00000000 - 0007FFFF\n     [ 1] 00100000 - 001FFFFF\n     [ 2] FFFF8000 - FFFFFFFF\n"
            ">\n");
}

TEST(TargetDrive, ABadConfigurationLineEndsTheProgramWithMinusOne) {
  WriteTestFile("QOVNB85EX.CFG", "MAP 2000,1000\r\n");
  DriveResult r = RunDrive("MAP\n");
  // An exit status keeps only its low eight bits, so -1 arrives as 255.
  EXPECT_EQ(r.exitCode, 255);
  // No ">" prompt and no echo of MAP: the program ends before it takes any console input.
  EXPECT_EQ(r.out,
            "\n[box] ORVENTA ERROR: 環境ファイル(QOVNB85EX.CFG)のフォーマットが異常です\nQOVNB85EX.CFG:MAP 2000,1000\n");
}

}  // namespace
