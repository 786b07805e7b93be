/*
 * Shows message boxes, dialogs, help files, file pickers and popup menus through Qt, behind a
 * service object that can be swapped at run time. Callers reach it through CurrentServices(),
 * which yields the object given to SetServices or else a built-in default. RouteHostServices
 * installs a bridge so that boxes and beeps raised on the host side take the same path, with the
 * main window as owner. OpenFileName builds its dialog and then calls the virtual RunDialog, so a
 * replacement of that one method also decides how the file dialog ends. Box texts and filters come
 * in as CP932, while paths are treated as UTF-8.
 */
#include "platform/gui/gui_services.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "platform/gui/mdi_frame.h"
#include "platform/host/host_files.h"
#include "platform/host/host_process.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

namespace gui {
namespace {

Services gDefault;
// Not owned: SetServices only stores the pointer, so the object has to stay alive until another
// one or nullptr is set.
Services* gCurrent = nullptr;
// Null until RouteHostServices runs; a box shown before that has no parent window.
QWidget* gBoxOwner = nullptr;

// Asks CurrentServices() at each call instead of keeping a reference, so a later SetServices also
// takes effect for the host side.
class HostBridge : public host::UserServices {
 public:
  int MessageBox(const char* text, const char* caption, unsigned type) override {
    return CurrentServices().MessageBox(gBoxOwner, text, caption, type);
  }
  void Beep() override { CurrentServices().Beep(); }
};
HostBridge gBridge;

}  // namespace

// A null text counts as an empty one.
QString FromCp932(const char* text) { return QString::fromStdString(host::Cp932ToUtf8(text ? text : "")); }
QString FromCp932(const std::string& text) { return QString::fromStdString(host::Cp932ToUtf8(text)); }
std::string ToCp932(const QString& text) { return host::Utf8ToCp932(text.toStdString()); }

// Takes the type word apart: bits 4 to 7 choose the icon, the low four bits the buttons, and a
// flag makes the second button the default. Whatever ends the box other than OK or Yes is reported
// as Cancel or No.
int Services::MessageBox(QWidget* owner, const char* text, const char* caption, unsigned type) {
  QMessageBox box(owner);
  box.setWindowTitle(FromCp932(caption));
  box.setText(FromCp932(text));
  switch (type & 0xF0) {
    case host::kBoxIconStop: box.setIcon(QMessageBox::Critical); break;
    case host::kBoxIconQuestion: box.setIcon(QMessageBox::Question); break;
    case host::kBoxIconExclamation: box.setIcon(QMessageBox::Warning); break;
    case host::kBoxIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  bool second = (type & host::kBoxDefaultButton2) != 0;
  switch (type & 0xF) {
    case host::kBoxOkCancel: {
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
      return box.exec() == QMessageBox::Ok ? host::kAnswerOk : host::kAnswerCancel;
    }
    case host::kBoxYesNo: {
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(second ? QMessageBox::No : QMessageBox::Yes);
      return box.exec() == QMessageBox::Yes ? host::kAnswerYes : host::kAnswerNo;
    }
    default:
      box.setStandardButtons(QMessageBox::Ok);
      box.exec();
      return host::kAnswerOk;
  }
}

int Services::RunDialog(QDialog& dialog) { return dialog.exec(); }

void Services::Help(const char* file, int context) {
  std::string path = host::ResolvePath(file ? file : "");
  // Checked before opening, so that a missing file gives a box with the name as the caller passed
  // it, not the resolved path.
  if (!host::FileExists(path.c_str())) {
    std::string text = std::string(host::Cp932Literal("ヘルプファイルがありません : ")) + (file ? file : "");
    MessageBox(gBoxOwner, text.c_str(), "ORVENTA", host::kBoxIconExclamation);
    return;
  }
  // The help file opens in the desktop's viewer for its type; it has no topics to go to.
  (void)context;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool Services::OpenFileName(QWidget* owner, const char* filter, const std::string& directory, std::string* chosen) {
  // "text|patterns|text|patterns" becomes Qt's "text (patterns);;text (patterns)"; Qt takes the
  // patterns from the last parentheses, so a text that shows them already gives them up.
  QStringList fields = FromCp932(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Takes whole pairs only, so a last field without a partner, such as the empty one after a
  // closing "|", is left out.
  for (int i = 0; i + 1 < fields.size(); i += 2) {
    QString text = fields[i];
    if (text.isEmpty()) continue;
    // "Text (*.txt)|*.txt;*.doc" is cut to "Text " here, trimmed, and becomes "Text (*.txt
    // *.doc)".
    if (text.endsWith(QLatin1Char(')')) && text.contains(QLatin1Char('('))) text.truncate(text.lastIndexOf(QLatin1Char('(')));
    filters << text.trimmed() + " (" + QString(fields[i + 1]).replace(';', ' ') + ")";
  }
  QFileDialog dialog(owner, QString(), QString::fromStdString(directory));
  // The two child lookups below need Qt's own dialog widgets; a native dialog would have neither
  // the button box nor the tree view.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    buttons->addButton(QDialogButtonBox::Help);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [&dialog] { CommonDialogHelp(&dialog); });
  }
  // Sizes and dates in Japanese are wider than the columns Qt gives them by default.
  if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
    details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  CenterOver(&dialog, owner);
  // On cancel *chosen keeps its old value.
  if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *chosen = dialog.selectedFiles().front().toStdString();
  return true;
}

void CenterOver(QWidget* window, QWidget* over) {
  QWidget* main = over ? over->window() : nullptr;
  QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QRect around = main ? main->frameGeometry() : area;
  // A window not shown yet takes its size at the showing: centre the size it will have.
  if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  QSize size = window->frameGeometry().size().expandedTo(window->size());
  QPoint at(around.x() + (around.width() - size.width()) / 2, around.y() + (around.height() - size.height()) / 2);
  // QRect's right() is left + width - 1, hence the + 1. The inner max keeps the upper bound from
  // falling below the lower one, as std::clamp demands; a window wider than the screen then starts
  // at its left edge.
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
  window->move(at);
}

bool Services::StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory) {
  return host::StartProcess(program, arguments, directory);
}

void Services::Beep() { QApplication::beep(); }

// The action returned by exec is ignored, because the chosen item already reports itself through
// its triggered signal.
void Services::TrackPopupMenu(QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); }

void SetServices(Services* services) { gCurrent = services; }

// Qt keeps override cursors on a stack, so nested objects each take off just the one they put on.
WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

bool WithoutDisplay() {
  QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
Services& CurrentServices() { return gCurrent ? *gCurrent : gDefault; }

void RouteHostServices(QWidget* mainWindow) {
  gBoxOwner = mainWindow;
  host::SetUserServices(&gBridge);
}

}  // namespace gui
