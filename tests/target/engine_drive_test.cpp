// The engine_drive program against the simulated probe: start, type, read the console.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/drive/temp_directory.h"

namespace {

struct DriveResult {
  std::string out;
  int exitCode;
};

DriveResult RunDrive(const std::string& input) {
  WriteTestFile("drive-input.txt", input);
  std::string command = std::string(ENGINE_DRIVE_PATH) + " < drive-input.txt 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1000};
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
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out,
            "\n[box] ORVENTA ERROR: 環境ファイル(QOVNB85EX.CFG)のフォーマットが異常です\nQOVNB85EX.CFG:MAP 2000,1000\n");
}

}  // namespace
