// The program offscreen: started in a sample directory, its windows, menus and text, the
// project file saved at quit, and the refusals of a start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "debuginfo/readers/program_loading.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "platform/gui/gui_services.h"
#include "platform/probe/qmx_test_control.h"
#include "platform/host/host_instance.h"
#include "platform/host/host_services.h"
#include "platform/host/host_process.h"
#include "platform/host/host_text.h"
#include "target/probe/registers.h"
#include "target/run/breakpoints.h"
#include "target/flash/flash_buffers.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/program_in_process.h"

namespace {

class Answering : public gui::Services {
 public:
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    if (whileShown) whileShown();
    return host::kAnswerOk;
  }
  // The program starts as the debugger starts it; the test goes on once it has ended.
  bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory) override {
    int pid;
    return host::StartProcess(program, arguments, directory, &pid) && host::WaitForProcess(pid);
  }
  bool OpenFileName(QWidget*, const char*, const std::string&, std::string* chosen) override {
    *chosen = file;
    return !file.empty();
  }
  std::vector<std::string> boxes;
  std::function<void()> whileShown;  // what the event loop does while the box is up
  std::string file;                  // what the file dialog is answered with
};

void UseThisDirectoryForTheLock() {
  setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
}

// Runs the program offscreen; its exit status and what it wrote to standard error.
int RunProgram(const std::string& args, std::string* errors) {
  std::string command = "QT_QPA_PLATFORM=offscreen " + std::string(ORVENTA_PATH) + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  errors->clear();
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) errors->append(buf.data(), n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MainWindow : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void TearDown() override { EndProgram(); }
  // The user quits; the breakpoint section of the project file saved at the exit.
  std::string QuitAndReadSavedPoints() {
    app_->Frame()->close();
    EndProgram();
    const std::string saved = ReadTestFile("QOVNB85EX.XPJ");
    const size_t at = saved.find("%BRK\r\n") + 6;
    return saved.substr(at, saved.find("%OPT", at) - at);
  }
  Answering answers_;
};

std::vector<int> KindsInCreationOrder(gui::UMDIClient* client) {
  std::vector<int> kinds;
  for (gui::UMDIChild* c : client->Children())
    if (auto* w = dynamic_cast<TOVWindow*>(c)) kinds.push_back(w->Kind());
  return kinds;
}

TEST_F(MainWindow, StartsBuildsItsWindowsInTheSavedOrderAndSavesTheLayoutAtQuit) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  std::string project = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
  WriteDemoFiles(project);
  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, {}));
  EXPECT_EQ(gInterpreterStatus, kStatusIdle);  // the engine ran its start-up and waits for a key
  OV_Frame* frame = app_->Frame();

  // The sample's open orders: back trace 1, break 2, stack 3, ... command 13 last, on top.
  EXPECT_EQ(KindsInCreationOrder(frame->Client()),
            (std::vector<int>{kBtraceKind, kBreakKind, kStackKind, kWatchKind, kMemoryKind, kRegisterKind, kLocalKind,
                              kMemoKind, kHistoryKind, kIoKind, kCode1Kind, kCodeKind, kCommandKind}));
  for (int kind : {kBtraceKind, kBreakKind, kMemoKind, kHistoryKind, kIoKind, kCode1Kind})
    EXPECT_TRUE(gWindowTable[kind]->isMinimized()) << kind;
  EXPECT_FALSE(gWindowTable[kCodeKind]->isMinimized());
  EXPECT_EQ(frame->Client()->activeSubWindow(), gWindowTable[kCommandKind]);
  EXPECT_EQ(gui::ToCp932(gWindowTable[kCommandKind]->windowTitle()), host::Utf8ToCp932("コマンド"));

  // Menus in Japanese, the active command window's own after 実行; the bars and the status bar
  // as the project file says.
  QStringList titles;
  for (QAction* a : frame->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles.join('|').toStdString(), "ﾌｧｲﾙ(&F)|編集(&E)|検索(&S)|表示(&V)|実行(&R)|ｺﾏﾝﾄﾞ(&C)|ｳｲﾝﾄﾞｳ(&W)|設定(&S)|ﾍﾙﾌﾟ(&H)");
  EXPECT_TRUE(frame->DecorationShown(gui::UMDIFrame::kToolBarId));
  EXPECT_TRUE(frame->DecorationShown(gui::UMDIFrame::kWindowBarId));
  EXPECT_TRUE(frame->MenuAction(32042)->isChecked());
  EXPECT_TRUE(frame->MenuAction(406)->isEnabled());
  // The View menu's item hides the tool bar and loses its check mark.
  frame->MenuAction(32041)->trigger();
  frame->UpdateCommandStates();
  EXPECT_FALSE(frame->DecorationShown(gui::UMDIFrame::kToolBarId));
  EXPECT_FALSE(frame->MenuAction(32041)->isChecked());

  // Arrange icons lines the minimised windows up along the bottom, above the others.
  gWindowTable[kMemoKind]->move(200, 100);
  frame->RouteCommand(24364);
  QRect client = frame->Client()->viewport()->rect();
  std::vector<QRect> icons;
  for (int kind : {kBtraceKind, kBreakKind, kMemoKind, kHistoryKind, kIoKind, kCode1Kind}) {
    QRect r = gWindowTable[kind]->geometry();
    EXPECT_TRUE(client.contains(r)) << kind;
    EXPECT_GT(r.top(), client.height() * 3 / 4) << kind;
    for (const QRect& other : icons) EXPECT_FALSE(r.intersects(other)) << kind;
    icons.push_back(r);
  }
  QList<QMdiSubWindow*> stacking = frame->Client()->subWindowList(QMdiArea::StackingOrder);
  EXPECT_EQ(stacking.back()->isMinimized(), true);

  // Japanese text in the window font: cells with glyphs have ink, blank cells none (a window of
  // the plain base shows what it is given).
  auto plain = std::make_unique<TOVWindow>(frame->Client(), kMemoKind, "plain");
  TOVWindow* watch = plain.get();
  watch->showNormal();
  watch->SetContent({host::Utf8ToCp932("ウォッチ  x")}, {});
  QImage shot = watch->widget()->grab().toImage();
  shot.save("watch.png");
  frame->grab().save("main.png");
  auto ink = [&](int firstCell, int cells) {
    int dark = 0;
    for (int y = 0; y < watch->LineHeight(); ++y)
      for (int x = firstCell * watch->CharWidth(); x < (firstCell + cells) * watch->CharWidth(); ++x)
        dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
  };
  EXPECT_GT(ink(0, 2), 10);  // ウ
  EXPECT_GT(ink(6, 2), 10);  // チ
  EXPECT_EQ(ink(8, 2), 0);   // the two blanks
  EXPECT_GT(ink(10, 1), 3);  // x
  plain.reset();

  // Activating the Watch window puts it on top of the saved order.
  ActivateWindowKind(kWatchKind);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kWatchKind);
  // EXIT typed the way the terminal windows hand keys over: the exit question comes up while
  // the pump serves the engine's quit, and the ticks meanwhile must not resume the engine.
  int statusDuringBox = -1;
  answers_.whileShown = [&] {
    for (int i = 0; i < 3; ++i) FrameTick();
    statusDuringBox = gInterpreterStatus;
  };
  HandKeys("EXIT\r");
  EXPECT_EQ(statusDuringBox, kStatusRunning);  // still inside EXIT, not back at a prompt
  ASSERT_EQ(answers_.boxes.size(), 1u);
  EXPECT_EQ(answers_.boxes[0], "Exit ORVENTA: ＯＲＶＥＮＴＡを終了します");
  std::string saved = ReadTestFile("QOVNB85EX.XPJ");
  EXPECT_NE(saved.find("Watch Window=[500,0,990,150],0,13,"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nTool Bar=4,406,407,-1,"), std::string::npos);  // the window bar alone
  EXPECT_EQ(saved.substr(saved.find("Status Bar=")), project.substr(project.find("Status Bar=")));
}

// The saved layout reaches x 990 and y 580 and the windows keep their places (resizing is off):
// a client smaller than that shows the scroll bars that bring the windows beyond it into view,
// one that holds it none.
TEST_F(MainWindow, TheScrollBarsOfTheClientReachTheWindowsBeyondIt) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, {}));
  OV_Frame* frame = app_->Frame();
  gui::UMDIClient* client = frame->Client();
  // The far edges of the windows shown, in the client's coordinates.
  auto farEdges = [&] {
    QPoint edges;
    for (TOVWindow* w : gWindowTable)
      if (w && w->isVisible() && !w->isMinimized())
        edges = QPoint(std::max(edges.x(), w->geometry().right()), std::max(edges.y(), w->geometry().bottom()));
    return edges;
  };
  const struct {
    QSize frame;
    bool horizontal, vertical;
  } cases[] = {
      {{700, 500}, true, true}, {{1400, 500}, false, true}, {{700, 1000}, true, false}, {{1400, 1000}, false, false},
  };
  for (const auto& c : cases) {
    frame->resize(c.frame);
    QApplication::processEvents();
    QScrollBar* across = client->horizontalScrollBar();
    QScrollBar* down = client->verticalScrollBar();
    EXPECT_EQ(across->isVisible(), c.horizontal) << c.frame.width() << "x" << c.frame.height();
    EXPECT_EQ(down->isVisible(), c.vertical) << c.frame.width() << "x" << c.frame.height();
    across->setValue(across->maximum());
    down->setValue(down->maximum());
    const QPoint edges = farEdges();
    EXPECT_LT(edges.x(), client->viewport()->width()) << c.frame.width() << "x" << c.frame.height();
    EXPECT_LT(edges.y(), client->viewport()->height()) << c.frame.width() << "x" << c.frame.height();
    if (c.horizontal && c.vertical) {
      std::filesystem::create_directories(ORV_ARTIFACTS);
      frame->grab().save(ORV_ARTIFACTS "/client_scrolled.png");
    }
    across->setValue(0);
    down->setValue(0);
  }
}

TEST_F(MainWindow, QuittingWithUnwrittenFlashSaysSoAndDropsIt) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, {}));
  // A flash byte changed with E stays in the buffer until the next run or write-back.
  HandKeys("EB 7FFF0\r5A\r.\r");
  ASSERT_EQ(HasDirtyFlashSectors(), 1);
  app_->Frame()->close();
  ASSERT_EQ(answers_.boxes.size(), 1u);
  EXPECT_EQ(answers_.boxes[0], "Exit ORVENTA: FLASH Memoryの管理バッファがDirtyです\nこのままORVENTAを終了しますか");
  EXPECT_EQ(HasDirtyFlashSectors(), 0);
  EXPECT_EQ(gFlashBuffers[0].copy, nullptr);
}

TEST_F(MainWindow, RefusedStartsExitWithTheirBoxes) {
  UseThisDirectoryForTheLock();
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  struct Case {
    const char* args;
    const char* box;
  };
  const Case cases[] = {
      {"-D/no/such/directory", "[box] OPTION ERROR: ディレクトリがありません : /no/such/directory"},
      {"'-D\"unterminated' prog.elf", "[box] OPTION ERROR: -D\"unterminated prog.elf"},
  };
  std::string errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(RunProgram(c.args, &errors), 255);
    EXPECT_NE(errors.find(c.box), std::string::npos) << errors;
  }
  // Without a project file the start is fatal: the box, then the frame closes at once.
  std::filesystem::remove("QOVNB85EX.XPJ");
  EXPECT_EQ(RunProgram("", &errors), 255);
  EXPECT_NE(errors.find("[box] ORVENTA ERROR: Can't Open QOVNB85EX.XPJ"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists("QOVNB85EX.XPJ"));
  // A second instance while this process holds the lock.
  ASSERT_EQ(host::AcquireInstanceLock(kProductTitle), host::InstanceLock::Acquired);
  EXPECT_EQ(RunProgram("", &errors), 255);
  EXPECT_NE(errors.find("[box] ORVENTA ERROR: すでにORVENTAが起動しています"), std::string::npos) << errors;
  host::ReleaseInstanceLocks();
}

TEST_F(MainWindow, APlaybackRunTypesItsLinesThenExitSavesTheProjectAndEnds) {
  UseThisDirectoryForTheLock();
  std::string project = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
  WriteDemoFiles(project);
  // The first line waits for a tick, so it is typed once the windows exist.
  WriteTestFile("demo.key", host::Utf8ToCp932("*TM_MAX 1\r\n>keep.log\r\nDB 100000\r\nPF 'ログ'\r\n>\r\n"
                                              "L dbg.elf\r\nBP _main\r\nEXIT\r\n"));
  std::string errors;
  EXPECT_EQ(RunProgram("-KEY demo.key", &errors), 0);
  EXPECT_NE(errors.find("[box] Exit ORVENTA: ＯＲＶＥＮＴＡを終了します"), std::string::npos) << errors;
  std::string saved = ReadTestFile("QOVNB85EX.XPJ");
  // Without a display the windows keep the places the file gave them (the screen's size is
  // nobody's); the other sections are untouched.
  EXPECT_EQ(saved.substr(0, saved.find("%BRK")), project.substr(0, project.find("%BRK")));
  EXPECT_EQ(saved.substr(saved.find("%OPT")), project.substr(project.find("%OPT")));
  EXPECT_NE(saved.find("\r\n%BRK\r\nProgram=dbg.elf\r\nE main,1\r\n%OPT\r\n"), std::string::npos) << saved;  // the breakpoint set
  EXPECT_FALSE(ReadTestFile("QOVNB85EX.DAT").empty());  // the engine ended through its quit
  std::string log = host::Cp932ToUtf8(ReadTestFile("keep.log"));
  EXPECT_NE(log.find("00100000  00 00"), std::string::npos) << log;
  EXPECT_NE(log.find("ログ"), std::string::npos) << log;
}

TEST_F(MainWindow, TheProgramNamedOnTheCommandLineIsLoadedAtTheFirstPaint) {
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("run-it.key", "*TM_MAX 1\r\n>t.log\r\n? counter\r\n>\r\nEXIT\r\n");
  std::string errors;
  EXPECT_EQ(RunProgram("-KEY run-it.key dbg.elf", &errors), 0) << errors;
  EXPECT_NE(ReadTestFile("t.log").find("(int ) 0 (0x0)"), std::string::npos) << ReadTestFile("t.log");
}

// A program loaded from another folder leaves that folder in the project: the next start with
// -D and a program name still takes the program from its own directory, names the file it
// could not find, and keeps the saved breakpoint for the program it was set in.
TEST_F(MainWindow, AProgramLoadedFromAnotherFolderDoesNotTakeTheNextStartsProgram) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  const std::string start = std::filesystem::current_path().string(), other = start + "/other";
  std::filesystem::create_directory(other);
  WriteTestFile("other/dbg-o1.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg-o1.elf"));
  auto quit = [&] {
    app_->Frame()->close();
    EndProgram();
    return ReadTestFile("QOVNB85EX.XPJ");
  };

  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_));
  answers_.file = other + "/dbg-o1.elf";
  app_->Frame()->MenuAction(406)->trigger();
  ASSERT_TRUE(Run("BP main"));
  std::string saved = quit();
  EXPECT_NE(saved.find("%BRK\r\nProgram=dbg-o1.elf\r\nE main,1\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("%DIR\r\n" + other + "\r\n"), std::string::npos) << saved;

  struct Case {
    const char* what;
    bool programHere;  // dbg.elf in the -D directory
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"the program in neither folder", false,
       {"ﾛｰﾄﾞｴﾗｰ: 指定ファイルがありません : " + other + "/dbg.elf", "Exit ORVENTA: ＯＲＶＥＮＴＡを終了します"}},
      {"the program in the start's folder", true, {"Exit ORVENTA: ＯＲＶＥＮＴＡを終了します"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.programHere) std::filesystem::rename("dbg.elf", "aside.elf");
    answers_.boxes.clear();
    ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, {"-XG", "-D" + start, "dbg.elf"}));
    EXPECT_STREQ(gProgramFileName, c.programHere ? "dbg.elf" : "");
    EXPECT_EQ(gBreakPointCount, 0);  // dbg-o1.elf's point is not dbg.elf's
    saved = quit();
    EXPECT_EQ(answers_.boxes, c.boxes);
    // The saved point is kept while its program is not loaded.
    EXPECT_NE(saved.find("%BRK\r\nProgram=dbg-o1.elf\r\nE main,1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("%DIR\r\n" + (c.programHere ? start : other) + "\r\n"), std::string::npos) << saved;
    if (!c.programHere) std::filesystem::rename("aside.elf", "dbg.elf");
  }
}

// The breakpoints saved at exit are the table's, under the name of the program they were set
// in, beside the groups of the other programs: loading another program keeps the points of the
// one before, an empty table saves none, and saved points come back only with their own program.
TEST_F(MainWindow, SavedBreakpointsComeBackOnlyIntoTheirOwnProgram) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("dbg-o1.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg-o1.elf"));
  const std::string start = std::filesystem::current_path().string();
  auto session = [&](const char* program) { StartProgram(&answers_, nullptr, {"-XG", "-D" + start, program}); };
  auto load = [&](const char* program) {
    answers_.file = start + "/" + program;
    app_->Frame()->MenuAction(406)->trigger();
  };

  ASSERT_NO_FATAL_FAILURE(session("dbg.elf"));
  ASSERT_TRUE(Run("BP main"));
  load("dbg-o1.elf");
  ASSERT_TRUE(Run("BC *"));
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=dbg.elf\r\nE main,1\r\n");

  ASSERT_NO_FATAL_FAILURE(session("dbg.elf"));
  ASSERT_TRUE(Run("BP main"));
  ASSERT_TRUE(Run("BP walk,3"));
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=dbg.elf\r\nE main,1\r\nE walk,3\r\n");

  // Another program's start neither takes them nor loses them when it saves its own; BL does
  // not set them into it.
  ASSERT_NO_FATAL_FAILURE(session("dbg-o1.elf"));
  EXPECT_EQ(gBreakPointCount, 0);
  ASSERT_TRUE(Run("BL"));
  EXPECT_EQ(Output("BL"), std::vector<std::string>{" コマンド エラー"});
  EXPECT_EQ(gBreakPointCount, 0);
  ASSERT_TRUE(Run("BP main"));
  const std::string both = "Program=dbg.elf\r\nE main,1\r\nE walk,3\r\nProgram=dbg-o1.elf\r\nE main,1\r\n";
  EXPECT_EQ(QuitAndReadSavedPoints(), both);

  // Their own program's start finds them; a load hands each program its own group.
  ASSERT_NO_FATAL_FAILURE(session("dbg.elf"));
  ASSERT_EQ(gBreakPointCount, 2);
  std::string row = Line(Show<TSubWindow>(kBreakKind), 1);
  EXPECT_EQ(row.rfind("  1  E  00100110 main ", 0), 0u) << row;
  load("dbg-o1.elf");
  EXPECT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(QuitAndReadSavedPoints(), both);

  // A group emptied by BC goes; the other stays.
  ASSERT_NO_FATAL_FAILURE(session("dbg-o1.elf"));
  load("dbg.elf");
  ASSERT_EQ(gBreakPointCount, 2);
  ASSERT_TRUE(Run("BC *"));
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=dbg-o1.elf\r\nE main,1\r\n");

  // Loading the program again empties its table, as any load does; its points stay in the file
  // until the table is changed.
  ASSERT_NO_FATAL_FAILURE(session("dbg-o1.elf"));
  ASSERT_EQ(gBreakPointCount, 1);
  load("dbg-o1.elf");
  EXPECT_EQ(gBreakPointCount, 0);
  load("dbg-o1.elf");
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=dbg-o1.elf\r\nE main,1\r\n");
}

// Each load sets the table aside for BL, also when the loaded program's own points come back
// from the project file; a file added with LA leaves the points to the program being debugged.
// The points saved at exit are those set in each program. A saved point
// the program has no place for (an odd address, a name it lacks) is left out of the table and
// the others come back; the program's group keeps it until every point is cleared.
TEST_F(MainWindow, PointsSetAsideByALoadComeBackWithBLIntoTheProgramLoaded) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  const std::string start = std::filesystem::current_path().string();
  const std::string group = "Program=dbg.elf\r\nE area,1\r\n";
  struct Case {
    const char* what;
    std::string brk;  // the project file's %BRK
    std::vector<std::string> commands;  // typed with no program loaded
    int points;  // in the table after them
    std::string saved;  // %BRK at exit
  };
  const Case cases[] = {
      {"no group", "", {"BP 100000", "L dbg.elf", "BL"}, 1, "Program=dbg.elf\r\nE start,1\r\n"},
      {"the program's group", group, {"BP 100000", "L dbg.elf", "BL"}, 2, group + "E start,1\r\n"},
      {"LS", group, {"BP 100000", "LS dbg.elf", "BL"}, 2, group + "E start,1\r\n"},
      {"BC *", group, {"BP 100000", "L dbg.elf", "BC *", "BL"}, 1, "Program=dbg.elf\r\nE start,1\r\n"},
      {"another program", group, {"BP 100000", "L dbg-o1.elf", "BL"}, 1, group + "Program=dbg-o1.elf\r\nE start,1\r\n"},
      {"loaded again", group, {"BP 100000", "L dbg.elf", "BL", "L dbg.elf"}, 0, group + "E start,1\r\n"},
      {"LA", "", {"L dbg.elf", "BP 100000", "LA dbg-o1.elf", "BL", "BP 100010"}, 2,
       "Program=dbg.elf\r\nE start,1\r\nE start+0x10,1\r\n"},
      {"a saved odd point", "Program=dbg.elf\r\nE 0x100000,1\r\nE area+0x1,1\r\nE main,1\r\n", {"L dbg.elf", "BL"}, 2,
       "Program=dbg.elf\r\nE start,1\r\nE main,1\r\nE area+0x1,1\r\n"},
      // A point of another build of the program, where its function was inlined away.
      {"a name the program lacks", "Program=dbg.elf\r\nE gone,1\r\nE main,1\r\n", {"L dbg.elf"}, 1,
       "Program=dbg.elf\r\nE main,1\r\nE gone,1\r\n"},
      {"BC * clears it too", "Program=dbg.elf\r\nE gone,1\r\nE main,1\r\n", {"L dbg.elf", "BC *"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
    WriteTestFile("dbg-o1.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg-o1.elf"));
    std::string project = ReadTestFile("QOVNB85EX.XPJ");
    project.replace(project.find("%BRK\r\n") + 6, 0, c.brk);
    WriteTestFile("QOVNB85EX.XPJ", project);
    ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_, nullptr, {"-XG", "-D" + start}));
    ASSERT_EQ(gBreakPointCount, 0);
    for (const std::string& command : c.commands) ASSERT_TRUE(Run(command)) << command;
    EXPECT_EQ(gBreakPointCount, c.points);
    EXPECT_EQ(QuitAndReadSavedPoints(), c.saved);
  }
}

// Two builds of one program under one name, -O0 and -O2: the points saved in one that the
// other has no place for (helper is inlined away at -O2, line 44 has no code of its own there)
// stay in the program's group, and come back when the first build is loaded again; the line
// both have code for is set in each.
TEST_F(MainWindow, SwitchingBetweenTwoBuildsOfAProgramLosesNoPoint) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  const std::string start = std::filesystem::current_path().string();
  auto session = [&](const char* build) {
    WriteTestFile("prog.elf", ReadTestFile(std::string(ORV_DEBUGINFO_DATA "/") + build));
    StartProgram(&answers_, nullptr, {"-XG", "-D" + start, "prog.elf"});
  };
  ASSERT_NO_FATAL_FAILURE(session("p4_statics-O0.elf"));
  for (const char* point : {"BP helper", "BP .p4_statics.c:34", "BP .p4_statics.c:44"}) ASSERT_TRUE(Run(point));
  ASSERT_EQ(gBreakPointCount, 3);
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=prog.elf\r\nE helper,1\r\nE .P4_STATICS.C:34,1\r\nE .P4_STATICS.C:44,1\r\n");

  ASSERT_NO_FATAL_FAILURE(session("p4_statics-O2.elf"));
  ASSERT_EQ(gBreakPointCount, 1);
  EXPECT_EQ(gBreakPoints[0].line, 34u);
  EXPECT_EQ(gBreakPoints[0].morePlaces.size(), 1u);
  EXPECT_EQ(QuitAndReadSavedPoints(), "Program=prog.elf\r\nE .P4_STATICS.C:34,1\r\nE helper,1\r\nE .P4_STATICS.C:44,1\r\n");

  ASSERT_NO_FATAL_FAILURE(session("p4_statics-O0.elf"));
  EXPECT_EQ(gBreakPointCount, 3);
}

// Three points of p4_statics-O2.elf, each with the places the GNU debugger gives: F9 on line 34
// (in second, never called, and in the copy inlined into main at 0x10014E) and on line 41
// (0x10014E) in the code window, and BP on line 12 (in each inlined copy of bump, 0x10014E
// among them). G stops at their places, the Break view shows each as its line, the project
// file keeps each as its line, which the next start sets again whole, and each keeps its places
// through the removal of the others and the next start.
TEST_F(MainWindow, F9SetsAPointWhereverItsLineBeginsAndTheProjectKeepsItWhole) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  for (const char* name : {"p4_statics-O2.elf", "p4_statics.c"})
    WriteTestFile(name, ReadTestFile(std::string(ORV_DEBUGINFO_DATA "/") + name));
  const std::string start = std::filesystem::current_path().string();
  using Places = std::vector<std::vector<uint32_t>>;
  const std::vector<uint32_t> line34 = {0x1000B6, 0x10014E}, line41 = {0x10014E},
                              line12 = {0x100066, 0x1000AE, 0x100116, 0x10014E};
  auto points = [] {
    Places all;
    for (int i = 0; i < gBreakPointCount; ++i) {
      all.push_back({gBreakPoints[i].address});
      all.back().insert(all.back().end(), gBreakPoints[i].morePlaces.begin(), gBreakPoints[i].morePlaces.end());
    }
    return all;
  };
  auto session = [&] { StartProgram(&answers_, nullptr, {"-XG", "-D" + start, "p4_statics-O2.elf"}); };
  auto stopsAt = [&](uint32_t pc) {
    ASSERT_TRUE(Run("G"));
    ASSERT_TRUE(TickUntil([] { return !(gRunState & kRunRunning); }));
    EXPECT_EQ(gTargetRegs[kRowPc], pc);
  };

  ASSERT_NO_FATAL_FAILURE(session());
  for (const char* line : {".p4_statics.c:34", ".p4_statics.c:41"}) {
    ASSERT_TRUE(Run(std::string("V ") + line));
    auto* code = Show(kCodeKind);
    Key(code, Qt::Key_Home);
    Key(code, Qt::Key_F9);
  }
  ASSERT_TRUE(TickUntil([] { return gBreakPointCount == 2; }));
  ASSERT_TRUE(Run("BP .p4_statics.c:12"));
  EXPECT_EQ(points(), (Places{line34, line41, line12}));
  auto* breaks = Show<TSubWindow>(kBreakKind);
  EXPECT_EQ(Line(breaks, 1).rfind("  1  E  001000B6 P4_STATICS.C:34     1 :", 0), 0u) << Line(breaks, 1);
  EXPECT_EQ(Line(breaks, 2).rfind("  2  E  0010014E P4_STATICS.C:41     1 :", 0), 0u) << Line(breaks, 2);
  EXPECT_EQ(Line(breaks, 3).rfind("  3  E  00100066 P4_STATICS.C:12     1 :", 0), 0u) << Line(breaks, 3);
  // main calls first (bump inlined into it) before it comes to lines 41 and 34.
  stopsAt(0x100116);
  stopsAt(0x10014E);
  EXPECT_EQ(QuitAndReadSavedPoints(),
            "Program=p4_statics-O2.elf\r\nE .P4_STATICS.C:34,1\r\nE .P4_STATICS.C:41,1\r\nE .P4_STATICS.C:12,1\r\n");

  ASSERT_NO_FATAL_FAILURE(session());
  EXPECT_EQ(points(), (Places{line34, line41, line12}));
  ASSERT_TRUE(Run("BC 1"));
  EXPECT_EQ(points(), (Places{line41, line12}));
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), line12);
  ASSERT_TRUE(Run("BC 2"));
  EXPECT_EQ(points(), Places{line41});
  EXPECT_EQ(qmx_test::Target().breakpoints().addresses(), line41);
  QuitAndReadSavedPoints();
  ASSERT_NO_FATAL_FAILURE(session());
  EXPECT_EQ(points(), Places{line41});
  stopsAt(0x10014E);
}

// The windows of the sample that are open, and the icons of those that are minimised.
struct OpenAndIcons {
  std::vector<TOVWindow*> open;
  std::vector<QRect> icons;
};
// A Window menu item chosen with the mouse.
void ChooseFromWindowMenu(OV_Frame* frame, uint16_t id) { gui_test::ChooseFromMenu(frame->menuBar(), "ｳｲﾝﾄﾞｳ(&W)", id); }

OpenAndIcons WindowsOf(gui::UMDIClient* client) {
  OpenAndIcons out;
  for (gui::UMDIChild* c : client->Children())
    if (auto* w = dynamic_cast<TOVWindow*>(c); w && !w->isHidden()) {
      if (w->isMinimized())
        out.icons.push_back(w->geometry());
      else
        out.open.push_back(w);
    }
  return out;
}

TEST_F(MainWindow, CascadedWindowsKeepAUsableSizeAndTheirRecordsHoldIt) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_));
  OV_Frame* frame = app_->Frame();
  ChooseFromWindowMenu(frame, 24361);
  QApplication::processEvents();
  const QSize client = frame->Client()->viewport()->size();
  OpenAndIcons shown = WindowsOf(frame->Client());
  ASSERT_GE(shown.open.size(), 5u);
  std::vector<QPoint> corners;
  for (TOVWindow* w : shown.open) {
    SCOPED_TRACE(w->Kind());
    const QRect r = w->geometry();
    EXPECT_GE(r.width(), client.width() / 2);
    EXPECT_GE(r.height(), client.height() / 3);
    EXPECT_LE(r.right(), client.width());
    for (const QRect& icon : shown.icons) EXPECT_FALSE(r.intersects(icon)) << icon.y() << " " << r.bottom();
    EXPECT_EQ(std::count(corners.begin(), corners.end(), r.topLeft()), 0);
    corners.push_back(r.topLeft());
  }
  QApplication::processEvents();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(frame->grab().save(ORV_ARTIFACTS "/cascaded.png"));
  // The records, which the quit writes into the project file with a display, hold the
  // cascaded rectangles (offscreen the file's own places are kept).
  for (TOVWindow* w : shown.open) {
    const WindowLayout& l = w->Layout();
    EXPECT_EQ(QRect(QPoint(l.left, l.top), QPoint(l.right - 1, l.bottom - 1)), w->geometry()) << w->Kind();
  }
}

TEST_F(MainWindow, TiledWindowsLeaveTheIconsTheirRowAndTheRegisterViewItsValues) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UseThisDirectoryForTheLock();
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  ASSERT_NO_FATAL_FAILURE(StartProgram(&answers_));
  OV_Frame* frame = app_->Frame();
  ChooseFromWindowMenu(frame, 24362);
  QApplication::processEvents();
  OpenAndIcons shown = WindowsOf(frame->Client());
  ASSERT_FALSE(shown.icons.empty());
  for (TOVWindow* w : shown.open)
    for (const QRect& icon : shown.icons) EXPECT_FALSE(w->geometry().intersects(icon)) << w->Kind();
  // A label of 16 and eight digits after the first column.
  TOVWindow* regs = gWindowTable[kRegisterKind];
  ASSERT_FALSE(regs->isMinimized());
  EXPECT_GE(regs->Columns(), 1 + 16 + 8);
  // The stack view beside or below it keeps its words too ("SP+ 4 : " and eight digits).
  EXPECT_GE(gWindowTable[kStackKind]->Columns(), 8 + 8);
  EXPECT_FALSE(regs->geometry().intersects(gWindowTable[kStackKind]->geometry()));
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(frame->grab().save(ORV_ARTIFACTS "/tiled.png"));
}

TEST_F(MainWindow, ADamagedProjectFileOrOneWithoutCodeWindowsStillRunsItsPlayback) {
  UseThisDirectoryForTheLock();
  WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
  WriteTestFile("k.key", "*TM_MAX 1\r\n>t.log\r\nPF 'ran'\r\n>\r\nEXIT\r\n");
  std::string sample = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
  struct Case {
    const char* what;
    std::string file;
    int boxes;  // format boxes
  };
  const Case cases[] = {
      {"a cut %SYS", sample.substr(0, sample.find("Local Window")), 1},
      {"a line too long", "%SYS\r\n" + std::string(2000, 'x') + "\r\n%END\r\n", 1},
      {"no window at all", "%SYS\r\n%END\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTestFile("QOVNB85EX.XPJ", c.file);
    std::filesystem::remove("t.log");
    std::string errors;
    EXPECT_EQ(RunProgram("-KEY k.key", &errors), 0) << errors;
    EXPECT_NE(ReadTestFile("t.log").find("ran"), std::string::npos) << errors;
    size_t formatBoxes = 0;
    for (size_t at = 0; (at = errors.find("の形式が正しくありません", at)) != std::string::npos; ++at) ++formatBoxes;
    EXPECT_EQ(formatBoxes, static_cast<size_t>(c.boxes)) << errors;
    EXPECT_EQ(errors.find("Can't Write"), std::string::npos) << errors;
    // A damaged file is left as it was.
    if (c.boxes) {
      EXPECT_EQ(ReadTestFile("QOVNB85EX.XPJ"), c.file);
    }
  }
}

// The program in this process, answering every box with its first button and telling what
// it started; setupDirectory stands for the program's own directory.
struct InProcess {
  InProcess(const std::vector<std::string>& options, const std::string& setupDirectory) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    UseThisDirectoryForTheLock();
    app = MakeProgram(&answers, options);
    if (!app) throw std::runtime_error("the front end refused the options");
    std::snprintf(gExeDirectory, sizeof gExeDirectory, "%s/", setupDirectory.c_str());
    app->InitMainWindow();
  }
  ~InProcess() {
    delete app->Frame();  // closed, not gone
    gui::SetServices(nullptr);
  }
  // Runs the event loop until the frame has closed.
  void UntilClosed() {
    EXPECT_TRUE(gui_test::Until([this] { return !app->Frame()->isVisible(); }));
  }
  Answering answers;
  std::unique_ptr<TMDIApp> app;
};

TEST_F(MainWindow, AFatalStartWithQStartsTheSetupProgram) {
  std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directory("bin");
  WriteTestFile("bin/ZEZAVIRE.EXE", "#!/bin/sh\necho \"$PWD|$*\" > \"$1.ran\"\n");
  std::filesystem::permissions("bin/ZEZAVIRE.EXE", std::filesystem::perms(0755));
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));  // no QOVNB85EX.CFG: fatal
  InProcess program({"-Q"}, here + "/bin");
  program.UntilClosed();
  EXPECT_EQ(ReadTestFile("QOVNB85EX.XPJ.ran"), here + "/bin|" + here + "/QOVNB85EX.XPJ\n");
}

TEST_F(MainWindow, AMissingSetupProgramIsToldAndNothingElseHappens) {
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  InProcess program({"-Q"}, std::filesystem::current_path().string() + "/nothing-here");
  program.UntilClosed();
  ASSERT_EQ(program.answers.boxes.size(), 2u);
  EXPECT_EQ(program.answers.boxes[1], "ORVENTA ERROR: ZEZAVIRE.EXEが実行できませんでした");
  // Without -Q a fatal start asks for no setup program.
  std::string errors;
  EXPECT_EQ(RunProgram("", &errors), 255);
  EXPECT_EQ(errors.find("ZEZAVIRE"), std::string::npos) << errors;
}

TEST_F(MainWindow, TheEnvironmentSetupEndsTheProgramAndStartsTheSetupProgramForTheEdition) {
  std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directory("bin");
  WriteTestFile("bin/ZEZAVIRE.EXE", "#!/bin/sh\necho \"$PWD|$*\" > \"$2.ran\"\n");
  std::filesystem::permissions("bin/ZEZAVIRE.EXE", std::filesystem::perms(0755));
  WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  InProcess program({}, here + "/bin");
  ASSERT_TRUE(UntilWindowsBuilt());
  program.app->Frame()->RouteCommand(511);
  program.UntilClosed();
  ASSERT_EQ(program.answers.boxes.size(), 2u);
  EXPECT_EQ(program.answers.boxes[0], "ORVENTA: 環境設定のためORVENTAを終了します\nよろしいですか");
  EXPECT_EQ(program.answers.boxes[1], "Exit ORVENTA: ＯＲＶＥＮＴＡを終了します");
  EXPECT_EQ(ReadTestFile("QOVNB85EX.XPJ.ran"), here + "/bin|/NB85EX " + here + "/QOVNB85EX.XPJ\n");
}

}  // namespace
