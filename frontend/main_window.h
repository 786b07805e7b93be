// The terminal windows: the command window (kind 11) shows the console rows of the engine's text
// page, the two code windows (kinds 12, 13) take turns showing its code rows. Keys go to the
// engine as its key words; every resume ends with the changed rows redrawn and the caret placed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ov_window.h"

class TCODEWindow;

// Bit 3 of gInterpreterStatus: the engine yielded while the target runs.
constexpr uint16_t kStatusTargetRuns = 8;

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

  std::string CopyRowText(int row, std::vector<uint8_t>* attrs = nullptr) override;
  bool GetLine(int line, std::string& text) override;
  int LineCount() override;
  int MinHeight() override;
  void EvPaint(QImage& image) override;
  void EvSize(QSize client) override;
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  void EvKeyUp(int key, uint16_t modifiers) override;
  void EvScroll(bool vertical, int action, int position) override;
  void EvActivate(bool active) override;
  void EvSetFocus() override;
  void EvKillFocus() override;
  void EvLButtonDown(QPoint p, uint16_t modifiers) override;
  void EvLButtonUp(QPoint p) override;
  bool ScrollLineUp() override;
  bool ScrollLineDown() override;

 protected:
  // A key that an item of the window's own menu shows runs that item, while it is enabled,
  // instead of reaching the engine.
  virtual bool MenuKey(int key, uint16_t modifiers) { return false; }
  // The console's rows follow this window's size.
  void ApplyRows();
  // The rows drawn last (an inactive code window's frozen copy) are dropped.
  void DropShownRows() { shown_.clear(); }
  // The window's page rows become its own copy, which it shows while it is not live.
  void FreezeRows();
  // One GUI event for the engine from this window, then a resume.
  void PostEvent(uint16_t event);
  void Pump();

 private:
  // below: the cells of the row under it, nullptr for none.
  void DrawRow(QImage& image, int row, const uint8_t* cells, const uint8_t* below);
  // Searches read the window's rows rather than the engine's lines.
  bool ReadsRows() const;
  // The code view's cursor follows the window that takes the keys: on in a code window, off in
  // the command window.
  void MatchCodeCursor();
  // One line through the engine; true when it scrolled.
  bool ScrollOneLine(uint16_t event);

  int16_t caretColumn_ = -1, caretRow_ = -1;
  bool sizing_ = false;
  // Per window row the page cells (character, attribute) last drawn; the frozen copy of an
  // inactive code window.
  std::vector<std::vector<uint8_t>> shown_;
};

// Engine operation 11: the page laid out again for the present windows.
void ReLayPage();
// The terminal window of kind, nullptr when that kind is not one.
TMainWindow* TerminalWindow(int kind);
// The terminal window that is the current window, nullptr none.
TMainWindow* CurrentTerminal();

// The code window the engine's code view draws into.
extern TCODEWindow* gActiveMainWindow;
// The terminal window that has the keyboard focus, nullptr none.
extern TMainWindow* gFocusWindow;

// The find block of REQ_FIND_TEXT (gRequestArg1 carries its address): little-endian words at
// fixed offsets. In: +0 bit 12 and +4 bit 0 search again without the dialog, +4 bit 1 backwards,
// +8 first line, +12 (16 bits) column and +16 line (1-based) of the last match. Out: +48 found,
// +4 0 forward / 2 backward, +52 found line - 1, +56 first column, +60 column after the match.
constexpr int kFindBlockSize = 64;
// Searches the window's text as the block asks and writes the results into it.
void FindInMainWindow(TMainWindow* window, uint8_t* block);

// A request of the engine the frame leaves to the terminal windows.
void ServeInterpreterRequest(uint16_t request);
// Redraws the command window and the active code window where the page changed.
void RepaintDirtyText();
// Run-control actions 1 step, 2 trace, 3 go, 4 break, 5 come, 6 return, 7 breakpoint, or a
// GuiEvent (bit 15 set); the next tick hands it to the engine.
void PostInterpreterAction(uint16_t action);
// Stops a running target before the user switches windows (at most 10 seconds of trying): a run
// the engine waits for, and when a window is switched to also a go that left the console free
// meanwhile; that window keeps the keyboard after the stop. Without a switch (the focus coming
// back to the current window) the stop gives the keyboard back as any other stop does.
void ForceBreakTarget(bool switching);
// Makes the window of kind current on the program's own account (the keyboard follows the
// engine's cursor): a running target runs on.
void MoveKeyboardTo(int kind);
