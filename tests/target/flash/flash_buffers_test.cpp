// Flash memory through the write-back buffer: edits that show at once, the write-back before a
// run and after M, F, EXIT and loads, ZF, and the error, abort and cancel paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/probe/qmx_test_control.h"
#include "target/flash/flash_buffers.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/program_image.h"

namespace {

using qmx_test::Call;

// The tests type console commands and compare three views of flash: what DB shows through the
// buffer, what PeekBytes finds in the target, and the state ZF S gives for a sector. A byte that
// only the buffer has belongs to a Dirty sector, until a write-back erases and programs that
// sector or ZF Clear drops it. FlashRequests reads the probe's journal, so a test clears the
// journal just before the step it wants to watch. Code for a run is filled into RAM before the
// edit under test, because F writes dirty sectors back itself.
constexpr uint32_t kLastSector = 0x70000;  // sector 10 of the default board, 64 KB
// The fill lies at 100000, above the flash that ends at 7FFFF, so G can run from there while flash
// is being written.
constexpr char kHaltInRam[] = "F 100000,100003,E0,07,20,01";

// The flash requests of the journal: "kind@address" for kinds 23 (once a run of requests), 24
// and 26.
std::vector<std::string> FlashRequests() {
  std::vector<std::string> out;
  for (const auto& e : qmx_test::Journal()) {
    if (e.call != Call::kSetDataEx || e.kind < QMX_KIND_FLASH_PROGRAM || e.kind == QMX_KIND_ERASE_STATE) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%u@%X", e.kind, e.address);
    // A sector is programmed in many pieces, and only the first of a run is kept: requests at
    // 70000 and 70100 give the single entry "23@70000". An erase or abort in between starts a new
    // entry.
    if (e.kind == QMX_KIND_FLASH_PROGRAM && !out.empty() && out.back().rfind("23@", 0) == 0) continue;
    out.push_back(text);
  }
  return out;
}

class FlashBuffersTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // A test's clock is a local of its body, so the pointer to it must not stay set for the next
  // test.
  void TearDown() override { host::SetClock(nullptr); }
  // One byte typed into E.
  void EnterByte(uint32_t address, const char* value) {
    // E opens at the address and prompts, the value goes in as the next line, and the point leaves
    // the command. Nothing here writes back, so the sector stays in the buffer.
    char line[32];
    std::snprintf(line, sizeof line, "EB %X", address);
    session_->TypeLine(line);
    session_->TypeLine(value);
    Run(".");
  }
  std::string SectorState(uint32_t address) {
    char line[32];
    std::snprintf(line, sizeof line, "ZF S,%X", address);
    std::string out = Run(line);
    // Takes what follows the last comma and blank, without the final newline: " , Dirty\n" gives
    // "Dirty". The 3 subtracted is the two characters of the separator and the newline.
    return out.substr(out.rfind(", ") + 2, out.size() - out.rfind(", ") - 3);
  }
};

TEST_F(FlashBuffersTest, AProgramLoadedIntoFlashRunsFromItAfterTheWriteBack) {
  const auto expected = simtest::ReadExpectedResult(TARGET_TEST_DATA "/flash/dbg-flash.expect");
  Run("L " TARGET_TEST_DATA "/flash/dbg-flash.elf");
  EXPECT_FALSE(HasDirtyFlashSectors()) << "the load's end wrote the code";
  Run("G");
  // The target stops behind the halt instruction, which is 4 bytes long.
  EXPECT_EQ(qmx_test::Target().pc(), expected.halt_pc + 4);
  for (size_t i = 0; i < expected.words.size(); ++i)
    EXPECT_EQ(qmx_test::PeekWord(expected.results_address + 4 * static_cast<uint32_t>(i)), expected.words[i]) << i;
}

TEST_F(FlashBuffersTest, EditsShowAtOnceAndSurviveARun) {
  // The FF in second place is 7FFF1, which neither command touches; it is the byte edited later
  // on.
  const std::string line = "\n0007FFF0  5A FF 12 34 FF FF FF FF  FF FF FF FF FF FF FF FF  Z..4............\n";
  EnterByte(0x7FFF0, "5A");
  Run("FB 7FFF2,7FFF3,12,34");  // F writes back at once
  EXPECT_EQ(Run("DB 7FFF0,7FFF0"), line);
  EXPECT_EQ(PeekBytes(0x7FFF0, 4), (std::vector<uint8_t>{0x5A, 0xFF, 0x12, 0x34}));
  Run(kHaltInRam);  // before the edit: F writes every dirty sector back
  Run("_PC=100000");
  EnterByte(0x7FFF1, "77");
  EXPECT_EQ(PeekBytes(0x7FFF1, 1)[0], 0xFF) << "E leaves its byte in the buffer";
  EXPECT_EQ(SectorState(0x7FFF1), "Dirty");
  qmx_test::ClearJournal();
  Run("G");
  // One changed byte costs an erase of the whole 64 KB sector and then its programming. The
  // neighbours 5A, 12 and 34 survive because the buffer holds the complete sector.
  EXPECT_EQ(FlashRequests(), (std::vector<std::string>{"24@70000", "23@70000"}));
  EXPECT_EQ(PeekBytes(0x7FFF0, 4), (std::vector<uint8_t>{0x5A, 0x77, 0x12, 0x34}));
  EXPECT_EQ(SectorState(0x7FFF1), "Invalid") << "after a run flash is read from the target again";
  EXPECT_EQ(Run("DB 7FFF0,7FFF0").substr(0, 23), "\n0007FFF0  5A 77 12 34 ");
}

TEST_F(FlashBuffersTest, AWriteOfTheBytesFlashHoldsProgramsNothing) {
  Run(kHaltInRam);
  Run("_PC=100000");
  // The byte is FF already, so the edit changes nothing and the sector stays Valid; the run then
  // has nothing to erase or program.
  EnterByte(0x4000, "FF");
  EXPECT_EQ(SectorState(0x4000), "Valid");
  qmx_test::ClearJournal();
  Run("G");
  EXPECT_TRUE(FlashRequests().empty());
}

TEST_F(FlashBuffersTest, ReadingASectorShowsOnTheStatusLine) {
  // Even an edit of one byte first reads the whole sector into the buffer, here the 8 KB from 4000
  // to 5FFF.
  EnterByte(0x4000, "1");
  const std::vector<std::string> texts = session_->StatusTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Flash ROM [00004000-00005FFF] Sect.Read. Please wait.");
  EXPECT_EQ(texts.back(), "Flash ROM [00004000-00005FFF] Sect.Read. Complete.   ");
}

TEST_F(FlashBuffersTest, ZfFlushProgramsAndAFreshSessionReadsTheSameBytes) {
  EnterByte(0x4000, "11");
  // Each further progress line returns to the start with \r and is padded to the same length:
  // "Complete." takes three blanks to cover "Please wait."
  EXPECT_EQ(Run("ZF Flush"),
            "\n Flash ROM [00004000-00005FFF] Sect.Erase. Please wait."
            "\r Flash ROM [00004000-00005FFF] Sect.Erase. Complete.   "
            "\r Flash ROM [00004000-00005FFF] Sect.Write. Please wait."
            "\r Flash ROM [00004000-00005FFF] Sect.Write. Complete.   \n");
  // A flush leaves the buffer usable, unlike a run, after which the sector is Invalid.
  EXPECT_EQ(SectorState(0x4000), "Valid");
  // The old session goes before the new one starts, so the 11 shown below can only have come from
  // the target's flash.
  session_.reset();
  Start();
  EXPECT_EQ(Run("DB 4000,4000").substr(0, 14), "\n00004000  11 ");
}

TEST_F(FlashBuffersTest, MoveFillExitAndProgrammingLinesByLength) {
  Run("F 0,FF,55");
  // The fill ends at FF, so the second byte, at 100, must still be erased.
  EXPECT_EQ(PeekBytes(0xFF, 2), (std::vector<uint8_t>{0x55, 0xFF}));
  Run("M 0,F,10000");
  EXPECT_EQ(PeekBytes(0x10000, 1)[0], 0x55);
  // A 64 KB sector shows its programming line at its start and 32 KB on.
  qmx_test::ClearJournal();
  std::string out = Run("ZF S");
  EXPECT_EQ(out.find("Dirty"), std::string::npos) << out;
  // A single byte at 10010 is enough to have both halves of the sector programmed, hence the two
  // lines.
  EnterByte(0x10010, "0");
  out = Run("ZF F");
  EXPECT_NE(out.find("Flash ROM [00010000-00017FFF] Sect.Write. Please wait."), std::string::npos) << out;
  EXPECT_NE(out.find("Flash ROM [00018000-0001FFFF] Sect.Write. Please wait."), std::string::npos) << out;
  EnterByte(0x20000, "0");
  // Leaving the program writes the pending edit back, so it is looked for in the target without a
  // flush.
  Run("EXIT");
  EXPECT_EQ(PeekBytes(0x20000, 1)[0], 0);
}

TEST_F(FlashBuffersTest, AWriteRunningPastTheFlashEndChangesNothing) {
  Run("EB 7FFFF,AB");
  // A unit across the end of the map is no unit of memory there.
  EXPECT_EQ(Run("EW 7FFFF,1234"), "\nバス／アドレス／マップエラー\n");
  // Four bytes would still fit into 7FFFC-7FFFF, so the error shows that EL's unit is longer than
  // that.
  EXPECT_EQ(Run("EL 7FFFC,1"), "\nバス／アドレス／マップエラー\n");
  // An S3 record of 16 bytes at 7FFF8: its second half has no memory.
  WriteTestFile("edge.s", "S3150007FFF800112233445566778899AABBCCDDEEFFF4\r\nS70500000000FA\r\n");
  const std::string out = Run("RD edge.s");
  EXPECT_NE(out.find("\nバス／アドレス／マップエラー"), std::string::npos) << out;
  // The record's first half, 7FFF8-7FFFF, does have memory, yet none of it was stored: only the AB
  // entered at the start stands out.
  EXPECT_EQ(Run("DB 7FFF0").substr(0, 60), "\n0007FFF0  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF AB ");
  Run(kHaltInRam);
  Run("_PC=100000");
  Run("G");
  EXPECT_EQ(PeekBytes(0x7FFF8, 8), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB}));
}

TEST_F(FlashBuffersTest, AnEraseErrorLeavesTheSectorDirtyAndTheTargetStopped) {
  Run(kHaltInRam);
  Run("_PC=100000");
  EnterByte(kLastSector, "1");
  // Only the next erase fails, so the flush at the end of the test finds a working device and can
  // finish the same edit.
  qmx_test::FailNextErase();
  qmx_test::ClearJournal();
  const std::string out = Run("G");
  EXPECT_EQ(out.rfind("\n\n Flash ROM Device Error!\n", 0), 0u) << out;
  // After the failed erase comes an abort, kind 26, and no programming: data must not go into a
  // sector that was not erased.
  EXPECT_EQ(FlashRequests(), (std::vector<std::string>{"24@70000", "26@70000"}));
  EXPECT_EQ(qmx_test::Target().pc(), 0x100000u) << "the target did not start";
  // Staying Dirty is what keeps the edit for another attempt; any other state would lose it
  // without a word.
  EXPECT_EQ(SectorState(kLastSector), "Dirty");
  EXPECT_EQ(Run("ZF F").substr(0, 56), "\n Flash ROM [00070000-0007FFFF] Sect.Erase. Please wait.");
  EXPECT_EQ(PeekBytes(kLastSector, 1)[0], 1);
}

TEST_F(FlashBuffersTest, AFlashWriteThatFailsSaysSoOnTheConsole) {
  WriteTestFile("one.bin", "\x11");
  struct Case {
    const char* line;
    bool failRead;  // the sector's read fails, else its erase at the write-back
    const char* out;
  } cases[] = {
      {"EB 70000,1", true, "\n QMX Error!\n Ｖｅｒｉｆｙエラー\n"},
      {"FB 70000,7000F,5", true, "\n QMX Error!\n"},
      {"FB 70000,7000F,5", false, "\n Flash ROM Device Error!\n"},
      {"M 100000,10000F,70000", false, "\n Flash ROM Device Error!\n"},
      {"RD one.bin,70000", false, "\nRead one.bin\n\r100 %\rComplete: 00070000-00070000\n Flash ROM Device Error!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.failRead) qmx_test::FailCall(Call::kReadMemory, QMX_ERR_ADDRESS);
    else qmx_test::FailNextErase();
    EXPECT_EQ(Run(c.line), c.out);
    EXPECT_EQ(PeekBytes(0x70000, 1)[0], 0xFF);
    // A failed write-back leaves its bytes in the buffer. They are dropped here, or the next case
    // would start with a dirty sector and try to write it too.
    Run("ZF C");
  }
}

TEST_F(FlashBuffersTest, AFailedLookAtTheEraseEndsTheWriteBack) {
  EnterByte(kLastSector, "1");
  qmx_test::FailDataKind(QMX_KIND_ERASE_STATE, QMX_ERR_PARAMETER);
  std::string out = Run("ZF F");
  EXPECT_NE(out.find("\n QMX Error!"), std::string::npos) << out;
  EXPECT_EQ(SectorState(kLastSector), "Dirty");
  // The second attempt gets through the erase and fails while programming. Flash no longer holds
  // the old bytes by then, so the sector must stay Dirty to keep the only copy.
  qmx_test::FailDataKind(QMX_KIND_FLASH_PROGRAM, QMX_ERR_PARAMETER);
  out = Run("ZF F");
  EXPECT_NE(out.find("Sect.Write. Error!      \n QMX Error!"), std::string::npos) << out;
  EXPECT_EQ(SectorState(kLastSector), "Dirty");
}

TEST_F(FlashBuffersTest, EscAbortsAndCancelsTheOperation) {
  HurriedClock clock;
  host::SetClock(&clock);
  EnterByte(kLastSector, "1");
  qmx_test::ClearJournal();
  // The key is set up before the command, because Run does not return until the flush has ended;
  // 27 is Esc.
  session_->TypeKeyWhenBusy(27);
  std::string out = Run("ZF F");
  EXPECT_NE(out.find("\n Flash ROM Operation abort!"), std::string::npos) << out;
  std::vector<std::string> requests = FlashRequests();
  ASSERT_FALSE(requests.empty());
  // Only the first digit of the address is compared, so an abort further into the sector at 70000
  // passes as well.
  EXPECT_EQ(requests.back().rfind("26@7", 0), 0u) << requests.back();
  EXPECT_EQ(SectorState(kLastSector), "Dirty");
}

TEST_F(FlashBuffersTest, ZfEraseClearAndTheirErrors) {
  const uint8_t zero = 0;
  // Puts a 0 straight into the target, past the buffer, so that the erase has something to remove.
  qmx_test::LoadBytes(0x100, &zero, 1);
  // This edit is in the last sector while the erase below names address 0. It is lost only because
  // the erase takes the whole device and every buffered sector with it.
  EnterByte(kLastSector, "1");
  qmx_test::ClearJournal();
  EXPECT_EQ(Run("ZF Erase,0"),
            "\n Flash ROM [00000000-0007FFFF] CHIP-Erase. Please wait."
            "\r Flash ROM [00000000-0007FFFF] CHIP-Erase. Complete.   \n");
  EXPECT_EQ(FlashRequests(), std::vector<std::string>{"24@0"}) << "the BOTTOM device is erased as a whole";
  EXPECT_EQ(PeekBytes(0x100, 1)[0], 0xFF);
  EXPECT_EQ(SectorState(kLastSector), "Invalid") << "the edit is dropped";

  EnterByte(0x200, "2");
  // With an address, only the sector around it is cleared: 200 lies in 0-3FFF. Without one, as
  // below, all buffers go.
  EXPECT_EQ(Run("ZF C,200"), "\r Flash ROM [00000000-00003FFF] Buffer clear Complete.   \n");
  EXPECT_EQ(Run("DB 200,200").substr(0, 14), "\n00000200  FF ");
  EXPECT_EQ(Run("ZF Clear"), "\n Flash ROM buffer all clear!\n");

  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"ZF E,100000", "\n Flash ROM Address Error!\n"},
      {"ZF S,100000", "\n Flash ROM Address Error!\n"},
      {"ZF E", "\n アドレス指定が誤りです\n"},
      {"ZF E,(", "\n アドレス指定が誤りです\n"},
      {"ZF Q", "\n コマンドのフォーマットが不正です\n"},
      {"Z Q", "\n コマンド エラー\n"},
      {"ZF", "\nZF command  (Flash ROM command)  *** Flash Rev. 1.30 ***\nZF Erase,adr\t... Erase Chip"
             "\nZF Flush\t... buffer flush(Write Flash ROM)\nZF Clear\t... buffer Clear"
             "\nZF Stat[,adr]\t... Flash ROM Staus display\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.out) << c.line;
}

TEST_F(TargetSessionTest, ZfStatPausesBeforeEachFurtherArea) {
  // Uses the plain session fixture, as the other one would already have started with the default
  // configuration. The pause needs two areas, so the flash is declared as two halves.
  Start(std::string("MAP 0,7FFFF\r\nFLASH_MEM 0,3FFFF,BOTTOM,16\r\nFLASH_MEM2 40000,1,10000:4,16\r\n"));
  std::string out = Run("ZF S");
  EXPECT_EQ(out.rfind("\n\n=== Flash ROM status / Address:00000000 - 0003FFFF\n Sec.,      Address      , Status\n"
                      "   0 , 00000000-00003FFF , Invalid\n",
                      0),
            0u)
      << out;
  EXPECT_EQ(out.find("00040000 - 0007FFFF"), std::string::npos) << "waits at the pause";
  // Run came back while the command was still waiting for a key. Clearing the transcript leaves
  // only what the second area prints.
  session_->ClearTranscript();
  session_->TypeKey(' ');
  out = session_->TranscriptUtf8();
  EXPECT_NE(out.find("=== Flash ROM status / Address:00040000 - 0007FFFF"), std::string::npos) << out;
  // Sector numbers start again at 0 in each area: 40000 plus three sectors of 64 KB is 70000,
  // sector 3. Counted on from the seven sectors of the first area it would be 10.
  EXPECT_NE(out.find("   3 , 00070000-0007FFFF , Invalid"), std::string::npos) << out;
}

// A board whose flash has 4 KB sectors, declared as such.
class SmallSectorTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    v850sim::BoardConfig board = v850sim::DefaultBoard();
    // 128 sectors of 1000h bytes make 80000h, the same flash range as before. The FLASH_MEM2 line
    // must declare the same layout, and the board has to be in place before the session starts.
    board.regions[0].sectors.assign(128, 0x1000);
    qmx_test::ResetProbe(board);
    Start(std::string("MAP 0,7FFFF\r\nMAP 100000,1FFFFF\r\nFLASH_MEM2 0,1,1000:128,16\r\n"));
  }
};

TEST_F(SmallSectorTest, AWriteAcrossTwoSectorsKeepsEveryByte) {
  Run("EW FFF");
  // The word is stored low byte first, so AA goes to FFF, the last byte of sector 0, and BB to
  // 1000, the first of sector 1. One entry thus makes two sectors dirty, and the flush has to
  // write both.
  session_->TypeLine("BBAA");
  Run(".");
  std::string out = Run("ZF S");
  EXPECT_NE(out.find("   0 , 00000000-00000FFF , Dirty\n   1 , 00001000-00001FFF , Dirty\n"), std::string::npos)
      << out;
  Run("ZF F");
  EXPECT_EQ(PeekBytes(0xFFF, 2), (std::vector<uint8_t>{0xAA, 0xBB}));
}

}  // namespace
