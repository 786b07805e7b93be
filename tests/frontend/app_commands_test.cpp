// The application's menu commands offscreen: Load through the file dialog, Reload, a failed
// load's box, the window bar, help without a help file, and the setup and exit questions
// cancelled.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "debuginfo/readers/program_loading.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/host_services.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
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

// The program started offscreen in the test's directory on the sample project (hints on
// entering) and configuration, its windows built; null when it did not get that far.
std::unique_ptr<TMDIApp> StartProgram(gui::Services* user) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
  std::unique_ptr<TMDIApp> app = MakeProgram(user);
  if (!app) return nullptr;
  app->InitMainWindow();
  return UntilWindowsBuilt() ? std::move(app) : nullptr;
}

TEST(AppCommands, LoadReloadHelpSetupAndTheExitQuestion) {
  for (const char* f : {"dbg.elf", "dbgmain.c", "dbgutil.c", "types.h", "crt0.s"})
    WriteTestFile(f, ReadTestFile((std::string(ORV_SAMPLES "/demo/") + f).c_str()));
  WriteTestFile("broken.elf", "not a program");
  WriteTestFile("dbg-flash.elf", ReadTestFile(ORV_TARGET_DATA "/flash/dbg-flash.elf"));
  Answering answers;
  std::unique_ptr<TMDIApp> app = StartProgram(&answers);
  ASSERT_NE(app, nullptr);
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
  const std::vector<std::string> notAProgram = answers.boxes;
  answers.boxes.clear();
  // A program for the flash whose sector cannot be erased: the box says the device failed; the
  // next load's failure is its own again.
  qmx_test::FailNextErase();
  answers.file = (std::filesystem::current_path() / "dbg-flash.elf").string();
  frame->MenuAction(406)->trigger();
  EXPECT_EQ(answers.boxes, std::vector<std::string>{"ﾛｰﾄﾞｴﾗｰ: Flash ROM Device Error!"});
  answers.boxes.clear();
  answers.file = (std::filesystem::current_path() / "broken.elf").string();
  frame->MenuAction(406)->trigger();
  EXPECT_EQ(answers.boxes, notAProgram);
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
  delete frame;
  gui::SetServices(nullptr);
}

// The status bar's hint, or "" when its panes show.
std::string Hint(OV_Frame* frame) { return frame->statusBar()->currentMessage().toStdString(); }

QToolButton* BarButton(OV_Frame* frame, int barId, uint16_t command) {
  auto* bar = frame->findChild<gui::UControlBar*>(QStringLiteral("bar%1").arg(barId));
  return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(bar->ButtonAction(command))) : nullptr;
}

// The mouse onto a widget, as the window system reports it (enter and leave too).
void MoveMouseTo(QWidget* widget) {
  QTest::mouseMove(widget);
  QApplication::processEvents();
}

TEST(AppCommands, MenuItemsAndBarButtonsShowTheirHints) {
  Answering answers;
  std::unique_ptr<TMDIApp> program = StartProgram(&answers);
  ASSERT_NE(program, nullptr);
  TMDIApp& app = *program;
  OV_Frame* frame = app.Frame();
  EXPECT_EQ(app.HintMode(), 2);

  // Hints on entering: the mouse over a tool-bar button shows its hint, the button has its
  // tooltip; leaving takes the hint away.
  QToolButton* load = BarButton(frame, gui::UMDIFrame::kToolBarId, 406);
  QToolButton* watch = BarButton(frame, gui::UMDIFrame::kWindowBarId, 531);
  ASSERT_TRUE(load && watch);
  EXPECT_EQ(load->toolTip().toStdString(), "ﾛｰﾄﾞ");
  EXPECT_EQ(watch->toolTip().toStdString(), "ｳｫｯﾁ");
  MoveMouseTo(load);
  EXPECT_EQ(Hint(frame), "ﾌﾟﾛｸﾞﾗﾑをﾛｰﾄﾞします");
  MoveMouseTo(frame->Client());
  EXPECT_EQ(Hint(frame), "");

  // The View menu opened with the mouse, its items selected with the keys: each shows its hint,
  // a hint of two lines only its first; closing the menu gives the panes back.
  QMenuBar* bar = frame->menuBar();
  QMenu* view = frame->FramePopup(3);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
  ASSERT_TRUE(view->isVisible());
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(Hint(frame), "ｽﾃｰﾀｽﾊﾞｰの表示と非表示を切り替えます");
  EXPECT_TRUE(frame->HintShown());
  for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Down);  // past the separator to ﾋﾝﾄ
  EXPECT_EQ(Hint(frame), "ﾎﾞﾀﾝのﾋﾝﾄをﾏｳｽが乗った時に表示するか押した時に表示するかを切り替えます");
  QTest::keyClick(view, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(Hint(frame), "");
  EXPECT_FALSE(frame->HintShown());

  // ﾋﾝﾄ: hints while a button is pressed. No tooltips, nothing on entering; a press shows the
  // hint until the button is let go.
  frame->MenuAction(419)->trigger();
  EXPECT_EQ(app.HintMode(), 1);
  frame->UpdateCommandStates();
  EXPECT_FALSE(frame->MenuAction(419)->isChecked());
  EXPECT_EQ(load->toolTip().toStdString(), "");
  app.RebuildToolBar();  // as after the tool-bar editor: the new buttons keep the mode
  EXPECT_EQ(BarButton(frame, gui::UMDIFrame::kToolBarId, 406)->toolTip().toStdString(), "");
  MoveMouseTo(watch);
  EXPECT_EQ(Hint(frame), "");
  QTest::mousePress(watch, Qt::LeftButton);
  EXPECT_EQ(Hint(frame), "ｳｫｯﾁｳｲﾝﾄﾞｳを開きます");
  QTest::mouseRelease(watch, Qt::LeftButton);
  EXPECT_EQ(Hint(frame), "");
  QApplication::processEvents();
  EXPECT_EQ(gCurrentKind, kWatchKind);  // and the button did its work

  // Back to hints on entering; the project file keeps the mode.
  frame->MenuAction(419)->trigger();
  EXPECT_EQ(app.HintMode(), 2);
  EXPECT_EQ(watch->toolTip().toStdString(), "ｳｫｯﾁ");
  app.StoreBarSettings();
  EXPECT_EQ(gHintOnPress, 0);
  delete frame;
  gui::SetServices(nullptr);
}

// A user who looks at each dialog the program shows: its texts, a picture, its Help button,
// then Cancel.
class Looking : public Answering {
 public:
  bool OpenFileName(QWidget* owner, const char* filter, const std::string& directory, std::string* chosen) override {
    return gui::Services::OpenFileName(owner, filter, directory, chosen);
  }
  int RunDialog(QDialog& dialog) override {
    dialog.show();
    QApplication::processEvents();
    for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) texts << b->text();
    // The columns of the file list once it lists the directory: each as wide as its texts.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
      listed = QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }, 10000);
      QApplication::processEvents();
      for (int column = 0; column < details->header()->count(); ++column)
        if (!details->isColumnHidden(column) && details->columnWidth(column) < static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
          cutColumns.push_back(column);
    }
    std::filesystem::create_directories(ORV_ARTIFACTS);
    dialog.grab().save(ORV_ARTIFACTS "/load_dialog.png");
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
      if (b->text() == "ヘルプ") QTest::mouseClick(b, Qt::LeftButton);
    return 0;
  }
  void Help(const char*, int context) override { helps.push_back(context); }
  QStringList texts;
  std::vector<int> helps;
  bool listed = false;
  std::vector<int> cutColumns;
};

// Qt's own texts are Japanese like the program's: the load dialog's labels and buttons, the
// standard buttons of the boxes. The load dialog's Help reaches the help service.
TEST(AppCommands, TheStandardDialogsSpeakJapaneseAndTheLoadDialogOffersHelp) {
  WriteTestFile("dbg.elf", ReadTestFile(ORV_SAMPLES "/demo/dbg.elf"));
  Looking user;
  std::unique_ptr<TMDIApp> app = StartProgram(&user);
  ASSERT_NE(app, nullptr);
  app->Frame()->MenuAction(406)->trigger();
  for (const char* text : {"アドレス:", "ファイル名(&N):", "ファイルの種類:", "開く(&O)", "キャンセル", "ヘルプ"})
    EXPECT_TRUE(user.texts.contains(QString::fromUtf8(text))) << text << " in " << user.texts.join('|').toStdString();
  for (const char* text : {"Look in:", "File name:", "Open", "Cancel", "Help"})
    EXPECT_FALSE(user.texts.contains(QString::fromUtf8(text))) << text;
  EXPECT_EQ(user.helps, std::vector<int>{1034});
  EXPECT_TRUE(user.listed);
  EXPECT_EQ(user.cutColumns, std::vector<int>{});
  EXPECT_EQ(gProgramFileName[0], 0);  // cancelled
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } buttons[] = {{QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "キャンセル"}, {QMessageBox::Yes, "はい(&Y)"},
                 {QMessageBox::No, "いいえ(&N)"}};
  QMessageBox box;
  for (const auto& b : buttons) EXPECT_EQ(box.addButton(b.button)->text().toStdString(), b.text);
  delete app->Frame();
  gui::SetServices(nullptr);
}

}  // namespace
