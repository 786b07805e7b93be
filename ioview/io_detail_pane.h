// The detail pane of the I/O window: the selected register with its address, value, access
// bits and fields, a text record with its text fields, or a group with its members. It draws
// into a character grid of its own and repaints only the cells that changed; clicks and keys
// edit the value, which reaches the target only when the user writes it.
#pragma once
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ioview/io_field_values.h"

class QScrollBar;
class TIOWindow;
struct IoItem;

extern int16_t gIoPaneFocus;    // 1 while the pane holds the keyboard
extern int16_t gIoPaneError;    // 6 after the grid could not be allocated
extern int16_t gIoMemberLine;   // selected member line of the shown group, from 1
extern int16_t gIoMemberCount;
extern int16_t gIoMemberNode;

constexpr int kIoGridColumns = 200, kIoGridRows = 200;
constexpr int16_t kIoPaneNoMemory = 6;

// Cell attributes.
enum : uint8_t { kIoNormal = 0, kIoHighlight = 1, kIoPressed = 2 };

class TIOInfo : public QWidget {
 public:
  TIOInfo(TIOWindow* window, QWidget* parent);
  ~TIOInfo() override;

  // ---- Grid output ----
  void BeginDraw();
  void EndDraw();
  void SetAttribute(uint8_t attribute);
  void MoveTo(int column, int row);
  void PutString(const char* text);
  void PutChar(char c);
  void PutPooledString(uint32_t handle);
  // Bit 0: the grid blank; bit 1: the saved screen image emptied (a full repaint).
  void ClearGrid(int bits);
  void ScrollTo(bool relative, int column, int row);
  void ScrollToShow(bool oneStep, int key, int column, int row, int width);
  // Draws the pane now (mode 1 repaints every cell).
  void Redraw(int mode);
  void SetColors(int32_t text, int32_t back);

  // ---- Typed values (the input dialog's check) ----
  void SetInputFormat(const IoItem& item);
  // 0 accepted (the value or text taken), 1 refused.
  int CheckTypedValue(const char* text);
  uint32_t TypedValue() const { return typedValue_; }

  // A new node in the tree: used size 1 x 1, origin 0, 0, the modified mark off.
  void ResetView();
  void ClearModified() { modified_ = 0; }
  bool Modified() const { return modified_ != 0; }
  // Keys while the pane holds the keyboard; false for keys it leaves to the tree.
  bool KeyDown(int key, uint16_t modifiers);
  void PageCopy();

  // What the pane shows: the grid's row as text (CP932), a cell's attribute.
  std::string GridRow(int row) const;
  uint8_t CellAttribute(int column, int row) const;
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int ScrollColumn() const { return scrollColumn_; }
  int ScrollRow() const { return scrollRow_; }
  QWidget* Canvas() const { return canvas_; }
  const QFont& PaneFont() const;
  // The pane's client point of a grid cell as it is shown.
  QPoint CellPoint(int column, int row) const;

  // ---- Input from the canvas ----
  void LButtonDown(QPoint p);
  void LButtonUp(QPoint p);
  void LButtonDblClk(QPoint p);
  void RButtonDown(QPoint p);
  void PaintCanvas(QPainter& painter, const QRect& dirty);
  void CanvasResized(QSize size);

 private:
  void PaintPane(int mode);
  void PaintGrid();
  void PaintErrorLine();
  void DrawDetail();
  void DrawRegister();
  void DrawBits(uint32_t highlightMask);
  void DrawField(int index, IoItem& item, bool selected);
  void DrawTextRecord();
  void DrawGroup();
  void SetScrollBars();
  // A scroll-bar action on the pane's own bars.
  void Scroll(bool vertical, int action, int position);
  int VisibleColumns() const;
  int VisibleRows() const;
  QPoint CellAt(QPoint p) const;
  int BitAtColumn(int column) const;
  int FieldAtBit(int bit) const;
  // Popups: items are string-table ids (0xFFFF a separator, bit 15 greyed); the chosen item's
  // number from 1, 0 none.
  int RunPopupMenu(QPoint p, const std::vector<uint16_t>& ids);
  void RunChoiceMenu(IoItem& item, const QPoint* p);
  // The input dialog over the cells; true when it ended with OK.
  bool RunInput(int column, int row, int width, const std::string& text, int limit);
  bool RunNumberInput(int column, int row, int width, const std::string& text, uint32_t mask);
  void EditAddress();
  // False when the dialog was left.
  bool EditData();
  void EditValueField(IoItem& item);
  void EditTextField(IoItem& item);
  void SelectField(int index);
  void SelectTextField(int index);
  void StepTextField(int key);
  void AfterChoice(IoItem& item);
  void ShowFieldHelp();
  void MoveToParent();
  void UpdateWindow();
  // False, after telling the user, for a register without a size.
  bool Sized();
  void ReadRegister();
  void WriteRegister();

  TIOWindow* window_;
  QWidget* canvas_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
  QImage image_;
  int32_t textColor_ = 0, backColor_ = 0xFFFFFF;
  uint32_t typedValue_ = 0;
  int charWidth_ = 8, lineHeight_ = 16, lineGap_ = 4;
  int usedColumns_ = 1, usedRows_ = 1;
  int column_ = 0, row_ = 0;
  int scrollColumn_ = 0, scrollRow_ = 0;
  int copyWidth_ = 0, copyHeight_ = 0;
  uint16_t modified_ = 0;
  uint8_t attribute_ = 0;
  bool measuringSuspended_ = false;
  uint16_t pressed_ = 0;  // 0 none, 1 RD, 2 WR
  IoInputFormat inputFormat_;
  int textFieldInput_ = -1;  // the text field number while a text field is edited
  std::string* capture_ = nullptr;
  int nesting_ = 0;
  std::unique_ptr<uint8_t[]> text_, attrs_, shownText_, shownAttrs_;
};
