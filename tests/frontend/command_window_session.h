// Typing into the command window of the program started in-process and reading its rows: what
// the window tests that run console commands share. The tick is driven by hand.
#pragma once
#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "tests/frontend/gui_test_support.h"

namespace gui_test {

class CommandWindowSession {
 protected:
  std::vector<std::string> Rows() { return WindowRows(command_); }
  int RowWith(const std::string& text) { return LastRowWith(Rows(), text); }
  std::string Shown() {
    std::string all;
    for (const std::string& r : Rows()) all += r + "\n";
    return all;
  }
  void Tick() {
    FrameTick();
    QApplication::processEvents();
  }
  bool TickUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) Tick();
    return done();
  }
  // The engine waits for a key with the prompt on its last row.
  bool Idle() {
    int prompt = RowWith(">");
    return gInterpreterStatus == kStatusIdle && prompt >= 0 && Rows()[static_cast<size_t>(prompt)] == ">";
  }
  // A line typed into the command window; true once the prompt is back after it.
  bool Run(const std::string& line) {
    if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
    QApplication::processEvents();
    QTest::keyClicks(command_->focusProxy(), QString::fromStdString(line));
    QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
    return TickUntil([&] {
      int at = RowWith(">" + line), prompt = RowWith(">");
      return at >= 0 && prompt > at && Idle();
    });
  }
  // Rows after the last echo of line, up to the prompt.
  std::vector<std::string> Output(const std::string& line) {
    std::vector<std::string> rows = Rows(), out;
    for (int r = RowWith(">" + line) + 1; r >= 1 && r < static_cast<int>(rows.size()) && rows[static_cast<size_t>(r)] != ">"; ++r)
      out.push_back(rows[static_cast<size_t>(r)]);
    return out;
  }

  TMainWindow* command_ = nullptr;
};

}  // namespace gui_test
