/*
 * Shows the peripheral tree on the left, the fields of the selected node on the right, a splitter
 * between them and a floating help window. Painting drives the selection: when GetLine is asked
 * for the cursor's row, it makes that node current, reads the register if the node is new, and
 * redraws the pane. Moving, loading or expanding therefore only sets the line count and position
 * and asks for an update. The selected node's number is also kept in gIoViewFlags, from which the
 * tree is revealed again after a load. Window lines count from 0, the lines of the tree functions
 * from 1.
 */
#include "ioview/io_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstring>

#include "engine/engine_state.h"
#include "frontend/frame.h"
#include "frontend/project_file.h"
#include "ioview/io_detail_pane.h"
#include "ioview/io_library.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gui_services.h"

// 0 when no node is selected or its fields could not be had, 1 for a register or text record, 2
// for a group.
int16_t gIoDetailState = 0;
// The node of the last selecting paint; 0 makes the next paint take its register afresh.
int16_t gIoLastNode = 0;
int16_t gIoShownGroup = kIoNoGroup;
// Tells the help window whether a close event is the user's or part of the window's end.
int16_t gIoWindowClosing = 0;

namespace {

constexpr uint16_t kCmdShowNames = 499, kCmdShowTitles = 500, kCmdShowHelp = 501, kCmdLoad = 502;
// Without a saved split the tree gets room for a name of this many characters.
constexpr int kDefaultSplitColumns = 24;
constexpr int kSplitMarginColumns = 5;

bool ShowTitles() { return (gIoViewFlags & kIoViewTitles) != 0; }

int ScrollBarWidth(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

}  // namespace

// ---- Node texts and the tree's links ----

std::string FormatIoNodeLine(uint32_t index, int mode) {
  const IoNode* node = IoGetNode(index);
  if (!node) return {};
  const int depth = mode == kIoTreeLine ? node->depth : 0;
  // Three columns before the text hold the marks, so even depth 0 has room for them. An open group
  // at depth 1 with help starts its text in column 5, with '-' in column 3 and '*' in column 2; a
  // register there has its '*' in column 4.
  std::string text(static_cast<size_t>(3 + 2 * depth), ' ');
  const size_t at = text.size();
  const bool group = (node->flags & kIoGroup) != 0;
  if (mode != kIoPlainLine && group) {
    text[at - 2] = mode == kIoTreeLine && !node->collapsed ? '-' : '+';
  }
  if (mode == kIoTreeLine && node->helpPosition) text[at - (group ? 3 : 1)] = '*';
  text += IoStringText(ShowTitles() ? node->title : node->name);
  return text;
}

uint32_t GetIoFirstChild(uint32_t index) {
  const IoNode* node = IoGetNode(index);
  return node ? node->firstChild : 0;
}

// With n = 0 this is index itself; past the end of the list it is 0.
uint32_t GetIoNthSibling(uint32_t index, int n) {
  for (; index && n > 0; --n) {
    const IoNode* node = IoGetNode(index);
    index = node ? node->next : 0;
  }
  return index;
}

// Follows the back links, counting earlier siblings. A back link leads either to a sibling or to
// the parent, and only the parent has the node just left as its first child. For a group's third
// child the line is 2; in the root list the result is 0 but the line is still counted.
uint32_t GetIoParentAndLine(uint32_t index, int* line) {
  *line = 0;
  uint32_t left = index;
  for (const IoNode* node = IoGetNode(index); node && node->back;) {
    const uint32_t back = node->back;
    const IoNode* above = IoGetNode(back);
    if (!above) break;
    if (above->firstChild == left) return back;
    ++*line;
    left = back;
    node = above;
  }
  return 0;
}

// ---- The help window ----

TIOHelp::TIOHelp(TIOWindow* window) : QWidget(window->Frame(), Qt::Tool), window_(window) {
  setWindowTitle("I/O HELP");
  setAttribute(Qt::WA_ShowWithoutActivating);
  hide();
}

void TIOHelp::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (position_) {
    gui::UDC dc(image);
    const gui::UFont& font = window_->Font();
    dc.SelectFont(font);
    dc.SetTextColor(0);
    dc.SetBkColor(0xFFFFFF);
    // The reads below go on from this position, so every paint has to seek first.
    IoSeekHelp(position_);
    char line[200];
    for (int y = 0;; y += font.LineHeight()) {
      const int last = IoReadHelpText(line, sizeof line);
      dc.TextCells(0, y, line, static_cast<int>(std::strlen(line)));
      // The last line is reported together with its text, so it is drawn before the loop ends.
      if (last || y > height()) break;
    }
  }
  QPainter(this).drawImage(0, 0, image);
}

// Closing by the user only hides the window, which ShowHelpWindow uses again.
void TIOHelp::closeEvent(QCloseEvent* event) {
  if (gIoWindowClosing) {
    event->accept();
    return;
  }
  Forget();
  event->ignore();
}

// With position 0 the next help opens at its own place instead of where this one stood.
void TIOHelp::Forget() {
  hide();
  position_ = 0;
}

// ---- The splitter ----

TIOSeparater::TIOSeparater(TIOWindow* window) : QWidget(window->ClientWidget()), window_(window) {
  setCursor(Qt::SizeHorCursor);
  setFocusPolicy(Qt::NoFocus);
  // The drag line is a child of the client area, not of the splitter, so that it can be shown
  // anywhere across the window.
  line_ = new QWidget(window->ClientWidget());
  line_->setAutoFillBackground(true);
  QPalette grey = line_->palette();
  grey.setColor(QPalette::Window, QColor(127, 127, 127));
  line_->setPalette(grey);
  line_->hide();
}

void TIOSeparater::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().button()); }

void TIOSeparater::ShowLine(bool shown) {
  if (shown) {
    // lineX_ is the middle of the line; raising it keeps the pane from covering it.
    line_->setGeometry(lineX_ - width() / 2, 0, width(), height());
    line_->raise();
  }
  line_->setVisible(shown);
}

void TIOSeparater::mousePressEvent(QMouseEvent* event) {
  if (dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = true;
  grabMouse();
  // With characters 8 wide, a client of 800 and a scroll bar of 16, the line can go from 40 to
  // 744.
  const int margin = kSplitMarginColumns * window_->CharWidth();
  low_ = margin;
  high_ = window_->ClientSize().width() - ScrollBarWidth(this) - margin;
  lineX_ = x() + width() / 2;
  ShowLine(true);
}

void TIOSeparater::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int x = mapTo(window_->ClientWidget(), event->position().toPoint()).x();
  // The lower limit is applied last, so it wins in a window too narrow for both margins.
  lineX_ = std::max(low_, std::min(x, high_));
  ShowLine(true);
}

void TIOSeparater::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  releaseMouse();
  ShowLine(false);
  // Back from the middle to the left edge; a click without a move thus leaves the split where it
  // was.
  window_->SetSplitPosition(lineX_ - width() / 2);
}

// ---- The window ----

TIOWindow::TIOWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  // A saved position of 0 counts as none.
  split_ = gIoSplitPosition ? gIoSplitPosition : kDefaultSplitColumns * CharWidth();
  pane_ = new TIOInfo(this, ClientWidget());
  help_ = new TIOHelp(this);
  separater_ = new TIOSeparater(this);
  pane_->SetColors(Layout().colors[1], Layout().colors[0]);
  // The bar belongs beside the tree rather than at the window's right edge, so LayoutPanes places
  // it.
  listBar_ = TakeVerticalBar();
  listBar_->setFocusPolicy(Qt::NoFocus);

  gui::ResponseTable& c = Commands();
  c.On(kCmdShowNames, [this] {
    if (!ShowTitles()) return;
    gIoViewFlags &= static_cast<uint16_t>(~kIoViewTitles);
    UpdateView(true);
  }, [](gui::CommandEnabler& ce) { ce.SetCheck(!ShowTitles()); });
  c.On(kCmdShowTitles, [this] {
    if (ShowTitles()) return;
    gIoViewFlags |= kIoViewTitles;
    UpdateView(true);
  }, [](gui::CommandEnabler& ce) { ce.SetCheck(ShowTitles()); });
  c.On(kCmdShowHelp, [this] { ShowHelp(); }, [](gui::CommandEnabler& ce) {
    const IoNode* node = IoGetNode(static_cast<uint16_t>(gIoLastNode));
    ce.Enable(gIoDetailState != 0 && node && node->helpPosition);
  });
  c.On(kCmdLoad, [this] { LoadDefinitions(); });

  lineCount_ = static_cast<uint32_t>(IoLoadDefinitions());
  // Needs the loaded tree, and replaces the line count with that of the revealed one.
  RevealRemembered();
  gIoWindowClosing = 0;
  gIoDetailState = 0;
  gIoLastNode = 0;
  gIoShownGroup = kIoNoGroup;
  gIoPaneFocus = 0;
}

TIOWindow::~TIOWindow() {
  gIoWindowClosing = 1;
  // The frame is its parent, so it would outlive this window if not deleted here. The closing flag
  // is set before that.
  delete help_.data();
  IoCloseDefinitions();
}

void TIOWindow::RevealRemembered() {
  int line = 0;
  lineCount_ = static_cast<uint32_t>(std::max(0, IoRevealNode(gIoViewFlags & kIoViewNodeBits, &line)));
  savedTop_ = line > 0 ? static_cast<uint32_t>(line - 1) : 0;
  savedCursorRow_ = 0;
  // The first size event takes the position from the live rows: they must hold it already.
  top_ = savedTop_;
  cursorRow_ = savedCursorRow_;
}

// Gives the text of a line and, for the cursor's row, also selects its node. The order matters:
// gIoLastNode must still hold the previous node when the register branch compares it, and is set
// only afterwards.
int TIOWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (lineCount_ == 0) gIoDetailState = 0;
  if (TSubWindow::GetLine(row, line, text)) return kLineNormal;
  uint32_t index = 0;
  IoNode* node = IoNodeAtLine(static_cast<int>(line + 1), &index);
  if (!node) {
    text.clear();
    return kLineNormal;
  }
  text = FormatIoNodeLine(index, kIoTreeLine);
  // Only a line the user sees selects: a window minimised as the frame builds it keeps the
  // remembered node.
  if (row != CursorRow() || !pane_ || !gWindowsBuilt || IsMinimized()) return kLineNormal;
  if (node->flags & kIoGroup) {
    // A different group starts at its first member. After MoveTreeTo gIoShownGroup is kIoNoGroup,
    // so the member line set there survives this paint.
    if (gIoShownGroup != kIoNoGroup && gIoShownGroup != static_cast<int16_t>(index)) gIoMemberLine = 1;
    gIoShownGroup = static_cast<int16_t>(index);
    gIoDetailState = 2;
    CurrentIoRegister = *node;
    pane_->ResetView();
  } else {
    gIoMemberLine = 1;
    // The fields are parsed at every paint of the line; the register is read only when its
    // line becomes selected.
    if (IoSelectRegister(line + 1, false) != 0) {
      gIoDetailState = 0;
    } else {
      // Copying the node at each paint would put the file's default value over the value read from
      // the register.
      if (static_cast<int16_t>(index) != gIoLastNode) {
        CurrentIoRegister = *node;
        if (!(node->flags & kIoTextRecord)) {
          ReadCurrentIoRegister();
          CurrentIoRegister.firstTextItem = 0;
        }
        pane_->ResetView();
      }
      gIoDetailState = 1;
    }
  }
  gIoLastNode = static_cast<int16_t>(index);
  // Only the node bits change; the other view flags share this word.
  gIoViewFlags = static_cast<uint16_t>((gIoViewFlags & ~kIoViewNodeBits) | (index & kIoViewNodeBits));
  pane_->Redraw(0);
  return kLineCursor;
}

// The search runs over node numbers, not lines, so nodes inside collapsed groups are found too.
// From a line showing node 7 it starts at 8 forward and at 6 backward. Without lines both ends are
// equal.
void TIOWindow::SearchRange(bool forward, int& first, int& end) {
  uint32_t current = 0;
  IoNodeAtLine(first, &current);
  first = static_cast<int>(current) + (forward ? 1 : -1);
  end = lineCount_ ? static_cast<int>(gIoNodeCount) + 1 : first;
}

// Here the number is a node's, from 1 to gIoNodeCount, whether or not the node is visible.
bool TIOWindow::GetLine(int node, std::string& text) {
  if (node < 1 || static_cast<uint32_t>(node) > gIoNodeCount) return false;
  text = FormatIoNodeLine(static_cast<uint32_t>(node), kIoTreeLine);
  return true;
}

void TIOWindow::GotoLine() {
  const uint32_t node = static_cast<uint32_t>(MatchLine());
  // The match is known by its node number, but SetMatch needs a line, which the node has once it
  // is revealed.
  int line = 0;
  IoRevealNode(node, &line);
  SetMatch(line, MatchColumn(), MatchLength());
  MoveTreeTo(node, 0);
}

void TIOWindow::Redraw(QImage& image) {
  TSubWindow::Redraw(image);
  if (!pane_) return;
  pane_->SetColors(Layout().colors[1], Layout().colors[0]);
  pane_->Redraw(1);
}

void TIOWindow::EvSize(QSize client) {
  TSubWindow::EvSize(client);
  if (pane_) LayoutPanes(client);
}

void TIOWindow::UpdateView(bool force) {
  TSubWindow::UpdateView(true);
  if (pane_) pane_->Redraw(0);
}

// The base moves the cursor first, so CursorRow is the row just chosen. A group there is opened or
// closed, which changes the line count; a negative result counts as no lines.
void TIOWindow::SelectRow(uint16_t flags, QPoint p) {
  TSubWindow::SelectRow(flags, p);
  if (lineCount_ == 0) return;
  const uint32_t line = top_ + CursorRow();
  uint32_t index = 0;
  const IoNode* node = IoNodeAtLine(static_cast<int>(line + 1), &index);
  if (!node || !(node->flags & kIoGroup)) return;
  const int lines = node->collapsed ? IoExpandNode(static_cast<int>(line + 1)) : IoCollapseNode(static_cast<int>(line + 1));
  lineCount_ = static_cast<uint32_t>(std::max(0, lines));
  UpdateView(true);
}

bool TIOWindow::EvClose() {
  // Set before the base closes anything, so that the help window accepts its close event.
  gIoWindowClosing = 1;
  return TSubWindow::EvClose();
}

// The splitter's left edge is the border. onPane is set only when the result is true.
bool TIOWindow::OverPane(QPoint p, QPoint* onPane) const {
  if (!pane_ || p.x() < separater_->x()) return false;
  *onPane = pane_->Canvas()->mapFrom(ClientWidget(), p);
  return true;
}

void TIOWindow::EvLButtonDown(QPoint p, uint16_t modifiers) {
  QPoint onPane;
  // Remembered so that the release goes to the side where the press began, wherever the pointer is
  // by then.
  paneClick_ = OverPane(p, &onPane);
  if (paneClick_) {
    pane_->LButtonDown(onPane);
    return;
  }
  gIoPaneFocus = 0;
  TSubWindow::EvLButtonDown(p, modifiers);
}

void TIOWindow::EvLButtonUp(QPoint p) {
  QPoint onPane;
  const bool overPane = OverPane(p, &onPane);
  if (paneClick_) {
    paneClick_ = false;
    // Mapped anew because onPane is not set when the pointer was dragged out over the tree.
    pane_->LButtonUp(pane_->Canvas()->mapFrom(ClientWidget(), p));
    return;
  }
  // A press on the tree released over the pane moves no cursor; a selection still ends.
  if (overPane) TOVWindow::EvLButtonUp(p);
  else TSubWindow::EvLButtonUp(p);
}

void TIOWindow::EvLButtonDblClk(QPoint p, uint16_t modifiers) {
  QPoint onPane;
  if (OverPane(p, &onPane)) {
    pane_->LButtonDblClk(onPane);
    return;
  }
  TSubWindow::EvLButtonDblClk(p, modifiers);
}

bool TIOWindow::EvKeyDown(int key, uint16_t modifiers, const QString& text) {
  // The pane is offered the key first; the tree gets only what it declines.
  if (pane_ && pane_->KeyDown(key, modifiers)) return true;
  return TSubWindow::EvKeyDown(key, modifiers, text);
}

void TIOWindow::SetFont(const gui::LogicalFont& font) {
  TSubWindow::SetFont(font);
  if (pane_) pane_->Redraw(1);
}

void TIOWindow::SetSplitPosition(int x) {
  split_ = std::max(0, x);
  gIoSplitPosition = static_cast<uint16_t>(std::min(split_, 0xFFFF));
  LayoutPanes(ClientSize());
}

void TIOWindow::LayoutPanes(QSize client) {
  const int w = client.width(), h = client.height();
  const int x = split_;
  // The pane reaches one pixel past the right edge: with a client of 800, a split at 192 and a
  // splitter of 4 it starts at 196 and is 605 wide. The maximum keeps the width from going
  // negative when the split lies beyond a narrowed window.
  pane_->setGeometry(x + splitterWidth_, 0, std::max(0, w - (x + splitterWidth_) + 1), h);
  separater_->setGeometry(x, 0, splitterWidth_, h);
  separater_->update();
  const int bar = ScrollBarWidth(this);
  listBar_->setGeometry(x - bar, 0, bar, h);
}

void TIOWindow::LoadDefinitions() {
  lineCount_ = static_cast<uint32_t>(std::max(0, IoLoadDefinitions()));
  gIoDetailState = 0;
  // The file may have changed: the register is taken and read afresh, and help positions point
  // into another text.
  gIoLastNode = 0;
  help_->Forget();
  // The node number in gIoViewFlags outlasts the load, so the same number is revealed in the new
  // tree.
  RevealRemembered();
  pane_->ClearGrid(3);
  pane_->update();
  TSubWindow::UpdateView(true);
}

// Makes node current by moving the cursor to it; the update at the end lets GetLine select it.
// memberLine counts from 0, gIoMemberLine from 1.
void TIOWindow::MoveTreeTo(uint32_t node, int memberLine) {
  gIoMemberLine = static_cast<int16_t>(memberLine + 1);
  gIoShownGroup = kIoNoGroup;
  int line = 0;
  lineCount_ = static_cast<uint32_t>(std::max(0, IoRevealNode(node, &line)));
  if (line > 0) {
    const uint32_t at = static_cast<uint32_t>(line - 1);
    if (at < top_ || at >= top_ + static_cast<uint32_t>(std::max(1, Rows()))) {
      top_ = at;
      cursorRow_ = 0;
    } else {
      cursorRow_ = static_cast<uint16_t>(at - top_);
    }
    TakeSavedPosition();
  }
  UpdateView(true);
}

void TIOWindow::ShowHelp() {
  const IoNode* node = IoGetNode(static_cast<uint16_t>(gIoLastNode));
  if (!node || !node->helpPosition || gIoDetailState == 0) return;
  const int cw = pane_->CharWidth(), lh = pane_->LineHeight();
  // The file gives the help position in character cells, scaled here by the pane's cell size. One
  // more column and line are added to the size: 30 by 5 at 8 by 16 pixels makes 248 by 96.
  const QPoint at = ClientWidget()->mapToGlobal(QPoint(cw * node->helpColumn, lh * node->helpRow));
  ShowHelpWindow(IoStringText(ShowTitles() ? node->title : node->name), node->helpPosition,
                 QRect(at, QSize(cw * (node->helpWidth + 1), lh * (node->helpLines + 1))));
}

void TIOWindow::ShowHelpWindow(const char* title, uint32_t position, QRect screen) {
  // A help window that shows already stays where the user put it.
  if (help_->HelpPosition() && help_->isVisible()) screen.moveTo(help_->pos());
  // Only after the test above, which needs the position of the help shown so far.
  help_->SetHelpPosition(position);
  help_->setGeometry(screen);
  help_->setWindowTitle(gui::FromCp932(title));
  help_->update();
  help_->show();
  // Keeps the keys going to this window rather than to the help.
  ClientWidget()->setFocus();
}

// Null when the slot is empty or holds a window of another class.
TIOWindow* IoWindow() { return dynamic_cast<TIOWindow*>(gWindowTable[kIoKind]); }

void InstallIoWindow() {
  gWindowFactories[kIoKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TIOWindow(c, k, t); };
}
