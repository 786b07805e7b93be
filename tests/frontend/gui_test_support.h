// What the offscreen window tests share: one application object for a test binary, dialogs
// answered by typing, and a window's rows as text.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/ov_window.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"

namespace gui_test {

// Services that take a popup menu as a user does: what it offered (each numbered item's text
// and states) is kept, then the item of choice (0 none) is chosen when it is enabled.
class PopupUser : public gui::Services {
 public:
  void TrackPopupMenu(QMenu& menu, const QPoint&) override {
    items.clear();
    for (QAction* a : menu.actions())
      if (a->data().isValid())
        items[static_cast<uint16_t>(a->data().toUInt())] = {host::Cp932ToUtf8(gui::ToCp932(a->text())), a->isEnabled(), a->isChecked()};
    ++popups;
    if (QAction* chosen = choice ? gui::FindMenuItem(&menu, choice) : nullptr; chosen && chosen->isEnabled()) chosen->trigger();
    choice = 0;
  }
  struct Item {
    std::string text;
    bool enabled, checked;
  };
  std::map<uint16_t, Item> items;
  uint16_t choice = 0;
  int popups = 0;
};

// Runs turn until done holds, for at most timeoutMs (ample for a loaded machine); whether it holds.
inline bool Until(const std::function<bool()>& done, const std::function<void()>& turn = [] { QApplication::processEvents(); },
                  int timeoutMs = 60000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    turn();
  }
  return true;
}

// A menu opened with a click on its title (UTF-8) on the menu bar; nullptr when none opened.
inline QMenu* OpenMenu(QMenuBar* bar, const std::string& title) {
  for (QAction* t : bar->actions())
    if (t->text().toStdString() == title) {
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(t).center());
      QMenu* popup = t->menu();
      return popup && popup->isVisible() ? popup : nullptr;
    }
  return nullptr;
}

// A menu item chosen with the mouse: the menu's title on the menu bar, then the item.
inline void ChooseFromMenu(QMenuBar* bar, const std::string& title, uint16_t id) {
  QMenu* popup = OpenMenu(bar, title);
  ASSERT_NE(popup, nullptr) << title;
  QAction* item = gui::FindMenuItem(popup, id);
  ASSERT_NE(item, nullptr) << title << " " << id;
  QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(item).center());
}

// One offscreen application for all tests of a binary, gone before the process's own statics.
inline QApplication& Application(const char* name) {
  static QApplication* app = nullptr;
  struct Environment : ::testing::Environment {
    void TearDown() override {
      delete app;
      app = nullptr;
    }
  };
  static const auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);
  (void)environment;
  static int argc = 1;
  static std::string program = name;
  static char* argv[] = {program.data(), nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

// An offscreen screen of 1280 x 900 that holds the sample frame, so the windows are shown as
// laid out; the runtime directory is the test's own.
inline void UseTestScreen() {
  WriteTestFile("screen.json", R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 900,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + (std::filesystem::current_path() / "screen.json").string()).c_str(), 1);
  setenv("XDG_RUNTIME_DIR", std::filesystem::current_path().c_str(), 1);
}

// The project text with a window's layout line at place ("[l,t,r,b],show,order").
inline std::string PlaceWindow(std::string project, const char* key, const char* place) {
  size_t at = project.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return project;
  at += std::strlen(key);
  size_t end = project.find(']', at) + 1;
  for (int field = 0; field < 2; ++field) end = project.find(',', end + 1);  // the show state, the open order
  project.replace(at, end - at, place);
  return project;
}

// The sample project with the list views beside the code and command windows, none minimised.
inline std::string ViewsBesideCode(std::string project) {
  const struct {
    const char* key;
    const char* place;
  } places[] = {
      {"Watch Window=", "[0,300,350,580],0,1"},      {"Local Window=", "[350,300,700,580],0,2"},
      {"Code Window=", "[0,0,560,300],0,7"},         {"Command Window=", "[0,300,700,580],0,13"},
      {"Register Window=", "[560,0,800,300],0,8"},   {"Stack Window=", "[800,0,990,150],0,9"},
      {"Back Trace Window=", "[800,150,990,300],0,10"}, {"Break Window=", "[700,300,990,420],0,11"},
      {"Memory Window=", "[700,420,990,580],0,12"},
  };
  for (const auto& p : places) project = PlaceWindow(project, p.key, p.place);
  return project;
}

// A user's answer to a dialog: the first field's text is read into *shown and replaced by typed,
// then OK is pressed. The dialog's result.
inline int TypeIntoDialog(QDialog& dialog, const std::string& typed, std::string* shown) {
  QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
  if (!edits.empty()) {
    if (shown) *shown = edits[0]->text().toStdString();
    edits[0]->setText(QString::fromStdString(typed));
  }
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
    if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
  return dialog.result();
}

// The window's visible rows as UTF-8.
inline std::vector<std::string> WindowRows(TOVWindow* window) {
  std::vector<std::string> rows;
  for (int r = 0; r < window->Rows(); ++r) rows.push_back(host::Cp932ToUtf8(window->CopyRowText(r)));
  return rows;
}

// The last of rows that contains text, -1 when none.
inline int LastRowWith(const std::vector<std::string>& rows, const std::string& text) {
  for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
    if (rows[static_cast<size_t>(r)].find(text) != std::string::npos) return r;
  return -1;
}

}  // namespace gui_test
