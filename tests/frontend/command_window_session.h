// Typing into the command window of the program started in-process and reading its rows: what
// the window tests that run console commands share. The tick is driven by hand.
#pragma once
#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "engine/text_page.h"
#include "frontend/code_windows.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "frontend/sub_window.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"
#include "tests/frontend/gui_test_support.h"
#include "tests/frontend/program_in_process.h"

namespace gui_test {

class CommandWindowSession {
 protected:
  // The sample configuration, the demo program and its sources in the test's directory, with
  // project as the project file.
  static void WriteDemoFiles(const std::string& project) {
    WriteTestFile("QOVNB85EX.XPJ", project);
    WriteTestFile("QOVNB85EX.CFG", ReadTestFile(ORV_TEST_DATA "/QOVNB85EX.CFG"));
    WriteTestFile("dbg.elf", ReadTestFile(ORV_DEBUGINFO_DATA "/dbg.elf"));
    for (const char* source : {"dbgmain.c", "dbgutil.c", "types.h"})
      WriteTestFile(source, ReadTestFile(std::string(ORV_SAMPLES "/demo/") + source));
  }
  // The program started in the test's directory with its windows built and the tick left to the
  // test; before_windows runs just before the windows are built.
  void StartProgram(gui::Services* user, const std::function<void()>& before_windows = nullptr,
                    const std::vector<std::string>& options = {"-XG"}) {
    app_ = MakeProgram(user, options);
    ASSERT_NE(app_, nullptr);
    if (before_windows) before_windows();
    app_->InitMainWindow();
    ASSERT_TRUE(UntilWindowsBuilt());
    // The test ticks by hand, once the windows have their sizes.
    app_->Frame()->KillTimer(1);
    for (int i = 0; i < 50; ++i) QApplication::processEvents();
    command_ = dynamic_cast<TMainWindow*>(gWindowTable[kCommandKind]);
    ASSERT_NE(command_, nullptr);
  }
  // The frame deleted with its windows, the program's services gone.
  void EndProgram() {
    if (app_) delete app_->Frame();
    app_.reset();
    command_ = nullptr;
    gui::SetServices(nullptr);
  }

  std::vector<std::string> Rows() { return WindowRows(command_); }
  int RowWith(const std::string& text) { return LastRowWith(Rows(), text); }
  std::string Shown() {
    Viewport v = GetViewport(0);
    std::string all = "rows " + std::to_string(command_->Rows()) + " top " + std::to_string(v.top) + " end " +
                      std::to_string(v.end) + "\n";
    for (const std::string& r : Rows()) all += r + "\n";
    return all;
  }
  void Tick() {
    FrameTick();
    QApplication::processEvents();
  }
  bool TickUntil(const std::function<bool()>& done) {
    return Until(done, [this] { Tick(); });
  }
  // The menus and bars have caught up with the target's state and the last request for them.
  bool UntilCommandsCurrent() { return TickUntil(CommandStatesCurrent); }
  // The engine waits for a key with the prompt on its last row, and the menus and bars answer
  // that state.
  bool Idle() {
    int prompt = RowWith(">");
    return gInterpreterStatus == kStatusIdle && prompt >= 0 && Rows()[static_cast<size_t>(prompt)] == ">" &&
           CommandStatesCurrent();
  }
  // The echo of line with the prompt back below it.
  bool AtPromptAfter(const std::string& line) {
    int at = RowWith(">" + line);
    return at >= 0 && RowWith(">") > at && Idle();
  }
  // A line and Return typed into the command window, whichever window is current.
  void TypeLine(const std::string& line) {
    QTest::keyClicks(command_->focusProxy(), QString::fromStdString(line));
    QTest::keyClick(command_->focusProxy(), Qt::Key_Return);
  }
  // A line typed into the command window; true once the prompt is back after it.
  bool Run(const std::string& line) {
    if (gCurrentKind != kCommandKind) ActivateWindowKind(kCommandKind);
    QApplication::processEvents();
    TypeLine(line);
    return TickUntil([&] { return AtPromptAfter(line); });
  }
  // Keys handed to the engine as the terminal windows hand them over, whichever window is
  // current.
  static void HandKeys(const std::string& keys) {
    for (char c : keys) {
      gKeyChar = static_cast<uint8_t>(c);
      gKeyCode = gKeyModifiers = 0;
      gFrame->PumpEngine();
    }
  }
  // Rows after the last echo of line, up to the prompt.
  std::vector<std::string> Output(const std::string& line) {
    std::vector<std::string> rows = Rows(), out;
    for (int r = RowWith(">" + line) + 1; r >= 1 && r < static_cast<int>(rows.size()) && rows[static_cast<size_t>(r)] != ">"; ++r)
      out.push_back(rows[static_cast<size_t>(r)]);
    return out;
  }

  // The window of kind made the current window, its activation past.
  template <class View = TOVWindow>
  View* Show(int kind) {
    auto* view = dynamic_cast<View*>(gWindowTable[kind]);
    EXPECT_NE(view, nullptr);
    if (gCurrentKind != kind) ActivateWindowKind(kind);
    QApplication::processEvents();
    gTickCount += 20;
    return view;
  }
  static void Key(TOVWindow* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view->focusProxy(), static_cast<Qt::Key>(key), modifiers);
  }
  // A line of the view's whole text as UTF-8.
  static std::string Line(TSubWindow* view, uint32_t line) {
    std::string text;
    view->GetLine(kSearchRow, line, text);
    return host::Cp932ToUtf8(text);
  }

  std::unique_ptr<TMDIApp> app_;
  TMainWindow* command_ = nullptr;
};

}  // namespace gui_test
