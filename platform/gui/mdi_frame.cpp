/*
 * Builds the main window with its menus, shortcuts, tool bars, button pictures and hints, and
 * routes commands by numeric id. Menu items and buttons carry their id as action data and end in
 * RouteCommand, which tries the active child, the frame and then the application.
 * UpdateCommandStates walks the same chain, so an item's state comes from the table that would run
 * it; RequestCommandUpdate gathers many requests into one such pass. When a child becomes active
 * its popup replaces the previous child's in the menu bar. A UWinApp has to exist first, as it
 * creates the QApplication.
 */
#include "platform/gui/mdi_frame.h"

#include <QAction>
#include <algorithm>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QWindow>

#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"
#include "resources/button_images.h"
#include "resources/menus.h"

namespace gui {
namespace {

// Set and cleared by UWinApp itself, and null outside its lifetime, so users of Current() test it.
UWinApp* gApp = nullptr;

// Qt packs key and modifiers into one number. The ten function keys are mapped by their distance
// from kAccelF1, so a distance of 4 gives Qt::Key_F5.
QKeySequence AcceleratorKey(const resources::Accelerator& a) {
  int key = 0;
  if (a.key >= resources::kAccelF1 && a.key < resources::kAccelF1 + 10) key = Qt::Key_F1 + (a.key - resources::kAccelF1);
  else if (a.key == resources::kAccelInsert) key = Qt::Key_Insert;
  else if (a.key == resources::kAccelEscape) key = Qt::Key_Escape;
  else key = a.key;  // '0'-'9', 'A'-'Z' are Qt's key codes too
  int modifiers = 0;
  if (a.modifiers & resources::kAccelShift) modifiers |= Qt::SHIFT;
  if (a.modifiers & resources::kAccelCtrl) modifiers |= Qt::CTRL;
  return QKeySequence(key | modifiers);
}

// Without a frame or a hint the result is empty, which the callers use to clear what was shown.
QString HintOf(const UMDIFrame* frame, uint16_t id) {
  const char* hint = frame ? frame->GetHintText(id) : nullptr;
  return hint ? FromCp932(hint) : QString();
}

// A tooltip has room for the short form of a hint: its second line when it has one.
QString TipOf(const QString& hint) {
  qsizetype lineEnd = hint.indexOf(QLatin1Char('\n'));
  return lineEnd < 0 ? hint : hint.mid(lineEnd + 1);
}

}  // namespace

// ---- ResponseTable ----

void ResponseTable::On(uint16_t id, std::function<void()> handler, std::function<void(CommandEnabler&)> enabler) {
  // Registering an id again replaces both its handler and its enabler.
  entries_[id] = {std::move(handler), std::move(enabler)};
}

void ResponseTable::Run(uint16_t id) const {
  auto it = entries_.find(id);
  // Calling an empty std::function would throw, so an entry without a handler does nothing.
  if (it != entries_.end() && it->second.handler) it->second.handler();
}

void ResponseTable::Enable(CommandEnabler& ce) const {
  auto it = entries_.find(ce.id);
  // Without an enabler ce keeps the values it came with.
  if (it != entries_.end() && it->second.enabler) it->second.enabler(ce);
}

// ---- UWinApp ----

UWinApp::UWinApp(int& argc, char** argv, const char* name) {
  // Must come first: the icon set below is made of pixmaps, which need a running QApplication.
  qt_ = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(name));
  QApplication::setWindowIcon(ProgramIcon());
  translator_ = std::make_unique<QTranslator>();
  // Installed only when the file loads. Qt does not take ownership of a translator, so the member
  // keeps it alive.
  if (translator_->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator_.get());
  gApp = this;
}

UWinApp::~UWinApp() {
  if (gApp == this) gApp = nullptr;
}

UWinApp* UWinApp::Current() { return gApp; }

void CommonDialogHelp(QWidget* dialog) {
  QWidget* owner = dialog->parentWidget();
  // Does nothing when the dialog has no parent or its parent's top-level window is not a
  // UMDIFrame.
  if (auto* frame = dynamic_cast<UMDIFrame*>(owner ? owner->window() : nullptr)) frame->OnCommonDialogHelp(dialog);
}

int UWinApp::Run() {
  InitMainWindow();
  return QApplication::exec();
}

// ---- UMDIClient ----

UMDIClient::UMDIClient() { ShowScrollBarsAsNeeded(); }

QList<UMDIChild*> UMDIClient::Children() const {
  QList<UMDIChild*> out;
  // Creation order does not change when windows are activated or raised, unlike the stacking
  // order.
  for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder))
    if (auto* c = dynamic_cast<UMDIChild*>(w)) out << c;
  return out;
}

// Ctrl+Tab is the program's key (the children's key filter hands it on). Qt's area watches the
// whole application for it and, had it been built after that filter, would switch windows first.
bool UMDIClient::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier))
      return false;
  }
  return QMdiArea::eventFilter(watched, event);
}

// Null when no window is active or the active one is not a UMDIChild.
UMDIChild* UMDIClient::ActiveChild() const { return dynamic_cast<UMDIChild*>(activeSubWindow()); }

void UMDIClient::HideScrollBars() {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Qt's area measures its windows again when the policy changes.
void UMDIClient::ShowScrollBarsAsNeeded() {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void UMDIClient::ArrangeIcons(bool onTop) { LayIcons(true, onTop); }

// A dry run: LayIcons moves nothing and returns the top edge of the icon rows, and the rest of the
// height below it is what they cover.
int UMDIClient::IconRowsHeight() const { return viewport()->height() - LayIcons(false, false); }

// Fills rows from left to right, the first at the bottom and the next ones above it, and returns
// the top of the highest row, or the full height without icons. In 500 x 400, three icons of 200 x
// 30 stand at (0, 370), (200, 370) and (0, 340); the result is 340.
int UMDIClient::LayIcons(bool place, bool onTop) const {
  int width = viewport()->width(), bottom = viewport()->height();
  int x = 0, rowHeight = 0;
  for (QMdiSubWindow* w : subWindowList(QMdiArea::CreationOrder)) {
    if (!w->isMinimized() || w->isHidden()) continue;
    QSize size = w->size();
    if (x > 0 && x + size.width() > width) {
      x = 0;
      bottom -= rowHeight;
      rowHeight = 0;
    }
    if (place) w->move(x, bottom - size.height());
    if (onTop) w->raise();
    x += size.width();
    rowHeight = std::max(rowHeight, size.height());
  }
  return bottom - rowHeight;
}

// ---- UControlBar ----

UControlBar::UControlBar(QWidget* parent, int windowId, bool vertical) : QToolBar(parent), windowId_(windowId) {
  setObjectName(QStringLiteral("bar%1").arg(windowId));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(16, 16));
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  SetVertical(vertical);
}

void UControlBar::SetVertical(bool vertical) { setOrientation(vertical ? Qt::Vertical : Qt::Horizontal); }

// The command runs on the action's trigger, while the button's own pressed and released signals
// show and clear the hint in kPressHints mode. So the user can read the hint with the mouse button
// held before the command runs.
void UControlBar::AddButton(uint16_t command) {
  QAction* a = addAction(ButtonIcon(command), QString());
  a->setEnabled(false);  // the command enablers enable it
  // UpdateCommandStates finds the button's command through this value; separators have none and
  // are passed over.
  a->setData(command);
  buttons_[command] = a;
  connect(a, &QAction::triggered, this, [this, command] {
    // The frame is looked up at the click, because a bar can be filled before it is put into one.
    if (auto* frame = dynamic_cast<UMDIFrame*>(window())) frame->RouteCommand(command);
  });
  if (auto* button = qobject_cast<QToolButton*>(widgetForAction(a))) {
    connect(button, &QToolButton::pressed, this, [this, command] {
      auto* frame = dynamic_cast<UMDIFrame*>(window());
      if (frame && hintMode_ == kPressHints) frame->SetHintText(HintOf(frame, command));
    });
    connect(button, &QToolButton::released, this, [this] {
      auto* frame = dynamic_cast<UMDIFrame*>(window());
      if (frame && hintMode_ == kPressHints) frame->SetHintText(QString());
    });
  }
  ApplyHint(command, a);
}

void UControlBar::SetHintMode(int mode) {
  hintMode_ = mode;
  for (auto& [command, a] : buttons_) ApplyHint(command, a);
}

// Qt shows an action's status tip while the mouse is over its button, and its tooltip.
void UControlBar::ApplyHint(uint16_t command, QAction* a) {
  // Hints come from the frame the bar is in at this moment. A bar outside a frame gets empty ones,
  // and SetHintMode fills them in when called again after the bar has been inserted.
  QString hint = hintMode_ == kEnterHints ? HintOf(dynamic_cast<UMDIFrame*>(window()), command) : QString();
  a->setStatusTip(hint);
  a->setToolTip(TipOf(hint));
}

void UControlBar::AddSeparator() { addSeparator(); }

QAction* UControlBar::ButtonAction(uint16_t command) const {
  auto it = buttons_.find(command);
  return it == buttons_.end() ? nullptr : it->second;
}

namespace {

// An image of shapes on a 16 x 16 grid, drawn at size x size pixels.
QPixmap DrawButtonImage(const resources::ButtonImage& image, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // At 16 pixels one grid unit is one pixel, and edges stay sharp without smoothing; larger sizes
  // are smoothed.
  p.setRenderHint(QPainter::Antialiasing, size > 16);
  // Shapes keep their grid coordinates at any size: at 48 pixels one unit covers 3.
  p.scale(size / 16.0, size / 16.0);
  using K = resources::ShapeKind;
  for (int i = 0; i < image.count; ++i) {
    const resources::ButtonShape& s = image.shapes[i];
    QColor c = QColor::fromRgb(s.rgb);
    const int8_t* v = s.v;
    // Pen and brush are reset for each shape so that none inherits the colours of the one before.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    switch (s.kind) {
      case K::Fill: p.fillRect(QRect(v[0], v[1], v[2], v[3]), c); break;
      case K::Frame:
        p.setPen(QPen(c, 1));
        // The pen straddles the outline, so the rectangle is drawn half a unit further in: a box
        // of 0, 0, 16, 16 runs from 0.5 to 15.5 and its stroke covers exactly 0 to 16.
        p.drawRect(QRectF(v[0] + 0.5, v[1] + 0.5, v[2] - 1, v[3] - 1));
        break;
      case K::Line:
      case K::ThickLine:
        p.setPen(QPen(c, s.kind == K::Line ? 1 : 2, Qt::SolidLine, Qt::FlatCap));
        // Here the last two values are the end point, not a width and height as in the box shapes.
        p.drawLine(QPointF(v[0] + 0.5, v[1] + 0.5), QPointF(v[2] + 0.5, v[3] + 0.5));
        break;
      case K::Disc:
        p.setBrush(c);
        p.drawEllipse(QRect(v[0], v[1], v[2], v[3]));
        break;
      case K::Ring:
        p.setPen(QPen(c, 2));
        // The pen is 2 units wide, so the ellipse is drawn one unit further in on each side to
        // stay within its box.
        p.drawEllipse(QRectF(v[0] + 1, v[1] + 1, v[2] - 2, v[3] - 2));
        break;
      case K::Triangle: {
        p.setBrush(c);
        const QPoint corners[] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}};
        p.drawPolygon(corners, 3);
        break;
      }
      case K::Glyph: {
        QFont f;
        f.setFamilies({"DejaVu Sans", "IPAGothic", "sans-serif"});
        f.setBold(true);
        // Three quarters of the box height, in whole pixels and at least 6: a height of 12 gives
        // 9.
        f.setPixelSize(std::max(6, v[3] * 3 / 4));
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRect(v[0], v[1], v[2], v[3]), Qt::AlignCenter, QString::fromUtf8(s.text));
        break;
      }
    }
  }
  return pixmap;
}

}  // namespace

QIcon ButtonIcon(uint16_t bitmapId) {
  const resources::ButtonImage* image = resources::FindButtonImage(bitmapId);
  // An unknown id gives a grey square, so the button can still be seen; ImageIcon returns an empty
  // icon instead.
  if (!image) {
    QPixmap grey(16, 16);
    grey.fill(Qt::gray);
    return QIcon(grey);
  }
  return QIcon(DrawButtonImage(*image, 16));
}

QIcon ImageIcon(uint16_t imageId) {
  QIcon icon;
  if (const resources::ButtonImage* image = resources::FindButtonImage(imageId))
    for (int size : {16, 32, 48, 64}) icon.addPixmap(DrawButtonImage(*image, size));
  return icon;
}

QIcon ProgramIcon() { return ImageIcon(resources::kProgramIconId); }

// ---- UMDIFrame ----

UMDIFrame::UMDIFrame(const char* title, uint16_t menuId, UMDIClient* client) : client_(client) {
  setWindowTitle(FromCp932(title));
  setCentralWidget(client_);
  BuildMenu(menuId);
  // Needs BuildMenu before it, as shortcuts are attached to the actions collected in menuActions_.
  BuildAccelerators();
  statusBar()->setObjectName(QStringLiteral("bar%1").arg(kStatusBarId));
  // The decorated frame answers its own decorations.
  for (int id : {kStatusBarId, kToolBarId, kWindowBarId})
    commands_.On(static_cast<uint16_t>(id), [this, id] { ToggleDecoration(id); },
                 [this, id](CommandEnabler& ce) { ce.SetCheck(DecorationShown(id)); });
  // Goes through close(), so this command meets the same CanClose question as the window's close
  // box.
  commands_.On(24310, [this] { close(); });
  commands_.On(24364, [this] { client_->ArrangeIcons(true); });
  // Another child may answer the same ids differently, so the states are worked out again after
  // the popup is changed.
  connect(client_, &QMdiArea::subWindowActivated, this, [this] {
    MergeActivePopup();
    RequestCommandUpdate();
  });
  // A dialog closing, or the frame coming back to the front.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { RequestCommandUpdate(); });
}

UMDIFrame::~UMDIFrame() {
  // Qt closes the children after this part of the frame is gone: no more menu merges.
  disconnect(client_, nullptr, this, nullptr);
  // The application object outlives the frame, and a focus change during the teardown would
  // otherwise still ask for a command update.
  disconnect(qApp, nullptr, this, nullptr);
}

// The first request posts a zero-delay timer, and further ones are absorbed until it fires. The
// flag falls before the update runs, so a request made during the update posts another pass.
void UMDIFrame::RequestCommandUpdate() {
  if (updatePosted_) return;
  updatePosted_ = true;
  QTimer::singleShot(0, this, [this] {
    updatePosted_ = false;
    UpdateCommandStates();
  });
}

void UMDIFrame::BuildMenu(uint16_t menuId) {
  popups_ = BuildMenuPopups(menuId, this, [this](uint16_t id) { RouteCommand(id); });
  for (QMenu* popup : popups_) {
    menuBar()->addMenu(popup);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { InitPopup(popup); });
    // A std::function because the lambda calls itself for submenus. Only items with an id are
    // collected; when an id occurs twice the later item takes the map entry, and the earlier one
    // gets its state when its popup opens.
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (a->menu()) collect(a->menu());
        else if (a->data().isValid()) menuActions_[static_cast<uint16_t>(a->data().toUInt())] = a;
      }
    };
    collect(popup);
  }
}

// Turns flat rows into menus: depth 0 starts a popup, a text with id 0 starts a submenu, depth 2
// goes into the latest submenu and other rows into the popup. An unknown menuId gives an empty
// list. The popups are children of parent, which deletes them with itself.
std::vector<QMenu*> BuildMenuPopups(uint16_t menuId, QWidget* parent, const std::function<void(uint16_t)>& route) {
  std::vector<QMenu*> popups;
  const resources::MenuTemplate* m = resources::FindMenuTemplate(menuId);
  if (!m) return popups;
  QMenu* popup = nullptr;
  QMenu* sub = nullptr;
  for (int i = 0; i < m->count; ++i) {
    const resources::MenuRow& row = m->rows[i];
    QString text = QString::fromUtf8(row.text ? row.text : "");
    if (row.depth == 0) {
      popup = new QMenu(text, parent);
      popups.push_back(popup);
      // Keeps a depth 2 row of this popup from landing in a submenu of the previous one.
      sub = nullptr;
      continue;
    }
    QMenu* into = row.depth == 2 ? sub : popup;
    // A row with no menu to go into, such as one ahead of the first popup, is passed over.
    if (!into) continue;
    // Tested before the id, so a row without text and with id 0 becomes a separator and not a
    // submenu.
    if (!row.text) {
      into->addSeparator();
      continue;
    }
    if (row.id == 0) {
      sub = into->addMenu(text);
      continue;
    }
    QAction* a = into->addAction(text);
    a->setData(row.id);
    if (row.flags & resources::kMenuChecked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    uint16_t id = row.id;
    // route is copied into the lambda, since the parameter is only a reference and the item is
    // chosen long after this function has returned.
    QObject::connect(a, &QAction::triggered, parent, [route, id] { route(id); });
  }
  return popups;
}

// Searches depth first and returns the first item with the id; a submenu's own entry is never the
// result.
QAction* FindMenuItem(QMenu* popup, uint16_t id) {
  for (QAction* a : popup->actions()) {
    if (a->menu()) {
      if (QAction* found = FindMenuItem(a->menu(), id)) return found;
    } else if (a->data().isValid() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

void SetMenuItemText(QMenu* popup, uint16_t id, const char* cp932) {
  if (QAction* a = FindMenuItem(popup, id)) a->setText(FromCp932(cp932));
}

void UMDIFrame::BuildAccelerators() {
  int count = 0;
  const resources::Accelerator* table = resources::MainAccelerators(&count);
  for (int i = 0; i < count; ++i) {
    auto it = menuActions_.find(table[i].command);
    // The keys live on the frame's menu actions, so a command without an item there gets none, and
    // a disabled item's key does not fire.
    if (it == menuActions_.end()) continue;
    it->second->setShortcut(AcceleratorKey(table[i]));
    it->second->setShortcutContext(Qt::WindowShortcut);
  }
}

QAction* UMDIFrame::MenuAction(uint16_t id) const {
  auto it = menuActions_.find(id);
  return it == menuActions_.end() ? nullptr : it->second;
}

// The first table that handles the id ends the search, so a child can take over a frame command
// while it is active. An id that nobody handles is dropped silently.
void UMDIFrame::RouteCommand(uint16_t id) {
  if (UMDIChild* child = client_->ActiveChild(); child && child->Commands().Handles(id)) {
    child->Commands().Run(id);
  } else if (commands_.Handles(id)) {
    commands_.Run(id);
  } else if (UWinApp* app = UWinApp::Current(); app && app->Commands().Handles(id)) {
    app->Commands().Run(id);
  }
}

// The order of the tables must stay that of RouteCommand, or an item would show the state of a
// handler that does not run.
void UMDIFrame::UpdateAction(uint16_t id, QAction* a) {
  CommandEnabler ce{id};
  UMDIChild* child = client_->ActiveChild();
  UWinApp* app = UWinApp::Current();
  if (child && child->Commands().Handles(id)) child->Commands().Enable(ce);
  else if (commands_.Handles(id)) commands_.Enable(ce);
  else if (app && app->Commands().Handles(id)) app->Commands().Enable(ce);
  else ce.enabled = false;  // nobody answers it
  a->setEnabled(ce.enabled);
  // A negative value means the enabler said nothing about a check mark, so the item keeps the one
  // it was built with.
  if (ce.checked >= 0) {
    a->setCheckable(true);
    a->setChecked(ce.checked == 1);
  }
}

void UMDIFrame::UpdateMenu(QMenu* popup) {
  for (QAction* a : popup->actions()) {
    if (a->menu()) UpdateMenu(a->menu());
    else if (a->data().isValid()) UpdateAction(static_cast<uint16_t>(a->data().toUInt()), a);
  }
}

void UMDIFrame::UpdateCommandStates() {
  for (auto& [id, a] : menuActions_) UpdateAction(id, a);
  // The merged popup belongs to a child, so its items are not in menuActions_ and need a walk of
  // their own.
  if (merged_) UpdateMenu(merged_);
  for (UControlBar* bar : bars_)
    for (QAction* a : bar->actions())
      if (a->data().isValid()) UpdateAction(static_cast<uint16_t>(a->data().toUInt()), a);
}

QMenu* UMDIFrame::FramePopup(int index) const {
  return index >= 0 && index < static_cast<int>(popups_.size()) ? popups_[static_cast<size_t>(index)] : nullptr;
}

// An unchanged popup makes MergeActivePopup return early, so the shown one is taken out and
// forgotten first to force it in at the new place.
void UMDIFrame::SetObjectPosition(int popupsBefore) {
  objectPosition_ = popupsBefore;
  if (QMenu* shown = merged_) {  // move it to its new place
    menuBar()->removeAction(shown->menuAction());
    merged_ = nullptr;
  }
  MergeActivePopup();
}

void UMDIFrame::MergeActivePopup() {
  UMDIChild* child = client_->ActiveChild();
  QMenu* wanted = child ? child->ObjectPopup() : nullptr;
  if (merged_ == wanted) return;
  // Only the entry in the bar goes; the popup itself stays with its child for the next activation.
  if (merged_) menuBar()->removeAction(merged_->menuAction());
  merged_ = wanted;
  if (!wanted) return;
  QMenu* before = FramePopup(objectPosition_);
  // With no frame popup at that position the null action makes Qt append the popup at the end.
  menuBar()->insertMenu(before ? before->menuAction() : nullptr, wanted);
}

// States are set before the hooks run, so what a child or the frame changes in EvInitMenuPopup is
// what the user sees.
void UMDIFrame::InitPopup(QMenu* popup) {
  TrackMenuHints(popup);
  UpdateCommandStates();
  UpdateMenu(popup);  // a popup that is not in the menu bar
  if (UMDIChild* child = client_->ActiveChild()) child->EvInitMenuPopup(popup);
  EvInitMenuPopup(popup);
}

void UMDIFrame::TrackMenuHints(QMenu* popup) {
  for (QAction* a : popup->actions()) {
    if (a->menu()) TrackMenuHints(a->menu());
    else if (a->data().isValid()) a->setStatusTip(HintOf(this, static_cast<uint16_t>(a->data().toUInt())));
  }
  // A popup of its own (a context menu) is a window of its own: Qt's status tips stop there.
  if (popup->property("orvHints").isValid()) return;
  // Hint texts are renewed at each opening, but the signals are connected once; without this mark
  // they would pile up and run several times.
  popup->setProperty("orvHints", true);
  connect(popup, &QMenu::hovered, this, [this](QAction* a) { SetHintText(a->statusTip()); });
  connect(popup, &QMenu::aboutToHide, this, [this] { SetHintText(QString()); });
}

void UMDIFrame::SetHintText(const QString& hint) {
  hintShown_ = !hint.isEmpty();
  // The status bar has one line and takes the hint's first: of "Opens a file\nOpen" it shows
  // "Opens a file", while a tooltip gets "Open".
  if (hintShown_) statusBar()->showMessage(hint.section(QLatin1Char('\n'), 0, 0));
  else statusBar()->clearMessage();
}

void UMDIFrame::TrackPopup(QMenu* popup, QPoint globalPos) {
  if (!popup) return;
  // The popup is brought up to date here as well, so its states are right even when a replaced
  // service never really opens it.
  InitPopup(popup);
  CurrentServices().TrackPopupMenu(*popup, globalPos);
  // A menu closed with Esc may leave itself the active window: the next click would then give
  // the focus to no window.
  if (!isActiveWindow()) activateWindow();
}

void UMDIFrame::InsertBar(UControlBar* bar, bool vertical) {
  // Inserting a bar again moves it without listing it twice.
  if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) bars_.push_back(bar);
  bar->SetVertical(vertical);
  addToolBar(vertical ? Qt::LeftToolBarArea : Qt::TopToolBarArea, bar);
}

// The new bar takes the old one's place in bars_ and in the window. The old bar marks the spot for
// insertToolBar, so it is removed and deleted only after that; the caller's pointer to it is dead
// afterwards.
void UMDIFrame::ReplaceBar(UControlBar* old, UControlBar* bar, bool vertical) {
  auto it = std::find(bars_.begin(), bars_.end(), old);
  if (it == bars_.end()) {
    InsertBar(bar, vertical);
    return;
  }
  *it = bar;
  bar->SetVertical(vertical);
  insertToolBar(old, bar);
  removeToolBar(old);
  delete old;
}

UControlBar* UMDIFrame::BarById(int windowId) const {
  for (UControlBar* bar : bars_)
    if (bar->WindowId() == windowId) return bar;
  return nullptr;
}

void UMDIFrame::ShowDecoration(int windowId, bool shown) {
  if (windowId == kStatusBarId) statusBar()->setVisible(shown);
  else if (UControlBar* bar = BarById(windowId)) bar->setVisible(shown);
}

bool UMDIFrame::DecorationShown(int windowId) const {
  // isHidden() tells whether the bar itself was hidden, whereas isVisible() would also be false
  // while the frame is not shown.
  if (windowId == kStatusBarId) return !statusBar()->isHidden();
  UControlBar* bar = BarById(windowId);
  return bar && !bar->isHidden();
}

void UMDIFrame::ToggleDecoration(int windowId) { ShowDecoration(windowId, !DecorationShown(windowId)); }

void UMDIFrame::SetTimer(int id, int milliseconds) {
  KillTimer(id);
  timers_[id] = startTimer(milliseconds);
}

void UMDIFrame::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

void UMDIFrame::timerEvent(QTimerEvent* event) {
  for (auto& [id, qtId] : timers_)
    if (qtId == event->timerId()) {
      // The hook may set or kill timers and change the map, so the loop ends here.
      EvTimer(id);
      return;
    }
  QMainWindow::timerEvent(event);
}

void UMDIFrame::Create(int showState) {
  // Create may be called again to show the window in another state; SetupWindow runs only the
  // first time.
  if (!setUp_) {
    setUp_ = true;
    SetupWindow();
  }
  if (showState == 1) {
    showMinimized();
    // A minimised window may never be painted: its paint hook runs once all the same.
    QTimer::singleShot(0, this, [this] { EvPaint(); });
  }
  else if (showState == 2) showMaximized();
  else show();
}

bool UMDIFrame::event(QEvent* event) {
  // Handled here so that the main window does not put the whole text with its second line into the
  // status bar. An empty tip clears the bar.
  if (event->type() == QEvent::StatusTip) {
    SetHintText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

// The hook follows each paint event, not only the first, so it has to cope with being called
// repeatedly.
void UMDIFrame::paintEvent(QPaintEvent* event) {
  QMainWindow::paintEvent(event);
  // Windows are not created from inside Qt's painting; the frame's paint hook runs right after.
  QTimer::singleShot(0, this, [this] { EvPaint(); });
}

void UMDIFrame::closeEvent(QCloseEvent* event) {
  if (!CanClose()) {
    event->ignore();
    return;
  }
  event->accept();
  // quit() below can close the windows itself and bring a second close event; the flag keeps
  // EvDestroy to one call.
  if (!destroyed_) {
    destroyed_ = true;
    EvDestroy();
  }
  QApplication::quit();
}

void UMDIFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  EvSize();
}

}  // namespace gui
