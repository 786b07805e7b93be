// The probe's settings dialogs in a fake dialog built from their templates: the controls each
// shows, what a click changes, and what OK sends to the simulated probe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/host/host_text.h"
#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"
#include "target/events/access_break_settings.h"
#include "target/events/environment_settings.h"
#include "target/events/event_settings.h"
#include "target/events/trace_mode_settings.h"
#include "tests/target/fake_dialog.h"
#include "tests/target/target_session.h"

namespace {

using qmx::get_u16;
using qmx::get_u32;
using qmx_test::Call;

// Each test gives ScriptedDialogHost a script and calls a settings function with SETTINGS_DIALOG;
// the host builds the fake dialog, has it set up and runs the script on it. The script puts values
// into the controls as a user would, and Click, Choose and Check pass the matching notification to
// the dialog. What OK sent is then read back from the probe's journal and decoded field by field.
// The probe and the host copies of its settings are shared state, so the fixture starts a session
// before each test.
std::string Cp932(const char* utf8) { return host::Utf8ToCp932(utf8); }


// Sends the notification only and leaves the box as it is, so a script sets checked first. The
// result is Command's own, which a script returns after OK as the result of the whole dialog.
int Click(FakeDialog& c, TOptDialog& d, uint16_t id) {
  return d.Command(c, id, ControlNotify::Clicked);
}
// The selection is stored before the notification because the dialog reads it back from the
// control. Nothing compares the text with the choices on offer, so a misspelt one is selected all
// the same.
int Choose(FakeDialog& c, TOptDialog& d, uint16_t id, const char* utf8) {
  c[id].selected = Cp932(utf8);
  return d.Command(c, id, ControlNotify::SelectionChanged);
}
// The new state has to be in the control before the click is reported, as the fake does not toggle
// boxes by itself.
int Check(FakeDialog& c, TOptDialog& d, uint16_t id, bool on) {
  c[id].checked = on;
  return Click(c, d, id);
}

class SettingsDialogTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
  }
};

// An access break point: switched on, given an address and the kind DW, with an ASID.
int EditAccessBreak(FakeDialog& c, TOptDialog& d) {
  EXPECT_FALSE(c[110].checked);
  EXPECT_FALSE(c[111].enabled) << "a point's controls follow its switch";
  EXPECT_EQ(c[113].choices.size(), 4u);
  EXPECT_EQ(c[113].selected, Cp932("命令実行(IE)"));
  Check(c, d, 110, true);
  EXPECT_TRUE(c[111].enabled);
  EXPECT_FALSE(c[114].enabled) << "no data for an execution break";
  EXPECT_FALSE(c[119].enabled) << "the ASID value follows its box";
  // Typed numbers are hexadecimal without a prefix: this text reaches the probe as 0x100000.
  c[111].text = "100000";
  // Going from an execution break to a data write is what enables the data controls 114 and 116.
  Choose(c, d, 113, "ﾃﾞｰﾀﾗｲﾄ(DW)");
  EXPECT_TRUE(c[114].enabled);
  EXPECT_TRUE(c[116].enabled);
  Check(c, d, 118, true);
  EXPECT_TRUE(c[119].enabled);
  c[119].text = "07";
  return Click(c, d, kControlOk);
}

TEST_F(SettingsDialogTest, AccessBreakDialogSendsWhatWasChosen) {
  ScriptedDialogHost host(EditAccessBreak);
  EXPECT_EQ(AccessBreakSettings(nullptr, 0, SETTINGS_DIALOG, 0), 1);
  EXPECT_EQ(host.lastDialogId, 130);
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_ACCESS_BREAK);
  // The size is asserted, not just expected: an empty record would leave the reads below without
  // memory behind them.
  ASSERT_EQ(block.size(), QMX_ACCESS_BREAK_SIZE);
  const uint8_t* p1 = block.data() + QMX_ABP_ENTRY_1;
  EXPECT_EQ(get_u16(p1, QMX_ABP_KIND), QMX_ABP_WRITE);
  EXPECT_EQ(get_u32(p1, QMX_ABP_ADDRESS), 0x100000u);
  EXPECT_EQ(get_u16(p1, QMX_ABP_ASID), 7);
}

TEST_F(SettingsDialogTest, AStoreTheProbeRefusesEndsTheDialogAsCancelled) {
  // Script is a plain function pointer, so the lambda can capture nothing and reaches the probe
  // through global functions. The failure is set once the dialog is open, so that the store made
  // by OK meets it.
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    qmx_test::FailCall(Call::kSetDataEx, QMX_ERR_DATA_KIND);
    return EditAccessBreak(c, d);
  });
  EXPECT_EQ(AccessBreakSettings(nullptr, 0, SETTINGS_DIALOG, 0), 0);
  // The host copy is the probe's again.
  EXPECT_EQ(gAccessBreaks.points[0].kind, QMX_ABP_OFF);
  EXPECT_EQ(AccessBreakSettings(nullptr, 1, SETTINGS_TRANSFER, 2), 0) << "no point is set";
}

TEST_F(SettingsDialogTest, EventDialogShowsTheChosenActionsPoints) {
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    EXPECT_EQ(c[126].choices.size(), 11u);
    EXPECT_EQ(c[126].selected, Cp932("ﾌﾞﾚｰｸ    "));
    EXPECT_TRUE(c[142].enabled) << "IR4: 8 execution points make 4 ranges";
    // The box is set without a click, so the dialog has to pick it up itself when the action
    // changes.
    c[131].checked = true;  // BRK: IP1
    // All actions share the boxes 131 and up. A change of action puts away the ticks of the old
    // one and shows those of the new: IP1 goes here and is back when the break action is chosen
    // again below.
    Choose(c, d, 126, "SEQ器ｸﾘｱ ");
    EXPECT_FALSE(c[131].checked);
    EXPECT_FALSE(c[149].enabled) << "no sequencer condition for the clear";
    Choose(c, d, 126, "ﾄﾚｰｽ開始 ");
    EXPECT_TRUE(c[149].enabled);
    c[132].checked = true;  // TRST: IP2
    Choose(c, d, 126, "ﾌﾞﾚｰｸ    ");
    EXPECT_TRUE(c[131].checked) << "the break action kept its point";
    return Click(c, d, kControlOk);
  });
  EXPECT_EQ(EventSettings(nullptr, 0, SETTINGS_DIALOG, 0xFFFFFFFF), 1);
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_ACTIONS);
  ASSERT_EQ(block.size(), QMX_EVENT_ACTIONS_SIZE);
  // Points are bits: IP1 is bit 0 and gives 1 in slot 0, the break action, while IP2 is bit 1 and
  // gives 2 in slot 6, the trace start.
  EXPECT_EQ(get_u16(block.data(), QMX_EVA_IP), 1);
  EXPECT_EQ(get_u16(block.data(), 6 * QMX_EVA_SLOT_SIZE + QMX_EVA_IP), 2);
  EXPECT_EQ(EventSettings(nullptr, 0, SETTINGS_TRANSFER, 2), 1) << "a break event is set";
}

TEST_F(SettingsDialogTest, EventPointDialogOffersAccessFieldsOnlyForAccessPoints) {
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    EXPECT_EQ(c[118].choices,
              (std::vector<std::string>{"EVI1", "EVI2", "EVI3", "EVI4", "EVI5", "EVI6", "EVI7", "EVI8", "EVA1", "EVA2",
                                        "EVA3", "EVA4"}));
    EXPECT_FALSE(c[121].enabled);
    // The point is chosen before its fields are filled, since the same controls serve whichever
    // point list 118 shows.
    Choose(c, d, 118, "EVA2");
    Check(c, d, 119, true);
    EXPECT_TRUE(c[121].enabled);
    c[120].text = "100300";
    c[121].text = "55";
    return Click(c, d, kControlOk);
  });
  EXPECT_EQ(EventPointSettings(nullptr, 0, SETTINGS_DIALOG, 3), 1);
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_EVENT_POINTS);
  ASSERT_EQ(block.size(), QMX_EVENT_POINTS_SIZE);
  // EVA2 is the second access point, so its entry lies one entry size behind the start of the
  // access points.
  const uint8_t* eva2 = block.data() + QMX_EVP_ACCESS + QMX_EVP_SIZE;
  EXPECT_EQ(get_u16(eva2, QMX_EVP_IN_USE), 1);
  EXPECT_EQ(get_u32(eva2, QMX_EVP_ADDRESS), 0x100300u);
  EXPECT_EQ(get_u32(eva2, QMX_EVP_DATA), 0x55u);
}

// Partial trace conditions: No keeps the dialog open, Yes sends them.
TEST_F(SettingsDialogTest, TraceModeDialogAsksBeforeItSendsPartialConditions) {
  // This script runs twice, each time in a new dialog. Its opening checks hold the second time
  // only if the edits refused by the first answer were not kept.
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    EXPECT_TRUE(c[221].checked);
    EXPECT_TRUE(c[203].checked);
    EXPECT_FALSE(c[205].enabled) << "no start address while the start is FORCE";
    c[204].checked = true;
    Click(c, d, 204);
    EXPECT_FALSE(c[203].checked);
    EXPECT_TRUE(c[205].enabled);
    c[205].text = "100000";
    c[230].checked = false;  // INT
    c[201].checked = false;
    // The fake knows no radio groups, so the script clears 201 and sets 202 itself before it
    // reports the click.
    c[202].checked = true;
    Click(c, d, 202);
    EXPECT_FALSE(c[201].checked) << "one radio button of a group";
    return Click(c, d, kControlOk);
  });
  session_->SetQuestionAnswer(false);
  // With an empty journal, a trace mode record found after the call can only come from this
  // dialog.
  qmx_test::ClearJournal();
  // With No, OK returns 0 from Command, which would leave a real dialog open; the scripted host
  // ends there and passes the 0 on.
  EXPECT_EQ(TraceModeSettings(nullptr, 0, SETTINGS_DIALOG, 0), 0);
  EXPECT_TRUE(qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE).empty());
  session_->SetQuestionAnswer(true);
  EXPECT_EQ(TraceModeSettings(nullptr, 0, SETTINGS_DIALOG, 0), 1);
  std::vector<uint8_t> block = qmx_test::LastSentRecord(Call::kSetDataEx, QMX_KIND_TRACE_MODE);
  ASSERT_EQ(block.size(), QMX_TRACE_MODE_SIZE);
  EXPECT_EQ(get_u16(block.data(), QMX_TRC_MODE), 1);
  EXPECT_EQ(get_u16(block.data(), QMX_TRC_START_AT_ADDRESS), 1);
  EXPECT_EQ(get_u32(block.data(), QMX_TRC_START_ADDRESS), 0x100000u);
  EXPECT_EQ(get_u32(block.data(), QMX_TRC_CONDITIONS), QMX_TRC_ALL & ~QMX_TRC_INT);
}

TEST_F(SettingsDialogTest, CpuEnvironmentDialogShowsTheProbesReadOnlyFieldsDisabled) {
  ScriptedDialogHost host([](FakeDialog& c, TOptDialog& d) {
    EXPECT_FALSE(c[104].enabled) << "COMBO";
    EXPECT_FALSE(c[115].enabled) << "CNMI0";
    EXPECT_EQ(c[103].choices.size(), 8u);
    Choose(c, d, 103, "1MHz");
    Check(c, d, 113, true);
    return Click(c, d, kControlOk);
  });
  EXPECT_EQ(CpuEnvironmentSettings(nullptr, 0, SETTINGS_DIALOG, 0), 1);
  std::vector<uint8_t> env = qmx_test::LastSentRecord(Call::kSetEnv);
  ASSERT_EQ(env.size(), QMX_ENV_SETTINGS_SIZE);
  // The choice "1MHz" is stored as the code 4, not as a frequency, and the ticked box 113 as the
  // value 2 in the next word.
  EXPECT_EQ(get_u16(env.data(), 2), 4) << "JTAG1M";
  EXPECT_EQ(get_u16(env.data(), 4), 2) << "NMI1";
}

}  // namespace
