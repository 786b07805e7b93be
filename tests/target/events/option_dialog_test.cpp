// The dialog reading of an option table, shown in a fake dialog: controls initialised from the
// variables, dependent controls enabled and disabled, values stored back on OK.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/messages.h"
#include "platform/host/host_text.h"
#include "target/events/option_dialog.h"
#include "tests/target/fake_dialog.h"

namespace {

struct Trace {
  uint8_t on;
  uint32_t address;
  uint16_t asid;
  uint8_t lock, fast, clock;
  uint16_t period, kind;
  uint32_t low;
  uint16_t pattern, patternMask;
  uint8_t byte;
};
Trace t;
int gApplyCalls = 0;
// How the apply callback fails: not at all, silently, with a probe library's text, or with an
// error word that names no message.
enum class ApplyFailure { kNone, kSilent, kProbe, kNoMessage } gApplyFails = ApplyFailure::kNone;
int gResetNotifies = 0;

int Apply(DialogControls*, uint32_t item, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  ++gApplyCalls;
  switch (gApplyFails) {
    case ApplyFailure::kNone: return 1;
    case ApplyFailure::kSilent: return 0;
    case ApplyFailure::kProbe:
      std::strcpy(gCustomMessage, "probe says no");
      gErrorFlag = 5;
      return 0;
    case ApplyFailure::kNoMessage:
      gErrorFlag = -2;
      return 0;
  }
  return 0;
}
// Notified, it puts the variables back and asks for the controls to be shown again.
int Reset(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_NOTIFY) return 1;
  ++gResetNotifies;
  t.address = 0x1234;
  return 0;
}

const OptionItem kTable[] = {
    {"TRG", 201, nullptr, OPT_BITS8, OPTF_ENABLES_NEXT, &t.on, nullptr, 1, nullptr},
    {nullptr, 202, nullptr, OPT_HEX32, 0, &t.address, nullptr, 0, nullptr},
    {"ASID", 203, nullptr, OPT_OFF16, OPTF_TAKES_NEXT | OPTF_ENABLES_NEXT, &t.asid, nullptr, 0xFFFF, nullptr},
    {nullptr, 204, nullptr, OPT_HEX16, 0, &t.asid, nullptr, 2, nullptr},
    {"LOCK", 205, nullptr, OPT_BITS8, OPTF_DISABLED, &t.lock, nullptr, 1, nullptr},
    {"FAST", 206, nullptr, OPT_BITS8, OPTF_RUN_END, &t.fast, nullptr, 1, nullptr},
    {"AUTO", 207, nullptr, OPT_RADIO8, OPTF_DISABLES_NEXT, &t.clock, nullptr, 0, nullptr},
    {"MANUAL", 208, nullptr, OPT_RADIO8, OPTF_ENABLES_NEXT, &t.clock, nullptr, 1, nullptr},
    {nullptr, 209, "T=", OPT_DEC16, 0, &t.period, nullptr, 0, nullptr},
    {"RD", 210, "Read", OPT_CHOICE16, OPTF_RUN_END, &t.kind, nullptr, 1, nullptr},
    {"WR", 210, "Write", OPT_CHOICE16, 0, &t.kind, nullptr, 2, nullptr},
    {nullptr, 211, nullptr, OPT_HEX32, 0, &t.low, nullptr, 2, nullptr},
    {nullptr, 212, nullptr, OPT_MASKED16, 0, &t.pattern, nullptr, 0, &t.patternMask},
    {nullptr, 213, nullptr, OPT_HEX8, 0, &t.byte, nullptr, 0, nullptr},
    {nullptr, 214, "V1.00", OPT_TEXT, 0, nullptr, nullptr, 0, nullptr},
    {nullptr, 215, nullptr, OPT_CALLBACK, 0, nullptr, Reset, 0, nullptr},
    {nullptr, 10, nullptr, OPT_CALLBACK, 0, nullptr, Apply, 0, nullptr},
};
constexpr uint16_t kCount = sizeof kTable / sizeof kTable[0];

class OptionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    t = Trace{};
    t.address = 0x1000;
    t.asid = 0xFFFF;
    t.kind = 2;
    t.low = 0x1234ABCD;
    t.pattern = 0x1204;
    t.patternMask = 0xFF0F;
    gApplyCalls = 0;
    gApplyFails = ApplyFailure::kNone;
    gResetNotifies = 0;
    gStatusCode = 0;
    gCustomMessage[0] = 0;
    dialog_.SetupWindow(controls_);
  }
  void TearDown() override {
    gErrorFlag = 0;
    gStatusCode = 0;
    gCustomMessage[0] = 0;
  }
  bool Enabled(uint16_t id) { return controls_[id].enabled; }
  int Click(uint16_t id) { return dialog_.Command(controls_, id, ControlNotify::Clicked); }

  FakeDialog controls_;
  TOptDialog dialog_{77, kCount, kTable};
};

TEST_F(OptionDialog, InitialisationShowsTheVariables) {
  EXPECT_EQ(controls_[202].text, "00001000");
  EXPECT_FALSE(controls_[203].checked);  // ASID off
  EXPECT_EQ(controls_[204].text, "FF");  // a 16-bit item of width 2 shows its low byte
  EXPECT_TRUE(controls_[207].checked);
  EXPECT_FALSE(controls_[208].checked);
  EXPECT_EQ(controls_[209].text, "T=0");
  EXPECT_EQ(controls_[210].choices, (std::vector<std::string>{"Read", "Write"}));
  EXPECT_EQ(controls_[210].selected, "Write");
  EXPECT_EQ(controls_[211].text, "CD");  // a 32-bit item of width 2: two digits of the low byte
  EXPECT_EQ(controls_[212].text, "12X4");
  EXPECT_EQ(controls_[213].text, "00");
  EXPECT_EQ(controls_[214].text, "V1.00");
}

TEST_F(OptionDialog, DependencyFlagsEnableAndDisableControls) {
  // TRG off: everything up to the run end is disabled, FAST is not in the run.
  for (uint16_t id : {202, 203, 204, 205}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(206));
  // AUTO checked disables what follows MANUAL.
  EXPECT_FALSE(Enabled(209));
  EXPECT_TRUE(Enabled(208));

  controls_[201].checked = true;
  Click(201);
  EXPECT_TRUE(Enabled(202));
  EXPECT_TRUE(Enabled(203));
  EXPECT_FALSE(Enabled(204));  // follows its ASID box, which is off
  EXPECT_FALSE(Enabled(205));  // always disabled

  controls_[203].checked = true;
  Click(203);
  EXPECT_EQ(t.asid, 0u);  // an off item stores 0 when checked
  EXPECT_TRUE(Enabled(204));
  EXPECT_FALSE(Enabled(205));

  controls_[203].checked = false;
  Click(203);
  EXPECT_EQ(t.asid, 0xFFFFu);
  EXPECT_FALSE(Enabled(204));

  controls_[207].checked = false;
  controls_[208].checked = true;
  Click(208);
  EXPECT_TRUE(Enabled(209));
  controls_[208].checked = false;
  controls_[207].checked = true;
  Click(207);
  EXPECT_FALSE(Enabled(209));

  controls_[201].checked = false;
  Click(201);
  for (uint16_t id : {202, 203, 204, 205}) EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(OptionDialog, OkStoresEveryControlAndApplies) {
  controls_[201].checked = true;
  controls_[202].text = "2000";
  controls_[203].checked = true;
  controls_[204].text = "3";
  controls_[207].checked = false;
  controls_[208].checked = true;
  controls_[209].text = "T=250";  // the label in front is not part of the value
  controls_[210].selected = "Read";
  controls_[212].text = "@10X1";
  controls_[213].text = "P 1234";  // a P expression, cut to the byte the item holds
  EXPECT_EQ(Click(10), 1);
  EXPECT_EQ(t.on, 1u);
  EXPECT_EQ(t.address, 0x2000u);
  EXPECT_EQ(t.asid, 3u);
  EXPECT_EQ(t.clock, 1u);
  EXPECT_EQ(t.period, 250u);
  EXPECT_EQ(t.kind, 1u);
  EXPECT_EQ(t.pattern, 9u);
  EXPECT_EQ(t.patternMask, 0xFFFDu);
  EXPECT_EQ(t.byte, 0x34u);
  EXPECT_EQ(gApplyCalls, 1);
}

TEST_F(OptionDialog, HexFieldsAreReadBackInHexWhateverTheConsoleRadix) {
  gRadix = 10;
  EXPECT_EQ(Click(10), 1);
  EXPECT_EQ(t.address, 0x1000u);  // shown as 00001000
  EXPECT_EQ(gRadix, 10);
  gRadix = 16;
}

TEST_F(OptionDialog, AnUncheckedOffBoxStoresItsOffValueAndSkipsItsField) {
  t.asid = 5;
  dialog_.SetupWindow(controls_);
  controls_[203].checked = false;
  controls_[204].text = "not a number";
  EXPECT_EQ(Click(10), 1);
  EXPECT_EQ(t.asid, 0xFFFFu);
}

TEST_F(OptionDialog, AFailedStoreKeepsTheDialogOpenAndSaysWhy) {
  controls_[202].text = "12G4";
  EXPECT_EQ(Click(10), TOptDialog::kStayOpen);
  EXPECT_EQ(gApplyCalls, 0);
  EXPECT_EQ(gStatusCode, 0x1000);  // the status bar shows the custom message
  EXPECT_EQ(host::Cp932ToUtf8(gCustomMessage), "\n データ指定が誤りです");

  // A text left from before is no reason of this store's.
  std::strcpy(gCustomMessage, "probe says no");
  EXPECT_EQ(Click(10), TOptDialog::kStayOpen);
  EXPECT_EQ(host::Cp932ToUtf8(gCustomMessage), "\n データ指定が誤りです");

  controls_[202].text = "1240";
  gApplyFails = ApplyFailure::kSilent;
  EXPECT_EQ(Click(10), TOptDialog::kStayOpen);  // the apply callback refused
  // An error word that names no message is shown as message 1.
  gApplyFails = ApplyFailure::kNoMessage;
  gStatusCode = 0;
  EXPECT_EQ(Click(10), TOptDialog::kStayOpen);
  EXPECT_EQ(gStatusCode, 0x1000);
  EXPECT_EQ(host::Cp932ToUtf8(gCustomMessage), "\n データ指定が誤りです");
  gApplyFails = ApplyFailure::kNone;
  EXPECT_EQ(Click(10), 1);
  EXPECT_EQ(t.address, 0x1240u);
}

TEST_F(OptionDialog, AFocusedOkButtonIsNoOk) {
  EXPECT_EQ(dialog_.Command(controls_, kControlOk, ControlNotify::FocusGained), TOptDialog::kStayOpen);
  EXPECT_EQ(gApplyCalls, 0);
}

TEST_F(OptionDialog, AStoreTheProbeRefusedEndsAsCancelled) {
  // Nothing was applied: no caller may take the dialog's end for an OK.
  gApplyFails = ApplyFailure::kProbe;
  EXPECT_EQ(Click(10), 0);
  EXPECT_STREQ(gCustomMessage, "probe says no");
}

TEST_F(OptionDialog, ANotificationThatFailsShowsTheVariablesAgain) {
  controls_[202].text = "9999";
  Click(215);
  EXPECT_EQ(gResetNotifies, 1);
  EXPECT_EQ(controls_[202].text, "00001234");
  EXPECT_EQ(controls_[210].choices.size(), 2u);  // the combo keeps its list
}

TEST_F(OptionDialog, CancelAndHelp) {
  EXPECT_EQ(Click(9), TOptDialog::kStayOpen);
  EXPECT_EQ(controls_.helpCalls, std::vector<uint16_t>{77});
  controls_[202].text = "5555";
  EXPECT_EQ(Click(11), 0);
  EXPECT_EQ(t.address, 0x1000u);
}

TEST(RunOptionDialog, ModalThroughTheHost) {
  static const OptionItem table[] = {
      {nullptr, 135, nullptr, OPT_HEX32, 0, &t.address, nullptr, 0, nullptr},
      {nullptr, 136, "PC", OPT_TEXT, 0, nullptr, nullptr, 0, nullptr},
  };
  t.address = 0x10;
  EXPECT_EQ(RunOptionDialog(110, 93, 2, table), 0);  // no window layer: cancelled

  ScriptedDialogHost ok([](FakeDialog& c, TOptDialog& d) {
    EXPECT_EQ(gErrorFlag, 0);
    EXPECT_EQ(gCustomMessage[0], 0);
    EXPECT_EQ(c[135].text, "00000010");
    EXPECT_EQ(c[136].text, "PC");
    c[135].text = "20";
    return d.Command(c, kControlOk, ControlNotify::Clicked);
  });
  gErrorFlag = 1;
  std::strcpy(gCustomMessage, "old");
  EXPECT_EQ(RunOptionDialog(110, 93, 2, table), 1);
  EXPECT_EQ(ok.lastDialogId, 110);
  EXPECT_EQ(t.address, 0x20u);
}

}  // namespace
