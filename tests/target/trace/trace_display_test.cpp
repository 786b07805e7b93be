// TD over the simulated probe's trace: a GCC program run to a breakpoint with trace on, the frames
// it lists against single steps from the same start, and the TD sub-commands.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "target/probe/probe_calls.h"
#include "target/probe/registers.h"
#include "target/trace/trace_lines.h"
#include "tests/target/target_session.h"

namespace {

using qmx_test::Call;

struct FrameLine {
  int64_t number;
  uint32_t address;
  std::string text;
};

// The decoded lines of instruction frames: "%7d" and the marker, then the address.
std::vector<FrameLine> FetchLines(const std::string& text) {
  static const std::regex frame(R"(^ *(\d+)[ *]([0-9A-F]{8})    (      |JMPDS |JMPD  |JMPS  |TRIG  )(.*)$)");
  std::vector<FrameLine> out;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, frame))
      out.push_back({std::stoll(m[1]), static_cast<uint32_t>(std::stoul(m[2], nullptr, 16)), line});
  return out;
}

class TraceDisplayTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    StartOnDbg();
  }
  void StartOnDbg() {
    WriteTestFile("dbg.elf", ReadTestFile(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
    Start();
    Run("L dbg.elf");
    Run("U .");  // T steps instructions
  }
  // TD with its sub-command lines; what the console showed.
  std::string Td(const std::vector<std::string>& lines) {
    std::string out = Run("TD");
    for (const std::string& line : lines) out += "\n<" + line + ">" + Run(line);
    out += Run("Q");
    return out;
  }
  uint32_t Pc() const { return gTargetRegs[kRowPc]; }
  // TD's listing of the whole trace in the display kind given (L or D).
  std::string Listing(const std::string& kind = "L") {
    const std::string head = Run("TD");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(head, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) << head;
    const std::string out = m.empty() ? head : Run(kind + " " + std::string(m[1]) + "," + std::string(m[2]));
    Run("Q");
    return out;
  }
};

int Count(const std::string& text, const std::regex& pattern) {
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The lines of bus cycles, each with the time line of a fetch.
const std::regex kBusLines(R"(\n {8}[0-9A-F]{8}:[^\n]*(\n {20}time= [^\n]*)?)");

TEST_F(TraceDisplayTest, EmptyTraceReportsNoTraceData) {
  const std::string out = Run("TD");
  EXPECT_NE(out.find("No Trace Data"), std::string::npos) << out;
  EXPECT_NE(out.find("トレースデータがありません"), std::string::npos) << out;
}

TEST_F(TraceDisplayTest, TracedPcsAreTheStepsFromTheSameStart) {
  const uint32_t start = Pc();
  Run("BP walk");
  std::vector<uint32_t> stepped{start};
  uint32_t walk = 0;
  {
    RunToStop("G");
    walk = Pc();
    Run("BP walk,0");
    Run("L dbg.elf");
    Run("U .");
    ASSERT_EQ(Pc(), start);
    for (int i = 0; i < 5000 && Pc() != walk; ++i) {
      Run("T");
      stepped.push_back(Pc());
    }
    ASSERT_EQ(Pc(), walk);
    stepped.pop_back();  // the breakpoint's own instruction does not run
  }
  Run("L dbg.elf");
  Run("BP walk");
  qmx_test::Target().ClearTrace();  // G records from here
  RunToStop("G");
  ASSERT_EQ(Pc(), walk);

  const std::string head = Run("TD");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(head, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) << head;
  const int first = std::stoi(m[1]), last = std::stoi(m[2]);
  EXPECT_EQ(last - first + 1, static_cast<int>(stepped.size()));
  const std::string listing = Run("L " + std::to_string(first) + "," + std::to_string(last));
  Run("Q");
  std::vector<FrameLine> frames = FetchLines(listing);
  std::vector<uint32_t> traced;
  for (const FrameLine& f : frames) traced.push_back(f.address);
  EXPECT_EQ(traced, stepped) << listing.substr(0, 3000);
  ASSERT_FALSE(frames.empty());
  EXPECT_NE(listing.find("  Cycle  Address:ID Stat  EXT   Data/Code  Instruction\n" + std::string(60, '-')),
            std::string::npos);
  // Taken branches name their kind; the label of a function comes before its first frame.
  EXPECT_NE(listing.find(":JARL->"), std::string::npos) << listing;
  EXPECT_NE(listing.find(":<-JARL"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n_main:\n"), std::string::npos) << listing;
}

TEST_F(TraceDisplayTest, ADataTraceOnAGlobalAddsItsWritesWithTheValueWritten) {
  uint32_t counter = 0;
  ASSERT_TRUE(LookupSymbolAddress("counter", &counter));
  char address[16];
  std::snprintf(address, sizeof address, "%08X", counter);
  EXPECT_NE(Run("TRG DTADR1 " + std::string(address) + " 0").find("DataTrc1   = -- " + std::string(address)),
            std::string::npos);
  qmx_test::Target().ClearTrace();
  RunToStop("G");  // to the program's end: walk(0) stores counter + 1
  const std::string head = Run("TD");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(head, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) << head;
  const std::string listing = Run("L " + std::string(m[1]) + "," + std::string(m[2]));
  Run("Q");
  // The write is a record of the storing instruction's frame, after its instruction line.
  const std::regex write(R"(\n *\d+ [0-9A-F]{8} .*ST\.W .*\n {8}-{8} {4}WR#1  0000 )" + std::string(address) +
                         R"( 00000001 \(32\) MEM)");
  EXPECT_TRUE(std::regex_search(listing, m, write)) << listing.substr(0, 4000);
  // Every data record is an access of counter (its reads too).
  static const std::regex access(R"((WR|RD)#1  0000 ([0-9A-F]{8}) )");
  int accesses = 0;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), access); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[2], address);
    ++accesses;
  }
  EXPECT_GE(accesses, 2);
  // Time tags rise from frame to frame.
  static const std::regex time(R"(time= (\d{3}),(\d{3}),(\d{3}),(\d{3})\.(\d)us)");
  std::vector<uint64_t> tags;
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), time); it != std::sregex_iterator(); ++it) {
    uint64_t tag = 0;
    for (size_t g = 1; g <= 5; ++g) tag = tag * (g == 5 ? 10 : 1000) + std::stoull((*it)[g]);
    tags.push_back(tag);
  }
  ASSERT_GT(tags.size(), 10u);
  EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
  EXPECT_LT(tags.front(), tags.back());
}

// Line down at TD's prompt goes on with the listing a line at a time, through the frame a page
// cut and on into the next frames; a key typed ends it.
TEST_F(TraceDisplayTest, LineDownContinuesTheTraceListing) {
  Run("BP walk");
  RunToStop("G");
  session_->SetWindowRows(20, 8);  // pages of five lines
  std::string out = Run("TD");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Trace Data  = (\d+) to (\d+))")));
  const std::string first = m[1];
  // The listing's lines after the rule, without TD's prompts.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text.substr(text.find(std::string(60, '-')) + 60));
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line != "*") out.push_back(line);
    return out;
  };
  const std::vector<std::string> whole = lines(Run("L " + first + "," + std::to_string(std::stoi(first) + 12)));
  out = Run("B");
  for (int i = 0; i < 12; ++i) {
    session_->ClearTranscript();
    session_->TypeNamedKey("Down");
    out += session_->TranscriptUtf8();
  }
  const std::vector<std::string> continued = lines(out);
  ASSERT_EQ(continued.size(), 17u) << out;
  ASSERT_GE(whole.size(), continued.size());
  EXPECT_EQ(continued, std::vector<std::string>(whole.begin(), whole.begin() + 17)) << out;
  // A key typed at the prompt ends the continuation.
  session_->TypeText("X");
  session_->ClearTranscript();
  session_->TypeNamedKey("Down");
  EXPECT_EQ(session_->TranscriptUtf8(), "");
  Run("Q");
}

// After a long run the frame counter passes 2^31 and wraps to 0: numbers stay unsigned and in
// order, ranges and N take them, and the wider numbers move the columns after them as a whole.
TEST_F(TraceDisplayTest, FrameNumbersOfAllThirtyTwoBitsAcrossTheCountersWrap) {
  // What follows the number on each instruction line of a listing.
  auto afterNumbers = [](const std::string& listing) {
    static const std::regex line(R"( *\d+([ *][0-9A-F]{8}    .*))");
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::smatch m;
    for (std::string text; std::getline(in, text);)
      if (std::regex_match(text, m, line)) out.push_back(m[1]);
    return out;
  };
  Run("BP walk");
  qmx_test::Target().ClearTrace(1);
  RunToStop("G");
  Run("TD");
  const std::vector<std::string> sevenDigits = afterNumbers(Run("L 11,22"));
  Run("Q");
  ASSERT_EQ(sevenDigits.size(), 12u);
  for (const uint32_t start : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
    Run("L dbg.elf");
    Run("BP walk");
    qmx_test::Target().ClearTrace(start);
    RunToStop("G");
    std::string out = Run("TD");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Trace Data  = (\d+) to (\d+)\n)"))) << out;
    EXPECT_EQ(std::stoll(m[1]), start);
    ASSERT_GT(static_cast<uint32_t>(std::stoll(m[2]) - start), 21u) << "the trace runs across the turn";
    std::vector<int64_t> expected;
    for (uint32_t n = start + 10; n != start + 22; ++n) expected.push_back(n);
    const std::string range = std::to_string(expected.front()) + "," + std::to_string(expected.back());
    for (const std::string kind : {"L", "D"}) {
      out = Run(kind + " " + range);
      const std::string header = kind == "L" ? "\n     Cycle  Address:ID Stat  EXT   Data/Code  Instruction\n"
                                             : "\n     Cycle Cnt 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n";
      const size_t at = out.find(header + std::string(63, '-') + "\n");
      ASSERT_NE(at, std::string::npos) << out;
      // The frame number takes ten columns, its marker the eleventh; labels, source and time
      // lines of the listing pass.
      const std::regex frame(kind == "L" ? R"(( *)(\d+)[ *]([0-9A-F]{8})    .*)" : R"(( *)(\d+)  (\d\d) .*)");
      std::vector<int64_t> numbers;
      std::istringstream in(out.substr(at + header.size() + 64));
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_match(line, m, frame)) continue;
        EXPECT_EQ(m.length(1) + m.length(2), 10) << line;
        numbers.push_back(std::stoll(m[2]));
      }
      EXPECT_EQ(numbers, expected) << out;
      // The columns after the number move with it, the operands after the mnemonic's tab too.
      if (kind == "L") EXPECT_EQ(afterNumbers(out), sevenDigits) << out;
    }
    // N takes a number of the trace; one below the first frame is refused, as is a range
    // backwards.
    EXPECT_EQ(Run("N " + std::to_string(expected.back())).find("アドレス指定が誤りです"), std::string::npos);
    const std::string last = std::to_string(expected.back());
    out = Run("");
    EXPECT_NE(out.find("\n" + std::string(10 - last.size(), ' ') + last + " "), std::string::npos) << out;
    EXPECT_NE(Run("N " + std::to_string(start - 1)).find("アドレス指定が誤りです"), std::string::npos);
    EXPECT_NE(Run("L " + std::to_string(expected.back()) + "," + std::to_string(expected.front()))
                  .find("アドレス指定が誤りです"),
              std::string::npos);
    Run("Q");
  }
}

// -B: the last page ends with the newest frame and is full, labels, source and time lines
// included.
TEST_F(TraceDisplayTest, TheLastPageEndsWithTheNewestFrame) {
  Run("BP walk");
  RunToStop("G");
  for (int rows : {8, 30}) {
    session_->SetWindowRows(20, rows);
    std::string out = Run("TD");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) << out;
    const int last = std::stoi(m[2]);
    out = Run("-B");
    Run("Q");
    std::vector<std::string> lines;
    std::istringstream in(out.substr(out.find(std::string(60, '-')) + 60));
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line != "*") lines.push_back(line);
    EXPECT_EQ(static_cast<int>(lines.size()), rows - 3) << out;
    const std::vector<FrameLine> frames = FetchLines(out);
    ASSERT_FALSE(frames.empty()) << out;
    EXPECT_EQ(frames.back().number, last) << out;
    // The newest frame's lines end the page: nothing of a later frame follows.
    EXPECT_NE(lines.back().find("time="), std::string::npos) << out;
  }
}

// A program in the external RAM with the bus trace on: each instruction's frame has its fetch
// on the bus, then its data cycles; the display choice shows both traces or one.
TEST_F(TraceDisplayTest, BusCyclesFollowTheirInstructionAsTheDisplayChoiceShowsThem) {
  Run("BTRC ENABLE");
  Run("BP walk");
  RunToStop("G");
  qmx_test::ClearJournal();
  const std::string both = Listing();
  // The names are read again at each open of the trace.
  EXPECT_GT(std::count_if(qmx_test::Journal().begin(), qmx_test::Journal().end(),
                          [](const auto& e) { return e.call == Call::kGetDataEx && e.kind == QMX_KIND_EVENT_NAMES; }),
            3);
  const std::vector<FrameLine> frames = FetchLines(both);
  ASSERT_GT(frames.size(), 100u);
  // The fetch: the instruction's address and first halfword on both lanes, the fetch status, the
  // instruction's time (after its own time and source lines).
  const std::regex fetch(R"(\n +\d+ ([0-9A-F]{8})    .{6}0000 ([0-9A-F]{4})[^\n]*(\n {20}time= [^\n]*)?(\n[^ \n][^\n]*)?)"
                         R"(\n {8}\1:FCH EXTRAM   -------- ----\2\(0011\) 0032:\n {20}time= )");
  EXPECT_EQ(Count(both, fetch), static_cast<int>(frames.size())) << both.substr(0, 3000);
  // A word access is two cycles of the 16-bit bus, the low halfword first; a write has bit 0.
  const std::regex words(R"(\n {8}([0-9A-F]{8}):(WR|RD)  EXTRAM   -------- ----[0-9A-F]{4}\(0011\) 003([01]):)"
                         R"(\n {8}([0-9A-F]{8}):\2  EXTRAM   -------- ----[0-9A-F]{4}\(0011\) 003\3:)");
  int pairs = 0;
  for (auto it = std::sregex_iterator(both.begin(), both.end(), words); it != std::sregex_iterator(); ++it, ++pairs) {
    EXPECT_EQ(std::stoul((*it)[4], nullptr, 16), std::stoul((*it)[1], nullptr, 16) + 2) << (*it)[0];
    EXPECT_EQ((*it)[3], (*it)[2] == "WR" ? "1" : "0") << (*it)[0];
  }
  EXPECT_GT(pairs, 20);

  // Instruction trace only: the listing without the bus lines.
  EXPECT_EQ(Run("BTRC NWIRE"), "\n BusTrace Mode  = Enable (ENABLE)\n Trace Display  = N-Wireのみ (NWIRE)\n");
  EXPECT_EQ(Listing(), std::regex_replace(both, kBusLines, ""));

  // Bus trace only: the bus lines, the first of a frame with its number; the raw dump as fields.
  Run("BTRC BUSTRACE");
  const std::string bus = Listing();
  EXPECT_TRUE(FetchLines(bus).empty()) << bus.substr(0, 2000);
  EXPECT_EQ(Count(bus, std::regex(R"(\n +\d+ [0-9A-F]{8}:FCH )")), static_cast<int>(frames.size()));
  EXPECT_EQ(Count(bus, kBusLines) + Count(bus, std::regex(R"(\n +\d+ [0-9A-F]{8}:)")), Count(both, kBusLines));
  const std::string raw = Listing("D");
  EXPECT_NE(raw.find("\n  Cycle Address   Data      Etc   Timetag\n" + std::string(60, '-')), std::string::npos) << raw;
  const int fields = Count(raw, std::regex(R"(\n +\d+ [0-9A-F]{8}  0000[0-9A-F]{4}  003[012]  0[012][0-9A-F]{8})"));
  EXPECT_EQ(fields, Count(both, kBusLines)) << raw.substr(0, 2000);
}

// The records of each frame of a listing: its lines of bus cycles by kind, and in the raw dump
// the lines under its number.
struct FrameRecords {
  std::string instruction;
  int fetches = 0, reads = 0, writes = 0, raw = 0;
};

// A loop that calls a function storing a word, 3001 times, with the bus trace on: the ring keeps
// only the newest frames, each of two to four records. Listings that start near the oldest frame
// reopen the trace cache before it, where the probe opens at the oldest frame; there the record
// that ends the cache begins a frame, whose further records lie past the cache.
TEST_F(TraceDisplayTest, NearTheOldestFrameEveryFrameListsAllItsRecords) {
  for (const std::string line : {"A 100000", "MOV 0x1FFFF0, sp", "MOV 0x100100, r22", "LD.W 4[r22], r21",
                                 "MOV 0, r20", "JARL 100040, lp", "ADD 1, r20", "CMP r21, r20", "BL 100012",
                                 "NOP", "NOP", "HALT", "ORG 100040", "LD.W 0[r22], r10", "ADD r20, r10", "ST.W r10, 0[r22]",
                                 "JMP [lp]", "ORG 100100", "DW 0, 0, 0BB9, 0", "."})
    session_->TypeLine(line);
  Run("_PC=100000");
  Run("BTRC ENABLE");
  RunToStop("G");
  ASSERT_EQ(Pc(), 0x100024u) << "after the HALT";
  // The records as the probe gives them from the oldest on (the two NOPs place the ring's
  // oldest whole frame so that record 399 begins a frame).
  std::vector<uint32_t> numbers;
  uint8_t request[QMX_TRACE_OPEN_SIZE] = {};
  qmx::put_u32(request, QMX_TRACE_OPEN_FRAME, static_cast<uint32_t>(QMX_TRACE_OLDEST));
  ASSERT_EQ(EmuOpenTraceEx2(request), QMX_OK);
  uint8_t raw[QMX_FRAME_SIZE];
  while (numbers.size() < 401 && EmuReadTraceEx2(raw) == QMX_OK) numbers.push_back(qmx::get_u32(raw, QMX_FRAME_NUMBER));
  ASSERT_EQ(numbers.size(), 401u);
  ASSERT_NE(numbers[398], numbers[399]);
  ASSERT_EQ(numbers[399], numbers[400]);

  const std::string head = Run("TD");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(head, m, std::regex(R"(Trace Data  = (\d+) to (\d+))"))) << head;
  const uint32_t first = static_cast<uint32_t>(std::stoul(m[1]));
  ASSERT_EQ(first, numbers.front());
  static const std::regex numbered(R"(^ *(\d+)[ *](.*))");
  static const std::regex instruction(R"([0-9A-F]{8}    .{6}0000 [0-9A-F]{4}.{7}(\S+).*)");
  static const std::regex cycle(R"(^ {8}[0-9A-F]{8}:(FCH|RD |WR ) .*)");
  static const std::regex rawLine(R"(^ *(\d+)  \d\d .*)");
  for (const uint32_t from : {first, first + 100, numbers[399] - 1}) {
    const std::string range = std::to_string(from) + "," + std::to_string(numbers[399] + 40);
    std::map<uint32_t, FrameRecords> frames;
    uint32_t current = 0;
    std::istringstream listing(Run("L " + range));
    for (std::string line; std::getline(listing, line);) {
      if (std::regex_match(line, m, numbered)) {
        current = static_cast<uint32_t>(std::stoul(m[1]));
        const std::string rest = m[2];
        if (std::regex_match(rest, m, instruction)) frames[current].instruction = m[1];
      } else if (std::regex_match(line, m, cycle)) {
        FrameRecords& f = frames[current];
        ++(m[1] == "FCH" ? f.fetches : m[1] == "RD " ? f.reads : f.writes);
      }
    }
    std::istringstream dump(Run("D " + range));
    for (std::string line; std::getline(dump, line);)
      if (std::regex_match(line, m, rawLine)) ++frames[static_cast<uint32_t>(std::stoul(m[1]))].raw;
    ASSERT_GT(frames.size(), 40u);
    ASSERT_TRUE(frames.count(numbers[399]));
    for (const auto& [number, f] : frames) {
      if (f.instruction.empty()) continue;  // the overflow marker
      SCOPED_TRACE("L " + range + ": frame " + std::to_string(number) + " " + f.instruction);
      EXPECT_EQ(f.fetches, 1);
      EXPECT_EQ(f.reads, f.instruction == "LD.W" ? 2 : 0);
      EXPECT_EQ(f.writes, f.instruction == "ST.W" ? 2 : 0);
      EXPECT_EQ(f.raw, 1 + f.fetches + f.reads + f.writes);
    }
  }
  Run("Q");
}

// The raw dump: each record's byte count, then half as many bytes, rounded up, each with its
// nibbles exchanged.
TEST_F(TraceDisplayTest, ARawLineShowsHalfItsCountOfBytes) {
  Run("BTRC ENABLE");
  Run("BP walk");
  RunToStop("G");
  const std::string raw = Listing("D");
  static const std::regex line(R"(\n +\d+  (\d\d) ((?:[0-9A-F]{2} )*)(?=\n|$))");
  std::map<int, int> counts;
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), line); it != std::sregex_iterator(); ++it) {
    const int count = std::stoi((*it)[1]);
    ++counts[count];
    EXPECT_EQ((*it)[2].length(), 3 * static_cast<size_t>((count + 1) / 2)) << (*it)[0];
  }
  EXPECT_GT(counts[2], 10) << raw.substr(0, 2000);  // 16-bit instructions and bus cycles
  EXPECT_GT(counts[4], 10) << raw.substr(0, 2000);  // 32-bit instructions
  // The first frame, MOVHI 20,r0,sp (1E40 0020) and its fetch cycle (1E40): the low byte first.
  EXPECT_NE(raw.find("\n      1  04 04 E1 \n      1  02 04 \n"), std::string::npos) << raw.substr(0, 2000);
}

// Names that cannot be read show as dashes.
TEST_F(TraceDisplayTest, BusEventNamesThatCannotBeReadShowAsDashes) {
  Run("BTRC ENABLE BUSTRACE");
  Run("BP walk");
  RunToStop("G");
  qmx_test::FailDataKind(QMX_KIND_EVENT_NAMES, QMX_ERR_PARAMETER, 1000);
  const std::string bus = Listing();
  EXPECT_NE(bus.find(":--- -------- -------- ----"), std::string::npos) << bus;
  EXPECT_EQ(bus.find("FCH"), std::string::npos) << bus;
}

// A probe without bus trace: the frames and lines of today, whatever the bus trace settings say.
class NoBusTraceTest : public TraceDisplayTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    qmx_test::SetBusTraceFeature(false);
    StartOnDbg();
  }
};

TEST_F(NoBusTraceTest, TheTraceListsInstructionsOnly) {
  Run("BTRC ENABLE BUSTRACE");
  Run("BP walk");
  RunToStop("G");
  qmx_test::ClearJournal();
  const std::string listing = Listing();
  const std::vector<FrameLine> frames = FetchLines(listing);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().number - frames.front().number + 1, static_cast<int>(frames.size()));
  EXPECT_EQ(Count(listing, kBusLines), 0) << listing.substr(0, 2000);
  EXPECT_NE(Listing("D").find("  Cycle Cnt 00 01"), std::string::npos);
  for (const auto& e : qmx_test::Journal())
    EXPECT_FALSE(e.call == Call::kGetDataEx && (e.kind == QMX_KIND_EVENT_NAMES || e.kind == QMX_KIND_BUS_TRACE));
}

// Start-up (and INIT) has the History view rebuilt once, at the next run's start.
TEST_F(TraceDisplayTest, TheFirstRunAfterStartUpAndEveryStopRefreshTheHistoryView) {
  auto refreshes = [this] {
    const auto& r = session_->Requests();
    return std::count_if(r.begin(), r.end(), [](const auto& q) { return q.code == REQ_REFRESH_HISTORY; });
  };
  // At the start of the first run, and after every stop.
  EXPECT_EQ(refreshes(), 0);
  Run("T");
  EXPECT_EQ(refreshes(), 2);
  Run("T");
  EXPECT_EQ(refreshes(), 3);
  Run("INIT");
  EXPECT_EQ(refreshes(), 3);
  Run("T");
  EXPECT_EQ(refreshes(), 5);
}

TEST_F(TraceDisplayTest, TimeTagText) {
  EXPECT_EQ(FormatTimeTag(123456789), "000,012,345,678.9us");
  EXPECT_EQ(FormatTimeTag(0), "000,000,000,000.0us");
  EXPECT_EQ(FormatTimeTag(0xFFFFFFFFFEull), "109,951,162,777.4us");
}

TEST_F(TraceDisplayTest, SubCommandsAndTheirErrors) {
  Run("BP walk");
  RunToStop("G");
  std::string out = Td({"N 99999999", "D 10,5", "L 99999999", "X", "L 3", "-P 3", "T"});
  size_t at = 0;
  int addressErrors = 0;
  while ((at = out.find("アドレス指定が誤りです", at)) != std::string::npos) ++addressErrors, ++at;
  EXPECT_EQ(addressErrors, 3) << out;
  EXPECT_NE(out.find("コマンド エラー"), std::string::npos) << out;
  // Paging back from the first page stays at the first frame.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Trace Data  = (\d+) to)")));
  std::vector<FrameLine> frames = FetchLines(out.substr(out.find("<-P 3>")));
  ASSERT_FALSE(frames.empty()) << out;
  EXPECT_EQ(frames.front().number, std::stoi(m[1]));
}

}  // namespace
