// The progress display: percentages on the console line, or a window when one was wanted.
#include "target/probe/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "tests/drive/engine_session.h"

namespace {

// One list shared by the fake window, its host and the two hooks, so a comparison also checks the
// order of events between them.
std::vector<std::string> gEvents;

class FakeProgressWindow : public ProgressWindow {
 public:
  void SetText(const char* text) override { gEvents.push_back(std::string("text ") + text); }
  void SetPercent(int percent) override { gEvents.push_back("bar " + std::to_string(percent)); }
  void Close() override { gEvents.push_back("close"); }
};

class FakeProgressHost : public ProgressWindowHost {
 public:
  ProgressWindow* OpenProgressWindow(const char* title) override {
    // Recorded before the result is decided, so a refused open shows up as well.
    gEvents.push_back(std::string("open ") + title);
    return fail ? nullptr : &window;
  }
  FakeProgressWindow window;
  bool fail = false;
};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    SetProgressWindowHost(&host_);
    gProgressSeams.flushFlashBuffers = [] { gEvents.push_back("flush"); };
    gProgressSeams.registerSyscallHook = [] { gEvents.push_back("hook"); };
    session_.Start();
  }
  void TearDown() override {
    // The host is a member of the fixture and dies with it, so the display must not keep its
    // address.
    SetProgressWindowHost(nullptr);
    gProgressSeams = ProgressSeams{};
    SetCommandHandler(CMD_FS, nullptr);
    gProgressMode = kProgressNone;
  }
  // Runs the transfer as the FS command's handler, so it works inside a real console command. The
  // returned text therefore begins with the echoed FS and ends with the next prompt.
  std::string Run(void (*transfer)()) {
    SetCommandHandler(CMD_FS, transfer);
    session_.ClearTranscript();
    session_.TypeLine("FS");
    return session_.TranscriptUtf8();
  }
  FakeProgressHost host_;
  EngineSession session_;
};

// Globals, because the handler is a plain function and cannot capture. -1 means that no step was
// cancelled.
int gCancelledAt = -1;
bool gTypeEscAt50 = false;

// A transfer in steps that stops when the display says it was cancelled.
void Transfer() {
  OpenProgress("C:\\work\\prog.elf");
  gCancelledAt = -1;
  for (int percent : {0, 10, 10, 50, 100}) {
    // Set just before the update for 50, so that call prints its percentage and then reports the
    // cancel; 100 is never reached.
    if (percent == 50 && gTypeEscAt50) gKeyChar = 27;  // Esc typed while it runs
    if (UpdateProgress(percent)) {
      gCancelledAt = percent;
      break;
    }
  }
  // Passes 0 even after a cancel: the display remembers it, prints Cancel and skips the flush and
  // the hook.
  CloseProgress(0);
}

TEST_F(Progress, ConsolePercentagesOnOneLine) {
  // The steps are 0, 10, 10, 50, 100; the repeated 10 is printed once.
  EXPECT_EQ(Run(Transfer), "FS\r  0 %\r 10 %\r 50 %\r100 %\rComplete\n>");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"flush", "hook"}));
  EXPECT_EQ(gProgressMode, kProgressNone);
}

TEST_F(Progress, EscOnTheConsoleCancels) {
  gTypeEscAt50 = true;
  EXPECT_EQ(Run(Transfer), "FS\r  0 %\r 10 %\r 50 %\rCancel  \n>");
  gTypeEscAt50 = false;
  EXPECT_EQ(gCancelledAt, 50);
  EXPECT_TRUE(gEvents.empty());  // a cancelled load writes nothing back
}

TEST_F(Progress, ErrorsAndOutsideAnyDisplay) {
  EXPECT_EQ(Run([] {
              OpenProgress("a.elf");
              CloseProgress(1);
            }),
            "FS\rError   \n>");
  EXPECT_TRUE(gEvents.empty());  // no write-back after a failed load
  // Without an open display nothing is shown.
  EXPECT_EQ(Run([] {
              UpdateProgress(5);
              ShowProgressText("x");
            }),
            "FS\n>");
}

TEST_F(Progress, WindowWhenOneIsWanted) {
  gProgressMode = kProgressDialogWanted;
  Run([] {
    OpenProgress("C:\\work\\prog.elf");
    UpdateProgress(10);
    ShowProgressText("Sect.Read.");
    gProgressCancel = 1;  // Esc in the window
    // The cancel is noticed before anything is drawn, so no event for 20 is recorded.
    EXPECT_EQ(UpdateProgress(20), 1);
    CloseProgress(0);
  });
  EXPECT_EQ(gEvents, (std::vector<std::string>{"open prog.elf", "text 10 %", "bar 10", "text Sect.Read.", "close"}));
  EXPECT_EQ(session_.TranscriptUtf8(), "FS\n>");

  gEvents.clear();
  // A refused window does not fall back to the console: the open returns 0, the update shows
  // nothing and the close writes nothing back.
  host_.fail = true;
  gProgressMode = kProgressDialogWanted;
  Run([] {
    EXPECT_EQ(OpenProgress("b.elf"), 0);
    EXPECT_EQ(UpdateProgress(10), 0);
    CloseProgress(0);
  });
  EXPECT_EQ(gEvents, (std::vector<std::string>{"open b.elf"}));
  EXPECT_EQ(session_.TranscriptUtf8(), "FS\n>");
}

TEST_F(Progress, ConsoleOnlyPercentages) {
  EXPECT_EQ(Run([] {
              ResetConsoleProgress();
              // Only a rising percentage is printed, so the second 0 and the 30 after 40 are
              // dropped. The reset comes first so that the opening 0 counts as new.
              for (int p : {0, 0, 40, 30, 100}) PrintConsoleProgress(p);
            }),
            "FS\r  0 %\r 40 %\r100 %\n>");
}

}  // namespace
