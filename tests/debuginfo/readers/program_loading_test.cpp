// L, LS and LA through the console against the simulated target, with GCC-built programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "debuginfo/readers/elf_reader.h"
#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/line_executor.h"
#include "engine/run_state.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx_test_control.h"
#include "target/run/breakpoints.h"
#include "target/probe/registers.h"
#include "target/probe/target_seams.h"
#include "tests/target/target_session.h"

namespace {

// L, LS and LA are typed into a console session, and the results are read from the symbol store,
// the registers and the simulated target's memory. Expected memory comes from the fixture's own
// program headers, parsed here by hand, so the loader is not checked against itself. Damaged files
// are good ones with one field overwritten or the end cut off. The probe's journal records the
// calls made to it; tests clear it just before the command whose calls matter. The two start-up
// tests build their own session because they need their own command-line arguments.
const std::string kData = ORV_DEBUGINFO_DATA;
const char kBadFormat[] = "デバッグ情報のフォーマットが不正です";
const char kNoFile[] = "指定ファイルがありません";

// Reads from the highest byte down, so the bytes 34 12 give 0x1234. The cast keeps bytes from 0x80
// up from being sign-extended into the result. The caller must keep at + n within the string.
uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
// Stores the low n bytes of v, lowest first, and drops the rest: 4096 in two bytes becomes 00 10.
// The string must already reach to at + n.
void PutLe(std::string& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// One loadable piece as the file describes it: its virtual address and just the bytes stored in
// the file, without any zero-filled tail.
struct Segment {
  uint32_t address;
  std::string bytes;
};
// The PT_LOAD segments' file bytes, read straight from the program headers.
std::vector<Segment> LoadSegments(const std::string& elf) {
  std::vector<Segment> out;
  // In a 32-bit ELF header, offset 28 holds the position of the program headers and offset 44
  // their number; each header takes 32 bytes.
  uint32_t phoff = Le(elf, 28, 4), phnum = Le(elf, 44, 2);
  for (uint32_t i = 0; i < phnum; ++i) {
    size_t h = phoff + 32 * i;
    // Type 1 is PT_LOAD. A segment with no bytes in the file has nothing to compare with memory,
    // so it is skipped too.
    if (Le(elf, h, 4) != 1 || Le(elf, h + 16, 4) == 0) continue;
    out.push_back({Le(elf, h + 8, 4), elf.substr(Le(elf, h + 4, 4), Le(elf, h + 16, 4))});
  }
  return out;
}

// Section header i's field at offset field (sh_offset is 16, sh_size 20).
size_t SectionField(const std::string& elf, uint32_t i, uint32_t field) { return Le(elf, 32, 4) + 40 * i + field; }

// A missing symbol gives 0xDEADBEEF, an address no fixture uses, so presence and absence can both
// be tested with one EXPECT_EQ.
uint32_t SymbolAddress(const char* name) {
  uint32_t address = 0;
  return LookupSymbolAddress(name, &address) ? address : 0xDEADBEEF;
}

class ProgramLoadingTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
  // A fixture copied into the test's directory under name.
  std::string Copy(const std::string& fixture, const std::string& name) {
    std::string bytes = ReadTestFile(kData + "/" + fixture);
    // An empty fixture is reported here by name, before it can turn up as a puzzling load error.
    EXPECT_FALSE(bytes.empty()) << fixture;
    WriteTestFile(name, bytes);
    return bytes;
  }
  // The gaps between sections stay as they were: zero, as in the file.
  static void ClearRam() {
    // ASSERT_TRUE below leaves only this helper, not the test that called it; the failure is still
    // recorded.
    std::vector<uint8_t> zeros(0x100000);
    ASSERT_TRUE(qmx_test::LoadBytes(kRam, zeros.data(), zeros.size()));
  }
  // Reads each segment back at its virtual address, so it fits only loads that do not move code to
  // separate load addresses.
  void ExpectDownloaded(const std::string& elf) {
    for (const Segment& s : LoadSegments(elf)) {
      std::vector<uint8_t> got = PeekBytes(s.address, s.bytes.size());
      EXPECT_EQ(std::string(got.begin(), got.end()), s.bytes) << std::hex << s.address;
    }
  }
};

TEST_F(ProgramLoadingTest, FixturesDownloadTheirSegmentsAndSetThePc) {
  for (const char* fixture : {"dbg.elf", "dbg-nostr.elf", "dbg-o1.elf", "large.elf"}) {
    // Without this, bytes left by the previous fixture could pass for a download by this one; the
    // PC is zeroed below for the same reason.
    ClearRam();
    std::string elf = Copy(fixture, fixture);
    gTargetRegs[kRowPc] = 0;
    std::string out = Run(std::string("L ") + fixture);
    EXPECT_NE(out.find("Load "), std::string::npos) << out;
    EXPECT_NE(out.find("Complete"), std::string::npos) << fixture << out;
    ExpectDownloaded(elf);
    EXPECT_EQ(gTargetRegs[kRowPc], 0x100000u) << fixture;
    EXPECT_EQ(gTargetRegs[kRowSp], 0xFFFFEFF0u) << fixture;  // INIT_SP: loading leaves the SP alone
    EXPECT_EQ(SymbolAddress("_start"), 0x100000u) << fixture;
    EXPECT_EQ(std::string(gProgramFileName), fixture);
  }
}

TEST_F(ProgramLoadingTest, StaticFunctionsAreLabelsAndOtherLocalsAreNot) {
  Copy("dbg.elf", "dbg.elf");
  Run("L dbg.elf");
  EXPECT_EQ(SymbolAddress("_area"), 0x100020u);  // LOCAL FUNC
  EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
  EXPECT_EQ(SymbolAddress("_results"), 0x1003ACu);
  EXPECT_EQ(SymbolAddress("__stack"), 0x1FFFF0u);
  EXPECT_EQ(SymbolAddress("_file_static"), 0xDEADBEEFu);  // LOCAL OBJECT
  EXPECT_EQ(SymbolAddress(".text"), 0xDEADBEEFu);         // LOCAL SECTION
  // The text names the nearest label at or below the address: 0x100020 + 0x5E is 0x10007E.
  EXPECT_STREQ(AddressToSymbolText(0x10007E, true), "_area+5E");
  EXPECT_EQ(gMainSymbol, FindSymbolByName("main", 0));
  // Needed beside the comparison above, which would also hold if both sides were 0 for not found.
  EXPECT_NE(gMainSymbol, 0u);
}

TEST_F(ProgramLoadingTest, ReadersTypeTheSymbolsTheyFind) {
  Copy("dbg.elf", "dbg.elf");
  Run("LS dbg.elf");
  // Symbol numbers start at 1 and records at 0, hence the subtraction. The name must exist, since
  // 0 would wrap round to a huge index.
  auto typeOf = [](const char* name) { return GetSymbolRecord(FindSymbolByName(name, 2) - 1)->type; };
  // The rows run in order on one store, so typeAfter includes what earlier rows did: _main still
  // has type 5 after the refused 6, then takes 7 because 0xFFFFFFFF matches any address. A result
  // of 0 means no type was set.
  struct Case {
    uint32_t type, address;
    const char* name;
    uint32_t result;
    const char* symbol;
    uint32_t typeAfter;
  } cases[] = {
      {5, 0x100110, "main", 5, "_main", 5},        // by name, at its address
      {6, 0x100111, "main", 0, "_main", 5},        // by name, elsewhere: left alone
      {7, 0xFFFFFFFF, "main", 7, "_main", 7},      // by name, any address
      {8, 0x100094, nullptr, 8, "_walk", 8},       // by address
      {9, 0x100095, nullptr, 0, "_walk", 8},       // inside, not at it
      {10, 0x100000, "nosuch", 0, "_start", 0},    // no such name: nothing added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetSymbolType(c.type, c.address, c.name), c.result) << c.type;
    EXPECT_EQ(typeOf(c.symbol), c.typeAfter) << c.type;
  }
  EXPECT_EQ(FindSymbolByName("nosuch", 2), 0u);
}

TEST_F(ProgramLoadingTest, ARefusedDownloadEndsWithTheErrorAndKeepsTheSymbols) {
  Copy("dbg.elf", "dbg.elf");
  // The symbols are expected to outlive the failed download, so _main and the program's name are
  // checked after the error.
  qmx_test::FailCall(qmx_test::Call::kWriteMemory, QMX_ERR_ADDRESS);
  std::string out = Run("L dbg.elf");
  EXPECT_EQ(out.find("Complete"), std::string::npos) << out;
  EXPECT_NE(out.find("Error"), std::string::npos) << out;
  EXPECT_FALSE(session_->StatusTexts().empty());  // the probe's text
  EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
  EXPECT_STREQ(gProgramFileName, "dbg.elf");
  int writes = 0;
  for (const auto& e : qmx_test::Journal()) writes += e.call == qmx_test::Call::kWriteMemory;
  // The refused write is itself in the journal, so a count of 1 means the loader stopped right
  // there.
  EXPECT_EQ(writes, 1);  // nothing more after the refused piece
}

TEST_F(ProgramLoadingTest, DamagedFilesAreRefusedAndLeaveTheStoreEmptyAndUsable) {
  std::string good = ReadTestFile(kData + "/dbg.elf");
  ASSERT_FALSE(good.empty());
  // Section indexes run from 0 to shnum - 1, so shnum itself, used below as the section names
  // index, is the smallest invalid one.
  uint32_t shnum = Le(good, 48, 2);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each change works on a fresh copy of the good file, so every case carries exactly one kind of
  // damage.
  auto with = [&](auto change) {
    std::string b = good;
    change(b);
    return b;
  };
  // The values near 2^32 test for 32-bit wrap-around: 0xFFFFFFF0 plus one 40-byte section header
  // gives 0x18, which looks like a place inside the file. The cuts end the file in the header,
  // before the code, in the debug sections and one byte short, so each stage of reading meets a
  // missing tail.
  std::vector<Case> cases = {
      {"empty", ""},
      {"cut in the header", good.substr(0, 40)},
      {"cut before the code", good.substr(0, 0x1000)},
      {"cut in the debug sections", good.substr(0, 0x1D00)},
      {"cut in the section headers", good.substr(0, good.size() - 1)},
      {"not ELF", with([](std::string& b) { b[1] = 'X'; })},
      {"64-bit", with([](std::string& b) { b[4] = 2; })},
      {"big-endian", with([](std::string& b) { b[5] = 2; })},
      {"section names index", with([&](std::string& b) { PutLe(b, 50, shnum, 2); })},
      {"section header size", with([](std::string& b) { PutLe(b, 46, 64, 2); })},
      {"section headers offset", with([](std::string& b) { PutLe(b, 32, 0xFFFFFFF0, 4); })},
      {"code offset", with([&](std::string& b) { PutLe(b, SectionField(good, 1, 16), 0xFFFFFF00, 4); })},
      {"code size", with([&](std::string& b) { PutLe(b, SectionField(good, 1, 20), 0x7FFFFFFF, 4); })},
      {"symbol table size", with([&](std::string& b) { PutLe(b, SectionField(good, 13, 20), 0xFFFFFFF0, 4); })},
      {"names offset", with([&](std::string& b) { PutLe(b, SectionField(good, 14, 16), 0x7FFFFFF0, 4); })},
      {"debug section size", with([&](std::string& b) { PutLe(b, SectionField(good, 7, 20), 0x10000000, 4); })},
  };
  // All cases share one session, so anything a refused file left behind would show in the next
  // round or in the good load at the end.
  for (const Case& c : cases) {
    WriteTestFile("bad.elf", c.bytes);
    std::string out = Run("L bad.elf");
    EXPECT_NE(out.find(kBadFormat), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(gSymbolCount, 0u) << c.what;
    EXPECT_STREQ(gProgramFileName, "") << c.what;
  }
  WriteTestFile("dbg.elf", good);
  std::string out = Run("L dbg.elf");
  EXPECT_NE(out.find("Complete"), std::string::npos) << out;
  EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
}

TEST_F(ProgramLoadingTest, SymbolNamesOutsideTheirTableAreDropped) {
  std::string elf = ReadTestFile(kData + "/dbg.elf");
  uint32_t symbols = Le(elf, SectionField(elf, 13, 16), 4);
  // A symbol entry is 16 bytes and starts with its name's offset, so this overwrites only the name
  // of entry 36. The load must still complete.
  PutLe(elf, symbols + 16 * 36, 0x7FFFFFFF, 4);  // _main's name
  WriteTestFile("dbg.elf", elf);
  EXPECT_NE(Run("L dbg.elf").find("Complete"), std::string::npos);
  EXPECT_EQ(SymbolAddress("_main"), 0xDEADBEEFu);
  // With _main dropped, the address falls to the label before it: _walk at 0x100094 plus 0x7C is
  // 0x100110.
  EXPECT_STREQ(AddressToSymbolText(0x100110, true), "_walk+7C");
}

TEST_F(ProgramLoadingTest, MissingFilesAndNames) {
  // With no name typed and none remembered, the message stands alone, without a file name.
  EXPECT_EQ(Run("L"), std::string("\n\n ") + kNoFile + "\n");
  // A file that is not there is named with its directory.
  std::string out = Run("L nothere.elf");
  const std::string named = std::string("\n ") + kNoFile + " : " + std::filesystem::current_path().string() + "/nothere.elf";
  EXPECT_NE(out.find(named + "\n\rError"), std::string::npos) << out;
  EXPECT_STREQ(gProgramFileName, "");
}

// A mistyped load (LA st for a command) has read nothing: what is loaded, its breakpoints and the
// name a bare L reloads stay.
TEST_F(ProgramLoadingTest, AFileThatCannotBeOpenedChangesNothing) {
  Copy("dbg.elf", "dbg.elf");
  Run("L dbg.elf");
  // The breakpoint is there to be lost: a load that does open its file clears breakpoints, and
  // these three must not get that far.
  Run("BP 100110");
  for (const char* load : {"LA st", "L nothere.elf", "LS nothere.elf"}) {
    SCOPED_TRACE(load);
    EXPECT_NE(Run(load).find(kNoFile), std::string::npos);
    EXPECT_EQ(gPreviousLineError, 1);
    EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
    EXPECT_EQ(gBreakPointCount, 1u);
    EXPECT_EQ(Run("? counter"), "\n(int ) 0 (0x0)\n");
    EXPECT_STREQ(gProgramFileName, "dbg.elf");
  }
}

TEST_F(ProgramLoadingTest, TheExtensionIsChosenByWhatExists) {
  std::string elf = Copy("dbg.elf", "prog.out");
  // No extension was typed, and .out is the one that exists.
  EXPECT_NE(Run("L prog").find("prog.out\n"), std::string::npos);
  Copy("dbg.elf", "prog.abs");
  EXPECT_NE(Run("L prog.abs").find("prog.abs\n"), std::string::npos);
  // Now both prog.abs and prog.abs.out exist, and the name with the extension added wins over the
  // name as typed.
  Copy("dbg.elf", "prog.abs.out");
  EXPECT_NE(Run("L prog.abs").find("prog.abs.out\n"), std::string::npos);
  EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
}

TEST_F(ProgramLoadingTest, AnotherLoadOfTheSameProgramAsksFirst) {
  Copy("dbg.elf", "dbg.elf");
  Run("L dbg.elf");
  qmx_test::ClearJournal();
  // A bare L reloads the remembered program and waits for a key, so the question must be answered
  // before another line is typed.
  EXPECT_NE(Run("L").find("dbg.elf\nSure ? (Y/N) "), std::string::npos);
  session_->TypeKey('n');
  for (const auto& e : qmx_test::Journal()) EXPECT_NE(e.call, qmx_test::Call::kWriteMemory);
  Run("L");
  // Cleared so that Complete can only come from the load that the key starts.
  session_->ClearTranscript();
  session_->TypeKey('Y');
  EXPECT_NE(session_->TranscriptUtf8().find("Complete"), std::string::npos) << session_->TranscriptUtf8();
}

TEST_F(ProgramLoadingTest, LsDownloadsNothingAndLaAddsToWhatIsLoaded) {
  Copy("ops.elf", "ops.elf");
  Copy("dbg.elf", "dbg.elf");
  // A value no load would set, so finding it again after LS proves that the PC was left alone.
  gTargetRegs[kRowPc] = 0x1234;
  qmx_test::ClearJournal();
  Run("LS ops.elf");
  for (const auto& e : qmx_test::Journal()) EXPECT_NE(e.call, qmx_test::Call::kWriteMemory);
  EXPECT_EQ(gTargetRegs[kRowPc], 0x1234u);
  // ops.elf has results without an underscore and dbg.elf has _results. Lookup mode 2 does not
  // bridge that difference, so this name tells whether the symbols of ops.elf are still in the
  // store.
  EXPECT_NE(FindSymbolByName("results", 2), 0u);
  Run("LA dbg.elf");
  EXPECT_NE(FindSymbolByName("results", 2), 0u);
  EXPECT_NE(FindSymbolByName("_main", 2), 0u);
  EXPECT_EQ(gTargetRegs[kRowPc], 0x100000u);
  Run("L dbg.elf");
  EXPECT_EQ(FindSymbolByName("results", 2), 0u);
}

TEST_F(ProgramLoadingTest, ALoadSetsTheAccessBreaksAndEventsInTheProbeAgainQuietly) {
  Copy("dbg.elf", "dbg.elf");
  Run("BH ABP1 100000 DW");
  Run("EV BRK IP1");
  // From here the journal holds only what the load sends, not the calls of the two commands above.
  qmx_test::ClearJournal();
  const std::string out = Run("L dbg.elf");
  EXPECT_EQ(out.find("Mode"), std::string::npos) << out;
  EXPECT_EQ(out.find("Event"), std::string::npos) << out;
  EXPECT_EQ(qmx::get_u32(qmx_test::LastSentRecord(qmx_test::Call::kSetDataEx, QMX_KIND_ACCESS_BREAK).data() + QMX_ABP_ENTRY_1,
                    QMX_ABP_ADDRESS),
            0x100000u);
  EXPECT_EQ(qmx_test::LastSentRecord(qmx_test::Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS).at(0), 1);
}

TEST_F(ProgramLoadingTest, InitDropsWhatTheLoadRead) {
  Copy("dbg.elf", "dbg.elf");
  Run("L dbg.elf");
  // Checked first, because the symbol's absence after INIT means something only if the load had
  // stored it.
  ASSERT_EQ(SymbolAddress("_counter"), 0x1003ECu);
  Run("INIT");
  EXPECT_EQ(SymbolAddress("_counter"), 0xDEADBEEFu);
  EXPECT_EQ(gModuleCount, 0);
  EXPECT_EQ(Run("X"), "\n デバッグ情報がありません\n");
  EXPECT_EQ(Run("? &counter"), "\n Ｃの変数が見つかりません\n");
}

TEST_F(ProgramLoadingTest, ALoadClearsTheBreakpointsAndKeepsTheirText) {
  Copy("dbg.elf", "dbg.elf");
  Run("L dbg.elf");
  Run("BP 100110");
  ASSERT_EQ(gBreakPointCount, 1u);
  Run("L dbg.elf");
  EXPECT_EQ(gBreakPointCount, 0u);
  // The breakpoint was typed as a number, but the saved text names the function, so it can still
  // be understood once the symbols have changed.
  EXPECT_NE(gSavedBreakText.find("main"), std::string::npos) << gSavedBreakText;
}

TEST_F(ProgramLoadingTest, TheFrontEndsProgramOnlyLoadKeepsSymbolsAndBreakpoints) {
  Copy("dbg.elf", "dbg.elf");
  std::string o1 = Copy("dbg-o1.elf", "dbg-o1.elf");
  Run("L dbg.elf");
  Run("BP 100110");
  ASSERT_EQ(gBreakPointCount, 1u);
  // dbg-o1.elf is downloaded over dbg.elf, yet the count must stay that of dbg.elf: only the
  // program is exchanged.
  uint32_t symbols = gSymbolCount;
  // Static, so the lambda can write to it without a capture. It would keep its value if the test
  // were repeated, hence the separate reset.
  static int notified;
  notified = 0;
  gTargetSeams.notifyPluginStatus = [](int status) { notified = status; };
  // The front end's load: "LP " and the name, as its load operation.
  EXPECT_EQ(ExecuteGuiCommand("LP dbg-o1.elf", GOP_LOAD), 0);
  // The seam is global and outlives this test, so the hook is removed before the checks.
  gTargetSeams.notifyPluginStatus = nullptr;
  EXPECT_EQ(notified, 0x50);
  EXPECT_EQ(gSymbolCount, symbols);
  EXPECT_EQ(gBreakPointCount, 1u);
  ExpectDownloaded(o1);
  EXPECT_EQ(gLoadResult, 0u);
}

TEST_F(ProgramLoadingTest, NothingLoadsWhileTheTargetRuns) {
  Copy("dbg.elf", "dbg.elf");
  const uint8_t loop[] = {0x85, 0x05};  // br .
  // The two-byte loop never ends, so G returns with the target still running, which is the state
  // the load has to refuse.
  ASSERT_TRUE(qmx_test::LoadBytes(0x1FF000, loop, sizeof loop));
  gTargetRegs[kRowPc] = 0x1FF000;
  Run("G");
  ASSERT_EQ(gRunState, kRunRunning);
  std::string out = Run("L dbg.elf");
  // Escape stops the target before the checks, so the session is not left with a running program.
  session_->TypeKey(27);
  EXPECT_EQ(gRunState, kRunStopped);
  EXPECT_NE(out.find("ターゲット実行中は使用できません"), std::string::npos) << out;
  EXPECT_EQ(gSymbolCount, 0u);
}

// A common type table: typePages pages of type slots (slot 0 holds firstSlot), poolPages pool
// pages of which those from 2 on are in the file (page 2 begins with the entry "abc").
std::string CommonTable(uint32_t typePages, uint32_t typeCount, uint32_t poolPages, uint32_t firstSlot) {
  // The header fills 256 bytes and every page 32,768, which is 8,192 type slots of 4 bytes.
  // CommonTable(1, 3, 3, ...) is therefore 256 + 2 * 32,768 = 65,792 bytes long: one type page,
  // and pool page 2 alone.
  std::string b(256, '\0');
  PutLe(b, 0, 12, 2);
  PutLe(b, 2, typePages, 2);
  PutLe(b, 4, 8192, 2);
  PutLe(b, 6, typeCount, 4);
  PutLe(b, 10, 4, 2);
  PutLe(b, 12, poolPages, 2);
  for (uint32_t i = 0; i < typePages; ++i) {
    std::string page(32768, '\0');
    if (i == 0) PutLe(page, 0, firstSlot, 4);
    b += page;
  }
  // The literal is split because a, b and c are hex digits and would be taken into the escape. The
  // length byte and three letters make 4 bytes, and 32,764 zeros fill the page. With poolPages of
  // 2 or less nothing is added.
  for (uint32_t i = 2; i < poolPages; ++i) b += std::string("\x03" "abc") + std::string(32764, '\0');
  return b;
}

TEST_F(ProgramLoadingTest, TheCommonTypeTableIsPreloadedWhenItIsThere) {
  Copy("dbg.elf", "dbg.elf");
  WriteTestFile("__elfcom.elf", CommonTable(1, 3, 3, 0x20000));
  EXPECT_NE(Run("L dbg.elf").find("Complete"), std::string::npos);
  EXPECT_GE(gTypeCount, 3u);
  // The table's slot 0 becomes type 512. Its value 0x20000 has 2 in the upper 16 bits and 0 in the
  // lower, the start of pool page 2, where "abc" lies.
  EXPECT_EQ(GetTypeSlot(512), 0x20000u);
  uint32_t length = 0;
  const uint8_t* data = PoolEntryData(GetTypeSlot(512), &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "abc");
}

TEST_F(ProgramLoadingTest, ADamagedCommonTypeTableRefusesTheLoad) {
  Copy("dbg.elf", "dbg.elf");
  struct Case {
    const char* what;
    // Each table breaks one rule. Two type pages and one pool page need 98,560 bytes, but the
    // second is cut to 65,792, a whole page short; 8,193 types are one more than a single page of
    // slots holds.
    std::string table;
  } cases[] = {
      {"shorter than its header", CommonTable(1, 3, 3, 0).substr(0, 100)},
      {"shorter than its pages", CommonTable(2, 3, 3, 0).substr(0, 256 + 32768 * 2)},
      {"more types than slots", CommonTable(1, 8193, 2, 0)},
      {"slots per page", [] {
         std::string t = CommonTable(1, 3, 2, 0);
         PutLe(t, 4, 4096, 2);
         return t;
       }()},
  };
  for (const Case& c : cases) {
    WriteTestFile("__elfcom.elf", c.table);
    std::string out = Run("L dbg.elf");
    EXPECT_NE(out.find(kBadFormat), std::string::npos) << c.what << out;
    EXPECT_EQ(gSymbolCount, 0u) << c.what;
  }
  // More pages than the store may hold: the store-full message.
  std::string huge = CommonTable(1, 3, 2, 0);
  // The file has none of these 60,000 pages, so it is also too short; the store-full message shows
  // that the limit is tested before the length.
  PutLe(huge, 12, 60000, 2);
  WriteTestFile("__elfcom.elf", huge);
  EXPECT_NE(Run("L dbg.elf").find("デバッグ情報領域がいっぱいです"), std::string::npos);
}

TEST_F(ProgramLoadingTest, TheCommonTypeTableComesFromGccElfTblAndNeverOverALoadedProgram) {
  Copy("dbg.elf", "dbg.elf");
  ASSERT_EQ(mkdir("tables", 0755), 0);
  WriteTestFile("tables/__elfcom.elf", CommonTable(1, 3, 2, 0x1234));
  setenv("GCC_ELF_TBL", "tables", 1);
  Run("L dbg.elf");
  // The environment belongs to the whole process, so the variable is removed at once to keep it
  // from later tests.
  unsetenv("GCC_ELF_TBL");
  EXPECT_EQ(GetTypeSlot(512), 0x1234u);
  // LA adds to a loaded program: a table here, even a damaged one, is left alone.
  WriteTestFile("__elfcom.elf", "short");
  // This table is too short even for its header and would refuse the load if it were read, so
  // Complete shows that LA passed it by.
  EXPECT_NE(Run("LA dbg.elf").find("Complete"), std::string::npos);
  EXPECT_EQ(GetTypeSlot(512), 0x1234u);
}

TEST(ProgramLoadingStartup, AProgramNamedAtStartUpLoadsWithoutAsking) {
  qmx_test::ResetProbe();
  WriteTestFile("dbg.elf", ReadTestFile(kData + "/dbg.elf"));
  EngineSession session({"dbg.elf"});
  session.Start();
  session.ClearTranscript();
  // A bare L takes the name given on the command line; as the first load of the session it must
  // not ask.
  session.TypeLine("L");
  std::string out = session.TranscriptUtf8();
  EXPECT_EQ(out.find("Sure"), std::string::npos) << out;
  EXPECT_NE(out.find("Complete"), std::string::npos) << out;
}

TEST(ProgramLoadingStartup, UnderXcwTheElfExtensionComesFirst) {
  qmx_test::ResetProbe();
  WriteTestFile("prog.elf", ReadTestFile(kData + "/dbg.elf"));
  // The two files hold different programs, so the address of _main confirms which one was read,
  // beside the name in the transcript.
  WriteTestFile("prog.out", ReadTestFile(kData + "/ops.elf"));
  EngineSession session({"-XCW"});
  session.Start();
  session.TypeLine("L prog");
  EXPECT_NE(session.TranscriptUtf8().find("prog.elf\n"), std::string::npos) << session.TranscriptUtf8();
  EXPECT_EQ(SymbolAddress("_main"), 0x100110u);
  // Without -XCW an unknown name returns 0 and adds nothing, as the symbol typing test above
  // shows; here the symbol is created at the given address.
  EXPECT_EQ(SetSymbolType(3, 0x100200, "fresh"), 3u);  // -XCW adds what it does not find
  EXPECT_EQ(SymbolAddress("fresh"), 0x100200u);
  // Program headers, not sections: the file's bytes of each PT_LOAD segment.
  for (const Segment& s : LoadSegments(ReadTestFile("prog.elf"))) {
    std::vector<uint8_t> got = PeekBytes(s.address, s.bytes.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), s.bytes);
  }
}

}  // namespace
