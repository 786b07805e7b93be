// The debugger window base offscreen, driven by real key and mouse events: the window table,
// closing as minimising, selection and copy, search, tiling and scaling of the layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/engine_state.h"
#include "frontend/dialog_hosts.h"
#include "frontend/frame.h"
#include "frontend/subsystem_startup.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "frontend/window_layouts.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_text.h"
#include "target/events/option_dialog.h"
#include "tests/frontend/gui_test_support.h"

namespace {

QApplication& App() { return gui_test::Application("window_base_test"); }

class WindowBase : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ResetProjectState();
    gResizeWindows = 0;
    gCurrentKind = kCommandKind;
    gTickCount = 100;
    client_ = std::make_unique<TMDICltNEW>();
    client_->resize(800, 600);
    client_->show();
  }
  void TearDown() override {
    for (TOVWindow*& w : gWindowTable) {
      delete w;
      w = nullptr;
    }
    client_.reset();
  }
  // A window of kind with a rectangle and an open order.
  TOVWindow* Make(int kind, QRect r, int order) {
    WindowLayout& l = gWindowLayouts[kind];
    l.left = r.left(), l.top = r.top(), l.right = r.right() + 1, l.bottom = r.bottom() + 1;
    l.openOrder = static_cast<uint8_t>(order);
    l.colors[0] = 0xFFFFFF, l.colors[1] = 0, l.colors[2] = 0xFF0000;
    auto* w = new TOVWindow(client_.get(), static_cast<uint16_t>(kind), "w");
    gWindowTable[kind] = w;
    w->show();
    QApplication::processEvents();
    return w;
  }
  static QWidget* Canvas(TOVWindow* w) { return w->focusProxy(); }
  static QPoint Cell(TOVWindow* w, int column, int row) {
    return QPoint(column * w->CharWidth() + 1, row * w->LineHeight() + 1);
  }
  std::unique_ptr<TMDICltNEW> client_;
};

TEST_F(WindowBase, ClosingMinimisesAndTheKeysSwitchWindows) {
  TOVWindow* watch = Make(kWatchKind, QRect(0, 0, 300, 200), 1);
  TOVWindow* memory = Make(kMemoryKind, QRect(300, 0, 300, 200), 2);
  TOVWindow* command = Make(kCommandKind, QRect(0, 200, 300, 200), 3);
  client_->setActiveSubWindow(command);
  EXPECT_EQ(gCurrentKind, kCommandKind);
  EXPECT_EQ(gWindowLayouts[kCommandKind].openOrder, 13);
  // Closing only minimises; the window keeps its place in the table.
  memory->close();
  EXPECT_TRUE(memory->isMinimized());
  EXPECT_EQ(gWindowTable[kMemoryKind], memory);
  // Ctrl+Alt+W activates the Watch window; activating the current window minimises it.
  QTest::keyClick(Canvas(command), Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(gCurrentKind, kWatchKind);
  EXPECT_EQ(gStatusHintId, 14 | 0x4000);
  ActivateWindowKind(kWatchKind);
  EXPECT_TRUE(watch->isMinimized());
  ActivateWindowKind(kMemoryKind);  // a minimised window comes back
  EXPECT_FALSE(memory->isMinimized());
  EXPECT_EQ(gCurrentKind, kMemoryKind);
  // Ctrl+Tab steps to the next window that is not minimised (Watch is).
  QTest::keyClick(Canvas(memory), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(gCurrentKind, kCommandKind);
  QTest::keyClick(Canvas(command), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(gCurrentKind, kMemoryKind);
}

// A client built once a window exists elsewhere (a later frame in the same process) still leaves
// Ctrl+Tab to the program: the next window by kind, not the area's previously active one.
TEST_F(WindowBase, CtrlTabStaysTheProgramsInAClientBuiltAfterAnotherClientsWindows) {
  delete Make(kBreakKind, QRect(0, 0, 300, 200), 1);
  client_ = std::make_unique<TMDICltNEW>();
  client_->resize(800, 600);
  client_->show();
  Make(kWatchKind, QRect(0, 0, 300, 200), 1);
  Make(kMemoryKind, QRect(300, 0, 300, 200), 2);
  TOVWindow* command = Make(kCommandKind, QRect(0, 200, 300, 200), 3);
  client_->setActiveSubWindow(command);
  QTest::keyClick(Canvas(command), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(gCurrentKind, kWatchKind);
}

// Each kind has a picture of its own in the windows' title bars (and as an icon when minimised),
// drawn from the bar buttons' image table; none is the program's.
TEST_F(WindowBase, EachWindowKindCarriesAnIconOfItsOwn) {
  auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  std::vector<QImage> seen{picture(gui::ProgramIcon())};
  for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) {
    TOVWindow* w = Make(kind, QRect(kind * 20, kind * 20, 300, 120), kind + 1);
    const QImage icon = picture(w->windowIcon());
    EXPECT_EQ(icon, picture(gui::ImageIcon(static_cast<uint16_t>(4096 + kind)))) << kind;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), icon), 0) << kind;
    seen.push_back(icon);
  }
  std::filesystem::create_directories(ORV_ARTIFACTS);
  EXPECT_TRUE(client_->grab().save(ORV_ARTIFACTS "/window_icons.png"));
}

TEST_F(WindowBase, MouseSelectionCopiesAWordOrWholeRowsAndPageCopyTakesThePage) {
  TOVWindow* w = Make(kWatchKind, QRect(0, 0, 400, 300), 1);
  w->SetContent({"alpha beta_2 gamma", host::Utf8ToCp932("第二 行"), "third"}, {});
  client_->setActiveSubWindow(w);
  QWidget* canvas = Canvas(w);
  auto hold = [&] {
    gTickCount += 5;
    WindowTick();  // the held button starts selecting
  };
  // A click within 4 ticks of the activation is not taken.
  QTest::mousePress(canvas, Qt::LeftButton, {}, Cell(w, 7, 0));
  EXPECT_EQ(w->MouseState(), kMouseJustActivated);
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, Cell(w, 7, 0));
  gTickCount += 11;
  // On one row the selection widens to whole words.
  QTest::mousePress(canvas, Qt::LeftButton, {}, Cell(w, 7, 0));
  hold();
  QTest::mouseMove(canvas, Cell(w, 8, 0));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, Cell(w, 8, 0));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "beta_2");
  // Over rows: whole rows with CR LF after each.
  QTest::mousePress(canvas, Qt::LeftButton, {}, Cell(w, 1, 0));
  hold();
  QTest::mouseMove(canvas, Cell(w, 1, 1));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, Cell(w, 1, 1));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha beta_2 gamma\r\n第二 行\r\n");
  // A page copy takes every visible row.
  w->PageCopy();
  std::string page = QApplication::clipboard()->text().toStdString();
  const std::string rowsShown = "alpha beta_2 gamma\r\n第二 行\r\nthird\r\n";
  EXPECT_EQ(page.substr(0, rowsShown.size()), rowsShown);
  size_t rows = 0;
  for (size_t at = page.find("\r\n"); at != std::string::npos; at = page.find("\r\n", at + 2)) ++rows;
  EXPECT_EQ(rows, static_cast<size_t>(w->Rows()));
}

TEST_F(WindowBase, SearchFindsNextMatchesAndTheAttributesColourTheCells) {
  TOVWindow* w = Make(kWatchKind, QRect(0, 0, 400, 300), 1);
  w->SetContent({"xx key", host::Utf8ToCp932("ｷｰ key key"), "none"}, {{}, {}, {48, 48, 48, 48}});
  EXPECT_EQ(SearchWindowText(w, false, 1, 0, "key"), 1);
  EXPECT_EQ(w->MatchLine(), 1);
  EXPECT_EQ(w->MatchColumn(), 3);
  EXPECT_EQ(SearchWindowText(w, true, 1, 0), 1);
  EXPECT_EQ(w->MatchLine(), 2);
  EXPECT_EQ(w->MatchColumn(), 3);  // after the two half-width katakana and a blank
  EXPECT_EQ(SearchWindowText(w, true, 2, 0), 1);
  EXPECT_EQ(w->MatchColumn(), 7);
  EXPECT_EQ(SearchWindowText(w, true, 2, 0), 0);  // nothing after the last match
  EXPECT_EQ(SearchWindowText(w, false, 1, 0, "KEY"), 0);  // case matters
  // Attribute 48: the emphasis colour (blue) behind background-coloured text.
  QImage shot = Canvas(w)->grab().toImage();
  QRgb cell = shot.pixel(w->CharWidth() / 2, 2 * w->LineHeight() + 1);
  EXPECT_EQ(qBlue(cell), 255);
  EXPECT_EQ(qRed(cell), 0);
}

TEST_F(WindowBase, TilingGivesTheCodeWindowTwiceTheHeightAndScalingFollowsTheClient) {
  TOVWindow* command = Make(kCommandKind, QRect(0, 0, 100, 100), 1);
  TOVWindow* code = Make(kCodeKind, QRect(100, 0, 100, 100), 2);
  client_->Tile();
  QRect c = code->geometry(), m = command->geometry();
  EXPECT_EQ(c.top(), 0);
  EXPECT_EQ(c.width(), m.width());  // one column
  EXPECT_EQ(m.top(), c.bottom() + 1);
  EXPECT_NEAR(c.height(), 2 * m.height(), 2);
  // With window resizing on, a client half as large again scales every rectangle by 1.5.
  gResizeWindows = 1;
  gWindowLayouts[kClientKind] = WindowLayout{};
  gWindowLayouts[kClientKind].right = client_->viewport()->width() - 2;
  gWindowLayouts[kClientKind].bottom = client_->viewport()->height() - 2;
  WindowLayout& r = gWindowLayouts[kCommandKind];
  r = WindowLayout{};
  r.left = 10, r.top = 20, r.right = 110, r.bottom = 121;
  r.openOrder = 1;
  QSize size = client_->viewport()->size();
  client_->resize(client_->width() + (size.width() - 2) / 2, client_->height() + (size.height() - 2) / 2);
  QApplication::processEvents();
  ScaleWindowLayouts(client_.get());
  EXPECT_EQ(gWindowLayouts[kCommandKind].left, 15);
  EXPECT_EQ(gWindowLayouts[kCommandKind].bottom, 182);  // 121 x 1.5 = 181.5, to the nearest
  EXPECT_EQ(command->geometry().left(), 15);
}

// The dialog answers as a user would: reads the label, types a value, presses OK.
class TypingUser : public gui::Services {
 public:
  int RunDialog(QDialog& dialog) override {
    title = dialog.windowTitle().toStdString();
    for (QLabel* l : dialog.findChildren<QLabel*>()) labels += l->text().toStdString() + "|";
    return gui_test::TypeIntoDialog(dialog, typed, &shown);
  }
  std::string typed, title, labels, shown;
};

TEST_F(WindowBase, AnOptionTableDialogIsBuiltFromItsTemplateAndStoresItsFieldOnOk) {
  InstallSubsystems();
  InstallDialogHosts(nullptr);
  TypingUser user;
  gui::SetServices(&user);
  uint32_t value = 0x1234;
  const OptionItem items[] = {
      {nullptr, 135, nullptr, OPT_HEX32, 0, &value, nullptr, 8, nullptr},
      {nullptr, 136, "R5", OPT_TEXT, 0, nullptr, nullptr, 0, nullptr},
  };
  user.typed = "BEEF";
  EXPECT_EQ(RunOptionDialog(110, 0, 2, items), 1);
  EXPECT_EQ(value, 0xBEEFu);
  EXPECT_EQ(user.title, "レジスタの変更");
  EXPECT_EQ(user.shown, "00001234");
  EXPECT_NE(user.labels.find("R5|"), std::string::npos);
  gui::SetServices(nullptr);
}

TEST(FramePlacement, OffScreenEdgesComeBackAndAMaximisedFrameKeepsItsRestoredEdges) {
  struct Case {
    const char* what;
    int left, top, right, bottom, show, restoredLeft, restoredRight;
    FramePlacement expected;
  };
  const Case cases[] = {
      {"as saved", 10, 20, 810, 620, 0, 0, 0, {10, 20, 800, 600, 0}},
      {"left of the screen", -900, 20, -100, 620, 0, 0, 0, {0, 20, 800, 600, 0}},
      {"above the top", 10, -5, 810, 595, 0, 0, 0, {10, 0, 800, 600, 0}},
      {"beyond the right edge", 1000, 20, 1500, 620, 0, 0, 0, {0, 20, 500, 600, 0}},
      {"larger than the screen", 0, 0, 3000, 2000, 0, 0, 0, {0, 0, 1024, 768, 0}},
      {"maximised", 0, 0, 1024, 768, 2, 50, 650, {50, 0, 600, 768, 2}},
      {"minimised", 10, 20, 810, 620, 1, 0, 0, {10, 20, 800, 600, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowLayout w{};
    w.left = c.left, w.top = c.top, w.right = c.right, w.bottom = c.bottom;
    w.showState = static_cast<uint8_t>(c.show);
    w.colors[0] = c.restoredLeft, w.colors[1] = c.restoredRight;
    FramePlacement p = PlaceFrame(w, 1024, 768, 40);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.showState, c.expected.showState);
  }
}

}  // namespace
