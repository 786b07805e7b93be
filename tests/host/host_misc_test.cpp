/*
 * Checks the small host helpers one by one: CP932 conversion, tracked memory blocks, the
 * replaceable clock, the current directory and environment, and message boxes. Several of them
 * change state of the whole process, so the tests compare with a count or path taken first and put
 * back the clock and the directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/host_clock.h"
#include "platform/host/host_environment.h"
#include "platform/host/host_memory.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

namespace {

TEST(HostText, Cp932BothWays) {
  EXPECT_EQ(host::Utf8ToCp932("コマンド"), "\x83\x52\x83\x7D\x83\x93\x83\x68");
  EXPECT_EQ(host::Utf8ToCp932("ｲﾝｽﾍﾟｸﾄ"), "\xB2\xDD\xBD\xCD\xDF\xB8\xC4");
  EXPECT_EQ(host::Cp932ToUtf8("\x83\x52\x83\x7D abc"), "コマ abc");
  // The emoji is four bytes in UTF-8, hence four question marks.
  EXPECT_EQ(host::Utf8ToCp932("a😀b"), "a????b");  // no counterpart: each byte becomes '?'
  EXPECT_EQ(host::Cp932ToUtf8("\x81"), "?");          // a lead byte without its trail
  EXPECT_STREQ(host::Cp932Literal("エラー"), "\x83\x47\x83\x89\x81\x5B");
}

TEST(HostMemory, BlocksAreTrackedAndZeroed) {
  size_t before = host::GlobalBlockCount();
  auto* p = static_cast<unsigned char*>(host::AllocGlobalBlock(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0);
  EXPECT_EQ(host::GlobalBlockCount(), before + 1);
  // An address that AllocGlobalBlock did not give out is refused, and the block count stays as it
  // was.
  int notABlock;
  EXPECT_FALSE(host::FreeGlobalBlock(&notABlock));
  EXPECT_TRUE(host::FreeGlobalBlock(p));
  EXPECT_EQ(host::GlobalBlockCount(), before);
}

TEST(HostClock, FakeClockWrapsAndSleepAdvances) {
  host::FakeClock clock;
  host::SetClock(&clock);
  // Ticks wrap at 32 bits: 0xFFFFFFF0 + 0x20 = 0x10. Sleep moves the fake clock forward and does
  // not wait.
  clock.Advance(0xFFFFFFF0u);
  host::Sleep(0x20);
  EXPECT_EQ(host::TickCount(), 0x10u);
  // One millisecond before midnight plus two is 00:00:00.001.
  clock.SetTimeOfDay(host::kDayMs - 1);
  clock.Advance(2);
  host::LocalTime t = host::Now();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.millisecond, 1);
  // The clock was handed over by address, so it has to be uninstalled before this local object
  // goes away.
  host::SetClock(nullptr);
  EXPECT_NE(&host::CurrentClock(), static_cast<host::Clock*>(&clock));
}

TEST(HostEnvironment, DirectoryAndEnvironment) {
  std::filesystem::create_directory("Work");
  char before[256];
  ASSERT_TRUE(host::GetCurrentDir(before, sizeof before));
  EXPECT_TRUE(host::SetCurrentDir("WORK"));
  char now[256];
  ASSERT_TRUE(host::GetCurrentDir(now, sizeof now));
  // The directory was entered as "WORK", but the path comes back in the spelling on disk.
  EXPECT_EQ(std::string(now), std::string(before) + "/Work");
  EXPECT_TRUE(host::SetCurrentDir(".."));
  EXPECT_FALSE(host::SetCurrentDir("nowhere"));
  char tiny[2];
  EXPECT_FALSE(host::GetCurrentDir(tiny, sizeof tiny));
  setenv("ORV_TEST_VARIABLE", "value", 1);
  bool found = false;
  // The block is a run of NUL-terminated strings closed by an empty one, so each step skips a
  // string and its terminator.
  for (const char* e = host::EnvironmentBlock(); *e; e += std::strlen(e) + 1)
    found = found || std::strcmp(e, "ORV_TEST_VARIABLE=value") == 0;
  EXPECT_TRUE(found);
}

TEST(HostServices, DefaultBoxesTakeTheirDefaultButton) {
  EXPECT_EQ(host::MessageBox("t", "c", host::kBoxOk), host::kAnswerOk);
  // With the second button as default, the OK/Cancel box answers Cancel.
  EXPECT_EQ(host::MessageBox("t", "c", host::kBoxOkCancel | host::kBoxDefaultButton2), host::kAnswerCancel);
  EXPECT_EQ(host::MessageBox("t", "c", host::kBoxYesNo), host::kAnswerYes);
}

}  // namespace
