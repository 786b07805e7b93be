/*
 * Checks the engine's services for time of day, files, memory blocks, run state and the memory
 * map. The time tests put a fake clock in place of the host's and read the printed text through a
 * capture buffer, so no real time passes. The run-state and memory-map tests work on engine
 * globals, which they set up first and put back at the end. File tests rely on each test having a
 * directory of its own.
 */
#include "engine/host_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "platform/host/host_clock.h"
#include "tests/drive/temp_directory.h"

namespace {

// Console output outside the engine, caught in a capture buffer.
std::string Captured(void (*print)()) {
  static char buffer[kCaptureBufferSize];
  StartOutputCapture(buffer);
  print();
  EndOutputCapture();
  return buffer;
}

class TimeOfDay : public ::testing::Test {
 protected:
  void SetUp() override { host::SetClock(&clock_); }
  // The clock belongs to the fixture, so the global pointer to it must be dropped before the
  // fixture is destroyed.
  void TearDown() override { host::SetClock(nullptr); }
  host::FakeClock clock_;
};

TEST_F(TimeOfDay, LapTimes) {
  clock_.SetTimeOfDay(((13 * 60 + 5) * 60 + 7) * 1000 + 250);
  // Captured takes a plain function without arguments; these lambdas supply the flag.
  auto time = [] { PrintTimeOfDay(false); };
  auto clear = [] { PrintTimeOfDay(true); };
  EXPECT_EQ(Captured(clear), "\n13:05:07.250  (LapTime= 0.000 sec)");
  clock_.Advance(1500);
  EXPECT_EQ(Captured(time), "\n13:05:08.750  (LapTime= 1.500 sec)");
  clock_.Advance(61001);
  // The lap runs from the last clearing call and not from the last print: 1500 + 61001 ms = 62.501
  // s.
  EXPECT_EQ(Captured(time), "\n13:06:09.751  (LapTime= 62.501 sec)");
  EXPECT_EQ(Captured(clear), "\n13:06:09.751  (LapTime= 0.000 sec)");
}

TEST_F(TimeOfDay, LapAcrossMidnight) {
  clock_.SetTimeOfDay(host::kDayMs - 500);
  EXPECT_EQ(Captured([] { PrintTimeOfDay(true); }), "\n23:59:59.500  (LapTime= 0.000 sec)");
  clock_.Advance(1000);
  // The time of day falls from 86399500 to 500 ms; the lap must come out as 500 - 86399500 +
  // 86400000 = 1000 ms.
  EXPECT_EQ(Captured([] { PrintTimeOfDay(false); }), "\n00:00:00.500  (LapTime= 1.000 sec)");
}

TEST(HostServices, FileLayerModes) {
  EXPECT_EQ(OpenFileHandle("a.txt", 3), -1);
  // Mode 0 is valid but does not create the file, which is still missing here.
  EXPECT_EQ(OpenFileHandle("a.txt", 0), -1);
  host::FileHandle h = CreateFileHandle("a.txt");
  ASSERT_GT(h, 0);
  EXPECT_EQ(WriteFileBytes(h, "hello", 5), 5);
  EXPECT_EQ(SeekFileHandle(h, 1, 0), 1);
  char buf[8] = {};
  // From offset 1 four of the five bytes are left, so the read is short; the zeroed buffer ends
  // the string.
  EXPECT_EQ(ReadFileBytes(h, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(ReadFileBytes(h, buf, sizeof buf), 0);
  EXPECT_EQ(CloseFileHandle(h), 0);

  host::FileHandle reader = OpenFileHandle("a.txt", 0);
  ASSERT_GT(reader, 0);
  EXPECT_EQ(OpenFileHandle("a.txt", 2), -1);  // exclusive while another reader has it
  host::FileHandle second = OpenFileHandle("a.txt", 0);
  EXPECT_GT(second, 0);
  CloseFileHandle(second);
  CloseFileHandle(reader);
  // Opens the same file although the case differs. Both readers are closed first, since this mode
  // shares the file with no reader, as the next check shows.
  host::FileHandle writer = OpenFileHandle("A.TXT", 1);
  ASSERT_GT(writer, 0);
  EXPECT_EQ(OpenFileHandle("a.txt", 0), -1);
  CloseFileHandle(writer);
  EXPECT_EQ(RemoveFileName("a.txt"), 0);
  EXPECT_EQ(RemoveFileName("a.txt"), -1);
}

TEST(HostServices, BlocksAreZeroFilled) {
  auto* p = static_cast<unsigned char*>(AllocBlock(4096));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  FreeBlock(p);
}

TEST(HostServices, RequireTargetStopped) {
  gStatusCode = 0;
  ResetRunState();
  EXPECT_EQ(RequireTargetStopped(), 1);
  EXPECT_EQ(gStatusCode, 0);
  ResetRunState();
  ChangeRunState(kRunRunning);
  EXPECT_EQ(RequireTargetStopped(), 0);
  // The refusal is reported through the status code as well as the result; in the stopped case
  // above the status stays untouched.
  EXPECT_EQ(gStatusCode, 0x801C);  // string 728
  ResetRunState();
  gStatusCode = 0;
}

TEST(HostServices, MemoryMapRanges) {
  std::memset(gMemoryMap, 0, sizeof gMemoryMap);
  EXPECT_EQ(FindMapRange(0x100), nullptr);
  // An empty map still yields a table, with one entry spanning the whole address space, although a
  // range lookup finds nothing.
  const MemoryMapEntry* table = FindMapTable();
  EXPECT_EQ(table[0].first, 0u);
  EXPECT_EQ(table[0].last, 0xFFFFFFFFu);
  gMemoryMap[0] = {0x1000, 0x1FFF};
  gMemoryMap[1] = {0, 0};
  // The zero entry before this one ends the table, so 3000 hex is not found. Range ends are
  // inclusive: 1FFF hex belongs to the first entry.
  gMemoryMap[2] = {0x3000, 0x3FFF};  // behind the end of the table
  EXPECT_EQ(FindMapRange(0x1FFF), &gMemoryMap[0]);
  EXPECT_EQ(FindMapRange(0x2000), nullptr);
  EXPECT_EQ(FindMapRange(0x3000), nullptr);
  std::memset(gMemoryMap, 0, sizeof gMemoryMap);
}

}  // namespace
