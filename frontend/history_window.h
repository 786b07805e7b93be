// The History view: the probe's trace as a list of lines, frame by frame. How many lines a frame
// has is known only once it is formatted, so the view counts them lazily in a table indexed by
// frame and keeps its top as a frame and a line inside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/sub_window.h"

class THistoryWindow : public TSubWindow {
 public:
  THistoryWindow(gui::UMDIClient* client, uint16_t kind, const char* title);

  // Row 0 is the column header; row r the (r - 1)-th line from the top.
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  // A search reads on past the window, line after line, to the end of the trace.
  bool GetLine(int line, std::string& text) override;
  void FindText(bool again) override;
  // A hit past the window comes a third down the page, the lines after it read ahead.
  void GotoLine() override;
  // force: the table is rebuilt (a stop, a new display kind); otherwise only a repaint.
  void UpdateView(bool force) override;
  // Whether the view was last built from a readable trace (a stopped target, or a trace stopped
  // while it runs); the tick rebuilds it when that changes.
  bool ShownReadable() const { return shownReadable_; }
  bool ScrollLineUp() override;
  bool ScrollLineDown() override;
  bool PageDown() override;
  bool PageUp() override;
  void MoveDown() override;
  void MoveUp() override;
  void KeyF3() override { ToggleDisplay(); }
  void KeyF6() override;
  void KeyF7() override;
  void EvScroll(bool vertical, int action, int position) override;
  void EvInitMenuPopup(QMenu* popup) override;

  // A frame index and a line of it.
  struct Position {
    int32_t frame = 0;
    int32_t line = 0;
  };
  // Moves from start by delta lines (negative: back); on frames that have lines. False when the
  // move met the first or the last line, where it stops. A frame that cannot be formatted ends
  // the trace for the move.
  bool LocateLine(Position& at, int64_t delta);
  // The top goes to the first frame with lines at or after the frame number (one below the first
  // frame: the first; past the last: the end).
  void JumpToFrame(uint32_t number);
  void ShowEnd();
  // The raw dump (1) or the decoded listing (2).
  void ToggleDisplay();
  void ToggleTimeTags();

  Position Top() const { return topAt_; }
  int32_t FrameCount() const { return count_; }
  // The line count of a frame index, formatting it when needed; -1 past the end.
  int32_t FrameLines(int32_t frame);

 private:
  bool Fetch(int32_t frame);
  // The lines from the top to the end that fit the window's text rows.
  int32_t TextRows() const { return Rows() > 1 ? Rows() - 1 : 1; }
  void Repaint();
  void SetHistoryThumb();
  // Whether the end of the trace is shown above the last row; then the top moves up to fill it.
  void KeepWindowFilled();

  std::vector<uint16_t> table_;
  Position topAt_;
  uint32_t first_ = 0;
  int32_t count_ = 0;  // frames: last - first; -1 while the trace cannot be shown
  bool shownReadable_ = true;
  int32_t fetched_ = -1;
  bool fetchFailed_ = false;
  std::vector<std::string> text_;  // the fetched frame's lines
  std::string header_;
  uint16_t mode_ = 2;
  Position searchAt_;  // the search's last line, searchLine_ (0 none)
  int searchLine_ = 0;
};

void InstallHistoryWindow();
