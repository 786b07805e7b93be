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
  // Loads a program through the engine ("L file", or "LP file" with programOnly; an empty name
  // loads the program the start-up options named) and shows a load error; the views and both
  // code windows are brought up to date in every case.
  void LoadProgram(const char* file, bool programOnly);
  // Starts the setup program "ZEZAVIRE.EXE" beside the debugger's own program on the project
  // file of the current directory (with "/NB85EX" before it for the edition option); false when
  // it could not be started.
  bool LaunchSetup(bool withEdition);

  OV_Frame* Frame() const { return frame_; }

  // 1: hints while a button is pressed; 2: hints when the mouse enters a button.
  int HintMode() const { return hintMode_; }
  void ToggleHint();
  // The tool bar anew from gToolBarButtons, where the old one stood.
  void RebuildToolBar();
  gui::UControlBar* ToolBar() const { return toolBar_; }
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
