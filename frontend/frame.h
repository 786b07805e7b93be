// The main window: hosts the command engine on its coroutine, builds the debugger windows at its
// first paint in the saved order, runs the 55 ms tick and saves the project file at exit.
#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "platform/gui/mdi_frame.h"

#include "frontend/project_file.h"
#include "frontend/status_bar.h"

class TOVWindow;

// Where the frame opens from its layout record on a screen of the given size; m is twice the
// height of a caption button. showState: 0 normal, 1 minimised, 2 maximised (then the rectangle
// is the restored one).
struct FramePlacement {
  int x, y, width, height, showState;
};
FramePlacement PlaceFrame(const WindowLayout& record, int screenWidth, int screenHeight, int m);

class OV_Frame : public gui::UMDIFrame {
 public:
  // Reads %OPT and %SYS (which opens the probe connection) and takes the saved placement.
  OV_Frame(const char* title, uint16_t menuId, gui::UMDIClient* client);
  ~OV_Frame() override;

  // The show state the saved placement asks for: 0 normal, 1 minimised, 2 maximised.
  int InitialShowState() const { return showState_; }
  void SaveSettingsOnExit();
  // One resume of the engine and every request it makes, until it waits again.
  void PumpEngine();
  // True while a resume runs (a request it makes is being served): no further one starts.
  bool Pumping() const { return pumping_; }
  // Timer 1, every 55 ms: the tick.
  void EvTimer(int id) override;
  // The string of the command's number.
  const char* GetHintText(uint16_t id) const override;
  void SetHintText(const QString& hint) override;
  // The bar button's hint that waited for an error message to go.
  void ShowWaitingHint();
  // The font dialog's help topic, or the other common dialogs' one, by the dialog's title.
  void OnCommonDialogHelp(QWidget* dialog) override;
  TOVStatusBar* StatusBar() const { return statusBar_; }
  // The message pane's text (CP932) in a mode of the status bar.
  void SetStatusText(const char* cp932, int mode = kStatusNormal) { statusBar_->SetStatusText(cp932, mode); }
  QString StatusText() const { return statusBar_->StatusText(); }

 protected:
  bool event(QEvent* event) override;
  void SetupWindow() override;
  void EvPaint() override;
  bool CanClose() override;
  void EvDestroy() override;
  void EvSize() override;
  // Items 445 and 446 of a code window's popups name the other display mode.
  void EvInitMenuPopup(QMenu* popup) override;

 private:
  void BuildWindows();
  // The bars, the windows' places and the frame's into the layout records.
  void StoreLayoutState();
  void ServeRequest();
  void ShowStartupBox();

  TOVStatusBar* statusBar_;
  int showState_ = 0;
  bool closing_ = false;
  bool quitAsked_ = false;
  bool pumping_ = false;
  QString waitingHint_;
  // The layout records as %SYS gave them.
  WindowLayout readLayouts_[16];
};

extern OV_Frame* gFrame;
extern char gHelpFilePath[256];

// Update of the list views after a stop or a load.
void RefreshViews();
// After a view of kind writerKind wrote to the target: the Inspect views and the other views
// that show target values.
void RefreshViewsAfterWrite(int writerKind);
void ShowHelpContext(int helpIndex);
// The frame's tick: counts ticks, moves the playback marker, resumes the engine and steps the
// windows' mouse states.
void FrameTick();

// A window kind whose class is built elsewhere: its constructor. A kind without one gets the
// plain window base (its place, title, layout and behaviour, no content of its own).
using WindowFactory = TOVWindow* (*)(gui::UMDIClient* client, uint16_t kind, const char* title);
extern WindowFactory gWindowFactories[14];

// What the frame asks of modules that are built elsewhere; each has one owner.
struct FrameHooks {
  // A request of the engine that the frame does not serve itself (the terminal windows').
  void (*serveRequest)(uint16_t request) = nullptr;
  // The tick's resume of the engine through the terminal window that has the focus.
  void (*tickPump)() = nullptr;
};
extern FrameHooks gFrameHooks;
