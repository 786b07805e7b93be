// The base of every line-list view. A view says how many lines it has and gives the text and
// attribute of any line; the base keeps the top line and the cursor bar, scrolls, pages,
// searches, draws what changed and hands the run keys to the engine.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/ov_window.h"

// Line attributes a view's GetLine returns.
enum : int {
  kLineHidden = -1,
  kLineHighlighted = 6,  // yellow text
  kLineNormal = 7,
  kLineCursor = 112,  // the cursor row: inverted while the view is active
};
// The screen row of a line read for a search rather than for a row of the window.
constexpr uint16_t kSearchRow = 0xFFFF;
// SelectRow's flags for Enter: the row action of the cursor line, wherever the mouse is.
constexpr uint16_t kSelectByKey = 0xFFFF;
// A line's text is at most this long.
constexpr int kViewLineMax = 1024;

class TSubWindow : public TOVWindow {
 public:
  TSubWindow(gui::UMDIClient* client, uint16_t kind, const char* title);

  // ---- What a view supplies ----
  using TOVWindow::GetLine;
  // The text of line (0-based) for screen row (kSearchRow: for a search) and its attribute. The
  // base: a pending message's text, or an empty text past the last line (both 1); otherwise 0
  // and nothing written.
  virtual int GetLine(uint16_t screenRow, uint32_t line, std::string& text);
  // Takes the saved position and repaints; force also decides the scroll bar. Views compute
  // their line count first, then call this.
  virtual void UpdateView(bool force);
  // A view with sub-columns brings the cursor's into sight; true when it repainted itself.
  virtual bool AdjustColumns(bool force);
  // Draws a row's line, its text and attribute from GetLine.
  virtual void DrawLine(gui::UDC& dc, int row, const std::string& text, int attribute);
  // What a view's DrawLine reads besides the line, the colours, the font, the search hit and
  // whether the view is active: a row is drawn again when it changes.
  virtual std::array<int32_t, 4> OwnDrawState() const { return {}; }
  // Shows the hit line of the last search under the cursor.
  virtual void GotoLine();
  // Enter (flags kSelectByKey) and the double-click at p: the cursor moves to the row clicked.
  // Views override it with their row action and call it first.
  virtual void SelectRow(uint16_t flags, QPoint p);
  virtual void KeyInsert() {}
  virtual void KeyDelete() {}
  virtual void KeyF1();
  virtual void KeyF2();
  virtual void KeyF3() {}
  virtual void KeyF4();
  virtual void KeyF5();
  virtual void KeyF6() {}
  virtual void KeyF7() {}
  virtual void KeyF8();
  virtual void KeyF9() {}
  virtual void KeyF10();
  // A typed character (control characters from Ctrl and a letter).
  virtual void EvChar(int c);

  // ---- The cursor: these change only the top line and the cursor row ----
  void CursorDown();
  // True when the top line has just become 0.
  bool CursorUp();
  virtual bool PageDown();
  virtual bool PageUp();
  // The cursor keys, each with its redraw.
  virtual void MoveDown();
  virtual void MoveUp();
  void MoveLeft();
  void MoveRight();
  // Redraws what a move from (oldRow, oldTop) changed and takes the new position as saved.
  void RedrawAfterMove(uint16_t oldRow, uint32_t oldTop);
  // Find (again): from the cursor line; a hit is shown under the cursor.
  virtual void FindText(bool again);

  uint32_t Lines() const { return lineCount_; }
  uint32_t TopLine() const { return top_; }
  uint16_t CursorRow() const { return cursorRow_; }
  uint32_t CursorLine() const { return top_ + cursorRow_; }
  uint16_t HeaderRows() const { return headerRows_; }
  uint16_t SubColumn() const { return subColumn_; }
  // The row (0-based) where the cursor bar was drawn last, -1 none.
  int BarRow() const { return static_cast<int>(barRow_) - 1; }
  bool ViewActive() const { return active_ != 0; }
  // Whether the last update found the target running.
  bool ShownRunning() const { return shownRunning_; }
  bool ScrollBarShown() const { return (scrollState_ & 2) != 0; }

  // ---- TOVWindow ----
  // 1-based lines for the search.
  bool GetLine(int line, std::string& text) override;
  void Redraw(QImage& image) override;
  bool ScrollLineUp() override;
  bool ScrollLineDown() override;
  // The end of a mouse selection: a cursor row past the window comes back onto its last row.
  void EndSelection() override;
  std::string CopyRowText(int row, std::vector<uint8_t>* attrs = nullptr) override;
  void DrawSelectedRow(int row, int firstColumn, int endColumn) override;
  void EvPaint(QImage& image) override;
  int MinHeight() override;
  void EvSize(QSize client) override;
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  // The function keys are the view's own (F4 saves in the Break view, F9 toggles there).
  bool EvWantsKey(int key, uint16_t modifiers) override;
  void EvLButtonUp(QPoint p) override;
  void EvLButtonDblClk(QPoint p, uint16_t modifiers) override;
  void EvScroll(bool vertical, int action, int position) override;
  void EvActivate(bool active) override;

 protected:
  // The saved position becomes the present one.
  void TakeSavedPosition() {
    savedTop_ = top_;
    savedCursorRow_ = cursorRow_;
  }
  // Draws one row now (a blank row past the last line) and shows it.
  void DrawRow(int row);
  // Draws every row now, or asks for a paint when the window cannot be drawn yet.
  void RepaintNow();
  // The row's text cut to the text columns in the colours given, the rest of the row filled.
  void DrawRowText(gui::UDC& dc, int row, const std::string& text, int32_t back, int32_t fore);
  // The search hit on row: the hit's characters of text from column, where the hit begins in it.
  void DrawHit(gui::UDC& dc, int row, const std::string& text, int column);
  bool Selecting() const { return (MouseState() & 0x0E) != 0; }
  bool Drawable();
  void SetThumb();
  // The cursor steps to a row of the window, line by line; false when the row is a header row.
  bool MoveCursorToRow(int row);
  // The colours of an attribute: background, text.
  void RowColors(int attribute, int32_t* back, int32_t* fore);

  uint32_t lineCount_ = 0;
  uint32_t top_ = 0;
  uint32_t savedTop_ = 0;
  uint16_t subColumn_ = 0;
  uint16_t cursorRow_ = 0;
  uint16_t savedCursorRow_ = 0;
  uint16_t firstSubColumn_ = 0;
  uint16_t subColumns_ = 0;
  uint16_t barRow_ = 0;  // row + 1, 0 none
  uint16_t active_ = 0;
  uint16_t scrollState_ = 0;  // 0 never set; 3 range set and the bar shown
  uint16_t ctrlQ_ = 0;
  uint16_t headerRows_ = 0;
  // The view shows the stopped target's state: while the target runs it only says so.
  bool showsStoppedState_ = false;

 private:
  bool shownRunning_ = false;
  bool SaysTargetRuns() const;
  // Whether a row of the window shows a line.
  bool RowShown(int row) const;
  void ScrollBy(int action, int position);

  // What a row's pixels were drawn from; a row that would be drawn from the same is left.
  struct DrawnRow {
    std::string text;
    std::array<int32_t, 15> state{};
    bool operator==(const DrawnRow&) const = default;
  };
  // Indexed by row; empty where the pixels are not known to match a row's drawing.
  std::vector<std::optional<DrawnRow>> drawn_;
  // Draws a shown row: always, or only when it would differ from what was drawn there last.
  void DrawShownRow(gui::UDC& dc, int row, bool always);
  void ForgetDrawnRow(int row) {
    if (row >= 0 && static_cast<size_t>(row) < drawn_.size()) drawn_[static_cast<size_t>(row)].reset();
  }
};

// Back to the code window the engine draws into.
void ActivateMainWindow();
// The window table's Update of the list views.
void InstallListViewBase();
