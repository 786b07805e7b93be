/*
 * Implements an MDI child whose canvas shows a retained image and turns Qt input into calls of
 * overridable Ev hooks. Events reach ChildCanvas, which converts buttons and modifiers and calls
 * its owner; a window that changed its image asks for a repaint through InvalidateRect or
 * RepaintClient. A new size brings a fresh white image marked for full redraw, and Paint then
 * calls EvPaint before copying to the screen. One application-wide key filter serves all children
 * for Ctrl+Tab and the console-switch keys. Scroll bars, caret and timers are thin layers over Qt
 * that keep the window's own ids and positions.
 */
#include "platform/gui/mdi_child.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gui/gui_services.h"

namespace gui {

// Modifiers other than these three are dropped; Ctrl+Shift gives 16 | 1 = 17.
uint16_t ModifierBits(Qt::KeyboardModifiers m) {
  uint16_t out = 0;
  if (m & Qt::ShiftModifier) out |= kModShift;
  if (m & Qt::AltModifier) out |= kModAlt;
  if (m & Qt::ControlModifier) out |= kModCtrl;
  return out;
}

namespace {

// The program binds Ctrl+Tab, which Qt's MDI area would take for its own window switching (the
// client leaves it alone): an application-wide filter hands it to the window itself.
// X keymaps turn Ctrl+Alt+F1..F12 into the console-switch keys, which Qt has no code for; where a
// server passes them on (no console of its own to switch to) they are the program's Ctrl+Alt+F-keys.
constexpr quint32 kSwitchConsole1 = 0x1008FE01, kSwitchConsole10 = 0x1008FE0A;

// Console-switch keys are looked at first and sent again as function keys, then Ctrl+Tab goes to
// the enclosing child. Everything else returns false and takes its normal way.
class MdiKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease && event->type() != QEvent::ShortcutOverride)
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (const quint32 sym = key->nativeVirtualKey(); sym >= kSwitchConsole1 && sym <= kSwitchConsole10) {
      // The offset from the first code picks the key: 0x1008FE05 is 4 above it and becomes F5. The
      // native virtual key is passed as 0, so the new event, which runs through this same filter,
      // does not match again.
      QKeyEvent fKey(key->type(), Qt::Key_F1 + static_cast<int>(sym - kSwitchConsole1),
                     key->modifiers() | Qt::ControlModifier | Qt::AltModifier, key->nativeScanCode(), 0,
                     key->nativeModifiers(), QString(), key->isAutoRepeat());
      QCoreApplication::sendEvent(watched, &fKey);
      // Qt acts on whether the first event was accepted, so it takes over the answer given to its
      // replacement.
      event->setAccepted(fKey.isAccepted());
      return true;
    }
    if (event->type() == QEvent::KeyRelease) return false;
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
      return false;
    // The focus may lie in a control deep inside the child, so the search climbs the parents.
    for (QObject* o = watched; o; o = o->parent())
      if (auto* child = dynamic_cast<UMDIChild*>(o)) {
        // One stroke arrives as a ShortcutOverride and then as a KeyPress. Both are accepted, but
        // only the press calls the hook, so it runs once a stroke.
        if (event->type() == QEvent::KeyPress) child->EvKeyDown(key->key(), ModifierBits(key->modifiers()), key->text());
        event->accept();
        return true;
      }
    return false;
  }
};

void InstallMdiKeyFilter() {
  static MdiKeyFilter* filter = nullptr;
  if (filter) return;
  filter = new MdiKeyFilter;
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

// The client area: shows the retained image and hands input to its window.
class ChildCanvas : public QWidget {
 public:
  // The canvas paints all its pixels from the image, so Qt need not erase the background first.
  // Mouse tracking brings moves while no button is held.
  explicit ChildCanvas(UMDIChild* owner) : owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
  }
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    owner_->Paint(p, e->rect());
  }
  void resizeEvent(QResizeEvent*) override { owner_->Resized(size()); }
  void keyPressEvent(QKeyEvent* e) override {
    // A key the window does not take goes to the base class, which leaves it for the parent
    // widgets.
    if (!owner_->EvKeyDown(e->key(), ModifierBits(e->modifiers()), e->text())) QWidget::keyPressEvent(e);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    // A held key repeats as release and press pairs. Dropping the repeated releases leaves one
    // EvKeyUp at the real end, while each repeated press still reaches EvKeyDown.
    if (!e->isAutoRepeat()) owner_->EvKeyUp(e->key(), ModifierBits(e->modifiers()));
  }
  // A menu takes no focus from the window it opens over: its opening and closing are no focus
  // change of the window.
  void focusInEvent(QFocusEvent* e) override {
    if (owner_ && e->reason() != Qt::PopupFocusReason) owner_->EvSetFocus();
  }
  // Qt takes the focus away while the window is being destroyed: the owner is gone by then.
  void focusOutEvent(QFocusEvent* e) override {
    if (owner_ && e->reason() != Qt::PopupFocusReason) owner_->EvKillFocus();
  }

  bool event(QEvent* e) override {
    // Accepting the override makes Qt deliver the stroke as a plain key press instead of firing a
    // menu shortcut bound to it.
    if (e->type() == QEvent::ShortcutOverride && owner_) {
      auto* key = static_cast<QKeyEvent*>(e);
      if (owner_->EvWantsKey(key->key(), ModifierBits(key->modifiers()))) {
        e->accept();
        return true;
      }
    }
    return QWidget::event(e);
  }
  // Tab and Shift+Tab are keys of the program, not focus moves.
  bool focusNextPrevChild(bool) override { return false; }
  void mousePressEvent(QMouseEvent* e) override {
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) owner_->EvLButtonDown(p, ModifierBits(e->modifiers()));
    else if (e->button() == Qt::RightButton) owner_->EvRButtonDown(p, ModifierBits(e->modifiers()));
  }
  // Qt sends this in place of the second press, so a double click reaches the owner as down, up,
  // double click, up.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) owner_->EvLButtonDblClk(p, ModifierBits(e->modifiers()));
    else if (e->button() == Qt::RightButton) owner_->EvRButtonDblClk(p, ModifierBits(e->modifiers()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) owner_->EvLButtonUp(e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    owner_->EvMouseMove(e->position().toPoint(), (e->buttons() & Qt::LeftButton) != 0);
  }

 private:
  UMDIChild* owner_;
};

// The canvas and bars are built before the window joins the client, as joining may already bring
// events that use them. Hooks called while this constructor runs reach the empty base versions,
// not those of a derived window.
UMDIChild::UMDIChild(UMDIClient* client, const char* title) : client_(client) {
  auto* holder = new QWidget;
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  canvas_ = new ChildCanvas(this);
  vertical_ = new QScrollBar(Qt::Vertical);
  horizontal_ = new QScrollBar(Qt::Horizontal);
  vertical_->hide();
  horizontal_->hide();
  grid->addWidget(canvas_, 0, 0);
  grid->addWidget(vertical_, 0, 1);
  grid->addWidget(horizontal_, 1, 0);
  for (QScrollBar* bar : {vertical_, horizontal_}) {
    bool v = bar == vertical_;
    // At this signal the slider position is already the new one while value() is still the old
    // one. Only user actions raise it, so SetScrollPos does not come back as EvScroll.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, v](int action) {
      EvScroll(v, action, bar->sliderPosition());
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this, bar, v] { EvScroll(v, kScrollThumbReleased, bar->sliderPosition()); });
  }
  setWidget(holder);
  // Closing only hides the window; the object lives on until somebody deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusProxy(canvas_);
  InstallMdiKeyFilter();
  SetTitle(title);
  client_->addSubWindow(this);
  // Each child hears of each activation, so active_ reduces this to real changes of this window. A
  // null w, when no window is active, counts as deactivation.
  connect(client_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    bool now = w == this;
    if (now == active_) return;
    active_ = now;
    EvActivate(now);
  });
}

UMDIChild::~UMDIChild() { canvas_->Detach(); }

UMDIFrame* UMDIChild::Frame() const { return dynamic_cast<UMDIFrame*>(window()); }

void UMDIChild::SetMenu(uint16_t menuId) {
  delete objectPopup_;
  objectPopup_ = nullptr;
  // The frame is looked up when an item is chosen, so a menu can be built before the window has a
  // frame.
  std::vector<QMenu*> popups = BuildMenuPopups(menuId, this, [this](uint16_t id) {
    if (UMDIFrame* frame = Frame()) frame->RouteCommand(id);
  });
  if (popups.empty()) return;
  objectPopup_ = popups.front();
  for (size_t i = 1; i < popups.size(); ++i) delete popups[i];  // one popup a window
  connect(objectPopup_, &QMenu::aboutToShow, this, [this] {
    if (UMDIFrame* frame = Frame()) frame->InitPopup(objectPopup_);
  });
  // Shows the popup at once when this window is already the active one; otherwise the merge waits
  // for its activation.
  if (UMDIFrame* frame = Frame()) frame->MergeActivePopup();
}

void UMDIChild::TrackPopupMenu(QMenu* popup, QPoint clientPoint) {
  if (UMDIFrame* frame = Frame()) frame->TrackPopup(popup, canvas_->mapToGlobal(clientPoint));
}

void UMDIChild::SetTitle(const char* cp932) { setWindowTitle(FromCp932(cp932)); }

QSize UMDIChild::ClientSize() const { return canvas_->size(); }

QWidget* UMDIChild::ClientWidget() const { return canvas_; }

QScrollBar* UMDIChild::TakeVerticalBar() {
  if (vertical_->parentWidget() != canvas_) {
    // Taken out of the grid first so that the layout stops placing it. A later call finds the bar
    // already on the canvas and just returns it.
    if (QLayout* grid = widget()->layout()) grid->removeWidget(vertical_);
    vertical_->setParent(canvas_);
    vertical_->hide();
  }
  return vertical_;
}

QSize UMDIChild::WindowSizeFor(QSize client) {
  // The frame's parts take their places first.
  if (QLayout* own = layout()) own->activate();
  if (QLayout* inner = widget() ? widget()->layout() : nullptr) inner->activate();
  // What the window has beyond its canvas is added to the wanted size: a 420 x 340 window with a
  // 400 x 300 canvas has 20 x 40 extra, so 640 x 480 gives 660 x 520.
  return client + (size() - canvas_->size());
}

QPoint UMDIChild::ClientToMdi(QPoint p) const { return canvas_->mapTo(client_->viewport(), p); }

void UMDIChild::InvalidateRect(const QRect& r) {
  if (r.isEmpty()) canvas_->update();
  else canvas_->update(r);
}

// The canvas becomes the control's parent and so its owner. Focus given to the window passes on to
// the canvas and from there to the control, and Resized keeps the control filling the area.
void UMDIChild::SetClientControl(QWidget* control) {
  control_ = control;
  control->setParent(canvas_);
  control->setGeometry(canvas_->rect());
  canvas_->setFocusProxy(control);
  control->show();
}

void UMDIChild::RepaintClient() {
  fullPaint_ = true;
  canvas_->update();
}

// An empty size is ignored and leaves the image as it was. An unchanged size keeps the drawing,
// yet EvSize still runs; by then image and control have the new size.
void UMDIChild::Resized(QSize size) {
  if (size.isEmpty()) return;
  if (image_.size() != size) {
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(Qt::white);
    fullPaint_ = true;
  }
  if (control_) control_->setGeometry(QRect(QPoint(), size));
  EvSize(size);
}

void UMDIChild::Paint(QPainter& painter, const QRect& dirty) {
  if (image_.isNull()) return;
  if (fullPaint_) {
    // Cleared before the hook, so a RepaintClient called inside EvPaint is not lost.
    fullPaint_ = false;
    EvPaint(image_);
  }
  painter.drawImage(dirty, image_, dirty);
  // The caret inverts the cell under it, so its character stays readable on any colours.
  const QRect caret = QRect(caretPos_, caretSize_).intersected(image_.rect());
  if (caretShown_ && !caret.isEmpty()) {
    // A copy is inverted, never the retained image, so hiding or moving the caret takes only a
    // repaint of its cell.
    QImage cell = image_.copy(caret);
    cell.invertPixels();
    painter.drawImage(caret.topLeft(), cell);
  }
}

void UMDIChild::CreateCaret(int w, int h) {
  caretSize_ = QSize(w, h);
  canvas_->update();
}

void UMDIChild::SetCaretPos(int x, int y) {
  canvas_->update(QRect(caretPos_, caretSize_));
  caretPos_ = QPoint(x, y);
  canvas_->update(QRect(caretPos_, caretSize_));
}

void UMDIChild::ShowCaret(bool shown) {
  caretShown_ = shown;
  canvas_->update(QRect(caretPos_, caretSize_));
}

void UMDIChild::SetTimer(int id, int milliseconds) {
  // Using an id again replaces its timer instead of leaving the old Qt timer running.
  KillTimer(id);
  timers_[id] = startTimer(milliseconds);
}

void UMDIChild::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void UMDIChild::timerEvent(QTimerEvent* event) {
  for (auto& [id, qtId] : timers_)
    if (qtId == event->timerId()) {
      // The hook may set or kill timers and so change the map being walked; the loop must not go
      // on after it.
      EvTimer(id);
      return;
    }
  QMdiSubWindow::timerEvent(event);
}

void UMDIChild::SetScrollRange(bool vertical, int minimum, int maximum) {
  QScrollBar* bar = vertical ? vertical_ : horizontal_;
  bar->setRange(minimum, maximum);
  // Also decides visibility, overriding an earlier ShowScrollBar.
  bar->setVisible(maximum > minimum);
}

void UMDIChild::ShowScrollBar(bool vertical, bool shown) { (vertical ? vertical_ : horizontal_)->setVisible(shown); }

void UMDIChild::ScrollClient(const QRect& area, int dy) {
  QRect r = area.intersected(image_.rect());
  // With a shift of the full height or more no row would survive, so nothing is copied and no
  // repaint is asked for.
  if (r.isEmpty() || dy == 0 || std::abs(dy) >= r.height()) return;
  const qsizetype bytes = static_cast<qsizetype>(r.width()) * 4;  // Format_RGB32
  auto move = [&](int y) { std::memmove(image_.scanLine(y + dy) + r.left() * 4, image_.scanLine(y) + r.left() * 4, static_cast<size_t>(bytes)); };
  // Rows are copied in the order that reads each one before it is overwritten. With rows 0 to 99
  // and dy = -16, rows 16 to 99 go to 0 to 83, and 84 to 99 keep their old pixels.
  if (dy < 0)
    for (int y = r.top() - dy; y <= r.bottom(); ++y) move(y);
  else
    for (int y = r.bottom() - dy; y >= r.top(); --y) move(y);
  canvas_->update(r);
}

void UMDIChild::SetMinimumClientHeight(int height) { canvas_->setMinimumHeight(std::max(0, height)); }

void UMDIChild::SetScrollPos(bool vertical, int position) { (vertical ? vertical_ : horizontal_)->setValue(position); }
int UMDIChild::ScrollPos(bool vertical) const { return (vertical ? vertical_ : horizontal_)->value(); }

void UMDIChild::MoveWindow(const QRect& r) { setGeometry(r); }

void UMDIChild::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  EvMove();
}

void UMDIChild::closeEvent(QCloseEvent* event) {
  // The hook is asked before Qt closes anything; ignoring the event is what keeps the window open.
  if (EvClose()) QMdiSubWindow::closeEvent(event);
  else event->ignore();
}

void UMDIChild::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) EvMinimize();
  QMdiSubWindow::changeEvent(event);
}

void SetClipboardText(const std::string& cp932) { QGuiApplication::clipboard()->setText(FromCp932(cp932)); }
std::string ClipboardText() { return ToCp932(QGuiApplication::clipboard()->text()); }

}  // namespace gui
