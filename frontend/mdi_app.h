// The application object: builds the main window with its bars, and the process entry.
#pragma once
#include "platform/gui/mdi_frame.h"

class OV_Frame;
class TMDICltNEW;

class TMDIApp : public gui::UWinApp {
 public:
  TMDIApp(int& argc, char** argv);
  void InitMainWindow() override;
  // The bars as the project file's settings say (the first paint calls it).
  void ApplyBarSettings();
  // The bars' present state into the settings the project file keeps.
  void StoreBarSettings();

  OV_Frame* Frame() const { return frame_; }

  // Loads a program through the engine ("L file", or "LP file" for the program alone); a
  // failure shows the load error box. The code windows and views follow in every case.
  static void LoadProgram(const char* file, bool programOnly);
  // 1: hints while a button is pressed; 2: hints when the mouse enters a button.
  int HintMode() const { return hintMode_; }
  void ToggleHint();
  // 0 the tool bar, 1 the window bar: between the top edge and the left edge.
  void ToggleBarPosition(int bar);

 private:
  TMDICltNEW* client_ = nullptr;
  int hintMode_ = 2;
  OV_Frame* frame_ = nullptr;
  gui::UControlBar* toolBar_ = nullptr;
  gui::UControlBar* windowBar_ = nullptr;
  bool toolBarVertical_ = false, windowBarVertical_ = false;
};

gui::UControlBar* MakeToolBar(QWidget* parent, bool vertical);
gui::UControlBar* MakeWindowBar(QWidget* parent, bool vertical);

// The process entry: single instance, front-end options, the application. Exit code -1 when the
// start is refused or fails.
int OwlMain(int argc, char** argv);
