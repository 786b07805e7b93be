// The I/O window offscreen in the whole program on the default board's definition file: the
// tree, the detail pane against the simulated target, editing with real mouse and key events,
// the input dialog's check, and the split position across a restart.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/mdi_app.h"
#include "frontend/project_file.h"
#include "ioview/io_detail_pane.h"
#include "ioview/io_input_dialog.h"
#include "ioview/io_library.h"
#include "ioview/io_window.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/template_dialog.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/command_window_session.h"
#include "tests/frontend/gui_test_support.h"
#include "tests/frontend/program_in_process.h"

namespace {

// Popups, input dialogs and beeps answered the way a user would.
class User : public gui_test::PopupUser {
 public:
  int MessageBox(QWidget*, const char* text, const char*, unsigned) override {
    boxes.push_back(host::Cp932ToUtf8(text));
    return host::kAnswerOk;
  }
  // The input dialog: the text shown, then what the user does with it.
  int RunDialog(QDialog& dialog) override {
    auto* input = dynamic_cast<IOinputDialog*>(&dialog);
    if (!input) {
      if (find) find(dynamic_cast<gui::UDialog&>(dialog));
      return dialog.result();
    }
    shown = host::Cp932ToUtf8(gui::ToCp932(input->Edit()->text()));
    if (answer) answer(*input);
    return dialog.result();
  }
  void Beep() override { ++beeps; }
  std::function<void(IOinputDialog&)> answer;
  std::function<void(gui::UDialog&)> find;  // the find dialog
  std::string shown;
  int beeps = 0;
  std::vector<std::string> boxes;
};

// Types text into the dialog's edit field (all of it selected) and presses Enter.
void Type(IOinputDialog& dialog, const std::string& text) {
  QTest::keyClick(dialog.Edit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dialog.Edit(), QString::fromStdString(text));
  QTest::keyClick(dialog.Edit(), Qt::Key_Return);
}

// The sample project with the I/O window in front, big enough for a register's fields.
std::string Layout(const std::string& project) {
  return gui_test::PlaceWindow(gui_test::PlaceWindow(project, "I/O Window=", "[0,0,980,420],0,13"), "Command Window=",
                               "[0,420,980,580],0,12");
}

class IoWindowTest : public ::testing::Test, protected gui_test::CommandWindowSession {
 protected:
  void SetUp() override {
    gui_test::UseTestScreen();
    WriteTestFile("QOVNB85EX.XPJ", Layout(ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ")));
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
    WriteTestFile("QOVNB85E.IO", ReadTestFile(ORV_SAMPLES "/QOVNB85E.IO"));
    Start();
  }
  void TearDown() override {
    Stop();
    gui::SetServices(nullptr);
  }
  // The program again on a definition file of these lines.
  void RestartWith(const std::vector<std::string>& lines) {
    Stop();
    std::string text;
    for (const std::string& line : lines) text += host::Utf8ToCp932(line) + "\r\n";
    WriteTestFile("QOVNB85E.IO", text);
    Start();
  }
  void Start() {
    // The definition file is read beside the program: here, the test's directory.
    ASSERT_NO_FATAL_FAILURE(StartProgram(&user_, [] {
      std::snprintf(gExeDirectory, sizeof gExeDirectory, "%s/", std::filesystem::current_path().c_str());
    }));
    ASSERT_TRUE(TickUntil([] { return gInterpreterStatus == kStatusIdle; })) << gInterpreterStatus << " " << gFatalExit << " " << gRequestCode;
  }
  // The program ends, its layouts and view words written to the project file as at an exit.
  void Stop() {
    if (!app_) return;
    if (app_->Frame()) {
      EXPECT_TRUE(SaveProjectSection(kSectionSys));
      delete app_->Frame();
    }
    app_.reset();
  }

  // A console line; the rows it printed.
  std::vector<std::string> Run(const std::string& line) {
    EXPECT_TRUE(CommandWindowSession::Run(line)) << line;
    return Output(line);
  }
  TIOWindow* Io() { return Show<TIOWindow>(kIoKind); }
  static std::string PaneRow(TIOWindow* io, int row) { return host::Cp932ToUtf8(io->Pane()->GridRow(row)); }
  // A click in the middle of a grid cell of the pane.
  static QPoint CellCentre(TIOInfo* pane, int column, int row) {
    return pane->CellPoint(column, row) + QPoint(pane->CharWidth() / 2, pane->LineHeight() / 2);
  }
  static void Click(TIOWindow* io, int column, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(io->Pane()->Canvas(), button, {}, CellCentre(io->Pane(), column, row));
  }
  // The tree's line of a node's name, -1 none.
  static int LineOf(TIOWindow* io, const std::string& name) {
    for (uint32_t line = 0; line < io->Lines(); ++line) {
      std::string text = Line(io, line);
      if (text.substr(text.find_first_not_of(" *+-")) == name) return static_cast<int>(line);
    }
    return -1;
  }
  // The tree's cursor onto a line, by keys.
  static void CursorTo(TIOWindow* io, int line) {
    ASSERT_GE(line, 0);
    for (int i = 0; i < 100 && static_cast<int>(io->CursorLine()) < line; ++i) Key(io, Qt::Key_Down);
    for (int i = 0; i < 100 && static_cast<int>(io->CursorLine()) > line; ++i) Key(io, Qt::Key_Up);
    ASSERT_EQ(static_cast<int>(io->CursorLine()), line);
  }
  // The group on its line opened by Enter, then the cursor on a member.
  static void Open(TIOWindow* io, const std::string& group, const std::string& member) {
    CursorTo(io, LineOf(io, group));
    Key(io, Qt::Key_Return);
    CursorTo(io, LineOf(io, member));
  }
  // The pane takes the keyboard from the tree and Down goes to the shown register's field.
  static void KeysToField(TIOWindow* io, int field) {
    ASSERT_EQ(gIoDetailState, 1);
    Key(io, Qt::Key_Tab);
    ASSERT_EQ(gIoPaneFocus, 1);
    for (int i = 0; i < field; ++i) Key(io, Qt::Key_Down);
    ASSERT_EQ(CurrentIoRegister.firstTextItem, field);
  }
  // The target byte at address as DB prints it.
  std::string TargetByte(const char* address) {
    std::vector<std::string> out = Run(std::string("DB ") + address + "," + address);
    EXPECT_FALSE(out.empty());
    return out.empty() ? "" : out[0];
  }

  User user_;
};

TEST_F(IoWindowTest, TheTreeOpensGroupsAndTheFirstStartShowsTheRootList) {
  TIOWindow* io = Io();
  ASSERT_GE(io->Lines(), 6u);
  // Every group collapsed, the cursor on the first line; '*' marks help.
  EXPECT_EQ(io->CursorLine(), 0u);
  EXPECT_EQ(Line(io, 0), " + INFO");
  EXPECT_EQ(Line(io, 1), "*+ PORT");
  EXPECT_EQ(Line(io, 2), " + BUS");
  const uint32_t lines = io->Lines();
  CursorTo(io, 1);
  Key(io, Qt::Key_Return);
  ASSERT_EQ(io->Lines(), lines + 5);
  EXPECT_EQ(Line(io, 1), "*- PORT");
  EXPECT_EQ(Line(io, 2), "     P0");
  EXPECT_EQ(Line(io, 6), "     PMC0");
  EXPECT_EQ(Line(io, 7), " + BUS");
  // A register line does nothing; a double-click on the group closes it again.
  CursorTo(io, 2);
  Key(io, Qt::Key_Return);
  EXPECT_EQ(io->Lines(), lines + 5);
  QTest::mouseDClick(io->focusProxy(), Qt::LeftButton, {}, QPoint(4, io->LineHeight() + 2));
  EXPECT_EQ(io->Lines(), lines);
  // The group shown in the pane lists its members; titles by the menu.
  CursorTo(io, 1);
  EXPECT_EQ(gIoDetailState, 2);
  EXPECT_EQ(PaneRow(io, 0), "    PORT");
  EXPECT_EQ(PaneRow(io, 1), "      P0");
  app_->Frame()->RouteCommand(500);
  EXPECT_EQ(Line(io, 1), "*+ ポート");
  EXPECT_EQ(PaneRow(io, 1), "      ポート0");
  app_->Frame()->RouteCommand(499);
  EXPECT_EQ(Line(io, 1), "*+ PORT");
}

// A search reads every node, those in closed groups too, from the one after the cursor's (or
// before it, upwards); a hit opens the groups above it and comes under the cursor.
TEST_F(IoWindowTest, ASearchFindsNodesInClosedGroupsAndRevealsThem) {
  TIOWindow* io = Io();
  const uint32_t rootLines = io->Lines();
  const struct {
    const char* text;  // nullptr: find again
    bool up;
    const char* found;  // the cursor line afterwards
  } steps[] = {
      {"PM0", false, "     PM0"},  {"DBC", false, "       DBC0"}, {nullptr, false, "       DBC1"},
      {"DBC", true, "       DBC0"}, {"NOSUCH", false, "       DBC0"},
  };
  for (const auto& step : steps) {
    user_.find = [&](gui::UDialog& d) {
      d.SetControlText(100, step.text);
      QTest::mouseClick(dynamic_cast<QAbstractButton*>(d.Control(step.up ? 102 : 103)), Qt::LeftButton);
      QTest::mouseClick(dynamic_cast<QAbstractButton*>(d.Control(10)), Qt::LeftButton);
    };
    Key(io, Qt::Key_F4, step.text ? Qt::NoModifier : Qt::ControlModifier);
    EXPECT_EQ(Line(io, io->CursorLine()), step.found) << (step.text ? step.text : "again");
  }
  EXPECT_GT(io->Lines(), rootLines + 5);  // PORT, DMA, DMA0 and DMA1 open
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "");
  Tick();
  EXPECT_EQ(app_->Frame()->StatusText().toStdString(), "検索文字列が見つかりませんでした");
  EXPECT_EQ(gIoDetailState, 1);
  EXPECT_NE(PaneRow(io, 0).find("(DBC0)"), std::string::npos) << PaneRow(io, 0);
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(io->grab().save(ORV_ARTIFACTS "/io_window_found.png"));
}

TEST_F(IoWindowTest, ARegisterShowsWhatTheTargetHoldsAndAChosenValueIsWrittenByWR) {
  Run("EB FFFFF000,81");
  TIOWindow* io = Io();
  Open(io, "PORT", "P0");
  ASSERT_EQ(gIoDetailState, 1);
  EXPECT_EQ(PaneRow(io, 0), " ポート0 (P0)                        RRRR RRRR");
  EXPECT_EQ(PaneRow(io, 1), " Address : FFFFF000                  WWWW WWWW");
  EXPECT_EQ(PaneRow(io, 2), " Data    : 81         WR  RD   Bit : 1000 0001");
  EXPECT_EQ(PaneRow(io, 4), "  P0              : 81");
  EXPECT_EQ(PaneRow(io, 5), "* P00             : High");
  EXPECT_EQ(PaneRow(io, 6), "  P07             : High");

  // The artifact: the window with the register selected.
  QApplication::processEvents();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(io->grab().save(ORV_ARTIFACTS "/io_window_register.png"));

  // P07's shown choice opens the choice menu; "Low" changes the value, not yet the target.
  user_.choice = 1;
  Click(io, 20, 6);
  EXPECT_EQ(user_.items[1].text, "Low");
  EXPECT_TRUE(user_.items[2].checked);
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 01 ");
  EXPECT_EQ(io->Pane()->CellAttribute(11, 2), kIoHighlight);  // modified
  EXPECT_EQ(TargetByte("FFFFF000").substr(0, 12), "FFFFF000  81");
  io = Io();
  // WR pressed and released over it writes; released elsewhere RD does not read.
  Click(io, 22, 2);
  EXPECT_EQ(TargetByte("FFFFF000").substr(0, 12), "FFFFF000  01");
  io = Io();
  EXPECT_EQ(io->Pane()->CellAttribute(11, 2), kIoNormal);
  Run("EB FFFFF000,7E");
  io = Io();
  QTest::mousePress(io->Pane()->Canvas(), Qt::LeftButton, {}, CellCentre(io->Pane(), 26, 2));
  QTest::mouseRelease(io->Pane()->Canvas(), Qt::LeftButton, {}, CellCentre(io->Pane(), 30, 4));
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 01 ");
  Click(io, 26, 2);
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 7E ");

  // Keys in the pane: a click gave it the keyboard, Tab gives it back and takes it again; Down
  // from P07 to P00, Right opens its choices.
  EXPECT_EQ(gIoPaneFocus, 1);
  Key(io, Qt::Key_Tab);
  EXPECT_EQ(gIoPaneFocus, 0);
  Key(io, Qt::Key_Tab);
  ASSERT_EQ(gIoPaneFocus, 1);
  Key(io, Qt::Key_Up);
  user_.choice = 2;
  Key(io, Qt::Key_Right);
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 7F ");
  EXPECT_EQ(PaneRow(io, 5), "* P00             : High");
  // A double-click on a bit of the selected field flips it.
  QTest::mouseDClick(io->Pane()->Canvas(), Qt::LeftButton, {}, CellCentre(io->Pane(), 45, 2));
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 7E ");
  // Esc goes back to the group line with the register's member line selected.
  Key(io, Qt::Key_Escape);
  EXPECT_EQ(gIoDetailState, 2);
  EXPECT_EQ(Line(io, io->CursorLine()), "*- PORT");
  EXPECT_EQ(gIoMemberLine, 1);
}

TEST_F(IoWindowTest, TypedValuesAreCheckedAgainstTheFieldAndTheRegisterSize) {
  Run("EB FFFFF000,0");
  Run("EB FFFFF06E,0");
  TIOWindow* io = Io();
  Open(io, "PORT", "P0");
  // The data: 1FF does not fit a byte, a beep and the dialog stays; Esc leaves it.
  int beeps = user_.beeps;
  user_.choice = 1390;
  user_.answer = [&](IOinputDialog& d) {
    Type(d, "1FF");
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(user_.beeps, beeps + 1);
    QTest::keyClick(d.Edit(), Qt::Key_Escape);
  };
  Click(io, 12, 2);
  EXPECT_EQ(user_.shown, "00");
  EXPECT_FALSE(io->Pane()->Modified());
  user_.choice = 1390;
  user_.answer = [](IOinputDialog& d) { Type(d, "A5"); };
  Click(io, 12, 2);
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : A5 ");
  EXPECT_TRUE(io->Pane()->Modified());
  // A field's value is typed as it shows: VSWC's SUWH (bits 4-6, shown in decimal) takes 7 and
  // refuses 8, which its bits cannot hold.
  Key(io, Qt::Key_Escape);
  Key(io, Qt::Key_Tab);
  Open(io, "BUS", "VSWC");
  ASSERT_EQ(PaneRow(io, 5).substr(0, 21), "  SUWH            : 0");
  beeps = user_.beeps;
  user_.choice = 1391;
  user_.answer = [&](IOinputDialog& d) {
    Type(d, "8");
    EXPECT_EQ(user_.beeps, beeps + 1);
    Type(d, "7");
  };
  Click(io, 20, 5);
  EXPECT_EQ(PaneRow(io, 5).substr(0, 21), "  SUWH            : 7");
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 70 ");
  // DBC0's BC (16 bits, %u) shows 0 and still takes 65535: the dialog has room for it.
  Run("EW FFFFF088,0");
  Key(io, Qt::Key_Escape);
  Key(io, Qt::Key_Tab);
  Open(io, "DMA", "DMA0");
  Key(io, Qt::Key_Return);
  CursorTo(io, LineOf(io, "DBC0"));
  ASSERT_EQ(PaneRow(io, 4).substr(0, 21), "  BC              : 0");
  user_.choice = 1391;
  user_.answer = [](IOinputDialog& d) { Type(d, "65535"); };
  Click(io, 20, 4);
  EXPECT_EQ(PaneRow(io, 4).substr(0, 25), "  BC              : 65535");
}

TEST_F(IoWindowTest, TheSplitPositionSurvivesARestart) {
  TIOWindow* io = Io();
  const int before = io->SplitPosition();
  QWidget* bar = io->Separater();
  const QPoint grip(2, 10);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(100, 0)), bar->mapToGlobal(QPointF(grip + QPoint(100, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + QPoint(100, 0));
  EXPECT_EQ(io->SplitPosition(), before + 100);
  EXPECT_EQ(io->Pane()->x(), before + 104);
  // Far to the left the drag stops five characters from the edge.
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QMouseEvent left(QEvent::MouseMove, QPointF(grip - QPoint(2000, 0)), bar->mapToGlobal(QPointF(grip - QPoint(2000, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &left);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, grip - QPoint(2000, 0));
  EXPECT_EQ(io->SplitPosition(), 5 * io->CharWidth() - 2);
  const int kept = io->SplitPosition();
  Stop();
  gIoSplitPosition = 0;
  Start();
  EXPECT_EQ(gIoSplitPosition, kept);
  EXPECT_EQ(Io()->SplitPosition(), kept);
}

// A register the file gives no size shows no value and is neither read nor written; a
// write-only register is written only with a value the user typed; a value field without a put
// format shows its value in hexadecimal.
TEST_F(IoWindowTest, NothingIsWrittenThatThePaneDidNotShow) {
  RestartWith({
      "NOSIZE:\"サイズなし\"={ address 0xFFFFF300; },{ value (0-7) \"V\"=put:[%02x]; };",
      "WONLY:\"書込み専用\"={ size byte; address 0xFFFFF301; valid 0:N,0xFF; default 0x5A; },{ value (0-7) \"W\"=get:[H:0-7]; };",
  });
  Run("EB FFFFF300,11");
  Run("EB FFFFF301,22");
  TIOWindow* io = Io();
  ASSERT_EQ(io->Lines(), 2u);
  ASSERT_EQ(gIoDetailState, 1);
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : ?? ");
  EXPECT_EQ(PaneRow(io, 4), "  V               : ???");
  for (int toggle : {26, 22}) {
    user_.boxes.clear();
    Click(io, toggle, 2);
    ASSERT_EQ(user_.boxes.size(), 1u) << toggle;
    EXPECT_EQ(user_.boxes[0], "サイズが定義されていないレジスタです");
  }
  EXPECT_EQ(TargetByte("FFFFF300").substr(0, 12), "FFFFF300  11");
  io = Io();
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : ?? ");

  // WR on the write-only register asks for the value; leaving the dialog writes nothing.
  Key(io, Qt::Key_Tab);
  ASSERT_EQ(gIoPaneFocus, 0);
  Key(io, Qt::Key_Down);
  ASSERT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : ?? ");
  user_.answer = [](IOinputDialog& d) { QTest::keyClick(d.Edit(), Qt::Key_Escape); };
  Click(io, 22, 2);
  EXPECT_EQ(user_.shown, "??");
  EXPECT_EQ(TargetByte("FFFFF301").substr(0, 12), "FFFFF301  22");
  io = Io();
  user_.answer = [](IOinputDialog& d) { Type(d, "3C"); };
  Click(io, 22, 2);
  EXPECT_EQ(TargetByte("FFFFF301").substr(0, 12), "FFFFF301  3C");
  io = Io();
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 3C ");
  EXPECT_EQ(PaneRow(io, 4), "  W               : 3C");
  QApplication::processEvents();
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(io->grab().save(ORV_ARTIFACTS "/io_window_write_only.png"));
  // Its field's dialog opens on the shown value.
  user_.choice = 1391;
  user_.answer = [](IOinputDialog& d) { Type(d, "A5"); };
  Click(io, 20, 4);
  EXPECT_EQ(user_.shown, "3C");
  EXPECT_EQ(PaneRow(io, 4), "  W               : A5");
}

// Put formats show their value with the integer conversions, a character among them; a text
// conversion shows the format. A character's dialog opens on its code, so OK keeps the value.
TEST_F(IoWindowTest, PutFormatsShowCharactersSignsAndPrefixes) {
  RestartWith({"CHR:\"文字\"={ size byte; address 0xFFFFF300; },{ value (0-7) \"C\"=put:[%c]; value (0-7) \"S\"=put:[%+d];"
               " value (0-7) \"X\"=put:[%#x]; value (0-7) \"T\"=put:[%s]; };"});
  Run("EB FFFFF300,41");
  TIOWindow* io = Io();
  Click(io, 26, 2);  // RD
  ASSERT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 41 ");
  EXPECT_EQ(PaneRow(io, 4), "  C               : A");
  EXPECT_EQ(PaneRow(io, 5), "  S               : +65");
  EXPECT_EQ(PaneRow(io, 6), "  X               : 0X41");
  EXPECT_EQ(PaneRow(io, 7), "  T               : %ls");
  user_.choice = 1391;
  user_.answer = [](IOinputDialog& d) { Type(d, d.Edit()->text().toStdString()); };
  Click(io, 20, 4);
  EXPECT_EQ(user_.shown, "41");
  EXPECT_EQ(PaneRow(io, 4), "  C               : A");
  EXPECT_FALSE(io->Pane()->Modified());
  user_.choice = 1391;
  user_.answer = [](IOinputDialog& d) { Type(d, "7A"); };
  Click(io, 20, 4);
  EXPECT_EQ(PaneRow(io, 4), "  C               : z");
  EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 7A ");
}

// The keyboard's field is scrolled into view; a double-byte character cut by the pane's left
// edge shows as a blank.
TEST_F(IoWindowTest, TheSelectedFieldIsShownAndCutCharactersAreBlank) {
  std::vector<std::string> lines = {"MANY:\"" + std::string(60 * 3, ' ') + "\"={ size long; address 0xFFFFF100; },{"};
  lines[0].replace(lines[0].find(' '), 60 * 3, [] {
    std::string t;
    for (int i = 0; i < 60; ++i) t += "サ";
    return t;
  }());
  for (int i = 0; i < 30; ++i) lines.push_back("value (" + std::to_string(i) + ") \"F" + std::to_string(i) + "\"=put:[%d];");
  lines.push_back("};");
  RestartWith(lines);
  TIOWindow* io = Io();
  // A pane narrower than the bit ruler.
  io->SetSplitPosition(io->ClientSize().width() - 50 * io->CharWidth());
  ASSERT_NO_FATAL_FAILURE(KeysToField(io, 29));
  TIOInfo* pane = io->Pane();
  const int row = 4 + 29;
  EXPECT_GT(pane->ScrollRow(), 0);
  EXPECT_GE(pane->CellPoint(0, row).y(), 0);
  EXPECT_LE(pane->CellPoint(0, row + 1).y(), pane->Canvas()->height());

  // Two cells to the right: the title's first character (columns 1 and 2) is cut.
  Key(io, Qt::Key_Right, Qt::ShiftModifier);
  Key(io, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(pane->ScrollColumn(), 2);
  for (int i = 0; i < 40; ++i) Key(io, Qt::Key_Up, Qt::ShiftModifier);
  ASSERT_EQ(pane->ScrollRow(), 0);
  QApplication::processEvents();
  const QImage shot = pane->Canvas()->grab().toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < pane->LineHeight(); ++y)
    for (int x = 0; x < pane->CharWidth(); ++x) colours.insert(shot.pixel(x, y));
  EXPECT_EQ(colours.size(), 1u);
  std::set<QRgb> next;  // the next character is drawn
  for (int y = 0; y < pane->LineHeight(); ++y)
    for (int x = pane->CharWidth(); x < 3 * pane->CharWidth(); ++x) next.insert(shot.pixel(x, y));
  EXPECT_GT(next.size(), 1u);
}

// Fields below the grid's last row are cut: the pane scrolls no further than the grid, and
// what lies past it shows blank.
TEST_F(IoWindowTest, FieldsPastTheGridAreCut) {
  std::vector<std::string> lines = {"MANY:\"多い\"={ size word; address 0xFFFFF100; },{"};
  for (int i = 0; i < 210; ++i)
    lines.push_back("value (" + std::to_string(i % 16) + ") \"M" + std::to_string(i) + "\"=put:[%d];");
  lines.push_back("};");
  RestartWith(lines);
  TIOWindow* io = Io();
  ASSERT_NO_FATAL_FAILURE(KeysToField(io, 209));
  TIOInfo* pane = io->Pane();
  for (int i = 0; i < 5; ++i) Key(io, Qt::Key_Down, Qt::ShiftModifier);
  const int visible = pane->Canvas()->height() / pane->LineHeight();
  EXPECT_EQ(pane->ScrollRow(), kIoGridRows - visible);
  EXPECT_EQ(PaneRow(io, kIoGridRows - 1), "  M195            : 0");
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : pane->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Vertical) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), kIoGridRows - visible);
  // The last grid row is drawn at the bottom; below it the background only.
  QApplication::processEvents();
  const QImage shot = pane->Canvas()->grab().toImage();
  const int below = pane->CellPoint(0, kIoGridRows).y();
  std::set<QRgb> last, past;
  for (int y = pane->CellPoint(0, kIoGridRows - 1).y(); y < below; ++y)
    for (int x = 0; x < shot.width(); ++x) last.insert(shot.pixel(x, y));
  for (int y = below; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) past.insert(shot.pixel(x, y));
  EXPECT_GT(last.size(), 1u);
  EXPECT_LE(past.size(), 1u);
}

// A reload of the definitions puts the help window away: its position belongs to the old text.
TEST_F(IoWindowTest, AReloadPutsTheHelpWindowAway) {
  TIOWindow* io = Io();
  CursorTo(io, LineOf(io, "PORT"));
  ASSERT_EQ(gIoDetailState, 2);
  app_->Frame()->RouteCommand(501);
  TIOHelp* help = io->HelpWindow();
  ASSERT_TRUE(help->isVisible());
  ASSERT_NE(help->HelpPosition(), 0u);
  const QPoint placed = help->pos();
  help->move(placed + QPoint(40, 30));  // where the user put it
  app_->Frame()->RouteCommand(502);
  EXPECT_FALSE(help->isVisible());
  EXPECT_EQ(help->HelpPosition(), 0u);
  // The next help shows at its own place.
  Tick();
  ASSERT_EQ(gIoDetailState, 2);
  app_->Frame()->RouteCommand(501);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->pos(), placed);
}

// The selected register comes back after a restart, and is saved again as it was.
TEST_F(IoWindowTest, TheSelectedRegisterSurvivesARestart) {
  TIOWindow* io = Io();
  Open(io, "DMA", "DMA1");
  Key(io, Qt::Key_Return);
  CursorTo(io, LineOf(io, "DBC1"));
  const uint16_t node = gIoViewFlags & kIoViewNodeBits;
  for (int restart = 0; restart < 2; ++restart) {
    Stop();
    Start();
    io = Io();
    EXPECT_EQ(Line(io, io->CursorLine()), "       DBC1") << restart;
    EXPECT_EQ(gIoViewFlags & kIoViewNodeBits, node) << restart;
    EXPECT_NE(PaneRow(io, 0).find("(DBC1)"), std::string::npos) << restart;
  }
}

// Left clicks on the pane's cells reach their targets wherever the window stands and whichever
// widget the click lands on (the frame's window finds the pane; the window's own client area
// hands it on); no click in the pane moves the tree's cursor.
TEST_F(IoWindowTest, ClicksOnThePaneReachItsCellsAndLeaveTheTree) {
  enum Placement { kLarge, kAsTheSampleProject, kTiled };
  enum Landing { kThroughTheFrame, kOnTheWindowsClientArea };
  for (Placement placement : {kLarge, kAsTheSampleProject, kTiled})
    for (Landing landing : {kThroughTheFrame, kOnTheWindowsClientArea}) {
      SCOPED_TRACE(testing::Message() << "placement " << placement << " landing " << landing);
      Stop();
      const std::string sample = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
      WriteTestFile("QOVNB85EX.XPJ", placement == kLarge ? Layout(sample) : sample);
      Start();
      Run("EB FFFFF000,81");
      TIOWindow* io = Io();
      if (placement == kTiled) app_->Frame()->RouteCommand(24362);
      Open(io, "PORT", "P0");
      if (gIoPaneFocus) Key(io, Qt::Key_Tab);
      const uint32_t cursor = io->CursorLine();
      TIOInfo* pane = io->Pane();
      auto click = [&](int column, int row) {
        // The cell scrolled into the pane's view first, as a user does in a small window.
        const int visible = pane->Canvas()->width() / pane->CharWidth();
        pane->ScrollTo(false, column + 2 > visible ? column - 1 : 0, 0);
        pane->Redraw(0);
        const QPoint at = CellCentre(pane, column, row);
        ASSERT_TRUE(pane->Canvas()->rect().contains(at)) << column << "," << row;
        user_.items.clear();
        if (landing == kThroughTheFrame) {
          QWidget* frame = io->window();
          QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, pane->Canvas()->mapTo(frame, at));
        } else {
          QTest::mouseClick(io->focusProxy(), Qt::LeftButton, {}, pane->Canvas()->mapTo(io->ClientWidget(), at));
        }
        gTickCount += 20;
        EXPECT_EQ(io->CursorLine(), cursor) << column << "," << row;
        EXPECT_NE(PaneRow(io, 0).find("(P0)"), std::string::npos) << PaneRow(io, 0);
      };
      const struct {
        int column, row;
        int field;            // selected afterwards
        uint16_t offered;     // the popup's item
        const char* text;     // its text
      } cells[] = {
          {3, 6, 2, 0, nullptr},                            // P07's name
          {2, 5, 1, 0, nullptr},                            // P00's name
          {12, 1, 1, 1389, "ｱﾄﾞﾚｽの変更(&A).."},           // the address
          {12, 2, 1, 1390, "ﾃﾞｰﾀの変更(&D).."},            // the data
          {21, 6, 2, 1, "Low"},                             // P07's shown choice: its menu
          {3, 4, 0, 0, nullptr},                            // P0's name
          {21, 4, 0, 1391, "値の変更(&C).."},              // P0's value
      };
      for (const auto& c : cells) {
        click(c.column, c.row);
        EXPECT_EQ(gIoPaneFocus, 1);
        EXPECT_EQ(CurrentIoRegister.firstTextItem, c.field) << c.column << "," << c.row;
        if (c.text) {
          ASSERT_EQ(user_.items.count(c.offered), 1u) << c.column << "," << c.row;
          EXPECT_EQ(user_.items[c.offered].text, c.text);
        } else {
          EXPECT_TRUE(user_.items.empty()) << c.column << "," << c.row;
        }
      }
      // A click on the shown choice with a choice made changes the value, not yet the target.
      user_.choice = 1;
      click(21, 6);
      EXPECT_EQ(PaneRow(io, 2).substr(0, 14), " Data    : 01 ");
    }
}

// A register the probe refuses to read (misaligned in the I/O area, or past the end of the
// address space) shows no value, and a value it refuses to write stays marked as not written;
// the status bar says why each time.
TEST_F(IoWindowTest, AnAccessTheProbeRefusesShowsNoValueAndWritesNothing) {
  RestartWith({
      "MISW:\"ワード\"={ size word; address 0xFFFFF301; },{ value (0-15) \"V\"=put:[%04x]; };",
      "MISL:\"ロング\"={ size long; address 0xFFFFFFFE; },{ value (0-31) \"L\"=put:[%08x]; };",
  });
  Run("E FFFFF300,11,22,33,44");
  const struct {
    const char* data;    // the data row as shown
    const char* typed;   // the value written
    const char* reason;  // in the status bar
  } cases[] = {
      {" Data    : ????       WR", "ABCD", "Access size or alignment not allowed in the I/O area"},
      {" Data    : ????????   WR", "12345678", "Address is not in probe memory"},
  };
  TIOWindow* io = Io();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (&c != cases) {
      Key(io, Qt::Key_Tab);
      Key(io, Qt::Key_Down);
    }
    ASSERT_EQ(gIoDetailState, 1);
    auto said = [&](const char* what) {
      Tick();
      EXPECT_EQ(app_->Frame()->StatusText().toStdString(), c.reason) << what;
      app_->Frame()->SetStatusText("");
    };
    said("selected");
    EXPECT_EQ(PaneRow(io, 2).substr(0, 24), c.data);
    EXPECT_EQ(PaneRow(io, 4).substr(18), ": ???");
    Click(io, 26, 2);  // RD
    said("read");
    EXPECT_EQ(PaneRow(io, 2).substr(0, 24), c.data);
    // WR asks for the unknown value; the refused write leaves it marked as not written.
    user_.answer = [&](IOinputDialog& d) { Type(d, c.typed); };
    Click(io, 22, 2);
    said("written");
    EXPECT_EQ(PaneRow(io, 2).substr(11, std::strlen(c.typed)), c.typed);
    EXPECT_TRUE(io->Pane()->Modified());
    EXPECT_EQ(io->Pane()->CellAttribute(11, 2), kIoHighlight);
    io = Io();
  }
  EXPECT_EQ(Run("DW FFFFF300,FFFFF303")[0].substr(0, 19), "FFFFF300  2211 4433");
}

// A long heading is cut before the access marks' column, never through a double-byte character.
TEST_F(IoWindowTest, ALongHeadingIsCutBeforeTheAccessMarks) {
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "サ";
  RestartWith({
      "LONG:\"0123456789012345678901234567890123456789AB\"={ size byte; address 0xFFFFF100; },{ value (0-7) \"V\"=put:[%02x]; };",
      "WIDE:\"" + wide + "\"={ size byte; address 0xFFFFF101; },{ value (0-7) \"V\"=put:[%02x]; };",
  });
  const char* headings[] = {
      " 01234567890123456789012345678901234 ---- ----",
      " サササササササササササササササササ  ---- ----",
  };
  TIOWindow* io = Io();
  for (const char* heading : headings) {
    if (heading != headings[0]) Key(io, Qt::Key_Down);
    ASSERT_EQ(gIoDetailState, 1);
    EXPECT_EQ(PaneRow(io, 0), heading);
  }
}

// The pane's whole cells in view, a line a row: '#' where a cell shows ink or a highlight, '.'
// where it shows the background; '?' for the halves of a double-byte character, which are not
// compared. drawn reads the canvas, otherwise the cells come from the grid at the pane's origin.
std::string CellsInView(TIOWindow* io, bool drawn) {
  TIOInfo* pane = io->Pane();
  const QImage shot = pane->Canvas()->grab().toImage();
  const QRgb back = gui::ColorFromRgbWord(io->Layout().colors[0]).rgb();
  const int cw = pane->CharWidth(), lh = pane->LineHeight();
  std::string cells;
  for (int r = 0; r < shot.height() / lh; ++r) {
    const int row = pane->ScrollRow() + r;
    std::string text = io->Pane()->GridRow(row);
    text.resize(kIoGridColumns, ' ');
    for (int c = 0; c < shot.width() / cw; ++c) {
      const int column = pane->ScrollColumn() + c;
      const uint8_t byte = static_cast<uint8_t>(text[static_cast<size_t>(column)]);
      if (byte >= 0x80) {
        cells += '?';
        continue;
      }
      bool ink = false;
      if (drawn) {
        for (int y = r * lh; y < (r + 1) * lh && !ink; ++y)
          for (int x = c * cw; x < (c + 1) * cw && !ink; ++x) ink = shot.pixel(x, y) != back;
      } else {
        ink = byte != ' ' || pane->CellAttribute(column, row) != kIoNormal;
      }
      cells += ink ? '#' : '.';
    }
    cells += '\n';
  }
  return cells;
}

// A node wider (or taller) than the pane, selected while the pane shows one that fits, is drawn
// from its top left cell and cut at the pane's edge, in the sample project's small window and
// in a large one with the splitter dragged to the right; the scroll bar moves the view.
TEST_F(IoWindowTest, ANodeWiderThanThePaneIsDrawnFromItsLeftEdge) {
  const std::string longText(120, 'x');
  const std::vector<std::string> definitions = {
      "%T:\"t\"={ \"Name : \" str(1,120) \" end\" CR \"" + longText + "\" };",
      "$G:\"g\"={ X:\"x\"={ size byte; address 0xFFFFF108; },{ }; };",
      "N:\"n\"={ size byte; address 0xFFFFF100; },{ value (0-7) \"V\"=put:[%02x]; flag (0) \"F0\"=0:\"off\",1:\"on\";"
      " flag (1) \"F1\"=0:\"off\",1:\"on\"; };",
      "W:\"w\"={ size long; address 0xFFFFF104; },{ value (0-31) \"V\"=put:[%08x]; flag (31) \"F31\"=0:\"off\",1:\"on\"; };",
  };
  enum Placement { kAsTheSampleProject, kLarge };
  const struct {
    Placement placement;
    int paneColumns;  // the splitter dragged for a pane this wide; 0 as the project has it
    const char* node;
    int nodeColumns;  // as wide as the node's widest row
  } cases[] = {
      {kAsTheSampleProject, 0, "N", 46},  // both scroll bars appear
      {kAsTheSampleProject, 0, "W", 76},
      {kLarge, 98, "T", 132},
      {kLarge, 60, "W", 76},
      {kLarge, 98, "W", 76},  // it fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.placement == kLarge ? "large" : "sample") << " pane " << c.paneColumns << " " << c.node);
    Stop();
    const std::string sample = ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.XPJ");
    WriteTestFile("QOVNB85EX.XPJ", c.placement == kLarge ? Layout(sample) : sample);
    RestartWith(definitions);
    TIOWindow* io = Io();
    TIOInfo* pane = io->Pane();
    if (c.paneColumns) {
      QWidget* bar = io->Separater();
      const QPoint grip(2, 10);
      const QPoint to = grip + QPoint(io->ClientSize().width() - 4 - c.paneColumns * pane->CharWidth() - io->SplitPosition(), 0);
      QTest::mousePress(bar, Qt::LeftButton, {}, grip);
      QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(bar, &move);
      QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
      ASSERT_EQ(pane->Canvas()->width() / pane->CharWidth(), c.paneColumns);
    }
    // The group fits the pane; the node's line is clicked.
    CursorTo(io, LineOf(io, "G"));
    ASSERT_EQ(gIoDetailState, 2);
    const int line = LineOf(io, c.node);
    QTest::mouseClick(io->focusProxy(), Qt::LeftButton, {}, QPoint(4, line * io->LineHeight() + io->LineHeight() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(io->CursorLine()), line, 5000);
    ASSERT_EQ(gIoDetailState, 1);
    int used = 0;
    for (int row = 0; row < kIoGridRows; ++row) used = std::max(used, static_cast<int>(io->Pane()->GridRow(row).size()));
    EXPECT_EQ(used, c.nodeColumns);
    EXPECT_EQ(pane->ScrollColumn(), 0);
    EXPECT_EQ(pane->ScrollRow(), 0);
    EXPECT_EQ(CellsInView(io, true), CellsInView(io, false));
    QScrollBar* across = nullptr;
    for (QScrollBar* b : pane->findChildren<QScrollBar*>())
      if (b->orientation() == Qt::Horizontal) across = b;
    ASSERT_NE(across, nullptr);
    const int hidden = c.nodeColumns - pane->Canvas()->width() / pane->CharWidth();
    EXPECT_EQ(across->isVisible(), hidden > 0);
    if (hidden <= 0) continue;
    EXPECT_EQ(across->maximum(), hidden);
    // The bar's right arrow, then its left one.
    for (int step : {1, 0}) {
      QTest::mouseClick(across, Qt::LeftButton, {}, QPoint(step ? across->width() - 3 : 3, across->height() / 2));
      EXPECT_EQ(across->value(), step);
      EXPECT_EQ(pane->ScrollColumn(), step);
      EXPECT_EQ(CellsInView(io, true), CellsInView(io, false));
    }
    if (c.placement == kAsTheSampleProject) {
      std::filesystem::create_directories(ORV_ARTIFACTS);
      EXPECT_TRUE(io->window()->grab().save(QString(ORV_ARTIFACTS "/io_window_wide_%1.png").arg(c.node)));
    }
  }
}

}  // namespace
