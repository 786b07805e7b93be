// The tool-bar editor and the about box offscreen: the editor's buttons and keys, its result on
// the tool bar and through the project file into the next start; the about box's texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>

#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "frontend/toolbar_dialogs.h"
#include "resources/button_images.h"
#include "resources/toolbar_catalogue.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

class Answering : public gui::Services {
 public:
  int MessageBox(QWidget*, const char*, const char*, unsigned) override { return host::kAnswerOk; }
  int RunDialog(QDialog& dialog) override {
    dialog.show();
    QApplication::processEvents();
    std::filesystem::create_directories(ORV_ARTIFACTS);
    dialog.grab().save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/dialog" + std::to_string(++shots) + ".png"));
    if (act) act(dialog);
    return dialog.result();
  }
  std::function<void(QDialog&)> act;
  int shots = 0;
};

std::vector<int16_t> Configured() {
  std::vector<int16_t> ids;
  for (int i = 0; gToolBarButtons[i] != -2; ++i) ids.push_back(gToolBarButtons[i]);
  return ids;
}

// The tool bar's entries as the frame shows them: command ids, -1 for a separator.
std::vector<int16_t> Shown(TMDIApp& app) {
  std::vector<int16_t> ids;
  for (QAction* a : app.ToolBar()->actions()) ids.push_back(a->isSeparator() ? -1 : static_cast<int16_t>(a->data().toInt()));
  return ids;
}

class ToolBarDialogsTest : public ::testing::Test {
 protected:
  void Start() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
    if (!std::filesystem::exists("QOVNB85EX.XPJ")) WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
    app_ = MakeProgram(&answers_);
    ASSERT_NE(app_, nullptr);
    app_->InitMainWindow();
    ASSERT_TRUE(UntilWindowsBuilt());
  }
  void TearDown() override {
    if (app_) delete app_->Frame();  // its windows with it
    app_.reset();
    gui::SetServices(nullptr);
  }
  Answering answers_;
  std::unique_ptr<TMDIApp> app_;
};

const std::vector<int16_t> kDefault = {406, 407, -1, 411, 413, 414, 415, 416, -1, 422, 423, -1, 419, -1, 420};

TEST_F(ToolBarDialogsTest, ResetThenOkGivesTheDefaultBarWhichTheNextStartReadsBack) {
  Start();
  const std::vector<int16_t> before = {406, 407, -1, 411, 413, 414, 415, 416, -1, 422, 423};
  ASSERT_EQ(Configured(), before);
  ASSERT_EQ(Shown(*app_), before);
  // Cancel leaves everything as it was.
  answers_.act = [](QDialog& d) {
    dynamic_cast<TCustomDialog&>(d).CmReset();
    d.reject();
  };
  app_->Frame()->MenuAction(402)->trigger();
  EXPECT_EQ(Configured(), before);
  answers_.act = [](QDialog& d) {
    auto& editor = dynamic_cast<TCustomDialog&>(d);
    editor.CmReset();
    editor.CmOk();
  };
  app_->Frame()->UpdateCommandStates();
  ASSERT_TRUE(app_->Frame()->MenuAction(402)->isEnabled());
  app_->Frame()->MenuAction(402)->trigger();
  EXPECT_EQ(Configured(), kDefault);
  EXPECT_EQ(Shown(*app_), kDefault);
  EXPECT_TRUE(app_->Frame()->DecorationShown(gui::UMDIFrame::kToolBarId));
  // The next start builds the same bar from the project file.
  app_->Frame()->close();
  EXPECT_NE(ReadTestFile("QOVNB85EX.XPJ").find("Tool Bar=5,406,407,-1,411,413,414,415,416,-1,422,423,-1,419,-1,420\r\n"),
            std::string::npos);
  delete app_->Frame();
  app_.reset();
  gToolBarButtons[0] = -2;
  Start();
  EXPECT_EQ(Configured(), kDefault);
  EXPECT_EQ(Shown(*app_), kDefault);
}

TEST_F(ToolBarDialogsTest, TheEditorsButtonsAndKeysChangeTheList) {
  Start();
  std::vector<int16_t> result;
  answers_.act = [&](QDialog& d) {
    auto& editor = dynamic_cast<TCustomDialog&>(d);
    QListWidget* catalogue = editor.Catalogue().List();
    QListWidget* bar = editor.Bar().List();
    auto* description = qobject_cast<QLabel*>(editor.Control(100));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text().toStdString(), "ｾﾊﾟﾚｰﾀ");  // the catalogue's first entry is selected
    ASSERT_EQ(catalogue->count(), 29);
    EXPECT_EQ(catalogue->item(0)->text().toStdString(), "- ｾﾊﾟﾚｰﾀ -");
    EXPECT_EQ(catalogue->item(1)->text().toStdString(), "ﾛｰﾄﾞ");
    EXPECT_FALSE(catalogue->item(1)->icon().isNull());
    // Adding the same button twice puts it there twice, after the selection.
    bar->setCurrentRow(0);
    catalogue->setFocus();
    catalogue->setCurrentRow(3);  // 実行
    editor.CmAdd();
    editor.CmAdd();
    EXPECT_EQ(editor.Bar().Ids(), (std::vector<int16_t>{406, 411, 411, 407, -1, 411, 413, 414, 415, 416, -1, 422, 423}));
    EXPECT_EQ(bar->currentRow(), 2);
    // Ctrl+G in the catalogue does nothing; in the bar it deletes the selected button.
    QTest::keyClick(catalogue, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(bar->count(), 13);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(bar->count(), 12);
    EXPECT_EQ(bar->currentRow(), 2);
    // Up and down trade places with the neighbour; Ctrl+E moves the selection up.
    editor.CmUp();
    EXPECT_EQ(editor.Bar().IdAt(1), 407);
    EXPECT_EQ(bar->currentRow(), 1);
    QTest::keyClick(bar, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(bar->currentRow(), 0);
    editor.CmUp();  // the first item stays
    EXPECT_EQ(editor.Bar().IdAt(0), 406);
    bar->setCurrentRow(bar->count() - 1);
    editor.CmDown();  // so does the last
    EXPECT_EQ(editor.Bar().IdAt(bar->count() - 1), 423);
    // With the last item selected, Down is greyed and Up is not.
    EXPECT_FALSE(editor.Control(107)->isEnabled());
    EXPECT_TRUE(editor.Control(106)->isEnabled());
    // Delete takes all but the last remaining item.
    for (int i = 0; i < 20; ++i) QTest::keyClick(bar, Qt::Key_Delete);
    EXPECT_EQ(editor.Bar().Ids(), std::vector<int16_t>{406});
    // The bar takes 63 entries at most.
    catalogue->setFocus();
    catalogue->setCurrentRow(0);
    for (int i = 0; i < 70; ++i) editor.CmAdd();
    EXPECT_EQ(bar->count(), 63);
    editor.CmOk();
    result = Configured();
  };
  app_->Frame()->MenuAction(402)->trigger();
  ASSERT_EQ(result.size(), 63u);
  EXPECT_EQ(result[0], 406);
  EXPECT_EQ(gToolBarButtons[63], -2);
  EXPECT_EQ(Shown(*app_).size(), 63u);
}

// Every button either bar can hold has a drawn image of its own, and the program and its windows
// carry the program's icon.
TEST_F(ToolBarDialogsTest, EveryButtonHasItsOwnImageAndTheFrameTheProgramsIcon) {
  Start();
  std::vector<uint16_t> ids;
  for (const int16_t* e = resources::kToolBarCatalogue; *e != resources::kToolBarEnd; ++e)
    if (*e > 0) ids.push_back(static_cast<uint16_t>(*e));
  for (QAction* a : app_->Frame()->findChild<gui::UControlBar*>(QStringLiteral("bar32042"))->actions())
    if (!a->isSeparator()) ids.push_back(static_cast<uint16_t>(a->data().toUInt()));
  ASSERT_GT(ids.size(), 40u);
  std::vector<QImage> looks;
  for (uint16_t id : ids) {
    ASSERT_NE(resources::FindButtonImage(id), nullptr) << id;
    QImage look = gui::ButtonIcon(id).pixmap(16, 16).toImage();
    if (std::find(looks.begin(), looks.end(), look) == looks.end()) looks.push_back(look);
  }
  EXPECT_GT(looks.size(), 38u);  // a few commands share a picture (Watch, the breakpoint)
  EXPECT_FALSE(app_->Frame()->windowIcon().isNull());
  EXPECT_EQ(app_->Frame()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  app_->Frame()->resize(900, 600);
  QApplication::processEvents();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  app_->Frame()->grab().save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/frame_with_bars.png"));
  gui::ProgramIcon().pixmap(64, 64).save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/program_icon.png"));
}

TEST_F(ToolBarDialogsTest, TheAboutBoxShowsTheVersionBlocksTexts) {
  Start();
  std::vector<std::string> texts;
  answers_.act = [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "ORVENTAについて");
    for (QLabel* l : d.findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    d.accept();
  };
  app_->Frame()->UpdateCommandStates();
  ASSERT_TRUE(app_->Frame()->MenuAction(530)->isEnabled());
  app_->Frame()->MenuAction(530)->trigger();
  EXPECT_EQ(texts, (std::vector<std::string>{"ORVENTA-ZO85R-LX", "1.00", "Copyright (C) 2026 Orventa Tools"}));
}

}  // namespace
