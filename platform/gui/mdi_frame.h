// The application object and the decorated MDI frame: a main window with its menu bar, tool bar,
// window bar, status bar and MDI client. Commands (menu items, accelerators, bar buttons) are
// routed through response tables: the active child's, the frame's, then the application's.
#pragma once
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTranslator;

namespace gui {

class UMDIChild;

// What a command enabler decides for one command.
struct CommandEnabler {
  uint16_t id;
  bool enabled = true;
  int checked = -1;  // -1 leave, 0 clear, 1 check
  void Enable(bool on) { enabled = on; }
  void SetCheck(bool on) { checked = on ? 1 : 0; }
};

// A response table: handlers and enablers by command id. A command without a handler in any
// table is greyed.
class ResponseTable {
 public:
  void On(uint16_t id, std::function<void()> handler, std::function<void(CommandEnabler&)> enabler = {});
  bool Handles(uint16_t id) const { return entries_.count(id) != 0; }
  void Run(uint16_t id) const;
  void Enable(CommandEnabler& ce) const;

 private:
  struct Entry {
    std::function<void()> handler;
    std::function<void(CommandEnabler&)> enabler;
  };
  std::map<uint16_t, Entry> entries_;
};

class UWinApp {
 public:
  // name: the application's name (for Qt's settings and window classes). Qt's own texts (the
  // standard buttons, the file dialog) are in Japanese, as the program's are.
  UWinApp(int& argc, char** argv, const char* name);
  virtual ~UWinApp();
  // The main-window hook, called once by Run before the message loop.
  virtual void InitMainWindow() {}
  // InitMainWindow, then the message loop; its result.
  int Run();
  ResponseTable& Commands() { return commands_; }
  static UWinApp* Current();

 private:
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QTranslator> translator_;
  ResponseTable commands_;
};

// The MDI client.
class UMDIClient : public QMdiArea {
 public:
  UMDIClient();
  // Children in creation order.
  QList<UMDIChild*> Children() const;
  UMDIChild* ActiveChild() const;
  // The scroll bars leave while the windows are laid out for a new client size (a bar would
  // take room the layout gives the windows), and come back where a window lies beyond the
  // client, so that it can be scrolled into view.
  void HideScrollBars();
  void ShowScrollBarsAsNeeded();
  // The icons of the minimised (shown) children in rows along the bottom edge, left to right
  // in creation order; onTop: above the other windows too (the user asked for them).
  void ArrangeIcons(bool onTop = false);
  // The height the rows of icons take at the bottom edge (0 without minimised children).
  int IconRowsHeight() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Lays the icons out in rows from the bottom edge, moving them when place is set; the top of
  // the highest row.
  int LayIcons(bool place, bool onTop) const;
};

// A bar of command buttons and separators (a command id per button; -1 a separator).
// A button's hint (its command's hint text) shows in the frame's status bar: with kPressHints
// while the button is held down, with kEnterHints while the mouse is over it, which also gives
// the button its tooltip.
class UControlBar : public QToolBar {
 public:
  enum HintMode { kPressHints = 1, kEnterHints = 2 };
  UControlBar(QWidget* parent, int windowId, bool vertical);
  void AddButton(uint16_t command);
  void AddSeparator();
  void SetVertical(bool vertical);
  int WindowId() const { return windowId_; }
  QAction* ButtonAction(uint16_t command) const;
  void SetHintMode(int mode);
  int GetHintMode() const { return hintMode_; }

 private:
  void ApplyHint(uint16_t command, QAction* action);

  int windowId_;
  int hintMode_ = kEnterHints;
  std::map<uint16_t, QAction*> buttons_;
};

class UMDIFrame : public QMainWindow {
 public:
  static constexpr int kStatusBarId = 32040;
  static constexpr int kToolBarId = 32041;
  static constexpr int kWindowBarId = 32042;

  // title CP932; menuId a menu template of resources/menus.h.
  UMDIFrame(const char* title, uint16_t menuId, UMDIClient* client);
  ~UMDIFrame() override;

  // SetupWindow, then the window is shown: 0 normal, 1 minimised, 2 maximised.
  void Create(int showState = 0);
  UMDIClient* Client() const { return client_; }
  ResponseTable& Commands() { return commands_; }

  // A command from a menu, accelerator or button: the active child, the frame, the application.
  void RouteCommand(uint16_t id);
  // Runs every enabler for the actions of the menu bar (the active child's popup too) and the bars.
  void UpdateCommandStates();
  // UpdateCommandStates once the events now queued are handled (many requests, one update): the
  // frame asks for it when a child is activated or closed and when the focus moves to or from
  // another top-level window.
  void RequestCommandUpdate();
  // A requested update has not run yet.
  bool CommandUpdatePending() const { return updatePosted_; }
  QAction* MenuAction(uint16_t id) const;

  // The frame's own popups in the order of its menu template; the active child's is not counted.
  QMenu* FramePopup(int index) const;
  // The active child's own popup joins the menu bar after this many of the frame's popups
  // (after all of them until it is set).
  void SetObjectPosition(int popupsBefore);
  // Puts the active child's own popup into the menu bar in place of the previous one.
  void MergeActivePopup();
  // A popup about to open: its enablers and check marks, then the frame's popup hook.
  void InitPopup(QMenu* popup);
  // Opens a popup at a global point through the replaceable service; a chosen item routes as
  // from the menu bar.
  void TrackPopup(QMenu* popup, QPoint globalPos);

  // The hint of a command (CP932; a second line is the short form a tooltip shows), nullptr for
  // none. Menu items and bar buttons show it in the status bar while they are selected.
  virtual const char* GetHintText(uint16_t id) const { return nullptr; }
  // The status bar shows the first line of a hint in place of its panes; an empty one gives
  // them back.
  virtual void SetHintText(const QString& hint);
  bool HintShown() const { return hintShown_; }

  // Decorations by window id: a bar at its edge (top or left) or the status bar (the frame's
  // QStatusBar, which a program may replace with its own).
  void InsertBar(UControlBar* bar, bool vertical);
  // A bar in place of old (which is deleted), at the same edge before the same bar.
  void ReplaceBar(UControlBar* old, UControlBar* bar, bool vertical);
  void ShowDecoration(int windowId, bool shown);
  bool DecorationShown(int windowId) const;

  // The Help button of a common dialog (file, font) the frame owns.
  virtual void OnCommonDialogHelp(QWidget* dialog) {}

  // Timers by id (the window's own numbering); each runs EvTimer.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool TimerRunning(int id) const { return timers_.count(id) != 0; }
  virtual void EvTimer(int id) {}

 protected:
  // The frame's hooks, in the order the window sees them.
  virtual void SetupWindow() {}
  virtual void EvPaint() {}
  virtual bool CanClose() { return true; }
  virtual void EvDestroy() {}
  virtual void EvSize() {}
  // Before a popup opens, after its enablers ran.
  virtual void EvInitMenuPopup(QMenu* popup) {}

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void BuildMenu(uint16_t menuId);
  void BuildAccelerators();
  void UpdateAction(uint16_t id, QAction* action);
  void UpdateMenu(QMenu* popup);
  void ToggleDecoration(int windowId);
  // The items of a popup (and its sub-popups) carry their hints; selecting one shows it.
  void TrackMenuHints(QMenu* popup);
  UControlBar* BarById(int windowId) const;

  UMDIClient* client_;
  ResponseTable commands_;
  std::map<uint16_t, QAction*> menuActions_;
  std::vector<QMenu*> popups_;
  QPointer<QMenu> merged_;  // the active child's popup in the menu bar
  int objectPosition_ = -1;
  std::vector<UControlBar*> bars_;
  bool hintShown_ = false;
  bool setUp_ = false;
  bool destroyed_ = false;
  bool updatePosted_ = false;
  std::map<int, int> timers_;  // our id -> Qt's id
};

// A common dialog's Help button: its owner's frame answers it.
void CommonDialogHelp(QWidget* dialog);

// The popups of a menu template (its rows of depth 0 with their items), children of parent;
// choosing an item calls route with its id. Empty for an unknown template.
std::vector<QMenu*> BuildMenuPopups(uint16_t menuId, QWidget* parent, const std::function<void(uint16_t)>& route);
// The item of a popup or of its sub-popups with a command id; nullptr none.
QAction* FindMenuItem(QMenu* popup, uint16_t id);
// Gives an item its text (CP932, "\t" before the accelerator text) when the popup has it.
void SetMenuItemText(QMenu* popup, uint16_t id, const char* cp932);

// The image of a bar button by command id; a grey tile for an id without one.
QIcon ButtonIcon(uint16_t bitmapId);
// An image of the button table as a window icon, drawn at the sizes window systems ask for.
QIcon ImageIcon(uint16_t imageId);
// The program's own icon.
QIcon ProgramIcon();

}  // namespace gui
