// An MDI child: a window whose client area is a retained image. The program's windows draw into
// the image through device contexts whenever their content changes; Qt shows the image in its
// paint event and draws the caret on top.
#pragma once
#include <QImage>
#include <QMdiSubWindow>
#include <QPoint>
#include <cstdint>

#include "platform/gui/mdi_frame.h"

class QMenu;
class QScrollBar;

namespace gui {

class ChildCanvas;

// Key and mouse modifiers as the program keeps them.
enum : uint16_t { kModShift = 1, kModAlt = 8, kModCtrl = 16 };
// The scroll action of a released thumb (Qt's slider actions have none of their own).
constexpr int kScrollThumbReleased = 100;
uint16_t ModifierBits(Qt::KeyboardModifiers modifiers);

class UMDIChild : public QMdiSubWindow {
 public:
  // title CP932.
  UMDIChild(UMDIClient* client, const char* title);
  ~UMDIChild() override;

  ResponseTable& Commands() { return commands_; }
  UMDIClient* Client() const { return client_; }
  // The frame the window lives in, nullptr before it has one.
  UMDIFrame* Frame() const;
  // The window's own menu (a menu template): its first popup joins the frame's menu bar while
  // the window is active, and is its context menu.
  void SetMenu(uint16_t menuId);
  QMenu* ObjectPopup() const { return objectPopup_; }
  // Opens a popup at a point of the client area.
  void TrackPopupMenu(QMenu* popup, QPoint clientPoint);
  void SetTitle(const char* cp932);

  // The client area and its retained image.
  QSize ClientSize() const;
  // The client area's widget: the parent of child windows that lie over the image.
  QWidget* ClientWidget() const;
  // The vertical scroll bar leaves the window's edge for the client area, where the window
  // places it itself; the scroll-bar calls act on it as before.
  QScrollBar* TakeVerticalBar();
  // The window size whose client area is client (the frame as it is now laid out).
  QSize WindowSizeFor(QSize client);
  // A point of the client area in the coordinates of the MDI client's area.
  QPoint ClientToMdi(QPoint p) const;
  QImage& Image() { return image_; }
  // A control that fills the client area and takes its focus (an edit control).
  void SetClientControl(QWidget* control);
  // The image changed in r (all of it when r is empty): show it.
  void InvalidateRect(const QRect& r = QRect());
  // Asks for EvPaint to redraw the whole image before the next showing.
  void RepaintClient();

  // Caret: a block of w x h pixels at a client position that inverts the image under it.
  void CreateCaret(int w, int h);
  void SetCaretPos(int x, int y);
  void ShowCaret(bool shown);

  // Timers by id (the window's own numbering).
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);

  // Scroll bars: range and position; a range of 0 ... 0 hides the bar.
  void SetScrollRange(bool vertical, int minimum, int maximum);
  void ShowScrollBar(bool vertical, bool shown);
  // Moves the image's pixels inside area by dy (up when negative) and shows the change; the strip
  // uncovered keeps its old pixels for the caller to draw.
  void ScrollClient(const QRect& area, int dy);
  // The smallest client height the user can size the window to.
  void SetMinimumClientHeight(int height);
  void SetScrollPos(bool vertical, int position);
  int ScrollPos(bool vertical) const;

  bool IsMinimized() const { return isMinimized(); }
  bool IsMaximized() const { return isMaximized(); }
  // Places the window in MDI-client coordinates (outer frame rectangle).
  void MoveWindow(const QRect& r);
  QRect WindowRect() const { return geometry(); }

  // ---- Hooks for the program's windows ----
  virtual void EvPaint(QImage& image) {}
  virtual void EvSize(QSize client) {}
  virtual bool EvKeyDown(int key, uint16_t modifiers, const QString& text) { return false; }
  // A key the window takes itself before the frame's accelerators see it.
  virtual bool EvWantsKey(int key, uint16_t modifiers) { return false; }
  // modifiers: the ones still held after the key went up.
  virtual void EvKeyUp(int key, uint16_t modifiers) {}
  virtual void EvLButtonDown(QPoint p, uint16_t modifiers) {}
  virtual void EvLButtonDblClk(QPoint p, uint16_t modifiers) {}
  virtual void EvLButtonUp(QPoint p) {}
  virtual void EvMouseMove(QPoint p, bool leftDown) {}
  virtual void EvRButtonDown(QPoint p, uint16_t modifiers) {}
  virtual void EvRButtonDblClk(QPoint p, uint16_t modifiers) {}
  virtual void EvSetFocus() {}
  virtual void EvKillFocus() {}
  virtual void EvTimer(int id) {}
  virtual void EvScroll(bool vertical, int action, int position) {}
  // Closing through the system menu or the close box: false keeps the window.
  virtual bool EvClose() { return true; }
  virtual void EvActivate(bool active) {}
  virtual void EvMinimize() {}
  virtual void EvMove() {}
  // The window's popup (its own or the frame's) is about to open: item texts may change.
  virtual void EvInitMenuPopup(QMenu* popup) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  friend class ChildCanvas;
  void Paint(QPainter& painter, const QRect& dirty);
  void Resized(QSize size);

  UMDIClient* client_;
  ChildCanvas* canvas_;
  QScrollBar* vertical_;
  QScrollBar* horizontal_;
  ResponseTable commands_;
  QMenu* objectPopup_ = nullptr;
  QWidget* control_ = nullptr;
  QImage image_;
  bool fullPaint_ = true;
  QSize caretSize_;
  QPoint caretPos_;
  bool caretShown_ = false;
  bool active_ = false;
  std::map<int, int> timers_;  // our id -> Qt's id
};

// Clipboard text (CP932).
void SetClipboardText(const std::string& cp932);
std::string ClipboardText();

}  // namespace gui
