// The application's menu commands offscreen: Load through the file dialog, Reload, a failed
// load's box, the window bar, help without a help file, and the setup and exit questions
// cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "debuginfo/program_loading.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/host_services.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

class Answering : public gui::Services {
 public:
  int MessageBox(QWidget*, const char* text, const char* caption, unsigned type) override {
    boxes.push_back(host::Cp932ToUtf8(caption) + ": " + host::Cp932ToUtf8(text));
    return (type & 0xF) == host::kBoxOkCancel && cancel ? host::kAnswerCancel : host::kAnswerOk;
  }
  bool OpenFileName(QWidget*, const char* filter, const std::string& directory, std::string* chosen) override {
    filters.push_back(host::Cp932ToUtf8(filter));
    if (file.empty()) return false;
    *chosen = file;
    return true;
  }
  std::vector<std::string> boxes, filters;
  std::string file;
  bool cancel = false;
};

TEST(AppCommands, LoadReloadHelpSetupAndTheExitQuestion) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
  for (const char* f : {"dbg.elf", "dbgmain.c", "dbgutil.c", "types.h", "crt0.s"})
    WriteTestFile(f, ReadTestFile((std::string(ORV_SAMPLES "/demo/") + f).c_str()));
  WriteTestFile("broken.elf", "not a program");
  Answering answers;
  std::unique_ptr<TMDIApp> app = MakeProgram(&answers);
  ASSERT_NE(app, nullptr);
  app->InitMainWindow();
  ASSERT_TRUE(UntilWindowsBuilt());
  OV_Frame* frame = app->Frame();
  gProgramFileName[0] = 0;
  frame->UpdateCommandStates();
  EXPECT_TRUE(frame->MenuAction(406)->isEnabled());
  EXPECT_FALSE(frame->MenuAction(407)->isEnabled());  // nothing loaded yet
  EXPECT_TRUE(frame->MenuAction(411)->isEnabled());

  // Cancelled, the dialog loads nothing; answered, it loads the program.
  frame->MenuAction(406)->trigger();
  EXPECT_EQ(gProgramFileName[0], 0);
  ASSERT_EQ(answers.filters.size(), 1u);
  EXPECT_EQ(answers.filters[0], "実行ﾌｧｲﾙ (*.ELF;*.OUT)|*.ELF;*.OUT");  // ELF programs are offered
  answers.file = (std::filesystem::current_path() / "dbg.elf").string();
  frame->MenuAction(406)->trigger();
  EXPECT_NE(std::string(gProgramFileName).find("dbg.elf"), std::string::npos) << gProgramFileName;
  EXPECT_TRUE(answers.boxes.empty()) << answers.boxes[0];
  frame->UpdateCommandStates();
  EXPECT_TRUE(frame->MenuAction(407)->isEnabled());
  frame->MenuAction(407)->trigger();
  EXPECT_TRUE(answers.boxes.empty());

  // A file that is no program: the load error box, once.
  answers.file = (std::filesystem::current_path() / "broken.elf").string();
  frame->MenuAction(406)->trigger();
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].rfind("ﾛｰﾄﾞｴﾗｰ: ", 0), 0u) << answers.boxes[0];
  EXPECT_EQ(gStatusCode, 0);
  answers.boxes.clear();

  // The window bar's buttons activate their windows.
  frame->RouteCommand(531);
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kWatchKind);

  // No help file is installed: a box says so.
  frame->MenuAction(486)->trigger();
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_NE(answers.boxes[0].find("ヘルプファイルがありません"), std::string::npos) << answers.boxes[0];
  answers.boxes.clear();

  // Cancelling the setup question, then the exit question: the program stays, the engine's
  // activity is what it was.
  answers.cancel = true;
  frame->MenuAction(511)->trigger();
  EXPECT_EQ(RunSetupAtExit(), 0);
  ASSERT_TRUE(ChangeActivity(kActivityCommand));
  frame->close();
  EXPECT_EQ(gActivity, kActivityCommand);
  EXPECT_TRUE(frame->isVisible());
  ChangeActivity(kActivityIdle);
  answers.cancel = false;
  gui::SetServices(nullptr);
}

}  // namespace
