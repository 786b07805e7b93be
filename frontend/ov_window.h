// The base of every debugger window: its kind and layout record, the window table, switching,
// cycling, maximising and minimising, closing as minimising, rows of text cells in the layout's
// colours, mouse selection with clipboard copy, and text search.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frontend/project_file.h"
#include "platform/gui/device_context.h"
#include "platform/gui/mdi_child.h"

class TOVWindow;

extern TOVWindow* gWindowTable[kDebuggerWindowKinds];
extern uint16_t gCurrentKind;
extern TOVWindow* gClickWindow;
extern uint32_t gTickCount;  // ticks of the front end's 55 ms timer
extern uint16_t gReactivateKind;
extern uint16_t gInspectBusy;
extern uint16_t gStatusHintId;
// The Inspect views, oldest first (their windows come with the Inspect view).
extern std::vector<TOVWindow*> gInspectChain;

// Mouse states of a window.
enum : uint16_t {
  kMouseIdle = 0,
  kMouseHeld = 1,
  kMouseSelecting = 2,
  kMouseBelow = 4,
  kMouseAbove = 8,
  kMouseFinishing = 10,
  kMousePageCopy = 0x4002,
  kMouseJustActivated = 0x8000,
};
constexpr int kFinishColumn = 0x7FFF;

class TOVWindow : public gui::UMDIChild {
 public:
  // title CP932. Binds the layout record of kind (mode 0 of ApplyLayout).
  TOVWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  ~TOVWindow() override;

  uint16_t Kind() const { return kind_; }
  WindowLayout& Layout() { return *layout_; }
  const gui::UFont& Font() const { return *font_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int LineHeight() const { return font_->LineHeight(); }
  int CharWidth() const { return font_->CharWidth(); }
  uint16_t MouseState() const { return mouseState_; }
  void SetMouseState(uint16_t state) { mouseState_ = state; }
  // The tick of the window's last activation or click.
  uint32_t ClickTick() const { return clickTick_; }
  bool Minimised() const { return minimised_ != 0; }
  uint16_t KeyModifiers() const { return keyModifiers_; }
  // The last match of a search: 1-based line (0 none), column and length.
  int MatchLine() const { return matchLine_; }
  int LastMatchLine() const { return lastMatchLine_; }
  int MatchColumn() const { return matchColumn_; }
  int MatchLength() const { return matchLength_; }
  // Bit 0 forward; bit 15 the window searches forward only.
  void SetFindForward(bool forward) { findDirection_ = static_cast<uint16_t>((findDirection_ & 0x8000) | (forward ? 1 : 0)); }
  uint16_t FindDirection() const { return findDirection_; }
  void SetFindDirection(uint16_t direction) { findDirection_ = direction; }
  bool FindForward() const { return (findDirection_ & 1) != 0; }
  void SetMatch(int line, int column, int length) {
    matchLine_ = lastMatchLine_ = line;
    matchColumn_ = column;
    matchLength_ = length;
  }
  // The match stays drawn until its row is drawn again; the next search goes on after it.
  void ClearMatchLine() { matchLine_ = 0; }
  void SetLastMatchLine(int line) { lastMatchLine_ = line; }

  // ---- Layout record (the project file's) ----
  void ApplyLayout(int mode);
  void SyncPlacement();
  // The window's font: its layout record follows, its text is laid out anew.
  virtual void SetFont(const gui::LogicalFont& font);
  void FillCharWidths();

  // ---- Drawing ----
  // Rows of text cells with their attributes; highlight draws the columns inverted.
  void DrawTextRows(QImage& image, const char* text, const uint8_t* attrs, int firstRow, int endRow,
                    int firstColumn, int endColumn, int stride, bool highlight);
  void RepaintAll() { RepaintClient(); }
  // The record's colours taken on at once (the colour dialog's OK).
  virtual void TakeColours() { RepaintAll(); }

  // ---- Operations the derived windows give their own form ----
  // Line (1-based) of the window's whole content for search and copy; false past the end.
  virtual bool GetLine(int line, std::string& text);
  virtual void Redraw(QImage& image);
  // One line of scrolling; false when the view cannot scroll that way.
  virtual bool ScrollLineUp();
  virtual bool ScrollLineDown();
  virtual void BeginSelection();
  virtual void EndSelection();
  // The text of a visible row (CP932), and its attributes.
  virtual std::string CopyRowText(int row, std::vector<uint8_t>* attrs = nullptr);
  virtual void DrawSelectedRow(int row, int firstColumn, int endColumn);
  virtual void ExtendSelection(int column, int row);
  virtual int CharClass(uint8_t c);
  virtual int MinHeight();
  // A code window showing source lines: its first columns are bars, not text.
  virtual int TextColumnOffset() { return 0; }
  // Number of view lines for a search, 0 when it has no end.
  virtual int LineCount();
  // The lines a search reads once its direction is known: from first to before end (0 no end).
  virtual void SearchRange(bool forward, int& first, int& end) {}
  // The popup a right click at p opens: the window's own (nullptr none).
  virtual QMenu* ContextPopup(QPoint p, uint16_t modifiers);
  // The window's own content: rows of text and attributes it shows (the base window has none).
  void SetContent(const std::vector<std::string>& rows, const std::vector<std::vector<uint8_t>>& attrs);

  // ---- Mouse selection ----
  void StepMouseSelection();
  void PageCopy();

  // ---- gui::UMDIChild ----
  void EvPaint(QImage& image) override;
  void EvSize(QSize client) override;
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  void EvLButtonDown(QPoint p, uint16_t modifiers) override;
  void EvLButtonUp(QPoint p) override;
  void EvMouseMove(QPoint p, bool leftDown) override;
  void EvRButtonDown(QPoint p, uint16_t modifiers) override;
  bool EvClose() override;
  void EvActivate(bool active) override;
  void EvMinimize() override;
  void EvMove() override;

 protected:
  // The most rows the window shows, however tall it is.
  void LimitRows(int most) { mostRows_ = most; }

  std::vector<std::string> ownText_;
  std::vector<std::vector<uint8_t>> ownAttrs_;

 private:
  void Relayout(QSize client);
  QPoint CellAt(QPoint p) const;
  bool InsideText(QPoint cell) const;
  void FinishSelection();
  bool GrowClipboard(const std::string& piece, bool atStart);

  uint16_t kind_;
  int32_t minimised_ = 0;
  WindowLayout* layout_;
  std::unique_ptr<gui::UFont> font_;
  std::vector<int32_t> charWidths_;
  uint32_t clickTick_ = 0;
  uint16_t mouseState_ = kMouseIdle;
  QPoint clickCell_;
  int32_t background_ = 0xFFFFFF;
  int columns_ = 1, rows_ = 0;
  int mostRows_ = std::numeric_limits<int>::max();
  bool secondHeaderRow_ = false;
  uint16_t keyModifiers_ = 0;
  uint16_t findDirection_ = 1;
  int lastMatchLine_ = 0, matchLine_ = 0;
  int matchColumn_ = 0, matchLength_ = 0;
};

// ---- Window table services ----
void ActivateWindowKind(int kind);
// 0 next, 1 previous.
void CycleWindowKind(int direction);
void ToggleMaximizeCurrent();
// Kinds ending with 0xFF: list views updated, terminal windows repainted.
void RefreshWindowKinds(const uint8_t* kinds);
void CloseInspectWindows();
// What each tick of the frame does for the windows: a window's just-activated state runs out
// after 10 ticks, a mouse selection that is under way takes its step.
void WindowTick();
// 1 found, 0 not found or cancelled. text: the text to find (CP932); nullptr asks the find
// dialog, "again" takes the last text.
int SearchWindowText(TOVWindow* window, bool again, int firstLine, int endLine, const char* text = nullptr);
// True when a search again has a text to look for: the find history's current text.
bool HasSearchText();

// What other windows of the front end supply: the list view's Update for kinds 0 ... 10 (the
// list view base) and the dialogs (the dialogs, once built). Each has one owner that fills it in.
struct WindowHooks {
  void (*updateView)(TOVWindow* window, int force) = nullptr;
  // Fills buffer (1024 bytes) with the text to find; false when cancelled.
  bool (*runFindDialog)(TOVWindow* window, char* buffer) = nullptr;
  // The dialogs of the list views, modal on the view: true when they ended with OK. New
  // breakpoint (116), memory address (103) and memory data entry (104).
  bool (*runBreakPointDialog)(TOVWindow* view) = nullptr;
  bool (*runMemoryAddressDialog)(TOVWindow* view) = nullptr;
  bool (*runMemoryEnterDialog)(TOVWindow* view) = nullptr;
  // The Inspect view's range (101, opening with the text shown) and change (102) dialogs; they
  // call the view's ApplyRange and AssignValue.
  bool (*runInspectRangeDialog)(TOVWindow* view, const char* shown) = nullptr;
  bool (*runInspectChangeDialog)(TOVWindow* view) = nullptr;
  // The History view's frame number to jump to (118).
  bool (*runHistoryFrameDialog)(TOVWindow* view, uint32_t* frame) = nullptr;
  // The watch expression dialog (115): the text typed into text (size bytes); false when
  // cancelled.
  bool (*runWatchDialog)(TOVWindow* view, char* text, int size) = nullptr;
  // The same dialog in its inspect wording.
  bool (*runInspectDialog)(TOVWindow* view, char* text, int size) = nullptr;
  // Pressing Esc during a long search.
  bool (*escapePressed)() = nullptr;
  // A layout reload by Ctrl+0 ... 3.
  void (*reloadLayout)(int section) = nullptr;
};
extern WindowHooks gWindowHooks;
