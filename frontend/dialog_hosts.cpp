/*
 * Lets option tables and the progress display run on template dialogs. InstallDialogHosts
 * registers two static hosts and sets the parent window that both kinds of dialog use. For an
 * option table, notifications go to its Command, which works on the controls through
 * DialogControls, and any result but kStayOpen closes the dialog. The progress window is not
 * modal: each new percentage handles pending events so that it is painted, and Esc only sets
 * gProgressCancel.
 */
#include "frontend/dialog_hosts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>

#include "platform/gui/gui_services.h"
#include "platform/gui/template_dialog.h"
#include "target/events/option_dialog.h"
#include "target/probe/progress.h"

namespace {

QWidget* gMainWindow = nullptr;

ControlNotify ToNotify(gui::ControlEvent e) {
  switch (e) {
    case gui::ControlEvent::Clicked: return ControlNotify::Clicked;
    case gui::ControlEvent::SelectionChanged: return ControlNotify::SelectionChanged;
    // A double click would also land here as FocusGained, which is why Notify drops it first.
    default: return ControlNotify::FocusGained;
  }
}

// An option table's dialog: the controls are the template's, every notification goes to the
// table's reading of them.
class OptionTableDialog : public gui::UDialog, public DialogControls {
 public:
  OptionTableDialog(QWidget* parent, uint16_t dialogId, TOptDialog& table)
      : gui::UDialog(parent, resources::FindDialogTemplate(dialogId)), table_(table) {}
  void Notify(uint16_t id, gui::ControlEvent event) override {
    if (event == gui::ControlEvent::DoubleClicked) return;  // the tables know no such notification
    int end = table_.Command(*this, id, ToNotify(event));
    if (end != TOptDialog::kStayOpen) done(end);
  }
  // Qt calls this for Esc and the close box. It is passed on as a click on Cancel, so the table
  // can still answer kStayOpen and keep the dialog open.
  void reject() override {
    int end = table_.Command(*this, kControlCancel, ControlNotify::Clicked);
    if (end != TOptDialog::kStayOpen) done(end);
  }
  // These forwards implement the DialogControls interface with the controls of the other base
  // class. The gui::UDialog:: prefix is needed, since an unqualified call would call the forward
  // itself without end.
  void SetControlText(uint16_t id, const char* text) override { gui::UDialog::SetControlText(id, text); }
  void GetControlText(uint16_t id, char* b, size_t n) override { gui::UDialog::GetControlText(id, b, n); }
  void SetCheck(uint16_t id, bool on) override { gui::UDialog::SetCheck(id, on); }
  bool IsChecked(uint16_t id) override { return gui::UDialog::IsChecked(id); }
  void AddChoice(uint16_t id, const char* text) override { gui::UDialog::AddChoice(id, text); }
  void SelectChoice(uint16_t id, const char* text) override { gui::UDialog::SelectChoice(id, text); }
  void GetSelectedChoice(uint16_t id, char* b, size_t n) override { gui::UDialog::GetSelectedChoice(id, b, n); }
  void EnableControl(uint16_t id, bool on) override { gui::UDialog::EnableControl(id, on); }
  void SelectControlText(uint16_t id) override { gui::UDialog::SelectControlText(id); }
  void ShowHelp(uint16_t context) override { gui::UDialog::ShowHelp(context); }

 private:
  TOptDialog& table_;
};

class QtOptionDialogHost : public OptionDialogHost {
 public:
  int RunModal(uint16_t dialogId, TOptDialog& table) override {
    OptionTableDialog dialog(gMainWindow, dialogId, table);
    // The table fills the controls, so the dialog must exist already, and this comes before it is
    // shown.
    table.SetupWindow(dialog);
    gui::CenterOver(&dialog, gMainWindow);
    return gui::CurrentServices().RunDialog(dialog);
  }
};

// Esc in the progress window cancels the transfer.
class EscapeWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      gProgressCancel = 1;
      // Swallows the key: QDialog would otherwise take Esc as a reject and hide the window while
      // the transfer is still running.
      return true;
    }
    return false;
  }
};

class QtProgressWindow : public ProgressWindow {
 public:
  explicit QtProgressWindow(const char* title)
      : dialog_(gMainWindow, resources::FindDialogTemplate(kProgressDialogId)) {
    dialog_.setWindowTitle(gui::FromCp932(title));
    dialog_.installEventFilter(&escape_);
    dialog_.show();
  }
  void SetText(const char* text) override { dialog_.SetControlText(kProgressTextId, text); }
  void SetPercent(int percent) override {
    if (auto* bar = qobject_cast<QProgressBar*>(dialog_.Control(kProgressBarId))) bar->setValue(percent);
    // Shown now; the engine runs meanwhile, so the tick does not resume it from in here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  // The window was made with new in OpenProgressWindow and ends itself here, so the caller must
  // not use its pointer afterwards.
  void Close() override { delete this; }

 private:
  // Declared before dialog_, so it is built first and destroyed last, and the filter outlives the
  // dialog it watches.
  EscapeWatch escape_;
  gui::UDialog dialog_;
};

class QtProgressHost : public ProgressWindowHost {
 public:
  ProgressWindow* OpenProgressWindow(const char* title) override { return new QtProgressWindow(title); }
};

QtOptionDialogHost gOptionHost;
QtProgressHost gProgressHost;

}  // namespace

void InstallDialogHosts(QWidget* mainWindow) {
  gMainWindow = mainWindow;
  SetOptionDialogHost(&gOptionHost);
  SetProgressWindowHost(&gProgressHost);
}
