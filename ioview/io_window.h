// The I/O window: the peripheral tree as a line list on the left, the detail pane of the
// selected node on the right, a splitter between them that the user drags, and a help window
// for the definition file's help texts.
#pragma once
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "frontend/sub_window.h"

class QScrollBar;
class TIOInfo;
class TIOWindow;

// The selection: 0 nothing, 1 a register or text record, 2 a group.
extern int16_t gIoDetailState;
extern int16_t gIoLastNode;     // node of the tree line last selected
extern int16_t gIoShownGroup;   // group shown in the pane; kIoNoGroup none
extern int16_t gIoWindowClosing;
constexpr int16_t kIoNoGroup = static_cast<int16_t>(0x8000);
// Bits of gIoViewFlags: the node of the last selected line, and titles instead of names.
constexpr uint16_t kIoViewNodeBits = 0x3FFF;
constexpr uint16_t kIoViewTitles = 0x8000;

// Node texts: mode 0 a tree line (indented by depth, "+ "/"- " before a group, '*' before a
// node with help), mode 1 a member line of a group (no indent, a group always "+ ", no '*'),
// mode 2 plain (three blanks). Titles or names as gIoViewFlags says; empty for no node.
enum IoLineMode { kIoTreeLine = 0, kIoMemberLine = 1, kIoPlainLine = 2 };
std::string FormatIoNodeLine(uint32_t node, int mode);
// The tree through its links: the first child (0 none), the node n siblings on (0 past the
// end), and the parent (0 at the top level) with the node's member line in it from 0.
uint32_t GetIoFirstChild(uint32_t node);
uint32_t GetIoNthSibling(uint32_t node, int n);
uint32_t GetIoParentAndLine(uint32_t node, int* line);

// The help texts of the definition file in a window of their own; closing it only hides it
// while the I/O window lives.
class TIOHelp : public QWidget {
 public:
  explicit TIOHelp(TIOWindow* window);
  uint32_t HelpPosition() const { return position_; }
  void SetHelpPosition(uint32_t position) { position_ = position; }
  // Hidden, with no help position: the next help shows at its own place.
  void Forget();

 protected:
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TIOWindow* window_;
  uint32_t position_ = 0;
};

// The bar between the tree and the pane: dragging it moves the boundary.
class TIOSeparater : public QWidget {
 public:
  explicit TIOSeparater(TIOWindow* window);
  bool Dragging() const { return dragging_; }
  // The drag line's x in the window's client area.
  int DragX() const { return lineX_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ShowLine(bool shown);
  TIOWindow* window_;
  QWidget* line_ = nullptr;
  bool dragging_ = false;
  int lineX_ = 0, low_ = 0, high_ = 0;
};

class TIOWindow : public TSubWindow {
 public:
  TIOWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  ~TIOWindow() override;

  // A tree line, selecting its node when it is the cursor line.
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  // A search covers the whole tree, the members of closed groups too: it reads the nodes in
  // the file's order, from the one after (or before) the cursor line's, and a hit's line is
  // revealed under the cursor.
  void SearchRange(bool forward, int& first, int& end) override;
  bool GetLine(int node, std::string& text) override;
  void GotoLine() override;
  void Redraw(QImage& image) override;
  void EvSize(QSize client) override;
  void UpdateView(bool force) override;
  // Opens or closes the group on the row.
  void SelectRow(uint16_t flags, QPoint p) override;
  bool EvClose() override;
  // Left clicks the window's own client area gets over the pane are the pane's: they never
  // move the tree.
  void EvLButtonDown(QPoint p, uint16_t modifiers) override;
  void EvLButtonUp(QPoint p) override;
  void EvLButtonDblClk(QPoint p, uint16_t modifiers) override;
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  // The detail pane draws in the window's font: it is drawn anew with it.
  void SetFont(const gui::LogicalFont& font) override;

  TIOInfo* Pane() const { return pane_; }
  TIOHelp* HelpWindow() const { return help_; }
  TIOSeparater* Separater() const { return separater_; }
  QScrollBar* ListBar() const { return listBar_; }
  int SplitPosition() const { return split_; }
  void SetSplitPosition(int x);
  // Reloads the definition file and shows the remembered node again.
  void LoadDefinitions();
  // The current node's help; the help window with a help position at a screen rectangle.
  void ShowHelp();
  void ShowHelpWindow(const char* title, uint32_t position, QRect screen);
  void LayoutPanes(QSize client);
  // A client point of the window over the pane, as a point of the pane's canvas.
  bool OverPane(QPoint p, QPoint* onPane) const;
  // The list's key handling, for keys the pane passes on.
  bool ListKeyDown(int key, uint16_t modifiers, const QString& text) { return TSubWindow::EvKeyDown(key, modifiers, text); }
  // The tree's cursor goes to node (revealed), the pane's member line after it.
  void MoveTreeTo(uint32_t node, int memberLine);
  // The remembered node's line becomes the top line.
  void RevealRemembered();

 private:
  int split_;
  int splitterWidth_ = 4;
  TIOSeparater* separater_ = nullptr;
  TIOInfo* pane_ = nullptr;
  QScrollBar* listBar_ = nullptr;
  QPointer<TIOHelp> help_;
  bool paneClick_ = false;  // the left button went down over the pane
};

TIOWindow* IoWindow();
// The I/O window for the window table.
void InstallIoWindow();
