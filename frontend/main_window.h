// The terminal windows: the command window (kind 11) shows the console rows of the engine's text
// page, the two code windows (kinds 12, 13) take turns showing its code rows. Keys go to the
// engine as its key words; every resume ends with the changed rows redrawn and the caret placed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ov_window.h"

class TMainWindow : public TOVWindow {
 public:
  TMainWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  ~TMainWindow() override;

  // Resumes the engine until it waits for a key, then redraws what it changed.
  virtual void PumpInterpreter();
  // The page row shown on window row row, -1 when the row lies outside the window's region.
  int PageRowOf(int row) const;
  // Redraws the rows whose cells differ from what the window last drew from the page.
  void RepaintChangedRows();
  void PlaceCaret();
  // The caret's window cell; column -1 when none is shown.
  int CaretColumn() const { return caretColumn_; }
  int CaretRow() const { return caretRow_; }
  // A code window that is not the active one keeps showing the rows it drew last.
  bool Live() const;
  // A code window becomes the one the code view draws into; the previous one keeps its rows.
  // forSwitch: the engine asked for it, the previous window is left as it is.
  void MakeActive(bool forSwitch = false);
  // The other code window; nullptr for the command window.
  TMainWindow* Twin() const;
  // A code window drops the rows it kept and shows blank ones until it is active again.
  void ForgetFrozenCopy();

  std::string CopyRowText(int row, std::vector<uint8_t>* attrs = nullptr) override;
  bool GetLine(int line, std::string& text) override;
  int LineCount() override;
  int MinHeight() override;
  void EvPaint(QImage& image) override;
  void EvSize(QSize client) override;
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  void EvScroll(bool vertical, int action, int position) override;
  void EvActivate(bool active) override;

 private:
  void DrawRow(QImage& image, int row, const uint8_t* cells);
  // The console's rows follow this window's size.
  void ApplyRows();
  void Pump();

  int16_t caretColumn_ = -1, caretRow_ = -1;
  bool sizing_ = false;
  // Per window row the page cells (character, attribute) last drawn; the frozen copy of an
  // inactive code window.
  std::vector<std::vector<uint8_t>> shown_;
};

// The code window the engine's code view draws into.
extern TMainWindow* gActiveMainWindow;

// A request of the engine the frame leaves to the terminal windows.
void ServeInterpreterRequest(uint16_t request);
// Redraws the command window and the active code window where the page changed.
void RepaintDirtyText();
// Run-control actions 1 step, 2 trace, 3 go, 4 break, 5 come, 6 return, 7 breakpoint, or a
// GuiEvent (bit 15 set); the next tick hands it to the engine.
void PostInterpreterAction(uint16_t action);
// Hands the clipboard's text to the engine as typed input.
void PasteClipboard();
// Makes kinds 11-13 terminal windows and lets the tick pump through them.
void InstallTerminalWindows();
