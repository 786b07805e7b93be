// The plug-in offscreen: the sample plug-in runs scripts of service calls on its own thread
// against the simulated target and writes what they returned; the program finds a plug-in
// beside itself and starts normally without a usable one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/async_requests.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/memory_window.h"
#include "frontend/ov_window.h"
#include "frontend/plugin_interface.h"
#include "frontend/plugin_services.h"
#include "platform/gui/gui_services.h"
#include "platform/probe/qmx_test_control.h"
#include "target/run/breakpoints.h"
#include "target/probe/probe_calls.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/gui_test_support.h"
#include "tests/frontend/program_in_process.h"

namespace fs = std::filesystem;

namespace {

class Answering : public gui::Services {
 public:
  int MessageBox(QWidget*, const char*, const char*, unsigned) override { return 1; }
  bool OpenFileName(QWidget*, const char*, const std::string&, std::string* chosen) override {
    *chosen = "dbg.elf";
    return true;
  }
  int RunDialog(QDialog&) override { return 0; }
  void Help(const char*, int) override {}
  void Beep() override {}
  void TrackPopupMenu(QMenu&, const QPoint&) override {}
};

// The program's files and the sample plug-in in the test's directory; the plug-in's library in
// program/, where it stands beside a program.
void WriteProgramFiles(const std::string& keys, const std::string& script) {
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
  WriteTestFile("dbg.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg.elf"));
  for (const char* source : {"dbgmain.c", "dbgutil.c", "types.h"})
    WriteTestFile(source, ReadTestFile(std::string(ORV_SAMPLES "/demo/") + source));
  WriteTestFile("run.key", keys);
  WriteTestFile("daxdbg.cmd", script);
}

std::string ProgramDir() { return (fs::current_path() / "program").string() + "/"; }

// Only its owner may write the library and its directory, whatever the umask.
void PlaceLibrary(const char* library) {
  fs::create_directories("program");
  fs::copy_file(library, ProgramDir() + kPluginFileName, fs::copy_options::overwrite_existing);
  const fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  fs::permissions("program", mode);
  fs::permissions(ProgramDir() + kPluginFileName, mode);
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::istringstream in(ReadTestFile("daxdbg.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Logged(const std::string& line) {
  for (const std::string& l : LogLines())
    if (l == line) return true;
  return false;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string Shown() {
  std::string all;
  for (const std::string& line : LogLines()) all += line + "\n";
  return all;
}

// The notices among the log's lines, in order.
std::vector<std::string> Notices() {
  std::vector<std::string> notices;
  for (const std::string& line : LogLines())
    if (line.rfind("notice ", 0) == 0) notices.push_back(line);
  return notices;
}

const char kLoadKeys[] = "*TM_MAX 1\nL dbg.elf\n";

class PluginTest : public ::testing::Test {
 protected:
  // The application with the sample plug-in loaded from program/; the key playback loads the
  // program.
  void Start(const std::string& script, const std::string& keys = kLoadKeys, const char* program = nullptr,
             const char* library = ORV_SAMPLE_PLUGIN) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", fs::current_path().c_str(), 1);
    WriteProgramFiles(keys, script);
    PlaceLibrary(library);
    app_.reset();  // the last case's, when a test starts the program again
    closed_ = false;
    std::vector<std::string> options = {"-KEY", "run.key"};
    if (program) options.push_back(program);
    app_ = MakeProgram(&answers_, options);
    ASSERT_NE(app_, nullptr);
    app_->InitMainWindow();
    ASSERT_EQ(LoadDaxPlugin(ProgramDir()), 0);
    ASSERT_TRUE(WaitFor([] {
      uint32_t main = 0;
      return gWindowsBuilt && gInterpreterStatus == kStatusIdle && LookupSymbolAddress("main", &main) == 1;
    }));
  }
  void TearDown() override {
    if (app_ && !closed_) Close();
    gui::SetServices(nullptr);
  }
  // The user quits: the frame goes, and the plug-in with it.
  void Close() {
    app_->Frame()->close();
    delete app_->Frame();
    closed_ = true;
  }
  // The window layer's events, the 55 ms tick among them, until done() or a minute has passed.
  static bool WaitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  static bool ScriptEnded() {
    std::vector<std::string> lines = LogLines();
    return !lines.empty() && lines.back() == "end";
  }
  // A breakpoint at the address, until a minute has passed.
  static bool BreakPointComes(uint32_t address) {
    return WaitFor([=] { return gBreakPointCount == 1 && gBreakPoints[0].address == address; });
  }
  static uint32_t Symbol(const char* name) {
    uint32_t address = 0;
    EXPECT_EQ(LookupSymbolAddress(name, &address), 1) << name;
    return address;
  }

  Answering answers_;
  std::unique_ptr<TMDIApp> app_;
  bool closed_ = false;
};

TEST_F(PluginTest, ReadsAGlobalSetsABreakpointBySymbolAndRunsToIt) {
  Start(
      "wait load\n"
      "sym greeting\n"
      "read $ 11\n"
      "sym main\n"
      "break $\n"
      "go\n"
      "wait stop\n"
      "reg 32\n"
      "line $\n"
      "addr $\n"
      "state\n"
      "show $\n"
      "unbreak $\n");
  ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
  const uint32_t greeting = Symbol("greeting"), main = Symbol("main");
  EXPECT_TRUE(Logged("sym greeting = 0x0 " + Hex(greeting))) << Shown();
  EXPECT_TRUE(Logged("read $ 11 = 0x0 11: 48 65 6C 6C 6F 2C 20 56 38 35 30")) << Shown();  // "Hello, V850"
  EXPECT_TRUE(Logged("break $ = 0x0")) << Shown();
  EXPECT_TRUE(Logged("reg 32 = 0x0 " + Hex(main))) << Shown();
  EXPECT_TRUE(Logged("line $ = 0x0 DBGMAIN.C main 45")) << Shown();
  EXPECT_TRUE(Logged("addr $ = 0x0 _main+0x0")) << Shown();
  EXPECT_TRUE(Logged("state = 0x0 0")) << Shown();
  EXPECT_TRUE(Logged("show $ = 0x0")) << Shown();
  EXPECT_TRUE(Logged("unbreak $ = 0x0")) << Shown();
  // The plug-in heard of the load, the run's start and its stop, in that order.
  EXPECT_EQ(Notices(), (std::vector<std::string>{"notice 80", "notice 4", "notice 104"})) << Shown();
  EXPECT_EQ(gTargetRegs[kRowPc], main);
  EXPECT_EQ(gBreakPointCount, 0);
  EXPECT_EQ(gCodeViewMode, kCodeViewSource);
  EXPECT_EQ(gPluginRequest.code, PRQ_NONE);
  // What the user sees: the code window on the source of main, its line under the jump bar.
  fs::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(gWindowTable[kCodeKind]->widget()->grab().save(ORV_ARTIFACTS "/plugin_show_source.png"));

  Close();
  EXPECT_EQ(LogLines().back(), "exit");
}

TEST_F(PluginTest, BadArgumentsGetTheirErrorAndChangeNothing) {
  Start(std::string(
      "wait load\n"
      "read 0x30000000 4\n"
      "write 0x1FFFFF 1 2\n"   // runs past the end of the RAM
      "read 0x1FFFFF 1\n"
      "sym no_such_symbol\n"
      "addr 0xFFFFFFF0\n"
      "line 0x30000000\n"
      "show 0x30000000\n"
      "reg 33\n"
      "reg 0x106\n"
      "setreg 33 5\n"
      "setreg 0 5\n"
      "setreg 0x104 5\n"
      "reg 0\n"
      "reg 0x100\n"
      "query\n"
      "call 0\n"
      "call 1\n"
      "call 17\n"
      "call 18\n"
      "call 21\n"
      "call 22\n"
      "call 42\n") +
        [] {  // an odd address, then one breakpoint more than the table holds
          std::string breaks = "break 0x00100021\n";
          for (int i = 0; i <= kMaxBreakPoints; ++i) breaks += "break " + Hex(0x100000 + 4 * i) + "\n";
          return breaks;
        }());
  ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
  for (const char* line : {
           "read 0x30000000 4 = 0x201 0:",
           "write 0x1FFFFF 1 2 = 0x200 0",
           "read 0x1FFFFF 1 = 0x0 1: 00",
           "sym no_such_symbol = 0x501 0xEEEEEEEE",
           "addr 0xFFFFFFF0 = 0x501 +0x0",
           "line 0x30000000 = 0x501  - 0",
           "show 0x30000000 = 0x500",
           "reg 33 = 0x300 0xEEEEEEEE",
           "reg 0x106 = 0x300 0xEEEEEEEE",
           "setreg 33 5 = 0x300",
           "setreg 0 5 = 0x302",
           "setreg 0x104 5 = 0x302",  // ECR
           "reg 0 = 0x0 0x00000000",
           "query = 0x0 1",
           "call 0 = 0x0",
           "call 1 = 0x0",
           "call 17 = 0x1000",
           "call 18 = 0x0 0",
           "call 21 = 0x0",
           "call 22 = 0x1000",
           "call 42 = 0x1000",
           "break 0x00100021 = 0x406",
           "break 0x00100038 = 0x0",
           "break 0x0010003C = 0x406",
       })
    EXPECT_TRUE(Logged(line)) << line << "\n" << Shown();
  EXPECT_EQ(gBreakPointCount, kMaxBreakPoints);
  // The console says why, as to BP typed there, and gives the prompt again: what the user types
  // next goes on a row of its own, below the last refusal.
  if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
  QTest::keyClicks(gWindowTable[kCommandKind]->focusProxy(), "PF 'typed'");
  QTest::keyClick(gWindowTable[kCommandKind]->focusProxy(), Qt::Key_Return);
  std::vector<std::string> console;
  ASSERT_TRUE(WaitFor([&] {
    console = gui_test::WindowRows(gWindowTable[kCommandKind]);
    return std::find(console.begin(), console.end(), "typed") != console.end();
  })) << ::testing::PrintToString(console);
  const int odd = gui_test::LastRowWith(console, " アドレス指定が誤りです");
  ASSERT_NE(odd, -1) << ::testing::PrintToString(console);
  EXPECT_EQ(console[static_cast<size_t>(odd) + 1], ">") << ::testing::PrintToString(console);
  const int typed = gui_test::LastRowWith(console, "PF 'typed'");
  ASSERT_GT(typed, 0) << ::testing::PrintToString(console);
  EXPECT_EQ(console[static_cast<size_t>(typed)], ">PF 'typed'") << ::testing::PrintToString(console);
  EXPECT_EQ(console[static_cast<size_t>(typed) - 1], " ﾌﾞﾚｰｸﾎﾟｲﾝﾄが設定できません（最大15ポイント）")
      << ::testing::PrintToString(console);
  // The first system register.
  EXPECT_TRUE(Logged("reg 0x100 = 0x0 " + Hex(gTargetRegs[kGeneralRegisterCount]))) << Shown();
  EXPECT_EQ(gPluginRequest.code, PRQ_NONE);
}

TEST_F(PluginTest, ARunningTargetRefusesAccessAndStopsOnRequest) {
  Start(
      "on stop disasm 0x1FF000\n"
      "wait load\n"
      "write 0x1FF000 0x85 0x05\n"  // br .
      "setreg 32 0x1FF000\n"
      "go\n"
      "wait start\n"
      "state\n"
      "write 0x100000 1\n"
      "read 0x100000 1\n"
      "reg 32\n"
      "setreg 1 1\n"
      "break 0x1FF000\n"
      "go\n"
      "stop\n"
      "wait stop\n"
      "state\n"
      "reg 32\n");
  ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
  for (const char* line : {
           "write 0x1FF000 0x85 0x05 = 0x0 2",
           "setreg 32 0x1FF000 = 0x0",
           "state = 0x0 1",
           "write 0x100000 1 = 0x402 0",
           "read 0x100000 1 = 0x402 0:",
           "reg 32 = 0x402 0xEEEEEEEE",
           "setreg 1 1 = 0x402",
           "break 0x1FF000 = 0x402",
           "go = 0x402",
           "stop = 0x0",
           "state = 0x0 0",
           "reg 32 = 0x0 0x001FF000",
       })
    EXPECT_TRUE(Logged(line)) << line << "\n" << Shown();
  EXPECT_EQ(gBreakPointCount, 0);
  // Inside the stop notice the request is only left for the engine, which takes it at its next
  // key poll.
  std::vector<std::string> lines = LogLines();
  auto stop = std::find(lines.begin(), lines.end(), "notice 104");
  ASSERT_NE(stop, lines.end());
  EXPECT_NE(std::find(stop, lines.end(), "disasm 0x1FF000 = 0x404"), lines.end()) << Shown();
  ASSERT_TRUE(WaitFor([] { return gPluginRequest.code == PRQ_NONE; }));
  EXPECT_EQ(gCodeViewMode, kCodeViewDisassembly);
}

// The probe's starts and stops, in order: what the target was made to do.
std::string StartsAndStops() {
  std::string calls;
  for (const qmx_test::JournalEntry& e : qmx_test::Journal())
    if (e.call == qmx_test::Call::kRun || e.call == qmx_test::Call::kStep || e.call == qmx_test::Call::kBreak)
      calls += std::string(qmx_test::CallName(e.call)) + " ";
  return calls;
}

TEST_F(PluginTest, TheStopNoticeFindsTheTargetStoppedHoweverItStopped) {
  struct Case {
    const char* script;  // ends with the stop; "$" is the address of greeting
    const char* calls;   // what the probe is asked to do meanwhile
  };
  const Case cases[] = {
      {"sym main\nbreak $\nsym greeting\ngo\nwait stop\n", "QmxRun "},
      {"step\nwait stop\n", "QmxStep "},
      {"write 0x1FF000 0x85 0x05\nsetreg 32 0x1FF000\ngo\nstop\nwait stop\n", "QmxRun QmxBreak "},  // br .
  };
  std::string script = "on stop read $ 5\nwait load\n", calls;
  for (const Case& c : cases) {
    script += c.script;
    calls += c.calls;
  }
  Start(script);
  ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
  // Each notice read the memory of a stopped target ("Hello")...
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "read $ 5 = 0x0 5: 48 65 6C 6C 6F"), 3) << Shown();
  // ...without stopping or restarting it.
  EXPECT_EQ(StartsAndStops(), calls);
  uint8_t info[QMX_INFO_SIZE] = {};
  ASSERT_EQ(EmuInfo(info), QMX_OK);
  EXPECT_FALSE(info[QMX_INFO_FLAGS] & QMX_INFO_RUNNING);
  EXPECT_EQ(gRunState & kRunRunning, 0);
}

TEST_F(PluginTest, ARequestIsDoneWhenItsServiceSaysSoAndElseLeftForTheEngine) {
  struct Case {
    const char* keys;
    const char* script;  // its request: a breakpoint at main
    bool boxOpen;        // a message box of the debugger waits for the user meanwhile
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      // The playback waits a long while after the load: the break is there for the run.
      {"*TM_MAX 1\nL dbg.elf\n*TM_MAX 30000\nREM\n", "wait load\nsym main\nbreak $\ngo\nwait stop\nreg 32\naddr $\n",
       false, {"break $ = 0x0", "go = 0x0", "addr $ = 0x0 _main+0x0"}},
      {kLoadKeys, "wait load\nsym main\non stop break $\nstep\nwait stop\n", false, {"break $ = 0x404"}},
      {kLoadKeys, "wait load\nsym main\nbreak $\n", true, {"break $ = 0x404"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Start(c.script, c.keys);
    ASSERT_FALSE(HasFatalFailure());
    {
      QMessageBox box(QMessageBox::Information, "ORVENTA", "", QMessageBox::Ok, gFrame);
      if (c.boxOpen) box.open();
      ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
    }
    for (const std::string& line : c.logged) EXPECT_TRUE(Logged(line)) << line << "\n" << Shown();
    EXPECT_TRUE(BreakPointComes(Symbol("main")));
    Close();
  }
}

// A plug-in runs to an address the only way it can: SetBreakPoint, Go, RemoveBreakPoint. At
// 0x100060, one place of the user's point set by recursion.c:21, its point stands beside the
// user's: the run stops where the user's point is reached first (0x10004A), and the removal
// leaves the user's point armed at all four places.
TEST_F(PluginTest, APointAtAPlaceOfTheUsersLinePointLeavesThatPointWhole) {
  WriteTestFile("recursion-O2.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/recursion-O2.elf"));
  Start("wait load\nwait stop\nbreak 0x100060\ngo\nwait stop\nreg 32\nunbreak 0x100060\n",
        "*TM_MAX 1\nL recursion-O2.elf\nBP .recursion.c:21\nG main\n");
  ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
  EXPECT_TRUE(Logged("break 0x100060 = 0x0")) << Shown();
  EXPECT_TRUE(Logged("reg 32 = 0x0 0x0010004A")) << Shown();
  EXPECT_TRUE(Logged("unbreak 0x100060 = 0x0")) << Shown();
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_TRUE(gBreakPoints[0].byLine);
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(),
            (std::vector<uint32_t>{0x100032, 0x10004A, 0x100060, 0x1001D4}));
}

TEST_F(PluginTest, AWriteInANoticeLeavesTheRequestWordToThePlugin) {
  for (const char* write : {"write 0x100000 1", "setreg 1 5", "setreg 32 0x1FF000"}) {
    SCOPED_TRACE(write);
    Start(std::string("on stop ") + write + "\nwait load\nwait stop\nmemory 0x100000\n",
          std::string(kLoadKeys) + "BP main\nG\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitFor(ScriptEnded)) << Shown();
    EXPECT_TRUE(Logged("memory 0x100000 = 0x0")) << Shown();
    // The views followed the write all the same.
    EXPECT_TRUE(WaitFor([] { return gPluginRequest.refresh == PRQ_NONE; }));
    Close();
  }
}

TEST_F(PluginTest, EveryProgramLoadIsNoticedOnceItIsComplete) {
  // In each notice the program's symbols are there already.
  Start("on load sym main\n", "", "dbg.elf");
  ASSERT_FALSE(HasFatalFailure());
  const std::string symbolThere = "sym main = 0x0 " + Hex(Symbol("main"));
  auto type = [](const char* line) { return [=] { QueueCommandText(line, 1); }; };
  auto menu = [this](uint16_t id) {
    return [=, this] {
      app_->Frame()->UpdateCommandStates();  // as the menu's opening does
      app_->Frame()->MenuAction(id)->trigger();
    };
  };
  const std::pair<const char*, std::function<void()>> loads[] = {
      {"the program named on the command line", [] {}},
      {"L", type("L dbg.elf\r")},
      {"LS", type("LS dbg.elf\r")},
      {"LA", type("LA dbg.elf\r")},
      {"Reload", menu(407)},
      {"File -> Load", menu(406)},
  };
  size_t count = 0;
  for (const auto& [how, load] : loads) {
    SCOPED_TRACE(how);
    load();
    ++count;
    ASSERT_TRUE(WaitFor([&] { return Notices().size() == count; })) << Shown();
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), symbolThere)), count) << Shown();
  }
  EXPECT_EQ(Notices(), std::vector<std::string>(count, "notice 80"));
}

// DaxInit's request outlasts the load of the program named on the command line: the Memory
// view comes to the front at the address.
TEST_F(PluginTest, ARequestFromDaxInitOutlastsTheStartupLoad) {
  Start("", "", "dbg.elf", ORV_INIT_CALLS_PLUGIN);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Logged("init memory = 0x404")) << Shown();
  ASSERT_TRUE(WaitFor([] { return gPluginRequest.code == PRQ_NONE; }));
  EXPECT_EQ(gCurrentKind, kMemoryKind);
  std::string address, data;
  ASSERT_NE(MemoryView(), nullptr);
  MemoryView()->CursorAddress(&address, &data);
  EXPECT_EQ(address, "00100000");
}

TEST_F(PluginTest, ARequestWhileAnotherWaitsIsRefused) {
  Start("");
  ASSERT_TRUE(PostPluginRequest(PRQ_REFRESH, 0));
  EXPECT_EQ(gDaxServiceTable.ShowMemory(0x100000), DAX_E_BUSY);
  EXPECT_EQ(gPluginRequest.code, PRQ_REFRESH);
  ASSERT_TRUE(WaitFor([] { return gPluginRequest.code == PRQ_NONE; }));
  EXPECT_EQ(gDaxServiceTable.ShowMemory(0x100000), DAX_OK);
  EXPECT_EQ(gPluginRequest.code, PRQ_NONE);
}

// Libraries that do not become the plug-in: the stand-ins stay and answer -1.
TEST(PluginLoading, OnlyALibraryWithAllEntriesThatAcceptsIsLoaded) {
  struct Case {
    const char* library;  // nullptr: none
    bool script;          // the sample declines without its script
    int loaded;
  };
  for (Case c : {Case{nullptr, true, -1}, Case{ORV_BROKEN_PLUGIN, true, -1}, Case{ORV_SAMPLE_PLUGIN, false, -1},
                 Case{ORV_SAMPLE_PLUGIN, true, 0}}) {
    TempDirectory directory;
    if (c.library) PlaceLibrary(c.library);
    if (c.script) WriteTestFile("daxdbg.cmd", "");
    EXPECT_EQ(LoadDaxPlugin(ProgramDir()), c.loaded) << (c.library ? c.library : "none");
    EXPECT_FALSE(fs::exists("daxdbg-init-called"));
    EXPECT_EQ(NotifyPluginStatus(80), c.loaded);
    UnloadDaxPlugin();
    EXPECT_EQ(NotifyPluginStatus(80), -1);
  }
}

// A library that a user other than the one running the program (or root) could have replaced.
TEST(PluginLoading, ALibraryOthersMayReplaceIsRefusedSayingWhy) {
  const std::string library = "program/daxdbg.so";
  auto mode = [](const std::string& path, fs::perms perms) {
    return [=] { fs::permissions(path, perms, fs::perm_options::add); };
  };
  auto owner = [](const std::string& path) { return [=] { ASSERT_EQ(::lchown(path.c_str(), 4242, 4242), 0); }; };
  struct Case {
    std::function<void()> change;  // of the library as placed
    const char* refusal;           // nullptr: loaded
    bool givesAway;                // needs root
  };
  const Case cases[] = {
      {[] {}, nullptr, false},
      {mode(library, fs::perms::others_write), "others may write it", false},
      {mode(library, fs::perms::group_write), "others may write it", false},
      {mode("program", fs::perms::others_write), "others may write its directory", false},
      {mode("program", fs::perms::group_write | fs::perms::sticky_bit), "others may write its directory", false},
      {[=] {
         fs::create_directories("lib");
         fs::rename(library, "lib/daxdbg.so");
         fs::create_symlink(fs::current_path() / "lib/daxdbg.so", library);
       },
       "it is a symbolic link", false},
      {owner(library), "another user owns it", true},
      {owner("program"), "another user owns its directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal ? c.refusal : "loaded");
    if (c.givesAway && ::geteuid() != 0) continue;  // only root may give a file to another user
    TempDirectory directory;
    WriteTestFile("daxdbg.cmd", "");
    PlaceLibrary(ORV_SAMPLE_PLUGIN);
    c.change();
    testing::internal::CaptureStderr();
    const int loaded = LoadDaxPlugin(ProgramDir());
    const std::string said = testing::internal::GetCapturedStderr();
    UnloadDaxPlugin();
    EXPECT_EQ(loaded, c.refusal ? -1 : 0);
    EXPECT_EQ(said, c.refusal ? ProgramDir() + kPluginFileName + ": plug-in not loaded: " + c.refusal + "\n" : "");
  }
}

// The program itself, copied beside a library.
int RunCopiedProgram(const char* library) {
  fs::create_directories("program");
  fs::copy_file(ORVENTA_PATH, "program/orventa");
  PlaceLibrary(library);
  std::string command = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + fs::current_path().string() +
                        " program/orventa -KEY run.key >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PluginProgram, FindsThePluginBesideItselfAndTellsItOfARunAndItsStop) {
  // DaxExit still finds the target there, stopped: an EXIT while it runs stops it first.
  for (const char* run : {"BP main\nG\n", "EW 1FF000,0585\n_PC=1FF000\nG\n*TM_MAX 20\nREM\n"}) {  // br .
    SCOPED_TRACE(run);
    TempDirectory directory;
    WriteProgramFiles(std::string(kLoadKeys) + run + "EXIT\n", "on exit state;sym greeting;read $ 5;reg 32;write $ 0;memory $;go\n");
    ASSERT_EQ(RunCopiedProgram(ORV_SAMPLE_PLUGIN), 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "init");
    EXPECT_EQ(lines.back(), "exit");
    EXPECT_EQ(Notices(), (std::vector<std::string>{"notice 80", "notice 4", "notice 104"})) << Shown();
    EXPECT_TRUE(Logged("state = 0x0 0")) << Shown();
    EXPECT_TRUE(Logged("read $ 5 = 0x0 5: 48 65 6C 6C 6F")) << Shown();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("reg 32 = 0x0 ", 0) == 0; }), 1)
        << Shown();
    // A write still works; a request has no engine left to carry it out.
    for (const char* line : {"write $ 0 = 0x0 1", "memory $ = 0x1000", "go = 0x1000"}) EXPECT_TRUE(Logged(line)) << line << "\n" << Shown();
  }
}

// General register n as the console's R printed it last.
uint32_t PrintedRegister(const std::string& log, int n) {
  char label[16];
  std::snprintf(label, sizeof label, "R%2d-%2d:", n / 8 * 8, n / 8 * 8 + 7);
  const size_t at = log.rfind(label);
  if (at == std::string::npos) return 0xEEEEEEEE;
  return static_cast<uint32_t>(std::stoul(log.substr(at + std::strlen(label) + 9 * (n % 8), 8), nullptr, 16));
}

// Each stop inside a source-level T or P lets the plug-in read the stopped target's registers,
// and what it writes there reaches the target: R20 takes SP as each stop finds it.
TEST(PluginProgram, SourceStepStopsShowTheTargetsRegistersAndKeepWrites) {
  std::string steps;
  for (const char* step : {"T", "P"})
    for (int i = 0; i < 6; ++i) steps += std::string(step) + "\n";
  WriteProgramFiles(std::string(kLoadKeys) + "BP main\nG\n" + steps + ">run.log\nR\n>\nEXIT\n", "on stop reg 3;setreg 20 $\n");
  ASSERT_EQ(RunCopiedProgram(ORV_SAMPLE_PLUGIN), 0);
  const std::string printed = ReadTestFile("run.log");
  const uint32_t sp = PrintedRegister(printed, 3);
  std::vector<std::string> lines = LogLines();
  auto lastRead = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("reg 3 = ", 0) == 0; });
  ASSERT_NE(lastRead, lines.rend()) << Shown();
  EXPECT_EQ(*lastRead, "reg 3 = 0x0 " + Hex(sp)) << printed;
  EXPECT_EQ(PrintedRegister(printed, 20), sp) << printed;
  EXPECT_GE(std::count(lines.begin(), lines.end(), "notice 104"), 13) << Shown();
}

// Threads that call services back to back leave the program its own work: the key file plays
// to its EXIT.
TEST(PluginProgram, ThreadsCallingWithoutPauseDoNotHoldUpTheProgram) {
  WriteProgramFiles(std::string(kLoadKeys) + ">run.log\nBP main\nG\n>\nEXIT\n", "");
  ASSERT_EQ(RunCopiedProgram(ORV_HAMMER_PLUGIN), 0);
  EXPECT_NE(ReadTestFile("run.log").find(">G"), std::string::npos) << ReadTestFile("run.log");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"answered some"});
}

TEST(PluginProgram, NoticesHaveTheProgramThreadsStack) {
  WriteProgramFiles(std::string(kLoadKeys) + "BP main\nG\nEXIT\n", "");
  ASSERT_EQ(RunCopiedProgram(ORV_DEEP_NOTICE_PLUGIN), 0);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"notice 80", "notice 4", "notice 104"})) << Shown();
}

TEST(PluginProgram, DaxInitMayWaitForAThreadThatCallsServices) {
  WriteProgramFiles("*TM_MAX 1\nEXIT\n", "");
  ASSERT_EQ(RunCopiedProgram(ORV_INIT_CALLS_PLUGIN), 0);
  // DaxInit's own calls are carried out, its request left for the engine; the thread's are
  // refused at once.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"init query = 0x0", "init state = 0x0", "init read = 0x0",
                                                  "init memory = 0x404", "thread query = 0x405", "thread state = 0x405",
                                                  "thread read = 0x405", "thread memory = 0x405"}));
}

// The README's build line for a plug-in's author, applied to the sample, gives a library that
// the program loads and serves.
TEST(PluginProgram, TheReadmesBuildLineMakesAPlugin) {
  const fs::path repository = fs::path(ORV_SAMPLES).parent_path();
  std::istringstream readme(ReadTestFile((repository / "README.md").string()));
  std::string build;
  for (std::string line; std::getline(readme, line);)
    if (line.rfind("    cc ", 0) == 0) build = line;
  ASSERT_NE(build.find("<this repository>"), std::string::npos) << build;
  build.replace(build.find("<this repository>"), std::strlen("<this repository>"), repository.string());
  build.replace(build.find("plugin.c"), std::strlen("plugin.c"), (repository / "samples/plugin/daxdbg_sample.c").string());
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  WriteProgramFiles(std::string(kLoadKeys) + "BP main\nG\nEXIT\n", "wait stop\nstate\n");
  ASSERT_EQ(RunCopiedProgram("daxdbg.so"), 0);
  EXPECT_TRUE(Logged("state = 0x0 0")) << Shown();
  EXPECT_EQ(LogLines().back(), "exit");
}

TEST(PluginProgram, StartsNormallyBesideALibraryMissingAnEntry) {
  WriteProgramFiles(std::string(kLoadKeys) + ">run.log\nBP main\nG\n>\nEXIT\n", "");
  ASSERT_EQ(RunCopiedProgram(ORV_BROKEN_PLUGIN), 0);
  EXPECT_FALSE(fs::exists("daxdbg-init-called"));
  EXPECT_NE(ReadTestFile("run.log").find(">G"), std::string::npos) << ReadTestFile("run.log");
}

}  // namespace
