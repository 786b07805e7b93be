// RD and WR through the console against the simulated target; GNU objcopy is the independent
// reader and writer of the S-records.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/probe/qmx_test_control.h"
#include "target/flash/flash_buffers.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/program_image.h"

namespace {

// Drives the console commands as text: a test puts a file on disk or bytes into target memory,
// passes a command line to Run, and compares the console output, the target's memory or the file
// left behind. Record builds single S-record lines, so that a test can also damage one, while
// Objcopy makes or reads whole files independently. Ending cuts the output down to its final
// status line. Data for the flash goes through a buffer that is written out at the end of a load,
// so several tests ask for dirty sectors as well as for memory.
const std::string kFlashProgram = FLASH_PROGRAM_DATA "/dbg-flash.elf";
const char kComplete[] = "\rComplete: ";

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Runs objcopy with the arguments; true when it succeeded.
bool Objcopy(const std::string& arguments) { return std::system(("objcopy " + arguments + " 2>&1").c_str()) == 0; }

// The S-record of type (1-3) for address and data, with its checksum (wrong by bias).
std::string Record(int type, uint32_t address, const std::vector<uint8_t>& data, int bias = 0) {
  // S1 has 2 address bytes, S2 has 3 and S3 has 4.
  const int addressBytes = type + 1;
  // The count covers the address, the data and the checksum, but not itself: an S3 record with two
  // data bytes has 4 + 2 + 1 = 7.
  std::vector<uint8_t> bytes{static_cast<uint8_t>(addressBytes + data.size() + 1)};
  for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(address >> (8 * i)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  // The checksum is the low byte of the complement of the sum over count, address and data. An
  // empty S1 record at 0x300 sums to 3 + 3 + 0 = 6 and gets F9; a bias of 1 would make it FA.
  bytes.push_back(static_cast<uint8_t>(~sum + bias));
  std::string line = "S" + std::to_string(type);
  // Two digits and the NUL that snprintf adds.
  char hex[3];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\r\n";
}

class ImageFilesTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // Takes back the clock that the Esc test installs; that one is a local of the test body and must
  // not stay in use for the next test.
  void TearDown() override { host::SetClock(nullptr); }
  // The last line the command showed (after its last CR or LF).
  static std::string Ending(const std::string& out) {
    std::string text = out;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Progress output returns to the line start with CR, so a CR begins a new line here too.
    // Without any CR or LF, npos + 1 is 0 and the whole text is returned.
    return text.substr(text.find_last_of("\r\n") + 1);
  }
};

TEST_F(ImageFilesTest, SRecordsObjcopyWritesLoadAsLDoes) {
  ASSERT_TRUE(Objcopy("-O srec " + kFlashProgram + " prog.s"));
  const std::string out = Run("RD prog.s");
  EXPECT_EQ(out.rfind("\nRead prog.s\n", 0), 0u) << out;
  EXPECT_NE(out.find("\rComplete: 00000000-0010008F"), std::string::npos) << out;
  EXPECT_FALSE(HasDirtyFlashSectors()) << "the end of RD writes the flash";
  // The bytes of the program's segments, which L writes, are in the target (the code in its flash).
  for (const auto& [address, bytes] : simtest::ReadElfProgram(kFlashProgram).segments)
    EXPECT_EQ(PeekBytes(address, bytes.size()), bytes) << std::hex << address;
  // Compared, they are the same.
  EXPECT_EQ(Ending(Run("RD prog.s,/V")), "Complete: 00000000-0010008F");
}

TEST_F(ImageFilesTest, SRecordsWrWritesAreReadByObjcopy) {
  // 0x121 is 289 bytes, nine full records of 32 and one byte over, which forces a short last
  // record.
  std::vector<uint8_t> ram(0x121);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so data shifted by a
  // record shows up.
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 7 + 3);
  qmx_test::LoadBytes(kRam, ram.data(), ram.size());
  // The end address is inclusive: 100000 to 100120 is 0x121 bytes.
  EXPECT_EQ(Ending(Run("WR ram.s,100000,100120")), "Complete: 00100000-00100120");
  ASSERT_TRUE(Objcopy("-I srec -O binary ram.s ram.bin"));
  EXPECT_EQ(ReadTestFile("ram.bin"), Bytes(ram));
  // Records of 32 bytes, the last one with the rest, then the end record.
  const std::string file = ReadTestFile("ram.s");
  // S3 with count 0x25 = 37, which is 4 address bytes, 32 data bytes and the checksum.
  EXPECT_EQ(file.substr(0, 12), "S32500100000");
  // The tenth record starts at 0x100000 + 9 * 32 = 0x100120, and its count is 4 + 1 + 1 = 6.
  EXPECT_NE(file.find("\r\nS30600100120"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 16), "S70500000000FA\r\n");
  // An offset moves the records down; RD with it as its offset brings them back.
  Run("WR low.s,100000,10001F,100000");
  // WR subtracts its offset, 100000 - 100000 = 0, whereas RD adds the one it is given.
  EXPECT_EQ(ReadTestFile("low.s").substr(0, 12), "S32500000000");
  // The RAM still holds the original bytes, so it is cleared first; otherwise the comparison would
  // pass without a load.
  Run("F 100000,10001F,0");
  EXPECT_EQ(Ending(Run("RD low.s,100000")), "Complete: 00100000-0010001F");
  EXPECT_EQ(PeekBytes(kRam, 0x20), std::vector<uint8_t>(ram.begin(), ram.begin() + 0x20));
}

TEST_F(ImageFilesTest, BinaryImagesNeedTheirLoadAddress) {
  std::vector<uint8_t> image(1000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i);
  WriteTestFile("image.bin", Bytes(image));
  // Raw bytes carry no address, so RD refuses the file unless the command names one.
  EXPECT_EQ(Run("RD image.bin"), "\n コマンドのフォーマットが不正です\n");
  // 1000 bytes are 0x3E8, so the last address is 100010 + 3E7 = 1003F7.
  EXPECT_EQ(Ending(Run("RD image.bin,100010")), "Complete: 00100010-001003F7");
  EXPECT_EQ(PeekBytes(kRam + 0x10, image.size()), image);
  EXPECT_EQ(Ending(Run("WR back.bin,100010,1003F7")), "Complete: 00100010-001003F7");
  EXPECT_EQ(ReadTestFile("back.bin"), Bytes(image));
  // Into the flash: through its buffer, written back at the end, unless ",/F" says not yet.
  EXPECT_EQ(Ending(Run("RD image.bin,4000,/F")), "Complete: 00004000-000043E7");
  EXPECT_TRUE(HasDirtyFlashSectors());
  // The target's flash still reads as erased while the image waits in the buffer.
  EXPECT_EQ(PeekBytes(0x4000, 1)[0], 0xFF);
  Run("ZF F");
  EXPECT_EQ(PeekBytes(0x4000, image.size()), image);
}

TEST_F(ImageFilesTest, TheFormatComesFromTheNameOrTheContent) {
  // One record of each type, spread over flash and RAM, and one without data; five record lines in
  // all, enough to be recognised by content.
  const std::string records = Record(1, 0x200, {1, 2}) + Record(2, 0x100200, {3, 4}) +
                              Record(3, 0x100300, {5}) + Record(1, 0x300, {}) + "S9030000FC\r\n";
  for (const char* name : {"a.mx", "b.bin", "c.S"}) {
    SCOPED_TRACE(name);
    WriteTestFile(name, records);
    // The range runs from the lowest to the highest address loaded, 0x200 to 0x100300, whatever
    // gaps lie between.
    EXPECT_EQ(Ending(Run(std::string("RD ") + name)), "Complete: 00000200-00100300");
    EXPECT_EQ(PeekBytes(kRam + 0x200, 2), (std::vector<uint8_t>{3, 4}));
  }
  // With an offset (in the console's radix) every record lands that much higher.
  EXPECT_EQ(Ending(Run("RD c.S,100")), "Complete: 00000300-00100400");
  EXPECT_EQ(PeekBytes(kRam + 0x400, 1)[0], 5);
  // Fewer than four record lines: a binary file.
  WriteTestFile("d.bin", Record(1, 0x200, {1}) + "S9030000FC\r\n");
  // Taken as binary, the file lacks a load address, hence the same message as for a raw image.
  EXPECT_EQ(Run("RD d.bin"), "\n コマンドのフォーマットが不正です\n");
}

TEST_F(ImageFilesTest, DamagedSRecordsGiveTheirMessageAndChangeNothing) {
  // A good record for RAM. In the short-line case it follows the damage, so it shows whether
  // loading went on after the error.
  const std::string ok = Record(3, 0x100000, {0x11, 0x22});
  const std::string end = "S70500000000FA\r\n";
  const char kChecksum[] = "\n チェックサム エラー\n";
  const char kFormat[] = "\n ファイル フォーマットが不正です\n";
  // The short line loses its second data byte and its checksum. A count of 3 cannot hold the four
  // address bytes and the checksum of an S3 record, which need at least 5. A file that ends inside
  // a record gives the format message instead of the checksum one.
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"bad checksum", Record(3, 0x4000, {0x11, 0x22}, 1) + end, kChecksum},
      {"short line", Record(3, 0x4000, {0x11, 0x22}).substr(0, 14) + "\r\n" + ok + end, kChecksum},
      {"S4 record", "S4070000400011223344\r\n" + end, kChecksum},
      {"odd digits", "S3070000400011223\r\n" + end, kChecksum},
      {"count too small", "S30300FC\r\n" + end, kChecksum},
      {"end inside a record", Record(3, 0x4000, {0x11, 0x22}).substr(0, 12), kFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTestFile("bad.s", c.file);
    const std::string out = Run("RD bad.s");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
    EXPECT_FALSE(HasDirtyFlashSectors());
    EXPECT_EQ(Run("DB 4000,4000").substr(0, 14), "\n00004000  FF ");
    // RAM must still be zero in each round, so the files that do load something come after this
    // loop.
    EXPECT_EQ(PeekBytes(kRam, 2), (std::vector<uint8_t>{0, 0}));
  }
  // What came before the damage stays; a file without an end record is loaded, then refused.
  WriteTestFile("late.s", ok + Record(3, 0x100010, {1}, 1) + end);
  EXPECT_NE(Run("RD late.s").find(kChecksum), std::string::npos);
  EXPECT_EQ(PeekBytes(kRam, 2), (std::vector<uint8_t>{0x11, 0x22}));
  WriteTestFile("open.s", Record(3, 0x100004, {0x33}));
  EXPECT_NE(Run("RD open.s").find(kFormat), std::string::npos);
  EXPECT_EQ(PeekBytes(kRam + 4, 1)[0], 0x33);
}

TEST_F(ImageFilesTest, VerifyShowsTheFirstDifferenceAndWritesNothing) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  qmx_test::LoadBytes(kRam, bytes, sizeof bytes);
  // The third and fourth bytes both differ from memory, but the report names just the third, at
  // 100002.
  WriteTestFile("v.s", Record(3, 0x100000, {1, 2, 9, 9}) + "S70500000000FA\r\n");
  const std::string out = Run("RD v.s,/V");
  EXPECT_EQ(out.rfind("\nVerify v.s\n", 0), 0u) << out;
  // Compared through to the end of the output, so nothing may follow the report.
  EXPECT_EQ(out.substr(out.find("\n Ｖ")),
            "\n Ｖｅｒｉｆｙエラー\n  Address  : 00100002\n  File data: 09\n  Read data: 03\n");
  EXPECT_EQ(PeekBytes(kRam, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(ImageFilesTest, AFailedWriteOrReadIsNoSuccess) {
  // The first record goes to RAM and stays there; the second has no memory behind its address and
  // makes the load fail.
  WriteTestFile("far.s", Record(3, 0x100000, {1}) + Record(3, 0x90000000, {2}) + "S70500000000FA\r\n");
  std::string out = Run("RD far.s");
  EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
  EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
  EXPECT_EQ(PeekBytes(kRam, 1)[0], 1);
  // The whole address space: the flash is written, then the reading stops where memory ends.
  out = Run("WR all.bin,0,FFFFFFFF");
  EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
  EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
  // The file keeps what was read before the error: the 512 KB from address 0.
  EXPECT_EQ(ReadTestFile("all.bin").size(), 0x80000u);
}

// An image never runs on past 0xFFFFFFFF to address 0 (the flash): the load stops there.
TEST_F(ImageFilesTest, AnImageEndsAtTheTopOfTheAddressSpace) {
  WriteTestFile("w.bin", std::string(1024, '\xA5'));
  WriteTestFile("big.bin", std::string(5000, '\xA5'));
  WriteTestFile("top.s", Record(3, 0xFFFFFFF8, std::vector<uint8_t>(16, 0xA5)) + "S70500000000FA\r\n");
  WriteTestFile("shifted.s", Record(3, 0xFFFFFF00, {0xA5}) + "S70500000000FA\r\n");
  // At FFFFFE00 only 0x200 of the 1024 bytes fit, and at FFFFF000 0x1000 of the 5000. A record
  // that crosses the top by itself, 16 bytes at FFFFFFF8, counts as not loaded, and FFFFFF00 + 100
  // would wrap to 0.
  struct Case {
    const char* line;
    uint32_t loaded;  // the bytes below the top that were written
  } cases[] = {{"RD w.bin,FFFFFE00", 0x200}, {"RD big.bin,FFFFF000", 0x1000}, {"RD top.s", 0}, {"RD shifted.s,100", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears the top 4 KB, so that an earlier case's A5 bytes cannot pass for this one's.
    qmx_test::LoadBytes(0xFFFFF000, std::vector<uint8_t>(0x1000, 0).data(), 0x1000);
    const std::string out = Run(c.line);
    EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
    EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
    // Unsigned subtraction gives the start below the top: 0 - 0x200 is FFFFFE00.
    EXPECT_EQ(PeekBytes(0u - c.loaded, c.loaded), std::vector<uint8_t>(c.loaded, 0xA5));
    // Wrapped data would land here and replace the erased FF bytes.
    EXPECT_EQ(PeekBytes(0, 0x400), std::vector<uint8_t>(0x400, 0xFF));
    EXPECT_FALSE(HasDirtyFlashSectors());
  }
}

TEST_F(ImageFilesTest, TheIoAreaTakesOddAddressesAndLengthsAndAnEmptyImageLoadsNothing) {
  WriteTestFile("three.bin", "abc");
  EXPECT_EQ(Ending(Run("RD three.bin,FFFFF001")), "Complete: FFFFF001-FFFFF003");
  // The zeros on both sides show that no wider access spilled over the neighbours.
  EXPECT_EQ(PeekBytes(0xFFFFF000, 5), (std::vector<uint8_t>{0, 'a', 'b', 'c', 0}));
  EXPECT_EQ(Ending(Run("WR back.bin,FFFFF001,FFFFF003")), "Complete: FFFFF001-FFFFF003");
  EXPECT_EQ(ReadTestFile("back.bin"), "abc");
  // Images without data.
  WriteTestFile("empty.bin", "");
  EXPECT_EQ(Ending(Run("RD empty.bin,FFFFF005")), "Complete: no data");
  // A header and an end record are valid lines but bring no data to load.
  WriteTestFile("empty.s", "S0030000FC\r\nS9030000FC\r\n");
  EXPECT_EQ(Ending(Run("RD empty.s")), "Complete: no data");
}

TEST_F(ImageFilesTest, ArgumentAndFileErrors) {
  // The end must lie above the start, so even equal addresses are refused, and WR needs both of
  // them. Just the beginning of the output is compared.
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"RD none.s", "\n 指定ファイルがありません\n"},
      {"WR x.s,100000,100000", "\n コマンドのフォーマットが不正です\n"},
      {"WR x.s,100001,100000", "\n コマンドのフォーマットが不正です\n"},
      {"WR x.s,100000", "\n コマンドのフォーマットが不正です\n"},
      {"WR x.s", "\n コマンドのフォーマットが不正です\n"},
      {"WR x.s,100000,100010,0,1", "\n コマンドのフォーマットが不正です\n"},
      {"WR no/such/dir/x.s,100000,100010", "\n コマンドのフォーマットが不正です\n"},
  };
  // The file exists, so the errors below come from the arguments and not from a missing file.
  WriteTestFile("x.s", "S9030000FC\r\n");
  for (const char* option : {"RD x.s,/Q", "RD x.s,100,/V,/Q", "RD x.s,(1"}) EXPECT_EQ(Run(option), "\n コマンドのフォーマットが不正です\n") << option;
  for (const Case& c : cases) EXPECT_EQ(Run(c.line).substr(0, std::string(c.out).size()), c.out) << c.line;
}

TEST_F(ImageFilesTest, AShortWriteIsAFullDisk) {
  // Files may not grow past 12 KB while the command runs.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the limit raises SIGXFSZ, which would end the test process by default; ignored,
  // the write fails with an error the command can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Just the soft limit is lowered. The hard one stays, so the old value can be set again.
  rlimit small{3 * 4096, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string out = Run("WR full.s,100000,10FFFF");
  // Restored before the checks, so that a failing one cannot leave the limit on the rest of the
  // process.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  const std::string full = "\n ディスクがいっぱいです\n";
  // Stops here on short output, because the subtraction below would wrap.
  ASSERT_GT(out.size(), full.size());
  EXPECT_EQ(out.substr(out.size() - full.size()), full) << out;
  // A full record line has 80 characters, so 12288 bytes end inside one; the partial file stays on
  // disk.
  EXPECT_EQ(ReadTestFile("full.s").size(), 3u * 4096);
}

TEST_F(ImageFilesTest, EscCancelsAndKeepsWhatWasDone) {
  HurriedClock clock;
  host::SetClock(&clock);
  // Arranged before Run, which returns only once the command has finished; 27 is Esc.
  session_->TypeKeyWhenBusy(27);
  std::string out = Run("WR big.s,100000,1FFFFF");
  // Ending keeps trailing blanks, so they are part of the expected text.
  EXPECT_EQ(Ending(out), "Cancel                         ") << out;
  const std::string file = ReadTestFile("big.s");
  EXPECT_GT(file.size(), 0u);
  EXPECT_EQ(file.find("S705"), std::string::npos) << "no end record";
  session_->TypeKeyWhenBusy(27);
  // The file has no end record, yet the cancel is what gets reported, so it must come before the
  // end of the file is reached.
  out = Run("RD big.s,/F");
  EXPECT_EQ(Ending(out), "Cancel                         ") << out;
}

}  // namespace
