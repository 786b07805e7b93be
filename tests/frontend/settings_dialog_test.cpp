// The probe's settings dialogs in the program offscreen: opened from the menu, changed with real
// mouse clicks through the window layer's dialog service, and applied to the simulated probe.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/mdi_app.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "platform/probe/qmx_test_control.h"
#include "target/events/access_break_settings.h"
#include "target/events/option_tables.h"
#include "target/events/trace_mode_settings.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/program_in_process.h"

namespace {

// Answers every dialog with what the test does in it, and keeps a picture of each (in the build's
// artifacts folder).
class DialogUser : public gui::Services {
 public:
  int RunDialog(QDialog& dialog) override {
    dialog.show();
    QApplication::processEvents();
    titles.push_back(dialog.windowTitle().toStdString());
    std::filesystem::create_directories(ORV_ARTIFACTS);
    dialog.grab().save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/settings_dialog" +
                                              std::to_string(titles.size()) + ".png"));
    if (act) act(dialog);
    return dialog.result();
  }
  int MessageBox(QWidget*, const char*, const char*, unsigned) override { return host::kAnswerOk; }
  std::function<void(QDialog&)> act;
  std::vector<std::string> titles;
};

template <class W>
W* Find(QDialog& d, const char* text) {
  for (W* w : d.findChildren<W*>())
    if (w->text() == QString::fromUtf8(text)) return w;
  ADD_FAILURE() << "no control " << text;
  return nullptr;
}

// A check box takes clicks on its box and label only: the click goes near its left edge.
void ClickButton(QDialog& d, const char* text) {
  if (auto* b = Find<QAbstractButton>(d, text)) QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}


TEST(SettingsDialogs, OpenedFromTheMenuChangedByClicksAndAppliedToTheProbe) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
  WriteTestFile("QOVNB85EX.XPJ", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
  WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
  qmx_test::ResetProbe();
  DialogUser user;
  std::unique_ptr<TMDIApp> app = MakeProgram(&user);
  ASSERT_NE(app, nullptr);
  app->InitMainWindow();
  ASSERT_TRUE(UntilWindowsBuilt());
  OV_Frame* frame = app->Frame();

  // 設定 CPU環境: AUTO on, the JTAG clock 1MHz, then OK.
  user.act = [](QDialog& d) {
    ClickButton(d, "自動実行(AUTO)");
    auto* clocks = d.findChildren<QComboBox*>().value(0);
    ASSERT_NE(clocks, nullptr);
    clocks->setCurrentIndex(clocks->findText("1MHz"));
    ClickButton(d, "OK");
  };
  frame->UpdateCommandStates();
  ASSERT_TRUE(frame->MenuAction(513)->isEnabled());
  frame->MenuAction(513)->trigger();
  ASSERT_EQ(user.titles.size(), 1u);
  EXPECT_EQ(user.titles[0], "CPU環境設定");
  std::vector<uint8_t> env = qmx_test::LastSentRecord(qmx_test::Call::kSetEnv);
  ASSERT_EQ(env.size(), QMX_ENV_SETTINGS_SIZE);
  EXPECT_EQ(qmx::get_u16(env.data(), 0), 1) << "AUTO";
  EXPECT_EQ(qmx::get_u16(env.data(), 2), 4) << "1MHz";

  // Events: the break action takes IP1, the trace start IP2 (chosen in the list), then OK.
  user.act = [](QDialog& d) {
    ClickButton(d, "IP1");
    auto* actions = d.findChildren<QListWidget*>().value(0);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->count(), 11);
    actions->setCurrentRow(6);
    EXPECT_FALSE(Find<QCheckBox>(d, "IP1")->isChecked()) << "the trace start has no point yet";
    ClickButton(d, "IP2");
    ClickButton(d, "OK");
  };
  qmx_test::ClearJournal();
  frame->Commands().Run(516);
  ASSERT_EQ(user.titles.size(), 2u);
  EXPECT_EQ(user.titles[1], "ｲﾍﾞﾝﾄ設定");
  std::vector<uint8_t> actions = qmx_test::LastSentRecord(qmx_test::Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS);
  int writes = 0;
  for (const auto& e : qmx_test::Journal()) writes += e.call == qmx_test::Call::kSetDataEx;
  EXPECT_EQ(writes, 1) << "one OK, one write";
  ASSERT_EQ(actions.size(), QMX_EVENT_ACTIONS_SIZE);
  EXPECT_EQ(qmx::get_u16(actions.data(), QMX_EVA_IP), 1);
  EXPECT_EQ(qmx::get_u16(actions.data(), 6 * QMX_EVA_SLOT_SIZE + QMX_EVA_IP), 2);

  // The other dialogs open with their titles and close with Cancel, sending nothing.
  user.act = [](QDialog& d) { ClickButton(d, "キャンセル"); };
  qmx_test::ClearJournal();
  for (uint16_t id : {512, 517, 510, 481}) frame->Commands().Run(id);
  // The access break and bus trace dialogs have no menu item of the frame's.
  RunGuardedRegion(AfterAbort::Skip, [] {
    AccessBreakSettings(nullptr, 0, SETTINGS_DIALOG, 0);
    BusTraceSettings(nullptr, 0, SETTINGS_DIALOG, 0);
  });
  EXPECT_EQ(std::vector<std::string>(user.titles.begin() + 2, user.titles.end()),
            (std::vector<std::string>{"ｴﾐｭﾚｰｼｮﾝROM設定", "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄの設定", "ﾄﾚｰｽｱﾄﾞﾚｽ設定", "ﾄﾚｰｽﾓｰﾄﾞの設定",
                                      "ｱｸｾｽﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", "ﾊﾞｽﾄﾚｰｽﾓｰﾄﾞ設定"}));
  for (const auto& e : qmx_test::Journal())
    EXPECT_TRUE(e.call != qmx_test::Call::kSetDataEx && e.call != qmx_test::Call::kSetTrigPointEx)
        << qmx_test::CallName(e.call);
  gui::SetServices(nullptr);
}

}  // namespace
