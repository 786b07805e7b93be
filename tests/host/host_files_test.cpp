/*
 * Exercises the host file layer with real files made under relative names in the current
 * directory. One test follows handles through open, failure and close, one looks files up by names
 * that differ from the disk in case and separator, and one checks positions and sharing on an open
 * file. Handles are positive, a failed open gives kFileError, and OpenFileCount shows whether a
 * handle was left open.
 */
#include "platform/host/host_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/drive/temp_directory.h"

namespace {

TEST(HostFiles, HandlesAreNeverZeroAndFailureIsMinusOne) {
  // The count is compared with its value at the start, so handles already open elsewhere in the
  // process do not matter.
  int before = host::OpenFileCount();
  EXPECT_EQ(host::OpenFile("missing.txt", host::FileAccess::Read, host::FileShare::Read), host::kFileError);
  EXPECT_EQ(host::OpenFile("", host::FileAccess::Read, host::FileShare::Read), host::kFileError);
  EXPECT_EQ(host::OpenFile(nullptr, host::FileAccess::Read, host::FileShare::Read), host::kFileError);
  // POSIX open would accept a directory for reading, so the refusal has to come from the host
  // layer.
  std::filesystem::create_directory("adir");
  EXPECT_EQ(host::OpenFile("adir", host::FileAccess::Read, host::FileShare::Read), host::kFileError);
  // All twenty files stay open together; a handle given out twice would leave the set smaller than
  // 20.
  std::set<host::FileHandle> handles;
  for (int i = 0; i < 20; ++i) {
    host::FileHandle h = host::CreateFile(("f" + std::to_string(i)).c_str(), host::FileShare::Read);
    ASSERT_GT(h, 0);
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 20u);
  for (host::FileHandle h : handles) EXPECT_EQ(host::CloseFile(h), 0);
  EXPECT_EQ(host::CloseFile(*handles.begin()), -1);  // already closed
  EXPECT_EQ(host::CloseFile(0), -1);
  EXPECT_EQ(host::ReadFile(0, nullptr, 0), -1);
  EXPECT_EQ(host::OpenFileCount(), before);
}

TEST(HostFiles, NamesWithEitherSeparatorAndAnyCase) {
  std::filesystem::create_directories("Sub/Deeper");
  WriteTestFile("Sub/Deeper/qovnb85ex.cfg", "MAP");
  WriteTestFile("plain.txt", "x");
  const char* names[] = {"QOVNB85EX.CFG", "sub\\deeper\\QOVNB85EX.CFG", "SUB/Deeper/Qovnb85ex.Cfg",
                         "./sub/DEEPER/qovnb85ex.cfg"};
  for (const char* name : {names[1], names[2], names[3]}) {
    host::FileHandle h = host::OpenFile(name, host::FileAccess::Read, host::FileShare::Read);
    ASSERT_GT(h, 0) << name;
    char buf[4] = {};
    EXPECT_EQ(host::ReadFile(h, buf, 3), 3);
    EXPECT_STREQ(buf, "MAP");
    host::CloseFile(h);
  }
  EXPECT_FALSE(host::FileExists(names[0]));  // not in this directory
  EXPECT_TRUE(host::FileExists("PLAIN.TXT"));
  std::string absolute = std::filesystem::current_path().string() + "\\SUB\\deeper\\QOVNB85EX.CFG";
  EXPECT_TRUE(host::FileExists(absolute.c_str()));
  // A name that exists as written is taken as written.
  WriteTestFile("PLAIN.TXT", "y");
  // Both plain.txt and PLAIN.TXT now exist, which needs a case-sensitive file system. The exact
  // spelling wins, and "Plain.txt", which matches neither exactly, resolves to PLAIN.TXT.
  EXPECT_EQ(host::ResolvePath("PLAIN.TXT"), "PLAIN.TXT");
  EXPECT_EQ(host::ResolvePath("Plain.txt"), "PLAIN.TXT");
}

TEST(HostFiles, SeekWriteAndShareModes) {
  host::FileHandle h = host::CreateFile("data.bin", host::FileShare::Exclusive);
  ASSERT_GT(h, 0);
  EXPECT_EQ(host::CreateFile("data.bin", host::FileShare::Read), host::kFileError);
  EXPECT_EQ(host::WriteFile(h, "abcdef", 6), 6);
  // Origins are 0 for the start, 1 for the current position and 2 for the end: 6 - 2 = 4, then 4 +
  // 1 = 5. Origin 3 is refused.
  EXPECT_EQ(host::SeekFile(h, -2, 2), 4);
  EXPECT_EQ(host::SeekFile(h, 1, 1), 5);
  EXPECT_EQ(host::SeekFile(h, 0, 3), -1);
  host::CloseFile(h);
  EXPECT_EQ(std::filesystem::file_size("data.bin"), 6u);  // the refused create truncated nothing
  EXPECT_EQ(host::RemoveFile("DATA.BIN"), 0);
  EXPECT_FALSE(host::FileExists("data.bin"));
}

}  // namespace
