// The memory commands through the console, against the simulated target's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/line_executor.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_run.h"
#include "tests/target/target_session.h"

namespace {


void Load(uint32_t address, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
}

std::vector<uint8_t> Counting(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

int CountCalls(qmx_test::Call call) {
  int n = 0;
  for (const auto& e : qmx_test::Journal()) n += e.call == call;
  return n;
}

class MemoryCommandsTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
};

TEST_F(MemoryCommandsTest, DumpsShowKnownMemory) {
  Load(kRam, {0x41, 0x42, 0x43, 0x00, 0xFF, 0x80, 0x7F, 0x0A, 0x82, 0xA0, 0xB1, 0x20, 0x31, 0x32, 0x33, 0x34,
              0x10, 0x00});
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"DB 100000", "\n00100000  41 42 43 00 FF 80 7F 0A  82 A0 B1 20 31 32 33 34  ABC.....\x82\xa0\xb1 1234\n"},
      {"D", "\n00100010  10 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................\n"},
      {"DW 100000", "\n00100000  4241 0043 80FF 0A7F  A082 20B1 3231 3433  ABC.....\x82\xa0\xb1 1234\n"},
      {"D", "\n00100010  0010 0000 0000 0000  0000 0000 0000 0000  ................\n"},  // the type of DW
      {"DD 100000,10000F", "\n00100000  00434241 0A7F80FF  20B1A082 34333231  ABC.....\x82\xa0\xb1 1234\n"},
      {"DW 100000,,8,/D",
       "\n00100000   16961     67 -32513   2687  -24446   8369  12849  13363  ABC.....\x82\xa0\xb1 1234\n"},
      {"DB 100000,100007,/O", "\n00100000  101 102 103 000  377 200 177 012  ABC.....\n"},
      {"DB 100000,100007,,/O", "\n00100000  101 102 103 000  377 200 177 012  ABC.....\n"},
      {"DB 100000,,4,/H", "\n00100000  41 42  43 00  ABC.\n"},
      {"DA 100000,,8", "\n00100000  ABC.....\n"},
      {"DA 100000,,9", "\n00100000  ABC......\n"},  // a lead byte that ends the line
      {"DB 100000,100017,8",
       "\n00100000  41 42 43 00  FF 80 7F 0A  ABC....."
       "\n00100008  82 A0 B1 20  31 32 33 34  \x82\xa0\xb1 1234"
       "\n00100010  10 00 00 00  00 00 00 00  ........\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.line), host::Cp932ToUtf8(c.out)) << c.line;
  }
}

TEST_F(MemoryCommandsTest, LineDownAtThePromptContinuesTheLastDump) {
  Load(0x1FFFE0, Counting(32, 1));
  Run("DW 1FFFE0,,4,/D");
  auto down = [this] {
    session_->ClearTranscript();
    session_->TypeNamedKey("Down");
    return session_->TranscriptUtf8();
  };
  // Its type, units and radix, not the defaults of a plain D.
  EXPECT_EQ(down(), "\n001FFFE8    2569   3083    3597   4111  ........");
  EXPECT_EQ(down(), "\n001FFFF0    4625   5139    5653   6167  ........");
  EXPECT_EQ(down(), "\n001FFFF8    6681   7195    7709   8223  ....... ");
  EXPECT_EQ(down(), "");  // the end of the map
  // A key typed at the prompt ends the continuation.
  Run("DB 100000");
  session_->TypeText("X");
  EXPECT_EQ(down(), "");
}

TEST_F(MemoryCommandsTest, FloatDumpsAndEntriesShowOneValueALine) {
  EXPECT_EQ(Run("ES 100040,1.5"), "\n");
  EXPECT_EQ(Run("EL 100048,-2.25e-10"), "\n");
  EXPECT_EQ(PeekBytes(0x100040, 4), (std::vector<uint8_t>{0, 0, 0xC0, 0x3F}));
  EXPECT_EQ(Run("DS 100040,100047"),
            "\n00100040  00 00 C0 3F      1.500000e+000"
            "\n00100044  00 00 00 00      0.000000e+000\n");
  EXPECT_EQ(Run("DL 100048,,4"), "\n00100048  72 B5 12 D5 7B EC EE BD     -2.250000000000000e-010\n");
}

TEST_F(MemoryCommandsTest, DumpArgumentErrors) {
  for (const char* line : {"DB 100010,100000", "DB 100000,,0", "DB 100000,,33", "DA 100000,,129", "DB 100000,/X",
                           "DB 100000 100010", "DB (1"}) {
    EXPECT_EQ(Run(line), "\n アドレス指定が誤りです\n") << line;
  }
}

TEST_F(MemoryCommandsTest, OutsideTheMapReportsMessage108WithoutAProbeCall) {
  qmx_test::ClearJournal();
  // C's second range as its first: outside the map, or past the top of the address space.
  for (const char* line : {"DB 200000", "F 200000,20000F,1", "E 80000", "C 100000,100000,200000",
                           "C 100000,10001F,1FFFF0", "C 100000,10001F,FFFFFFF0"})
    EXPECT_EQ(Run(line), "\nバス／アドレス／マップエラー\n") << line;
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory) + CountCalls(qmx_test::Call::kWriteMemory) +
                CountCalls(qmx_test::Call::kFillMemory),
            0);
  // A range that runs out of the map stops at the first line outside it.
  EXPECT_EQ(Run("DB 1FFFF0,20000F"),
            "\n001FFFF0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................"
            "\nバス／アドレス／マップエラー\n");
}

TEST_F(MemoryCommandsTest, ALostLinkShowsQuestionMarksAndTheNextCommandRecovers) {
  Load(kRam, {1, 2, 3});
  qmx_test::SetLinkLost(true);
  EXPECT_EQ(Run("DB 100000"), "\n00100000  ????" + std::string(49 - 4, ' ') + "\n");
  // As wide as a float line: "00 00 C0 3F      1.500000e+000".
  EXPECT_EQ(Run("DS 100000"), "\n00100000  ????" + std::string(30 - 4, ' ') + "\n");
  EXPECT_EQ(Run("DL 100000"), "\n00100000  ????" + std::string(51 - 4, ' ') + "\n");
  qmx_test::SetLinkLost(false);
  EXPECT_EQ(Run("DB 100000,,4"), "\n00100000  01 02  03 00  ....\n");
}

TEST_F(MemoryCommandsTest, EnterWritesValuesAtOnceOrLineByLine) {
  EXPECT_EQ(Run("EB 100000,'ABC'"), "\n");
  EXPECT_EQ(PeekBytes(kRam, 4), (std::vector<uint8_t>{0x41, 0x42, 0x43, 0}));
  Run("EW 100010,1234,-2");
  Run("ED 100020,89ABCDEF");
  EXPECT_EQ(PeekBytes(0x100010, 4), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF}));
  EXPECT_EQ(PeekBytes(0x100020, 4), (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x89}));
  EXPECT_EQ(Run("EB 100000,'ABC'DEF"), "\n データ指定が誤りです\n");
  EXPECT_EQ(Run("EB 100000,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11"), "\n データ指定が誤りです\n");

  // Interactive: Enter goes on, a value is written, "-" goes back, "/" moves, "." ends.
  session_->ClearTranscript();
  session_->TypeLine("E 100000");
  session_->TypeLine("");
  session_->TypeLine("5A");
  session_->TypeLine("-");
  session_->TypeLine("/100020");
  session_->TypeLine(".");
  EXPECT_EQ(session_->TranscriptUtf8(),
            "E 100000\naddress  asc oct  dec hex data"
            "\n00100000 'A' 101   65 41  "
            "\n00100001 'B' 102   66 42  5A"
            "\n00100002 'C' 103   67 43  -"
            "\n00100001 'Z' 132   90 5A  /100020"
            "\n00100020 '.' 357  -17 EF  .\n>");
  EXPECT_EQ(PeekBytes(kRam + 1, 1)[0], 0x5A);
  // E alone continues where the last E left off.
  session_->ClearTranscript();
  session_->TypeLine("EW");
  session_->TypeLine(".");
  EXPECT_EQ(session_->TranscriptUtf8(),
            "EW\naddress   asc   oct    dec  hex   data\n00100020 '" + host::Cp932ToUtf8("\xEF\xCD") +
                "' 146757 -12817 CDEF  .\n>");
}

// Nothing runs on from 0xFFFFFFFF to address 0 (the flash's reset vectors): a unit past the top
// ends the command with message 108, in every E form and in the dump's continuation. So does a
// unit of E past the end of the mapped RAM (0x1FFFFF).
TEST_F(MemoryCommandsTest, EntriesAndDumpsEndAtTheTopOfTheAddressSpace) {
  const std::string topError = "\nバス／アドレス／マップエラー\n";
  struct Case {
    const char* line;
    uint32_t written;  // the first address written; the unit before the top is the last
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"EB FFFFFFFF,1,2", 0xFFFFFFFF, {1}},
      {"EW FFFFFFFE,1,2", 0xFFFFFFFE, {1, 0}},
      {"ED FFFFFFFC,1,2", 0xFFFFFFFC, {1, 0, 0, 0}},
      {"EW FFFFFFFF,1", 0xFFFFFFFF, {0}},  // a unit across the top is not written
      {"EL FFFFFFFC,1", 0xFFFFFFFC, {0, 0, 0, 0}},
      {"EB 1FFFFF,1,2", 0x1FFFFF, {1}},
      {"ED 1FFFFE,1", 0x1FFFFE, {0, 0}},
  };
  for (const Case& c : cases) {
    Run("FB FFFFFFF0,FFFFFFFF,0");
    Run("FB 1FFFF0,1FFFFF,0");
    EXPECT_EQ(Run(c.line), topError) << c.line;
    EXPECT_EQ(PeekBytes(c.written, c.bytes.size()), c.bytes) << c.line;
    EXPECT_EQ(Run("E"), topError) << c.line << ": E goes on from where the last one ended";
  }
  // Interactive: Enter at the last unit ends the entry, a value written there as well; so does
  // "-" at the first unit or at a map edge, and what is typed next goes to the command prompt.
  // E alone then goes on where the step was typed.
  const std::string bytes = "\naddress  asc oct  dec hex data\n";
  struct Interactive {
    std::string line;
    std::vector<std::string> inputs;
    std::string shown;  // up to the end of the entry
    const char* again;  // the unit a plain E shows next
  } entries[] = {
      {"E FFFFFFFF", {""}, bytes + "FFFFFFFF '.' 000    0 00  ", "FFFFFFFF"},
      {"E FFFFFFFF", {"5"}, bytes + "FFFFFFFF '.' 000    0 00  5", "FFFFFFFF"},
      {"E 001FFFFF", {""}, bytes + "001FFFFF '.' 000    0 00  ", "001FFFFF"},
      {"E 001FFFFF", {"5"}, bytes + "001FFFFF '.' 000    0 00  5", "001FFFFF"},
      {"E 100000", {"-"}, bytes + "00100000 '.' 000    0 00  -", "00100000"},
      {"E 0", {"-", "12", "34"}, bytes + "00000000 '.' 377   -1 FF  -", "00000000"},
      {"EW 1", {"-", ""}, "\naddress   asc   oct    dec  hex   data\n00000001 '..' 177777     -1 FFFF  -", "00000001"},
  };
  for (const Interactive& e : entries) {
    Run("FB FFFFFFF0,FFFFFFFF,0");
    Run("FB 1FFFF0,1FFFFF,0");
    session_->ClearTranscript();
    session_->TypeLine(e.line);
    for (const std::string& input : e.inputs) session_->TypeLine(input);
    const std::string shown = e.line + e.shown + topError + ">";
    EXPECT_EQ(session_->TranscriptUtf8().substr(0, shown.size()), shown) << e.line;
    session_->ClearTranscript();
    session_->TypeLine("E");
    session_->TypeLine(".");
    const std::string next = "E" + bytes + e.again + " ";
    EXPECT_EQ(session_->TranscriptUtf8().substr(0, next.size()), next) << e.line;
  }
  Run("ZF F");
  EXPECT_EQ(PeekBytes(0, 4), std::vector<uint8_t>(4, 0xFF));

  EXPECT_EQ(Run("D FFFFFFF0,FFFFFFFF"),
            "\nFFFFFFF0  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  ................\n");
  EXPECT_EQ(Run("D"), topError);
  Run("DB FFFFFFF0");
  session_->ClearTranscript();
  session_->TypeNamedKey("Down");
  EXPECT_EQ(session_->TranscriptUtf8(), "");
}

// With no map the probe alone knows what is not there: E shows such a unit as a dump does, as
// wide as a value.
TEST_F(MemoryCommandsTest, EntryShowsQuestionMarksForAUnitTheTargetCannotGive) {
  WriteTestFile("QOVNB85EX.CFG", "; every address\r\n");
  Run("INIT");
  Run("ES 7FFFC,1.5");
  struct Case {
    const char* line;
    std::string last;  // the flash's last unit; the first past it follows
  } cases[] = {
      {"E 7FFFF", "0007FFFF '?' 077   63 3F"},
      {"EW 7FFFE", "0007FFFE '\xc0?' 037700  16320 3FC0"},
      {"ED 7FFFC", "0007FFFC '..\xc0?' 07760000000  1069547520 3FC00000"},
      {"ES 7FFFC", "0007FFFC      1.500000e+000"},
  };
  for (const Case& c : cases) {
    session_->ClearTranscript();
    session_->TypeLine(c.line);
    session_->TypeLine("");
    session_->TypeLine(".");
    const std::string last = host::Cp932ToUtf8(c.last);
    const std::string past = "00080000 ????" + std::string(c.last.size() - 13, ' ');
    EXPECT_NE(session_->TranscriptUtf8().find("\n" + last + "  \n" + past + "  .\n>"), std::string::npos)
        << session_->TranscriptUtf8();
  }
}

TEST_F(MemoryCommandsTest, FillWritesThePatternOverTheRange) {
  EXPECT_EQ(Run("F 100000,10000F,1,2,3"), "\n");
  EXPECT_EQ(PeekBytes(kRam, 17), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 0}));
  Run("FW 100020,100025,ABCD");
  EXPECT_EQ(PeekBytes(0x100020, 7), (std::vector<uint8_t>{0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0}));
  Run("FB 100030,100033,'xy'");
  EXPECT_EQ(PeekBytes(0x100030, 4), (std::vector<uint8_t>{'x', 'y', 'x', 'y'}));
  for (const char* line : {"F 100010,100000,1", "F 100000,10000F"})
    EXPECT_EQ(Run(line), "\n アドレス指定が誤りです\n") << line;
}

// F, S, M and C take B, W and D (M and C still work in bytes): any other type letter right after
// the name is refused. After a blank a letter is the start address's.
TEST_F(MemoryCommandsTest, BlockCommandsRefuseTypeLettersTheyDoNotTake) {
  for (const char* line : {"FA 100000,10000F,1", "FT 100000,10000F,1", "FL 100000,10000F,1", "st 100000,10000F,1",
                           "SA 100000,10000F,1", "SL 100000,10000F,1", "MT 100000,10000F,100100",
                           "MA 100000,10000F,100100", "ml 100000,10000F,100100", "MS 100000,10000F,100100",
                           "CA 100000,10000F,100100", "CT 100000,10000F,100100"})
    EXPECT_EQ(Run(line), "\n データ指定が誤りです\n") << line;
  EXPECT_EQ(PeekBytes(0, 0x20), std::vector<uint8_t>(0x20, 0xFF));
  EXPECT_EQ(PeekBytes(kRam, 0x10), std::vector<uint8_t>(0x10, 0));
  Run("F A,1F,66");
  std::vector<uint8_t> filled(0x20, 0x66);
  std::fill(filled.begin(), filled.begin() + 0xA, 0xFF);
  EXPECT_EQ(PeekBytes(0, 0x20), filled);
  Load(kRam, {1, 2, 3});
  for (const std::string letter : {"B", "w", "D"}) {
    Load(0x100100, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(Run("M" + letter + " 100000,100002,100100"), "\n") << letter;
    EXPECT_EQ(PeekBytes(0x100100, 4), (std::vector<uint8_t>{1, 2, 3, 0})) << letter;
    Load(0x100102, {9});
    EXPECT_EQ(Run("C" + letter + " 100000,100002,100100"),
              "\n Ｃｏｍｐａｒｅ 開始\n00100002 03  09  00100102\n Ｃｏｍｐａｒｅ 終了\n")
        << letter;
  }
}

TEST_F(MemoryCommandsTest, MoveKeepsOverlapsInBothDirections) {
  const auto bytes = Counting(0x100);
  Load(kRam, bytes);
  Run("M 100000,1000FF,100080");  // downwards from the high end
  EXPECT_EQ(PeekBytes(0x100080, 0x100), bytes);
  Load(kRam, std::vector<uint8_t>(0x200, 0));
  Load(0x100080, bytes);
  Run("M 100080,10017F,100000");  // upwards from the low end
  EXPECT_EQ(PeekBytes(kRam, 0x100), bytes);
}

TEST_F(MemoryCommandsTest, MoveStopsAtTheFirstFailedReadEitherWay) {
  WriteTestFile("QOVNB85EX.CFG", "; every address\r\n");
  Run("INIT");
  const auto bytes = Counting(0x100, 1);
  Load(0x1FFF00, bytes);
  // Downwards: the first piece, at the high end, lies past the RAM; nothing is written.
  Run("M 1FFF00,2000FF,1FFF80");
  EXPECT_EQ(PeekBytes(0x1FFF80, 0x80), std::vector<uint8_t>(bytes.begin() + 0x80, bytes.end()));
  // Upwards: the first piece is copied, the second cannot be read.
  Load(0x100000, std::vector<uint8_t>(0x200, 0));
  Run("M 1FFF00,2000FF,100000");
  EXPECT_EQ(PeekBytes(0x100000, 0x100), bytes);
  EXPECT_EQ(PeekBytes(0x100100, 0x100), std::vector<uint8_t>(0x100, 0));
}

// Past the RAM's end, into memory that is not there, across the flash's end, past the top of the
// address space: each first piece fails, nothing is copied, and the copy says so.
TEST_F(MemoryCommandsTest, AMoveThatStopsAtAnErrorReportsMessage108) {
  Run("FB 100000,1003FF,55");
  for (const char* line : {"M 100000,1001FF,1FFF00", "M 100000,10000F,90000", "M 100000,10001F,7FFF0",
                           "M FFFFF000,FFFFF1FF,FFFFFF00"})
    EXPECT_EQ(Run(line), "\nバス／アドレス／マップエラー\n") << line;
  EXPECT_EQ(PeekBytes(0x1FFF00, 0x100), std::vector<uint8_t>(0x100, 0));
  EXPECT_EQ(PeekBytes(0x7FFF0, 0x10), std::vector<uint8_t>(0x10, 0xFF));
  EXPECT_EQ(PeekBytes(0, 0x100), std::vector<uint8_t>(0x100, 0xFF)) << "no wrap to address 0";
}

TEST_F(MemoryCommandsTest, SearchFindsNonOverlappingMatchesAtItsStep) {
  Load(kRam, {0x34, 0x12, 0x34, 0x12, 0x00, 0x34, 0x12, 0x34, 0x12, 0x34});
  EXPECT_EQ(Run("SW 100000,1000FF,1234"), "\n00100000 \n00100002 \n");  // 5 is odd
  EXPECT_EQ(Run("S 100000,1000FF,34,12,34"), "\n00100000 \n00100005 \n");
  EXPECT_EQ(Run("SB 100000,100008,12,34"), "\n00100001 \n00100006 \n");
  EXPECT_EQ(Run("SB 100000,100008,34,12,34,12"), "\n00100000 \n00100005 \n");
  EXPECT_EQ(Run("SB 100000,100007,34,12,34,12"), "\n00100000 \n");  // the second would cross the end
  EXPECT_EQ(Run("SD 100000,1000FF,12345678"), "\n サーチ データは見つかりません\n");
}

TEST_F(MemoryCommandsTest, AFillOfTheWholeAddressSpaceIsNotEmpty) {
  qmx_test::ClearJournal();
  // Its length, 2^32, does not fit 32 bits. The flash area fills through its buffer, which is
  // written back; past it the probe has no memory, and says so.
  EXPECT_EQ(Run("F 0,FFFFFFFF,AA"), "\n");
  ASSERT_EQ(CountCalls(qmx_test::Call::kFillMemory), 1);
  for (const auto& e : qmx_test::Journal())
    if (e.call == qmx_test::Call::kFillMemory) {
      EXPECT_EQ(e.address, 0x80000u);
    }
  EXPECT_EQ(PeekBytes(0, 1)[0], 0xAA);
  EXPECT_EQ(PeekBytes(0x7FFFF, 1)[0], 0xAA);
  // What the probe refused is the last word, after the flash write-back's progress texts.
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "Address is not in probe memory");
  EXPECT_EQ(gPreviousLineError, QMX_ERR_ADDRESS);

  // From the RAM on: filled to its end, then the gap up to the internal RAM.
  session_->ClearRecords();
  EXPECT_EQ(Run("FW 100000,FFFFFFFF,1234"), "\n");
  EXPECT_EQ(PeekBytes(0x1FFFFE, 2), (std::vector<uint8_t>{0x34, 0x12}));
  EXPECT_EQ(PeekBytes(0xFFFF8000, 2), (std::vector<uint8_t>{0, 0}));
  ASSERT_FALSE(session_->StatusTexts().empty());
  EXPECT_EQ(session_->StatusTexts().back(), "Address is not in probe memory");
}

// Without a flash area in the configuration the probe refuses plain writes into its flash: an
// address the target cannot write, reported as one outside the map is.
TEST_F(TargetSessionTest, WritesTheProbeRefusesAreReportedAsMessage108) {
  Start(std::string("MAP 00000000,0007FFFF\r\nMAP 00100000,001FFFFF\r\n"));
  for (const char* line : {"F 0,FF,55", "M 100000,10000F,0"})
    EXPECT_EQ(Run(line), "\nバス／アドレス／マップエラー\n") << line;
  EXPECT_EQ(PeekBytes(0, 4), std::vector<uint8_t>(4, 0xFF));
}

TEST_F(MemoryCommandsTest, SearchPagesItsMatches) {
  session_->SetWindowRows(4, 3);  // a pause after two lines
  const std::string pause = "\n 中断：＾Ｃキー，継続：その他のキー";
  EXPECT_EQ(Run("SB 100000,10000F,0"), "\n00100000 \n00100001 " + pause);
  session_->TypeKey(27);
  EXPECT_EQ(Run("PF 'ok'"), "\nok\n");
}

// Memory inside the range that cannot be read (outside the board's map, or, with no map, not
// there): the search goes on around it, the compare lists what it found up to it, and message 108
// follows; "not found" and "OK" only for a range read whole.
TEST_F(MemoryCommandsTest, SearchAndCompareGoOnAroundMemoryThatCannotBeRead) {
  const std::string busError = "\nバス／アドレス／マップエラー\n";
  std::string differences;
  for (uint32_t i = 0; i < 0x10; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "\n%08X 05  00  %08X", 0x7FFF0 + i, 0x100100 + i);
    differences += line;
  }
  struct Case {
    const char* line;
    std::string listed;
  } cases[] = {
      {"S 7FFF0,100010,5,5,5,5", "\n0007FFF0 \n0007FFF4 \n0007FFF8 \n0007FFFC "},
      {"S 7FFF0,100010,7,7,7,7", "\n00100000 \n00100004 \n00100008 \n0010000C "},
      {"SW 7FFF1,100008,707,707", "\n00100001 \n00100005 "},  // at the step from the start
      {"S 7FFFE,100001,5,5,7,7", ""},                          // no match across the gap
      {"S 7FFF0,100010,AA", ""},
      {"C 7FFF0,100010,100100", "\n Ｃｏｍｐａｒｅ 開始" + differences + "\n Ｃｏｍｐａｒｅ 終了"},
      {"C 7FFF0,100010,7FFF0", "\n Ｃｏｍｐａｒｅ 開始"},
  };
  for (const std::string config : {"", "; every address\r\n"}) {
    if (!config.empty()) {
      WriteTestFile("QOVNB85EX.CFG", config);
      Run("INIT");
    }
    // The flash's last line and the RAM's first, with 80000-FFFFF between them.
    Load(0x7FFF0, std::vector<uint8_t>(0x10, 5));
    Load(kRam, std::vector<uint8_t>(0x10, 7));
    for (const Case& c : cases) EXPECT_EQ(Run(c.line), c.listed + busError) << c.line << " " << config;
  }
  // Past the RAM's end with no map.
  EXPECT_EQ(Run("SB 1FFF00,2000FF,AA"), busError);
  EXPECT_EQ(Run("C 1FFF00,2000FF,100100"), "\n Ｃｏｍｐａｒｅ 開始" + busError);
  EXPECT_EQ(Run("S 100000,1FFFFF,AA"), "\n サーチ データは見つかりません\n");
  EXPECT_EQ(Run("C 100000,1FFFFF,100000"), "\n Ｃｏｍｐａｒｅ 開始\n Ｃｏｍｐａｒｅ ＯＫ\n");
  // Where only reading finds what is not there, Esc ends a long search.
  StepClock clock;
  host::SetClock(&clock);
  session_->TypeKeyWhenBusy(27);
  EXPECT_EQ(Run("S 200000,FFFFFFFF,AA"), "\n");
  // A compare broken off has not found the ranges the same.
  session_->TypeKeyWhenBusy(27);
  EXPECT_EQ(Run("C 100000,1FFFFF,100000"), "\n Ｃｏｍｐａｒｅ 開始\n");
  host::SetClock(nullptr);
}

TEST_F(MemoryCommandsTest, CompareListsEveryDifference) {
  Load(kRam, {1, 2, 3, 4});
  Load(0x100800, {1, 9, 3, 8});
  EXPECT_EQ(Run("C 100000,100003,100800"),
            "\n Ｃｏｍｐａｒｅ 開始\n00100001 02  09  00100801\n00100003 04  08  00100803\n Ｃｏｍｐａｒｅ 終了\n");
  Load(0x100800, {1, 2, 3, 4});
  EXPECT_EQ(Run("C 100000,100003,100800"), "\n Ｃｏｍｐａｒｅ 開始\n Ｃｏｍｐａｒｅ ＯＫ\n");
}

class RunningTargetTest : public MemoryCommandsTest {
 protected:
  // An endless loop ("br .") in RAM, started the way run control starts a go.
  void StartLoop() {
    Load(kRam, {0x85, 0x05});
    ASSERT_EQ(QmxSetReg(gEmuHandle, QMX_REG_PC, kRam), 0u);
    RunEmulator(0);
    ResetRunState();
    ChangeRunState(kRunRunning);
    qmx_test::ClearJournal();
  }
  void TearDown() override {
    ResetRunState();
    MemoryCommandsTest::TearDown();
  }
  bool TargetRuns() {
    uint8_t info[QMX_INFO_SIZE] = {};
    QmxInfo(gEmuHandle, info);
    return info[QMX_INFO_FLAGS] & QMX_INFO_RUNNING;
  }
};

TEST_F(RunningTargetTest, EnterStopsTheTargetWritesAndStartsItAgain) {
  StartLoop();
  EXPECT_EQ(Run("EB 100100,5A"), "\n");
  EXPECT_EQ(PeekBytes(0x100100, 1)[0], 0x5A);
  std::vector<qmx_test::Call> order;
  for (const auto& e : qmx_test::Journal())
    if (e.call == qmx_test::Call::kBreak || e.call == qmx_test::Call::kWriteMemory || e.call == qmx_test::Call::kRun)
      order.push_back(e.call);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], qmx_test::Call::kBreak);
  EXPECT_EQ(order[1], qmx_test::Call::kWriteMemory);
  EXPECT_EQ(order[2], qmx_test::Call::kRun);
  EXPECT_EQ(gRunState, kRunRunning);
  EXPECT_TRUE(TargetRuns());
  bool warned = false;
  for (const std::string& s : session_->StatusTexts()) warned |= s == host::Utf8ToCp932("警告 ***  CPU STOP  ***");
  EXPECT_TRUE(warned);
}

TEST_F(RunningTargetTest, BlockCommandsAreRefusedWhileTheTargetRuns) {
  StartLoop();
  for (const char* line : {"F 100100,1001FF,0", "M 100100,1001FF,100200", "S 100100,1001FF,0", "C 100100,1001FF,100200"})
    EXPECT_EQ(Run(line), "\n ターゲット実行中は使用できません\n") << line;
}

TEST_F(RunningTargetTest, EachLineReadsTheTargetAfresh) {
  Load(0x100300, {'o', 'l', 'd', 0});
  StartLoop();
  EXPECT_EQ(Run("PF '[&s]',100300"), "\n[old]\n");
  Load(0x100300, {'n', 'e', 'w', 0});  // as the running program would
  // A statement is no built-in command: the cache must not outlive the line all the same.
  EXPECT_EQ(Run("PF '[&s]',100300"), "\n[new]\n");
}

TEST_F(RunningTargetTest, ReadsThroughTheCacheLoadEachLineOnce) {
  Load(0x100200, Counting(0x30, 0x40));
  StartLoop();
  session_->ClearTranscript();
  session_->TypeLine("E 100203");
  session_->TypeLine("/10020F");
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 1);
  session_->TypeLine("/100210");
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 2);
  // A failed line read is not kept: the next read of the line asks the probe again.
  qmx_test::FailCall(qmx_test::Call::kReadMemory, QMX_ERR_ADDRESS);
  session_->TypeLine("/100220");
  session_->TypeLine("/100221");
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 4);
  session_->TypeLine(".");
  EXPECT_NE(session_->TranscriptUtf8().find("\n00100220 ????             /100221"
                                            "\n00100221 'a' 141   97 61  ."),
            std::string::npos)
      << session_->TranscriptUtf8();
  EXPECT_TRUE(TargetRuns());
}

}  // namespace

namespace {

TEST_F(MemoryCommandsTest, PortsReadAndWriteUnitsWithTheirBits) {
  EXPECT_EQ(Run("POB FFFFF010,5A"), "\n");
  EXPECT_EQ(Run("POW FFFFF020,1234"), "\n");
  EXPECT_EQ(Run("PIB FFFFF010,FFFFF011"),
            "\naddress  : data     : bit data\nFFFFF010    5A        0101 1010\nFFFFF011    00        0000 0000\n");
  EXPECT_EQ(Run("PIW FFFFF020"), "\naddress  : data     : bit data\nFFFFF020   1234       0001 0010 0011 0100\n");
  Run("POD FFFFF024,89ABCDEF");
  EXPECT_EQ(Run("PID FFFFF024"),
            "\naddress  : data     : bit data\nFFFFF024   89ABCDEF   1000 1001 1010 1011 1100 1101 1110 1111\n");
  for (const char* line : {"PIW FFFFF021", "PID FFFFF022", "PIL FFFFF020", "PI FFFFF020,FFFFF010", "PI FFFFF020 X",
                           "POW FFFFF021,1"})
    EXPECT_EQ(Run(line), "\n アドレス指定が誤りです\n") << line;
}

}  // namespace

namespace {

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(MemoryCommandsTest, PortLoopsEndAtAKey) {
  StepClock clock;
  host::SetClock(&clock);
  Run("POB FFFFF010,5A");
  const std::string reading = "FFFFF010    5A        0101 1010";
  struct Case {
    const char* line;
    const char* separator;  // after each reading
  } cases[] = {{"PIB FFFFF010,/C", "\r"}, {"PIB FFFFF010,/C,/S", "\n"}};
  for (const Case& c : cases) {
    session_->TypeKeyWhenBusy('x');
    std::string out = Run(c.line);
    EXPECT_EQ(out.rfind("\naddress  : data     : bit data\n" + reading + c.separator + reading, 0), 0u) << out;
  }
  // The whole I/O area, one line a byte, stops at Esc.
  session_->TypeKeyWhenBusy(27);
  std::string range = Run("PIB FFFFF000,FFFFFFFF");
  EXPECT_GT(CountOf(range, "\n"), 2u);
  EXPECT_LT(CountOf(range, "\n"), 0x1000u);
  session_->TypeKeyWhenBusy('x');
  EXPECT_EQ(Run("POW FFFFF020,BEEF,/C,2"), "\n");
  EXPECT_EQ(PeekBytes(0xFFFFF020, 2), (std::vector<uint8_t>{0xEF, 0xBE}));
  host::SetClock(nullptr);
}

}  // namespace
