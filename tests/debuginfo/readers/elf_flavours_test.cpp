// The -X flavours of the ELF reader on small made-up programs: the load-address map and the
// ROM-to-RAM window of -XG, the section choice of -XC, and what no reader of this program reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "platform/probe/qmx_test_control.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/elf_builder.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

// Small ELF images are built in memory, loaded through the console under one -X option, and judged
// by what reached the simulated RAM, the registers and the symbol store. Each test goes through
// Load, which resets the probe, zeroes the RAM and starts a new session, so a zero byte afterwards
// means the load wrote nothing there. The address and store globals are read straight after the
// command, and a later line typed into the same session works on what that load left.
const char kBadFormat[] = "デバッグ情報のフォーマットが不正です";
// The high half of an ELF symbol's info byte is its binding and the low half its type: 0x10 is
// global without a type, 0x02 is local and a function.
constexpr uint8_t kGlobal = 0x10, kLocalFunction = 0x02;

// The result has all n bytes, zeros included, so a comparison needs a string of the same length. A
// failed read is reported here, and the caller still gets a string.
std::string Peek(uint32_t address, size_t n) {
  std::string out(n, '\0');
  EXPECT_TRUE(qmx_test::Peek(address, reinterpret_cast<uint8_t*>(out.data()), n));
  return out;
}

class ElfFlavoursTest : public testing::Test {
 protected:
  // A session under option (e.g. "-XG"), its RAM cleared, with file loaded by command.
  std::string Load(const std::string& option, const std::string& file, const std::string& command = "L t.elf") {
    qmx_test::ResetProbe();
    // The 64 KB from 0x100000 cover every address these tests peek at, up to the load address
    // 0x100A00.
    std::vector<uint8_t> zeros(0x10000);
    qmx_test::LoadBytes(0x100000, zeros.data(), zeros.size());
    WriteTestFile("t.elf", file);
    // The old session must be gone before the next is built; assigning make_unique alone would
    // construct the new one while the old still lived.
    session_.reset();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{option});
    session_->Start();
    session_->ClearTranscript();
    session_->TypeLine(command);
    return session_->TranscriptUtf8();
  }
  std::unique_ptr<EngineSession> session_;
};

TEST_F(ElfFlavoursTest, XgWritesRunAddressesAtTheirLoadAddresses) {
  ElfBuilder b;
  size_t text = b.Add(".text", 0x100400, "CODE");
  b.Add(".data", 0x100100, "DATA-AT-RUN-ADDR");
  b.Add("vars_ram", 0x100140, "NEVER");
  // One map row moves .text from 0x100400 to 0x100A00, a distance of 0x600. CODE is four bytes, so
  // 0x100403 maps to 0x100A03 and 0x100404 is already outside.
  b.segments = {{text, 0x100400, 0x100A00}};
  // The copy window runs from __data to __edata, 0x10 bytes, exactly the length of the .data text;
  // __erdata is where those bytes are expected in ROM.
  b.symbols = {{"__xfer", 1, kGlobal}, {"__data", 0x100100, kGlobal}, {"__edata", 0x100110, kGlobal},
               {"__erdata", 0x100800, kGlobal}};
  std::string out = Load("-XG", b.Build());
  EXPECT_NE(out.find("Complete"), std::string::npos) << out;
  EXPECT_EQ(Peek(0x100A00, 4), "CODE");                // through the load-address map
  EXPECT_EQ(Peek(0x100400, 4), std::string(4, '\0'));
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100A00u);           // the start of .text, mapped
  EXPECT_EQ(RunToLoadAddress(0x100403), 0x100A03u);
  EXPECT_EQ(LoadToRunAddress(0x100A03), 0x100403u);
  EXPECT_EQ(RunToLoadAddress(0x100404), 0x100404u);    // outside every row
  // No map row holds .data, but the copy window does; vars_ram stays in RAM only.
  b.segments.clear();
  // _start lies two bytes into .text, so a PC of 0x100402 can only come from the symbol and not
  // from the section's start.
  b.symbols.push_back({"_start", 0x100402, kGlobal});
  out = Load("-XG", b.Build());
  EXPECT_EQ(Peek(0x100800, 16), "DATA-AT-RUN-ADDR");
  EXPECT_EQ(Peek(0x100100, 16), std::string(16, '\0'));
  EXPECT_EQ(Peek(0x100140, 5), std::string(5, '\0'));
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100402u);
}

TEST_F(ElfFlavoursTest, PlainLoadsIgnoreTheLoadAddresses) {
  ElfBuilder b;
  size_t text = b.Add(".text", 0x100400, "CODE");
  b.Add("vars_ram", 0x100140, "KEPT");
  b.segments = {{text, 0x100400, 0x100A00}};
  std::string out = Load("-X", b.Build());
  EXPECT_EQ(Peek(0x100400, 4), "CODE");
  EXPECT_EQ(Peek(0x100140, 4), "KEPT");
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100400u);
}

TEST_F(ElfFlavoursTest, XcwDownloadsSegmentsAndLsWritesNothing) {
  ElfBuilder b;
  size_t data = b.Add(".data", 0x100100, "SEGMENT", 0);  // not allocated: only its segment loads it
  // The segment's address differs from the section's 0x100100, so the peeks show which of the two
  // placed the bytes.
  b.segments = {{data, 0x100180, 0x100180}};
  Load("-XCW", b.Build());
  EXPECT_EQ(Peek(0x100180, 7), "SEGMENT");
  EXPECT_EQ(Peek(0x100100, 7), std::string(7, '\0'));
  // The load above wrote memory, and its calls must not count against LS.
  qmx_test::ClearJournal();
  session_->TypeLine("LS t.elf");
  for (const auto& e : qmx_test::Journal()) EXPECT_NE(e.call, qmx_test::Call::kWriteMemory);
}

TEST_F(ElfFlavoursTest, XcWithDebugSectionsTakesNamesWithoutTheirUnderscore) {
  ElfBuilder b;
  b.Add(".text", 0x100000, "CODE");
  b.Add(".debug_info", 0, "", 0);
  // One leading underscore goes, from a local function as well as from a global, while the name
  // beginning with two dots is not stored at all.
  b.symbols = {{"_counter", 0x100010, kGlobal}, {"..local", 0x100020, kGlobal}, {"_helper", 0x100030, kLocalFunction}};
  Load("-XC", b.Build());
  EXPECT_NE(FindSymbolByName("counter", 2), 0u);
  EXPECT_NE(FindSymbolByName("helper", 2), 0u);
  EXPECT_EQ(FindSymbolByName("..local", 2), 0u);
  EXPECT_EQ(FindSymbolByName("_counter", 2), 0u);
}

TEST_F(ElfFlavoursTest, AFullStoreKeepsWhatItHolds) {
  ElfBuilder b;
  b.Add(".text", 0x100000, "CODE");
  // Names and addresses are all distinct, so no symbol can merge with another and the count shows
  // where the store filled up: above 10,000 and short of 12,000.
  for (uint32_t i = 0; i < 12000; ++i) b.symbols.push_back({"symbol" + std::to_string(i), 0x100000 + i, kGlobal});
  std::string out = Load("-X", b.Build());
  EXPECT_NE(out.find("デバッグ情報領域がいっぱいです"), std::string::npos) << out;
  EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
  EXPECT_GT(gSymbolCount, 10000u);
  EXPECT_LT(gSymbolCount, 12000u);
  EXPECT_EQ(gDebugInfoTruncated, 1u);
  EXPECT_STREQ(gProgramFileName, "t.elf");
  EXPECT_EQ(Peek(0x100000, 4), "CODE");
}

TEST_F(ElfFlavoursTest, TheLoadedCodeRangeIsTheFirstTextSection) {
  ElfBuilder b;
  b.Add(".text", 0x100010, std::string(0x30, 'c'));
  b.Add(".text", 0x100200, "more");
  Load("-X", b.Build());
  EXPECT_EQ(gLoadedCodeStart, 0x100010u);
  EXPECT_EQ(gLoadedCodeSize, 0x30u);
  session_->TypeLine("LA t.elf");  // adds to the program: the range stays
  EXPECT_EQ(gLoadedCodeStart, 0x100010u);
  EXPECT_EQ(gLoadedCodeSize, 0x30u);
}

TEST_F(ElfFlavoursTest, WhatNoReaderHereReadsIsRefused) {
  struct Case {
    const char* what;
    const char* option;
    std::vector<std::string> debugSections;
    bool refused;
  } cases[] = {
      {"DWARF 1", "-X", {".debug"}, true},
      {"DWARF 1 beside DWARF 2", "-X", {".debug", ".debug_info"}, false},
      {"DWARF 1 after DWARF 2", "-X", {".debug_info", ".debug_line", ".debug", ".line"}, false},
      {"-XN", "-XN", {".vdebug", ".vline"}, true},
      {"no debug sections", "-X", {}, false},
  };
  for (const Case& c : cases) {
    ElfBuilder b;
    b.Add(".text", 0x100000, "CODE");
    // A DWARF 2 unit without entries and no line programs, so that only the choice of the reader
    // decides: any other reader fails on the bytes of its sections.
    const std::string emptyUnit("\x07\0\0\0\x02\0\0\0\0\0\x04", 11);
    for (const std::string& name : c.debugSections)
      b.Add(name, 0, name == ".debug_info" ? emptyUnit : name == ".debug_line" ? "" : "x", 0);
    // A single zero byte is an abbreviation table without entries, which is all that a unit
    // without entries needs.
    if (!c.refused && !c.debugSections.empty()) b.Add(".debug_abbrev", 0, std::string(1, '\0'), 0);
    b.symbols = {{"_main", 0x100000, kGlobal}};
    std::string out = Load(c.option, b.Build());
    EXPECT_EQ(out.find(kBadFormat) != std::string::npos, c.refused) << c.what << out;
    // The one symbol _main makes the count tell both outcomes apart: an accepted file stores it, a
    // refused one leaves the store empty.
    EXPECT_EQ(gSymbolCount == 0, c.refused) << c.what;
  }
  WriteTestFile("coff.out", std::string("\x52\x00\x01\x00", 4) + std::string(100, '\0'));
  session_->ClearTranscript();
  session_->TypeLine("L coff.out");
  EXPECT_NE(session_->TranscriptUtf8().find(kBadFormat), std::string::npos);
}

}  // namespace
