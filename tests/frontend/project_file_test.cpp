#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "frontend/front_command_line.h"
#include "debuginfo/store/source_files.h"
#include "frontend/project_file.h"
#include "target/events/target_commands.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "target/run/breakpoints.h"
#include "tests/drive/temp_directory.h"

namespace {

class BoxRecorder : public host::UserServices {
 public:
  int MessageBox(const char* text, const char* caption, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  void Beep() override {}
  std::vector<std::string> boxes;
};

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetUserServices(&boxes_);
    ResetProjectState();
    ResetBreakPoints();
    gFatalExit = 0;
    gStartupOptions[0] = 0;
  }
  void TearDown() override { host::SetUserServices(nullptr); }
  BoxRecorder boxes_;
};

const char* const kSample = ORV_TEST_DATA "/QOVNB85EX.XPJ";

// The file's text from the start of one marker line to the next marker line.
std::string SectionText(const std::string& file, const std::string& marker) {
  size_t at = file.find("\r\n" + marker + "\r\n");
  if (at == std::string::npos) return "<none>";
  size_t end = file.find("\r\n%", at + 2);
  return file.substr(at + 2, end - at);
}

TEST_F(ProjectFileTest, SysRoundTripChangesTheLayoutAndKeepsEveryOtherSection) {
  std::string before = ReadTestFile(kSample);
  WriteTestFile(kProjectFileName, before);
  LoadProjectSection(kSectionSys);
  EXPECT_EQ(gWindowLayouts[kCommandKind].openOrder, 13);
  EXPECT_EQ(gWindowLayouts[kCodeKind].right, 500);
  EXPECT_EQ(gToolBarFlags, 5);
  EXPECT_EQ(gToolBarButtons[2], -1);
  EXPECT_STREQ(gWindowLayouts[kWatchKind].faceName, "IPAGothic");
  gWindowLayouts[kMemoKind].left = 77;
  ASSERT_TRUE(SaveProjectSection(kSectionSys));
  std::string after = ReadTestFile(kProjectFileName);
  // Only the Memo line changed, and everything after %SYS stayed byte for byte.
  EXPECT_NE(after.find("Memo Window=[77,60,360,240]"), std::string::npos);
  EXPECT_EQ(after.substr(after.find("%BRK")), before.substr(before.find("%BRK")));
  ResetProjectState();
  LoadProjectSection(kSectionSys);
  EXPECT_EQ(gWindowLayouts[kMemoKind].left, 77);
  EXPECT_TRUE(boxes_.boxes.empty());
}

// The tool bar holds 63 entries and its end marker: a longer list is cut there, and ids the bar
// has no button for (a window-bar button, 0, a number out of range) are dropped on the way.
TEST_F(ProjectFileTest, AToolBarListIsCutAt63EntriesAndUnknownIdsAreSkipped) {
  std::string before = ReadTestFile(kSample);
  std::string list = "Tool Bar=5,406,531,0,-3,70000,407";
  for (int i = 0; i < 70; ++i) list += ",-1,411";
  size_t at = before.find("Tool Bar=");
  std::string file = before.substr(0, at) + list + before.substr(before.find("\r\n", at));
  WriteTestFile(kProjectFileName, file);
  LoadProjectSection(kSectionSys);
  EXPECT_EQ(gToolBarFlags, 5);
  EXPECT_EQ(gToolBarButtons[0], 406);
  EXPECT_EQ(gToolBarButtons[1], 407);
  EXPECT_EQ(gToolBarButtons[2], -1);
  EXPECT_EQ(gToolBarButtons[62], -1);
  EXPECT_EQ(gToolBarButtons[63], -2);
  EXPECT_EQ(gWindowLayouts[kCodeKind].right, 500);  // the lines after it are read as before
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ProjectFileTest, SectionsInAnyOrderAreNeverLost) {
  // %DIR stands between %BRK and %OPT: rewriting %BRK must not eat it, and a line inside %PRJ
  // that mentions a marker does not end the section.
  std::string file = "%SYS\r\n%BRK\r\nBS 100\r\n%DIR\r\n/work\r\n%OPT\r\n-N\r\n%PRJ\r\nsee %END here\r\n%END\r\n\x1a";
  WriteTestFile(kProjectFileName, file);
  ASSERT_TRUE(SaveProjectSection(kSectionBrk));  // from the breakpoint table, empty here
  ASSERT_TRUE(SaveProjectSection(kSectionUsr2));  // a new section goes before %END
  std::string after = ReadTestFile(kProjectFileName);
  EXPECT_EQ(SectionText(after, "%BRK"), "%BRK\r\n");
  EXPECT_EQ(SectionText(after, "%DIR"), "%DIR\r\n/work\r\n");
  EXPECT_EQ(SectionText(after, "%PRJ"), "%PRJ\r\nsee %END here\r\n");
  EXPECT_LT(after.find("%USR2"), after.find("\r\n%END"));
  EXPECT_EQ(after.back(), '\x1a');
  LoadProjectSection(kSectionOpt);
  LoadProjectSection(kSectionDir);
  EXPECT_STREQ(gWorkDirectory, "/work");
  EXPECT_STREQ(gStartupOptions, "-N ");
}

// Points read from the file wait for their program: with no table to save meanwhile, they go
// back as they were read, whatever BS saved since; BL's text lacks the program line.
TEST_F(ProjectFileTest, TheBreakSectionKeepsThePointsOfAProgramNotLoadedSince) {
  for (std::string body : {"E 0x100000,2\r\n", "Program=dbg.elf\r\nE 0x100000,2\r\n"}) {
    SCOPED_TRACE(body);
    WriteTestFile(kProjectFileName, "%SYS\r\n%BRK\r\n" + body + "%END\r\n\x1a");
    LoadProjectSection(kSectionBrk);
    EXPECT_EQ(gSavedBreakText, "E 0x100000,2\r\n");
    gSavedBreakText = "D 0x100004,1\r\n";
    ASSERT_TRUE(SaveProjectSection(kSectionBrk));
    EXPECT_EQ(SectionText(ReadTestFile(kProjectFileName), "%BRK"), "%BRK\r\n" + body);
  }
}

TEST_F(ProjectFileTest, BadFormatsKeepTheFileAsItWas) {
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"a line longer than the reader's buffer", "%SYS\r\n" + std::string(kProjectLineMax + 1, 'x') + "\r\n%END\r\n"},
      {"a section without its end", "%SYS\r\nWatch Window=[1,2,3,4]\r\n%OPT\r\n-N\r\n"},
      {"a file larger than the reader's buffer", "%SYS\r\n" + std::string(kProjectFileMax, '\n') + "%END\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTestFile(kProjectFileName, c.file);
    boxes_.boxes.clear();
    EXPECT_FALSE(SaveProjectSection(kSectionOpt));
    EXPECT_EQ(ReadTestFile(kProjectFileName), c.file);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0], "ORVENTA ERROR: Can't Write QOVNB85EX.XPJ");
    EXPECT_FALSE(ReadTestFile(kProjectFileName + std::string(".$$$")).size());
  }
  // Reading one reports the format and applies nothing.
  WriteTestFile(kProjectFileName, cases[1].file);
  boxes_.boxes.clear();
  LoadProjectSection(kSectionOpt);
  EXPECT_STREQ(gStartupOptions, "");
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].find("形式"), std::string::npos);
}

TEST_F(ProjectFileTest, LfAndCrFilesReadAsCrLfAndKeepTheirLineEnds) {
  std::string crlf = ReadTestFile(kSample);
  crlf.pop_back();  // editors leave no Ctrl-Z
  crlf.insert(crlf.find("%DIR"), "-XG\r\n");
  for (const std::string eol : {"\n", "\r"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CR");
    std::string file;
    for (size_t pos = 0, at; (at = crlf.find("\r\n", pos)) != std::string::npos; pos = at + 2)
      file += crlf.substr(pos, at - pos) + eol;
    WriteTestFile(kProjectFileName, file);
    ResetProjectState();
    gStartupOptions[0] = 0;
    for (int s : {kSectionOpt, kSectionSys, kSectionBrk, kSectionDir, kSectionPrj}) LoadProjectSection(s);
    EXPECT_STREQ(gStartupOptions, "-XG ");
    EXPECT_EQ(gWorkDirectory, std::filesystem::current_path().string());
    EXPECT_EQ(gWindowLayouts[kCodeKind].right, 500);
    EXPECT_STREQ(gWindowLayouts[kClientKind].faceName, "IPAGothic");
    for (int s : {kSectionSys, kSectionBrk, kSectionOpt, kSectionDir, kSectionPrj, kSectionEnd})
      ASSERT_TRUE(SaveProjectSection(s));
    // Written back as it was: "@Current", the options, the layout, the line ends, no end mark.
    EXPECT_EQ(ReadTestFile(kProjectFileName), file);
    EXPECT_TRUE(boxes_.boxes.empty());
  }
}

TEST_F(ProjectFileTest, AReadOnlyFileIsRefusedAndALinkIsWrittenThrough) {
  std::string file = "%SYS\r\n%OPT\r\n-N\r\n%END\r\n\x1a";
  std::filesystem::create_directory("real");
  WriteTestFile("real/p.xpj", file);
  std::filesystem::create_symlink("real/p.xpj", kProjectFileName);
  std::filesystem::permissions("real/p.xpj", std::filesystem::perms(0640));
  LoadProjectSection(kSectionOpt);
  ASSERT_TRUE(SaveProjectSection(kSectionSys));
  EXPECT_TRUE(std::filesystem::is_symlink(kProjectFileName));
  EXPECT_NE(ReadTestFile("real/p.xpj"), file);
  EXPECT_EQ(std::filesystem::status("real/p.xpj").permissions(), std::filesystem::perms(0640));
  std::string written = ReadTestFile("real/p.xpj");
  std::filesystem::permissions("real/p.xpj", std::filesystem::perms(0444));
  EXPECT_FALSE(SaveProjectSection(kSectionUsr1));
  EXPECT_EQ(ReadTestFile("real/p.xpj"), written);
  EXPECT_EQ(std::filesystem::status("real/p.xpj").permissions(), std::filesystem::perms(0444));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0], "ORVENTA ERROR: Can't Write QOVNB85EX.XPJ");
}

TEST_F(ProjectFileTest, ANulByteCostsOnlyItsOwnLine) {
  using namespace std::string_literals;
  WriteTestFile(kProjectFileName, "%SYS\r\nStack Window=[1,2,3,4],0,3\r\n%BRK\r\nE 0x100000,1\r\nE 0x1\0"
                                  "00004,1\r\n%OPT\r\n-XG\r\n-N\0\r\n%DIR\r\n/work\r\n%END\r\n\x1a"s);
  gStartupOptions[0] = 0;
  std::strcpy(gStartupOptions, " -KEY run.key ");
  for (int s : {kSectionOpt, kSectionSys, kSectionBrk, kSectionDir}) LoadProjectSection(s);
  EXPECT_STREQ(gStartupOptions, "-XG  -KEY run.key ");
  EXPECT_EQ(gSavedBreakText, "E 0x100000,1\r\n");
  EXPECT_EQ(gWindowLayouts[kStackKind].left, 1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);  // told once
  EXPECT_NE(boxes_.boxes[0].find("形式"), std::string::npos);
  // What was read is written back whole, and the next section keeps its marker line.
  ASSERT_TRUE(SaveProjectSection(kSectionBrk));
  ASSERT_TRUE(SaveProjectSection(kSectionOpt));
  std::string after = ReadTestFile(kProjectFileName);
  EXPECT_EQ(SectionText(after, "%BRK"), "%BRK\r\nE 0x100000,1\r\n");
  EXPECT_EQ(SectionText(after, "%OPT"), "%OPT\r\n-XG\r\n");
  EXPECT_EQ(SectionText(after, "%DIR"), "%DIR\r\n/work\r\n");
  gSavedBreakText.clear();
}

TEST_F(ProjectFileTest, ADamagedFileStartsWithTheSampleLayoutAndIsLeftAlone) {
  // %SYS is cut short: no marker follows it.
  std::string file = "%OPT\r\n-N\r\n%DIR\r\n/work\r\n%SYS\r\nCode Window=[0,0,9,9],0,1\r\n";
  WriteTestFile(kProjectFileName, file);
  for (int s : {kSectionOpt, kSectionSys, kSectionTrc, kSectionBrk, kSectionDir, kSectionPrj}) LoadProjectSection(s);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_TRUE(ProjectFileDamaged());
  EXPECT_EQ(gWindowLayouts[kCodeKind].right, 500);
  EXPECT_EQ(gWindowLayouts[kCommandKind].openOrder, 13);
  EXPECT_EQ(gToolBarFlags, 5);
  EXPECT_EQ(gFatalExit, 0);
  NoteProjectBodies();
  SaveProjectOnExit();
  EXPECT_EQ(ReadTestFile(kProjectFileName), file);
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  // What the user changed is written where the file allows it.
  std::strcpy(gWorkDirectory, "/elsewhere");
  SaveProjectOnExit();
  EXPECT_EQ(ReadTestFile(kProjectFileName), "%OPT\r\n-N\r\n%DIR\r\n/elsewhere\r\n%SYS\r\nCode Window=[0,0,9,9],0,1\r\n");
}

TEST_F(ProjectFileTest, MissingFileIsFatalAndNeverCreated) {
  LoadProjectSection(kSectionSys);
  EXPECT_EQ(gFatalExit & 1, 1);
  EXPECT_FALSE(SaveProjectSection(kSectionSys));
  EXPECT_TRUE(ReadTestFile(kProjectFileName).empty());
  EXPECT_EQ(boxes_.boxes.front(), "ORVENTA ERROR: Can't Open QOVNB85EX.XPJ");
}

TEST_F(ProjectFileTest, LayoutLinesApplyUpToTheFirstBadField) {
  struct Case {
    const char* line;
    int left, show, order;
    int32_t color0;
    const char* face;
  };
  const Case cases[] = {
      {"=[1,2,3,4],1,5,[10,20,30],0,[16,0,400,0,0,0,0,49,128],Face Name", 1, 1, 5, 10, "Face Name"},
      {"=[1,2,3,4],2", 1, 2, 0, 0, ""},                    // short line keeps what it reached
      {"=[1,2,3],1,5", 0, 0, 0, 0, ""},                    // a list of the wrong length stops at once
      {"=[-7,2,3,4],1,x,[10,20,30]", -7, 1, 0, 0, ""},      // a malformed value stops there
      {"=[1,2,3,4],0,3,[1,2,3],0,[1,2,3,4,5,6,7,8,9],ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1, 0, 3, 1,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},                 // face names are cut to 31
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetProjectState();
    ApplyLayoutLine(kStackKind, c.line);
    const WindowLayout& w = gWindowLayouts[kStackKind];
    EXPECT_EQ(w.left, c.left);
    EXPECT_EQ(w.showState, c.show);
    EXPECT_EQ(w.openOrder, c.order);
    EXPECT_EQ(w.colors[0], c.color0);
    EXPECT_STREQ(w.faceName, c.face);
  }
  ApplyLayoutLine(27, "=[1,0]");
  EXPECT_EQ(gResizeWindows, 1);
  EXPECT_EQ(gHintOnPress, 0);
  gTraceOptions |= kTraceOptionUnavailable;
  ApplyLayoutLine(kHistoryKind, "=[5,5,9,9],0,1");
  EXPECT_EQ(gWindowLayouts[kHistoryKind].left, 0);  // ignored while the probe has no trace
}

TEST_F(ProjectFileTest, CreationOrderResolvesTiesAndMissingLines) {
  // Watch has order 3; Memory has no line and copies it; Stack also says 3; Code says 1.
  gWindowLayouts[kWatchKind].openOrder = 3;
  gWindowLayouts[kWatchKind].left = 11;
  gWindowLayouts[kStackKind].openOrder = 3;
  gWindowLayouts[kCodeKind].openOrder = 1;
  gWindowLayouts[kCommandKind].openOrder = 200;
  for (int k : {2, 4, 5, 6, 7, 8, 10, 13}) gWindowLayouts[k].openOrder = static_cast<uint8_t>(k == 13 ? 2 : k + 2);
  NormalizeLayouts();
  EXPECT_EQ(gWindowLayouts[kMemoryKind].left, 11);
  EXPECT_EQ(gWindowLayouts[kInspectKind].openOrder, 0);  // the Inspect record is left alone
  int16_t places[13];
  PlanCreationOrder(places);
  EXPECT_EQ(places[0], kCodeKind);
  EXPECT_EQ(places[1], kCode1Kind);
  EXPECT_EQ(places[2], kWatchKind);  // the lower kind wins the tie at 3
  // Memory and Stack (also 3) take the first free places and are renumbered.
  EXPECT_EQ(places[3], kMemoryKind);
  EXPECT_EQ(gWindowLayouts[kMemoryKind].openOrder, 4);
  EXPECT_EQ(places[12], kCommandKind);  // above 13 becomes 13
  int count = 0;
  for (int16_t p : places) count += p >= 0;
  EXPECT_EQ(count, 13);
}

TEST_F(ProjectFileTest, FrontEndOptionsAreTakenOffTheCommandLine) {
  std::string start = std::filesystem::current_path().string();
  ASSERT_EQ(system("mkdir -p 'with blank/sub'"), 0);
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"-kEY", "a.key", "-d\"with blank\"", "prog.elf"}), 0);
  EXPECT_STREQ(gStartupOptions, (" -kEY a.key" + std::string(16, ' ') + "prog.elf ").c_str());
  EXPECT_EQ(std::filesystem::current_path().string(), start + "/with blank");
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {}), 0);
  EXPECT_STREQ(gStartupOptions, "");
  // "-d" inside a word is part of it.
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"-KEY", "run-demo.key", "my-dir/dbg.elf"}), 0);
  EXPECT_STREQ(gStartupOptions, " -KEY run-demo.key my-dir/dbg.elf ");
  boxes_.boxes.clear();
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"-D\"unterminated", "p"}), -1);
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"@\"file"}), -1);
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"-D/no/such/dir"}), -1);
  ASSERT_EQ(boxes_.boxes.size(), 3u);
  EXPECT_EQ(boxes_.boxes[0], "OPTION ERROR: -D\"unterminated p");
  EXPECT_EQ(boxes_.boxes[2], "OPTION ERROR: ディレクトリがありません : /no/such/dir");
  EXPECT_EQ(std::filesystem::current_path().string(), start + "/with blank");
  // "@" appends the file's text; "-D" at the very end changes nothing.
  WriteTestFile("opts.txt", "-N\r\n");
  EXPECT_EQ(TakeFrontEndOptions("/x/orventa", {"@opts.txt", "-D"}), 0);
  std::string options = gStartupOptions;
  EXPECT_EQ(options.find_first_not_of(' '), options.find("-N"));
  EXPECT_EQ(options.find("-D"), std::string::npos);
}

}  // namespace
