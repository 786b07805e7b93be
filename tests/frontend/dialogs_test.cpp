// The dialogs offscreen in the whole program, on a GCC program stopped at a breakpoint: each is
// opened the way a user opens it, answered through the window layer's dialog service (one with
// real key events), and what it changed is read back from the console, the views and the
// project file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <functional>

#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "frontend/code_windows.h"
#include "frontend/combo_history.h"
#include "frontend/dialogs.h"
#include "frontend/frame.h"
#include "frontend/inspect_window.h"
#include "frontend/main_window.h"
#include "frontend/memo_window.h"
#include "frontend/memory_window.h"
#include "frontend/target_views.h"
#include "ioview/io_detail_pane.h"
#include "ioview/io_window.h"
#include "target/memory/memory_access.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/template_dialog.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/program_in_process.h"

namespace {

// Shows each dialog, keeps its title and a picture of it, and lets the test act in it; a dialog
// still open after that is closed as if by the window's close box.
class DialogUser : public gui::Services {
 public:
  // The dialog is shown without an event loop of its own, so the code that opened it is still
  // waiting here while the test acts. Whatever opened the dialog therefore returns only after it
  // has been answered and closed, which is why tests can check results straight after the key or
  // command that opened it.
  int RunDialog(QDialog& dialog) override {
    dialog.show();
    QApplication::processEvents();
    titles.push_back(dialog.windowTitle().toStdString());
    std::filesystem::create_directories(ORV_ARTIFACTS);
    // The number in the picture's name is the count of titles just after this one was added, so it
    // starts at 1. A test that clears titles starts again from dialog1.png and overwrites its
    // earlier pictures.
    dialog.grab().save(QString::fromStdString(std::string(ORV_ARTIFACTS) + "/dialog" + std::to_string(titles.size()) + ".png"));
    std::function<void(QDialog&)> now;
    // The action is taken out before it runs, so it answers one dialog only. That also lets a
    // running action store its successor in act without destroying itself, as the inspect dialog
    // test does. With no action left, the next dialog is just shown and closed.
    now.swap(act);
    if (now) now(dialog);
    // This must be read before done() hides the dialog. It tells a dialog the test's input closed
    // from one that refused the input or was left alone.
    stayedOpen = dialog.isVisible();
    // 0 is QDialog::Rejected, so a dialog closed here counts as cancelled for its opener.
    if (stayedOpen) dialog.done(0);
    return dialog.result();
  }
  // Message boxes are answered with OK at once, because nothing could press a button while the
  // test itself is running. Their text is kept as UTF-8 so that tests can compare it with
  // literals.
  int MessageBox(QWidget*, const char* text, const char*, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  void Beep() override { ++beeps; }
  void Help(const char*, int context) override { helps.push_back(context); }
  // The answer to the next dialog only. It has to be set before the step that opens the dialog.
  std::function<void(QDialog&)> act;
  std::vector<std::string> titles, boxes;
  std::vector<int> helps;
  // Describes the last dialog only, since each RunDialog overwrites it.
  bool stayedOpen = false;
  int beeps = 0;
};

// Finds a control by its template id and checks its class. A dialog that is no UDialog, an unknown
// id and a control of another class all give null and one recorded failure. The failure does not
// end the test, so a caller that goes on to use the pointer relies on the id being right.
template <class W>
W* ControlOf(QDialog& d, uint16_t id) {
  auto* u = dynamic_cast<gui::UDialog*>(&d);
  W* w = u ? qobject_cast<W*>(u->Control(id)) : nullptr;
  EXPECT_NE(w, nullptr) << "control " << id;
  return w;
}

// Sets the text directly, without key events, so neither focus nor selection matters. The combo
// box is tried without ControlOf because a mismatch is normal there and would be recorded as a
// failure. Only when the control is no line edit either does the test fail.
void SetField(QDialog& d, uint16_t id, const char* utf8) {
  if (auto* box = qobject_cast<QComboBox*>(dynamic_cast<gui::UDialog&>(d).Control(id))) box->setEditText(QString::fromUtf8(utf8));
  else if (auto* edit = ControlOf<QLineEdit>(d, id)) edit->setText(QString::fromUtf8(utf8));
}

// The point near the top left corner is deliberate: a check box or radio button reacts only over
// its mark and label, and the centre of a wide one can lie outside both.
void Click(QDialog& d, uint16_t id) { QTest::mouseClick(ControlOf<QAbstractButton>(d, id), Qt::LeftButton, {}, QPoint(8, 6)); }
constexpr uint16_t kOk = 10;

// The entries of a combo box, top first.
std::vector<std::string> Entries(QDialog& d, uint16_t id) {
  // Stays empty when the control is missing, which ControlOf has already recorded as a failure.
  std::vector<std::string> out;
  QComboBox* box = ControlOf<QComboBox>(d, id);
  for (int i = 0; box && i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// Each test gets a fresh program and a fresh DialogUser. The program holds a pointer to user_ from
// StartProgram until EndProgram clears the services, so user_ has to live past TearDown, which a
// member of the fixture does.
class DialogsTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  using CommandWindowSession::Run;  // not the test's own Run
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteDemoFiles(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ"));
    // An ASSERT inside StartProgram only leaves StartProgram. The wrapper makes SetUp stop too, so
    // that no command is typed into a window that was not built.
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_));
    // Run returns once the prompt is back below the echo, so each command has finished before the
    // next is typed. After G that means the target has stopped again.
    for (std::string line : {"L dbg.elf", "BP walk", "G"}) ASSERT_TRUE(Run(line)) << line << "\n" << Shown();
  }
  // Runs while user_ still exists, so windows being deleted can still reach the dialog service.
  void TearDown() override { EndProgram(); }

  void ToCommandWindow() { Show(kCommandKind); }
  // Reads the file on disk, not the settings in memory, so a changed setting shows only after it
  // was saved. The result runs from the first occurrence of key to the end of that line, or of the
  // file if no line break follows, and is empty if key does not occur.
  std::string ProjectLine(const char* key) {
    std::string project = ReadTestFile("QOVNB85EX.XPJ");
    size_t at = project.find(key);
    return at == std::string::npos ? "" : project.substr(at, project.find_first_of("\r\n", at) - at);
  }

  DialogUser user_;
};

TEST_F(DialogsTest, TheBreakpointDialogTypedIntoSetsAPassCountThatBPLists) {
  auto* breaks = Show(kBreakKind);
  user_.act = [](QDialog& d) {

    // The keys go to whatever has the focus, not to a control found by id. This way the test also
    // covers which field has the focus at first and where Tab leads.
    QTest::keyClicks(QApplication::focusWidget(), "main");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "3");  // replaces the "1" the field offers
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  Key(breaks, Qt::Key_Insert);
  ASSERT_EQ(user_.titles, std::vector<std::string>{"ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定"});
  EXPECT_FALSE(user_.stayedOpen);
  ASSERT_TRUE(Run("BP"));
  std::string shown = Shown();
  size_t at = shown.find("main");
  ASSERT_NE(at, std::string::npos) << shown;
  // Cuts out the one row that holds "main", from the line break before it to the one after it, so
  // that a 3 in another row cannot satisfy the check.
  EXPECT_NE(shown.substr(shown.rfind('\n', at), shown.find('\n', at) - shown.rfind('\n', at)).find(" 3"), std::string::npos) << shown;
  EXPECT_EQ(gComboHistories[kBreakHistory].entries, std::vector<std::string>{"main"});

  // A refusal keeps the dialog open on the field refused, its text selected: the correction
  // typed replaces it.
  const struct {
    const char* address;
    const char* pass;
    // The id of the field that should have the focus after the refusal: 100 is the address, 101
    // the pass count.
    uint16_t refused;
    const char* correction;
  } refusals[] = {{"no_such_symbol", "2", 100, "area"}, {"scale", "70000", 101, "2"}, {"scale", "x", 101, "3"}};
  // The first case fails on an unknown symbol, the other two on the pass count: 70000 is above
  // 65535, the largest 16-bit value, and "x" is no number. Each is then corrected in the same
  // opening.
  for (const auto& r : refusals) {
    SCOPED_TRACE(std::string(r.address) + "," + r.pass);
    bool onRefused = false, open = false;
    std::string selected;
    user_.act = [&](QDialog& d) {
      QTest::keyClicks(QApplication::focusWidget(), r.address);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClicks(QApplication::focusWidget(), r.pass);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      // Has to be read here, between the refused Return and the correction. stayedOpen is set only
      // after the whole action and so tells about the corrected input.
      open = d.isVisible();
      QWidget* focus = QApplication::focusWidget();
      onRefused = focus && focus == ControlOf<QWidget>(d, r.refused);
      auto* box = qobject_cast<QComboBox*>(focus);
      // The selection belongs to a line edit, which is either the focused control itself or the
      // one inside an editable combo box.
      if (QLineEdit* edit = box ? box->lineEdit() : qobject_cast<QLineEdit*>(focus)) selected = edit->selectedText().toStdString();
      // Nothing is cleared first, so the correction works only if the refused text is still
      // selected. Otherwise the two texts would be joined, refused again, and stayedOpen would be
      // true.
      QTest::keyClicks(focus, r.correction);
      QTest::keyClick(focus, Qt::Key_Return);
    };
    Show(kBreakKind);
    Key(breaks, Qt::Key_Insert);
    EXPECT_TRUE(open);
    EXPECT_TRUE(onRefused);
    EXPECT_EQ(selected, r.refused == 100 ? r.address : r.pass);
    EXPECT_FALSE(user_.stayedOpen) << "the correction is taken";
  }
  ASSERT_TRUE(Run("BP"));
  EXPECT_NE(Shown().find(" area"), std::string::npos) << Shown();
  EXPECT_NE(Shown().find(" scale"), std::string::npos) << Shown();
}

// A bad expression brings the inspect dialog back on it, selected: the correction typed
// replaces it and its view opens.
TEST_F(DialogsTest, TheInspectDialogAsksAgainOnABadExpression) {
  // The tool bar is found by its object name, which is "bar" followed by the bar's id.
  auto* bar = app_->Frame()->findChild<gui::UControlBar*>(QStringLiteral("bar%1").arg(gui::UMDIFrame::kToolBarId));
  ASSERT_NE(bar, nullptr);
  Show(kCodeKind);
  // A disabled button ignores clicks, so the click has to wait until the buttons match the state
  // of the stopped target.
  ASSERT_TRUE(UntilCommandsCurrent());
  std::vector<std::string> selected;
  // Builds the action for one opening and, through next, the one for the opening after it. keys
  // and next are captured by value because they are parameters of a call that has returned by the
  // time the dialog runs. The rest is captured by reference and outlives the dialogs.
  std::function<std::function<void(QDialog&)>(const char*, const char*)> answer = [&](const char* keys, const char* next) {
    return [&, keys, next](QDialog&) {
      auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
      ASSERT_NE(box, nullptr);
      selected.push_back(box->lineEdit()->selectedText().toStdString());
      // The second answer has to be in place before Return, because Return is what makes the
      // dialog come back. RunDialog has already emptied act, so nothing is overwritten.
      if (next) user_.act = answer(next, nullptr);
      QTest::keyClicks(box, keys);
      QTest::keyClick(box, Qt::Key_Return);
    };
  };
  user_.act = answer("1+)", "shapes[1]");
  user_.titles.clear();
  QTest::mouseClick(bar->widgetForAction(bar->ButtonAction(423)), Qt::LeftButton);
  // The view appears in a later tick, not within the click, so the test ticks until the chain has
  // an entry.
  ASSERT_TRUE(TickUntil([] { return !gInspectChain.empty(); }));
  EXPECT_EQ(user_.titles, (std::vector<std::string>{"ｲﾝｽﾍﾟｸﾄ設定", "ｲﾝｽﾍﾟｸﾄ設定"}));
  ASSERT_EQ(selected.size(), 2u);
  // Entry 0 is what the first opening had selected, which is not checked. Entry 1 is the rejected
  // expression offered again.
  EXPECT_EQ(selected[1], "1+)");
  EXPECT_NE(gInspectChain.back()->CopyRowText(0).find("shapes[1]"), std::string::npos) << gInspectChain.back()->CopyRowText(0);
}

TEST_F(DialogsTest, TheMemoryAddressDialogMovesTheViewAndTheEnterDialogStaysOnTheNextUnit) {
  auto* memory = dynamic_cast<TMemoryWindow*>(Show(kMemoryKind));
  ASSERT_NE(memory, nullptr);
  // Taken before the dialog opens, to compare with what its field 101 offers. Afterwards the view
  // has the new value 8.
  std::string units, offeredUnits = std::to_string(memory->Dump().units);
  user_.act = [&](QDialog& d) {
    units = ControlOf<QLineEdit>(d, 101)->text().toStdString();
    SetField(d, 100, "0x1FF000");
    SetField(d, 101, "8");
    Click(d, kOk);
  };
  Key(memory, Qt::Key_F7);
  EXPECT_FALSE(user_.stayedOpen);
  EXPECT_EQ(units, offeredUnits);
  // The first 8 characters of a row are its address in hexadecimal, so 0x1FF000 shows as 001FF000.
  EXPECT_EQ(host::Cp932ToUtf8(memory->CopyRowText(0)).substr(0, 8), "001FF000") << host::Cp932ToUtf8(memory->CopyRowText(0));
  EXPECT_EQ(memory->Dump().units, 8u);
  EXPECT_EQ(memory->AddressHistory().entries, std::vector<std::string>{"0x1FF000"});

  // Two writes in one opening: the dialog offers the next unit after each.
  std::vector<std::string> offered;
  // OK writes and leaves this dialog open, so both values go in from one action and RunDialog does
  // the closing.
  user_.act = [&](QDialog& d) {
    for (const char* value : {"12", "34"}) {
      SetField(d, 102, value);
      Click(d, kOk);
      offered.push_back(ControlOf<QComboBox>(d, 100)->currentText().toStdString());
      EXPECT_TRUE(d.isVisible());
    }
  };
  Key(memory, Qt::Key_F6);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0], offered[1]);
  // Reads both bytes back through the console, independently of the view. "12 34" side by side
  // shows that the second value went to the address after the first.
  ASSERT_TRUE(Run("D 1FF000,1FF001"));
  EXPECT_NE(Shown().find("12 34"), std::string::npos) << Shown();
}

// A user's keys only: the address by A, a double-click on the first unit, two values typed
// into the data dialog. They land at the cursor unit and the one after it, nowhere else.
TEST_F(DialogsTest, TheDataDialogWritesWhatIsTypedAtTheCursorUnitAndTheNext) {
  auto* memory = dynamic_cast<TMemoryWindow*>(Show(kMemoryKind));
  ASSERT_NE(memory, nullptr);
  // Looks up the focus on each call, because it may have moved after the previous Return. A failed
  // ASSERT leaves only this lambda, not the test.
  auto type = [](const char* keys) {
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, keys);
    QTest::keyClick(field, Qt::Key_Return);
  };
  user_.act = [&](QDialog&) { type("100000"); };
  QTest::keyClicks(memory->focusProxy(), "a");
  ASSERT_EQ(host::Cp932ToUtf8(memory->CopyRowText(0)).substr(0, 8), "00100000");
  // If the typed 12 were taken for an address, it would mean 0x12. The byte there is remembered so
  // that the end of the test can show it is unchanged.
  const uint8_t typedAsAddress = ReadTargetByte(0x12);
  std::string offered, focused;
  user_.act = [&](QDialog& d) {
    offered = ControlOf<QComboBox>(d, 100)->currentText().toStdString();
    QWidget* data = ControlOf<QComboBox>(d, 102);
    // The focus may sit in the line edit inside the combo box, so the test asks whether the box
    // contains the focused widget.
    focused = data && data->isAncestorOf(QApplication::focusWidget()) ? "data" : "elsewhere";
    type("12");
    type("34");
    // Return writes and keeps the dialog open, so Escape is what ends it. Without it stayedOpen
    // would be true.
    if (QApplication::focusWidget()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  };
  // The point is 12 characters in, past the 8 digits of the address, and half a line down, which
  // is in row 0. The address offered, 00100000, confirms that the first unit was hit.
  QTest::mouseDClick(memory->focusProxy(), Qt::LeftButton, {}, QPoint(12 * memory->CharWidth(), memory->LineHeight() / 2));
  EXPECT_FALSE(user_.stayedOpen);
  EXPECT_EQ(offered, "00100000");
  EXPECT_EQ(focused, "data");
  EXPECT_EQ(ReadTargetByte(0x100000), 0x12);
  EXPECT_EQ(ReadTargetByte(0x100001), 0x34);
  EXPECT_EQ(ReadTargetByte(0x12), typedAsAddress);
}

TEST_F(DialogsTest, TheFindDialogFindsTextInAViewAndItsHistoryFeedsFindAgain) {
  auto* registers = dynamic_cast<TSubWindow*>(Show(kRegisterKind));
  ASSERT_NE(registers, nullptr);
  // Asks the window whether it would enable command 483, as a menu would before showing it,
  // without running the command.
  auto findAgainEnabled = [&] {
    gui::CommandEnabler ce{483};
    registers->Commands().Enable(ce);
    return ce.enabled;
  };
  EXPECT_FALSE(findAgainEnabled()) << "nothing to find again yet";
  bool upOffered = false;
  user_.act = [&](QDialog& d) {
    // Control 102 is the upward direction and 103 the one towards the end. A register view offers
    // both.
    upOffered = ControlOf<QRadioButton>(d, 102)->isEnabled();
    QTest::keyClicks(QApplication::focusWidget(), "sp)");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  Key(registers, Qt::Key_F4);
  EXPECT_TRUE(upOffered);
  std::string found;
  ASSERT_GT(registers->LastMatchLine(), 0);
  registers->GetLine(registers->LastMatchLine(), found);
  EXPECT_NE(found.find("sp)"), std::string::npos) << found;
  EXPECT_EQ(gComboHistories[kFindHistory].current, "sp)");
  EXPECT_TRUE(findAgainEnabled());

  // The History view searches towards the end only; an empty text cancels.
  auto* history = Show(kHistoryKind);
  user_.act = [&](QDialog& d) {
    upOffered = ControlOf<QRadioButton>(d, 102)->isEnabled();
    EXPECT_TRUE(ControlOf<QRadioButton>(d, 103)->isChecked());
    SetField(d, 100, "");
    Click(d, kOk);
  };
  char text[kLineSize];
  // The hook is called directly because its return value is what counts here: false tells the
  // caller that there is nothing to search for.
  EXPECT_FALSE(gWindowHooks.runFindDialog(history, text));
  EXPECT_FALSE(upOffered);
}

// An entry dialog offers the text entered last, selected: what the user types replaces it, and
// Enter takes it as typed, never completed to a longer text of the box's history.
TEST_F(DialogsTest, EntryDialogsOpenWithTheLastTextSelectedAndTakeItAsTyped) {
  auto* memory = dynamic_cast<TMemoryWindow*>(gWindowTable[kMemoryKind]);
  ASSERT_NE(memory, nullptr);
  // Opens an inspect view and returns it. Earlier views may still be in the chain, so the wait is
  // for the chain to grow beyond its old size, not for it to be non-empty. The newest view is the
  // last one.
  auto inspect = [&](const char* expression) {
    const size_t before = gInspectChain.size();
    PostInspectAt(QPoint(40, 30), expression);
    EXPECT_TRUE(TickUntil([&] { return gInspectChain.size() > before; })) << expression;
    QApplication::processEvents();
    return gInspectChain.back();
  };
  const struct {
    const char* name;
    ComboHistory* history;
    const char* offered;  // the text the box opens with; nullptr: the cursor unit's value
    std::function<void()> open;
  } dialogs[] = {
      {"watch", &gComboHistories[kExpressionHistory], "shapes", [&] { Key(Show(kWatchKind), Qt::Key_Insert); }},
      {"breakpoint", &gComboHistories[kBreakHistory], "shapes", [&] { Key(Show(kBreakKind), Qt::Key_Insert); }},
      {"find", &gComboHistories[kFindHistory], "shapes", [&] { Key(Show(kRegisterKind), Qt::Key_F4); }},
      {"memory address", &memory->AddressHistory(), "shapes", [&] { Key(Show(kMemoryKind), Qt::Key_F7); }},
      {"memory data", &memory->DataHistory(), nullptr, [&] { Key(Show(kMemoryKind), Qt::Key_F6); }},
      {"inspect range", &gComboHistories[kRangeHistory], "0,15", [&] { Key(inspect("results"), Qt::Key_R); }},
      {"inspect change", &gComboHistories[kChangeHistory], "", [&] {
         TOVWindow* shape = inspect("shapes[1]");
         for (int i = 0; i < 3; ++i) Key(shape, Qt::Key_Down);  // to its layer
         Key(shape, Qt::Key_C);
       }},
  };
  for (const auto& dialog : dialogs) {
    // The history is seeded so that completion would show: "results" is the start of
    // "results_all", and a box that completes while typing would turn the one into the other.
    dialog.history->current = "shapes";
    dialog.history->entries = {"results_all", "shapes"};
    std::string offered, typed;
    user_.act = [&](QDialog&) {
      auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
      ASSERT_NE(box, nullptr) << dialog.name;
      // Read before any key, since the first key replaces the selected text.
      offered = box->currentText().toStdString();
      QTest::keyClicks(box, "results");
      // Read before Return, because the dialog may be gone afterwards. It would show a completion
      // made in the field itself, and the history checked below would show one made on accepting.
      typed = box->currentText().toStdString();
      QTest::keyClick(box, Qt::Key_Return);
    };
    user_.titles.clear();
    dialog.open();
    ASSERT_EQ(user_.titles.size(), 1u) << dialog.name;
    // The inspect range and change dialogs expect "0,15" and an empty text although their
    // histories hold "shapes", so those two do not open with the last entry.
    if (dialog.offered) EXPECT_EQ(offered, dialog.offered) << dialog.name;
    EXPECT_EQ(typed, "results") << dialog.name;
    EXPECT_EQ(dialog.history->current, "results") << dialog.name;
    // The new text goes to the front and the seeded entries keep their order behind it.
    EXPECT_EQ(dialog.history->entries, (std::vector<std::string>{"results", "results_all", "shapes"})) << dialog.name;
  }
}

TEST_F(DialogsTest, AComboHistoryKeepsTheLast30TextsNewestFirstWithoutDuplicates) {
  char text[kLineSize];
  // Accepts one text through the expression dialog, which adds it to the history. text receives
  // the result and is overwritten by each call.
  auto answer = [&](const std::string& typed) {
    user_.act = [typed](QDialog& d) {
      SetField(d, 101, typed.c_str());
      Click(d, kOk);
    };
    EXPECT_TRUE(RunExpressionDialog(app_->Frame(), false, text, sizeof text));
  };
  // The 31st text pushes out v1, leaving v31 down to v2. Entering v20 again only moves it to the
  // front, so there are still 30. The long text then pushes out v2, which leaves it first, then
  // v20, v31 and so on down to v3.
  for (int i = 1; i <= 31; ++i) answer("v" + std::to_string(i));
  answer("v20");
  answer(std::string(40, 'x'));
  // Of the 40 characters typed, 29 are kept, and the same shortened text goes into the history.
  EXPECT_EQ(std::string(text), std::string(29, 'x'));
  std::vector<std::string> listed, labels;
  // This action only looks and presses nothing, so RunDialog closes the dialog as cancelled.
  user_.act = [&](QDialog& d) {
    listed = Entries(d, 101);
    labels.push_back(ControlOf<QLabel>(d, 100)->text().toStdString());
  };
  EXPECT_FALSE(RunExpressionDialog(app_->Frame(), true, text, sizeof text));
  EXPECT_EQ(text[0], 0) << "Cancel leaves an empty text";
  ASSERT_EQ(listed.size(), 30u);
  EXPECT_EQ(listed[0], std::string(29, 'x'));
  EXPECT_EQ(listed[1], "v20");
  EXPECT_EQ(listed[2], "v31");
  EXPECT_EQ(listed[29], "v3") << "v1 and v2 are gone";
  EXPECT_EQ(labels, std::vector<std::string>{"ｲﾝｽﾍﾟｸﾄ(&I)"});
  EXPECT_EQ(user_.titles.back(), "ｲﾝｽﾍﾟｸﾄ設定");
}

TEST_F(DialogsTest, TheColourDialogChangesTheCodeWindowsAndTheProjectFileKeepsIt) {
  Show(kCodeKind);
  int entries = 0;
  user_.act = [&](QDialog& d) {
    auto* list = ControlOf<QListWidget>(d, 103);
    entries = list->count();
    // The list has two entries for each window kind, the background at 2 * kind and the text at 2
    // * kind + 1. It opens on the background of the current window.
    EXPECT_EQ(list->currentRow(), 2 * kCodeKind);
    list->setCurrentRow(2 * kCodeKind + 1);  // the code text
    QScrollBar* red = ControlOf<QScrollBar>(d, 100);
    // 250 is close enough to the end that a page step would pass 255, so the key shows that the
    // value stops there.
    red->setValue(250);
    red->setFocus();
    QTest::keyClick(red, Qt::Key_PageDown);
    EXPECT_EQ(red->value(), 255);
    QScrollBar* blue = ControlOf<QScrollBar>(d, 102);
    blue->setValue(0);
    blue->triggerAction(QAbstractSlider::SliderSingleStepSub);  // a line up at 0
    EXPECT_EQ(blue->value(), 0);
    ControlOf<QScrollBar>(d, 101)->setValue(0x12);
    // Changing the row before OK checks that the colour set for the first entry is kept while
    // another is edited.
    list->setCurrentRow(26);  // the line numbers
    ControlOf<QScrollBar>(d, 101)->setValue(0x34);
    Click(d, kOk);
  };
  app_->Frame()->Commands().Run(400);
  EXPECT_EQ(entries, 27);
  // Red is the low byte: red 0xFF, green 0x12 and blue 0 make 0x0012FF.
  EXPECT_EQ(gWindowLayouts[kCodeKind].colors[1], 0x0012FF);
  EXPECT_EQ(gWindowLayouts[kCode1Kind].colors[1], 0x0012FF);
  // Only green was set for the line numbers, so the mask leaves out red and blue, which keep
  // whatever they had.
  EXPECT_EQ(gWindowLayouts[kCommandKind].colors[2] & 0xFF00, 0x3400);
  EXPECT_EQ(gWindowLayouts[kHistoryKind].colors[2], gWindowLayouts[kCodeKind].colors[2]);
  app_->Frame()->SaveSettingsOnExit();
  // The project file stores the colour in decimal: 0x12FF is 18 * 256 + 255 = 4863.
  EXPECT_NE(ProjectLine("Code Window=").find(",4863,"), std::string::npos) << ProjectLine("Code Window=");
}

TEST_F(DialogsTest, TheMemosColoursChangeAtOnce) {
  auto* memo = dynamic_cast<TMemoWindow*>(Show(kMemoKind));
  ASSERT_NE(memo, nullptr);
  struct Case {
    int slot;  // the entry of the memo's background (0) or text (1)
    QPalette::ColorRole role;
  };
  for (Case c : {Case{0, QPalette::Base}, Case{1, QPalette::Text}}) {
    SCOPED_TRACE(c.slot);
    user_.act = [&](QDialog& d) {
      ControlOf<QListWidget>(d, 103)->setCurrentRow(2 * kMemoKind + c.slot);
      // Bar 101 is green. Red and blue get the same value, so the stored colour reads 0x108010 in
      // either byte order.
      for (int bar : {100, 101, 102}) ControlOf<QScrollBar>(d, bar)->setValue(bar == 101 ? 0x80 : 0x10);
      Click(d, kOk);
    };
    app_->Frame()->Commands().Run(400);
    EXPECT_EQ(gWindowLayouts[kMemoKind].colors[c.slot], 0x108010);
    // Checked right after the command, without ticking or processing events in between, so the
    // editor has to have its new palette by then.
    EXPECT_EQ(memo->Editor()->palette().color(c.role), QColor(0x10, 0x80, 0x10));
  }
}

// The font dialog offers the faces whose half-width characters share one width (the window
// font among them, which Qt's own monospace filter misses) and gives the current window the
// chosen face and size; the memo and the terminal windows come out on top with it, the I/O
// window's detail pane draws with it too. It opens centred over the main window.
TEST_F(DialogsTest, TheFontDialogOffersFixedPitchFacesAndTheWindowTakesTheChoice) {
  // Compares a narrow and a wide letter at 20 pixels. Equal advances mean a face the dialog may
  // offer.
  auto proportional = [](const QString& family) {
    QFont f(family);
    f.setPixelSize(20);
    return QFontMetrics(f).horizontalAdvance('i') != QFontMetrics(f).horizontalAdvance('W');
  };
  for (int kind : {kWatchKind, kMemoKind, kIoKind, kCommandKind, kCodeKind}) {
    TOVWindow* window = Show(kind);
    const std::string before = window->Font().Logical().faceName;
    QStringList offered;
    QString chosen;
    user_.act = [&](QDialog& d) {
      // Centred over the main window at the size it shows with.
      const QPoint off = d.frameGeometry().center() - app_->Frame()->frameGeometry().center();
      // A few pixels are allowed for rounding and for the window frames.
      EXPECT_LE(off.manhattanLength(), 6) << off.x() << "," << off.y();
      auto* faces = d.findChild<QListWidget*>("faces");
      ASSERT_NE(faces, nullptr);
      for (int i = 0; i < faces->count(); ++i) offered << faces->item(i)->text();
      // Takes the first face that differs from the current one in two ways: by the name the window
      // has stored and by the family Qt really uses, which can be a substitute. Otherwise the
      // choice could be the present font and the test would prove nothing.
      for (int i = 0; i < faces->count() && chosen.isEmpty(); ++i)
        if (gui::ToCp932(faces->item(i)->text()) != before && faces->item(i)->text() != QFontInfo(window->Font().Font()).family()) {
          faces->setCurrentRow(i);
          chosen = faces->item(i)->text();
        }
      auto* sizes = d.findChild<QListWidget*>("sizes");
      sizes->setCurrentItem(sizes->findItems("18", Qt::MatchExactly).value(0));  // 24 pixels at 96 dpi
      // Help is pressed first, while the dialog is still open. It must not close the dialog, or OK
      // could not be taken afterwards.
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "ヘルプ") QTest::mouseClick(b, Qt::LeftButton);
      for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    };
    app_->Frame()->RouteCommand(403);
    ASSERT_EQ(user_.titles.back(), "ﾌｫﾝﾄの指定") << kind;
    EXPECT_EQ(user_.helps, std::vector<int>{1042}) << kind;
    // Emptied for each window, because the check above compares the whole list with a single
    // entry.
    user_.helps.clear();
    EXPECT_TRUE(offered.contains("IPAGothic")) << offered.join(',').toStdString();
    for (const QString& face : offered) EXPECT_FALSE(proportional(face)) << face.toStdString();
    ASSERT_FALSE(chosen.isEmpty()) << kind;
    EXPECT_EQ(window->Font().Logical().faceName, gui::ToCp932(chosen)) << kind;
    EXPECT_EQ(window->Font().Logical().height, 24) << kind;
    EXPECT_EQ(gCurrentKind, kind);
    EXPECT_EQ(app_->Frame()->Client()->activeSubWindow(), window) << kind;
    if (auto* memo = dynamic_cast<TMemoWindow*>(window)) {
      // The memo's text is drawn by an editor widget with a font of its own, so the window's new
      // font has to be passed on to it.
      EXPECT_EQ(memo->Editor()->font(), window->Font().Font());
    }
    if (kind == kIoKind) {
      EXPECT_EQ(IoWindow()->Pane()->CharWidth(), window->CharWidth());
      // The pane's lines are a quarter higher than the window's, in whole pixels: a line height of
      // 24 gives 24 + 6 = 30.
      EXPECT_EQ(IoWindow()->Pane()->LineHeight(), window->LineHeight() + window->LineHeight() / 4);
    }
  }
  EXPECT_GE(user_.titles.size(), 5u);
}

// A label's mnemonic shows as one and takes the focus to the control after it, also when the
// label's text is given after the template was built.
TEST_F(DialogsTest, ALabelsMnemonicFocusesTheControlAfterIt) {
  // Built straight from its template and shown by hand, so it does not pass through RunDialog and
  // no action is involved.
  gui::UDialog d(app_->Frame(), resources::FindDialogTemplate(104));
  d.show();
  d.activateWindow();
  QApplication::processEvents();
  // D moves the focus to control 102 first, so A then has to bring it back to 100 and cannot pass
  // just because the focus was there already.
  for (auto [key, id] : {std::pair{Qt::Key_D, 102}, std::pair{Qt::Key_A, 100}}) {
    QTest::keyClick(&d, key, Qt::AltModifier);
    QWidget* box = ControlOf<QComboBox>(d, id);
    EXPECT_TRUE(box == d.focusWidget() || box->isAncestorOf(d.focusWidget())) << id;
  }
  char text[kLineSize];
  auto* code = dynamic_cast<TCODEWindow*>(Show(kCodeKind));
  ASSERT_NE(code, nullptr);
  const struct {
    const char* label;
    Qt::Key key;
    std::function<void()> open;
  } dialogs[] = {
      {"ｳｫｯﾁ(&W)", Qt::Key_W, [&] { Key(Show(kWatchKind), Qt::Key_Insert); }},
      {"ｲﾝｽﾍﾟｸﾄ(&I)", Qt::Key_I, [&] { RunExpressionDialog(app_->Frame(), true, text, sizeof text); }},
      {"行番号(&L)", Qt::Key_L, [&] { code->Commands().Run(446); }},
  };
  for (const auto& dialog : dialogs) {
    // Set inside the action. After the dialog has closed it is only compared with null, to show
    // that the action ran.
    QLabel* label = nullptr;
    bool focused = false;
    user_.act = [&](QDialog& d) {
      label = ControlOf<QLabel>(d, 100);
      QWidget* field = ControlOf<QWidget>(d, 101);
      // The field has the focus when the dialog opens, so without this step the mnemonic would
      // seem to work even if it did nothing.
      QTest::keyClick(d.focusWidget(), Qt::Key_Tab);  // away from the field
      QTest::keyClick(d.focusWidget(), dialog.key, Qt::AltModifier);
      focused = field == d.focusWidget() || field->isAncestorOf(d.focusWidget());
      EXPECT_EQ(label->text().toStdString(), dialog.label);
      // The buddy is the widget Qt focuses for a label's mnemonic. Setting the label's text later
      // must not lose it.
      EXPECT_EQ(label->buddy(), field) << dialog.label;
    };
    dialog.open();
    EXPECT_NE(label, nullptr) << dialog.label;
    EXPECT_TRUE(focused) << dialog.label;
  }
}

TEST_F(DialogsTest, TheHistoryDialogHandsTheChosenCommandBackToTheLine) {
  ASSERT_TRUE(Run("BL"));
  ASSERT_TRUE(Run("R"));
  std::vector<std::string> listed;
  user_.act = [&](QDialog& d) {
    auto* list = ControlOf<QListWidget>(d, 100);
    for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
    // The list ends with the newest command, R, so the entry before it is BL.
    list->setCurrentRow(list->count() - 2);
    Click(d, kOk);
  };
  ToCommandWindow();
  command_->Commands().Run(484);
  TickUntil([&] { return Idle() || RowWith(">BL") == RowWith(">"); });
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed.back(), "  1: R");
  EXPECT_EQ(user_.titles.back(), "ｺﾏﾝﾄﾞ履歴");
  // The last prompt row holds the command itself, with no bare prompt below it: the text is back
  // on the line to be edited, not executed.
  EXPECT_EQ(Rows()[static_cast<size_t>(RowWith(">"))], ">BL") << Shown();
}

TEST_F(DialogsTest, TheOptionDialogFromShiftF10SwitchesCaseSensitivity) {
  // The setting is a global that outlives this test's program, so its value is kept here and put
  // back at the end.
  uint16_t before = gCaseSensitive;
  bool shown = false;
  user_.act = [&](QDialog& d) {
    // Read before the click, which inverts the box. It has to match the setting at the time of
    // opening.
    shown = ControlOf<QAbstractButton>(d, 105)->isChecked();
    EXPECT_FALSE(ControlOf<QAbstractButton>(d, 101)->isEnabled());
    Click(d, 105);
    Click(d, kOk);
  };
  ToCommandWindow();
  Key(command_, Qt::Key_F10, Qt::ShiftModifier);
  TickUntil([&] { return !user_.titles.empty(); });
  ASSERT_EQ(user_.titles, std::vector<std::string>{"各種状態の設定"});
  EXPECT_EQ(shown, before != 0);
  EXPECT_EQ(gCaseSensitive, before ? 0 : 1);
  gCaseSensitive = before;
}

TEST_F(DialogsTest, TheFrameNumberDialogReadsDecimalAndKeepsAll32Bits) {
  auto* history = Show(kHistoryKind);
  uint32_t frame = 0;
  user_.act = [](QDialog& d) {
    Click(d, kOk);  // empty: nothing happens
    EXPECT_TRUE(d.isVisible());
    // 70000 cut down to 16 bits would come back as 4464.
    SetField(d, 100, "70000");
    Click(d, kOk);
  };
  ASSERT_TRUE(gWindowHooks.runHistoryFrameDialog(history, &frame));
  EXPECT_EQ(frame, 70000u);
  user_.act = [](QDialog& d) {
    // Read as hexadecimal, 12 would give 18.
    SetField(d, 100, "12");
    Click(d, kOk);
  };
  ASSERT_TRUE(gWindowHooks.runHistoryFrameDialog(history, &frame));
  EXPECT_EQ(frame, 12u);
  user_.act = [](QDialog& d) {
    // Above 2147483647, the largest signed 32-bit value, and below 4294967295, so a signed
    // conversion anywhere on the way would show.
    SetField(d, 100, "4000000000");
    Click(d, kOk);
  };
  ASSERT_TRUE(gWindowHooks.runHistoryFrameDialog(history, &frame));
  EXPECT_EQ(frame, 4000000000u);
}

TEST_F(DialogsTest, TheModuleDialogListsTheEnginesOrderAndAnswersThePosition) {
  const uint16_t modules[] = {0, 1}, positions[] = {1, 0};
  // The request takes the number of modules and the addresses of two arrays as integers. The
  // arrays must stay alive until ServeInterpreterRequest returns.
  gRequestArg1 = 2;
  gRequestArg2 = reinterpret_cast<intptr_t>(positions);
  gRequestArg3 = reinterpret_cast<intptr_t>(modules);
  // On entry this is the position to preselect, on return it is the answer. The 1 set here shows
  // up below as the selected row.
  gModuleDialogAnswer = 1;
  std::vector<std::string> listed;
  // -2 cannot come from currentRow(), which gives -1 for no selection, so it would reveal an
  // action that did not run.
  int selected = -2;
  user_.act = [&](QDialog& d) {
    auto* list = ControlOf<QListWidget>(d, 100);
    for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
    selected = list->currentRow();
    list->setCurrentRow(0);
    QPoint at = list->visualItemRect(list->item(0)).center();
    // Item views take their mouse events on the viewport, and the point is relative to it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  };
  ServeInterpreterRequest(REQ_MODULE_DIALOG);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(selected, 1);
  // The answer is the row chosen, not the entry of positions at that row, which would be 1.
  EXPECT_EQ(gModuleDialogAnswer, 0);
  EXPECT_FALSE(user_.stayedOpen);
  // Without an action RunDialog closes the dialog with 0, which has to come back as -1, different
  // from each valid position.
  user_.act = nullptr;  // closed without a choice
  ServeInterpreterRequest(REQ_MODULE_DIALOG);
  EXPECT_EQ(gModuleDialogAnswer, -1);
}

// Every list of the dialogs moves by Ctrl+X, E, C and R as by Down, Up, Page Down and Page Up.
TEST_F(DialogsTest, TheListsOfTheDialogsMoveByTheWordStarKeys) {
  // Fills the command history so that its list has enough rows to move in both directions.
  for (std::string line : {"BL", "R", "BL", "R", "BL"}) ASSERT_TRUE(Run(line)) << line;
  const uint16_t modules[] = {0, 1, 0, 1, 0, 1}, positions[] = {0, 1, 2, 3, 4, 5};
  const struct {
    const char* name;
    uint16_t list;
    std::function<void()> open;
  } dialogs[] = {
      {"colours", 103, [&] { app_->Frame()->Commands().Run(400); }},
      {"modules", 100,
       [&] {
         gRequestArg1 = 6;
         gRequestArg2 = reinterpret_cast<intptr_t>(positions);
         gRequestArg3 = reinterpret_cast<intptr_t>(modules);
         ServeInterpreterRequest(REQ_MODULE_DIALOG);
       }},
      {"command history", 100,
       [&] {
         ToCommandWindow();
         // Earlier dialogs have left titles behind, so the wait is for the count to grow.
         const size_t shown = user_.titles.size();
         command_->Commands().Run(484);
         // The engine opens it, then waits for a key on the line it put back.
         EXPECT_TRUE(TickUntil([&] { return user_.titles.size() > shown && gInterpreterStatus == kStatusIdle; }));
       }},
  };
  const struct {
    Qt::Key letter, plain;
  } keys[] = {{Qt::Key_X, Qt::Key_Down}, {Qt::Key_E, Qt::Key_Up}, {Qt::Key_C, Qt::Key_PageDown}, {Qt::Key_R, Qt::Key_PageUp}};
  for (const auto& dialog : dialogs) {
    int lists = 0;
    // Nothing is chosen here, so RunDialog cancels each dialog once the keys have been tried.
    user_.act = [&](QDialog& d) {
      auto* list = ControlOf<QListWidget>(d, dialog.list);
      ASSERT_GE(list->count(), 3) << dialog.name;
      ++lists;
      list->setFocus();
      // Starting in the middle leaves room both ways: the 27 colour entries start at row 13, the 6
      // modules at row 3.
      const int start = list->count() / 2;
      for (const auto& k : keys) {
        list->setCurrentRow(start);
        QTest::keyClick(list, k.plain);
        // The row the plain key reaches is the yardstick, so the test need not know how many rows
        // a page has in each list.
        const int wanted = list->currentRow();
        // If the plain key did not move at all, a letter that does nothing would match it, so the
        // plain key has to move first.
        EXPECT_NE(wanted, start) << dialog.name << " " << k.plain;
        list->setCurrentRow(start);
        QTest::keyClick(list, k.letter, Qt::ControlModifier);
        EXPECT_EQ(list->currentRow(), wanted) << dialog.name << " Ctrl+" << char(k.letter);
      }
    };
    dialog.open();
    // A failed ASSERT inside the action leaves only the action, and an action that did not run
    // fails nothing. The count catches a dialog that did not open.
    EXPECT_EQ(lists, 1) << dialog.name;
  }
}

TEST_F(DialogsTest, TheCodeWindowsLineDialogShowsTheLineTyped) {
  auto* code = dynamic_cast<TCODEWindow*>(Show(kCodeKind));
  ASSERT_NE(code, nullptr);
  std::string label;
  user_.act = [&](QDialog& d) {
    label = ControlOf<QLabel>(d, 100)->text().toStdString();
    SetField(d, 101, "30");
    Click(d, kOk);
  };
  // The command opens the dialog and scrolls the view before it returns, so the rows can be read
  // straight away.
  code->Commands().Run(446);
  EXPECT_EQ(label, "行番号(&L)");
  EXPECT_EQ(user_.titles.back(), "行番号指定");
  std::vector<std::string> rows = gui_test::WindowRows(code);
  EXPECT_GE(gui_test::LastRowWith(rows, "0030|"), 0);
}

}  // namespace
