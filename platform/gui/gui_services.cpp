#include "platform/gui/gui_services.h"

#include <QApplication>
#include <QDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>

#include "platform/host/host_process.h"
#include "platform/host/host_services.h"
#include "platform/host/host_text.h"

namespace gui {
namespace {

Services gDefault;
Services* gCurrent = nullptr;
QWidget* gBoxOwner = nullptr;

class HostBridge : public host::UserServices {
 public:
  int MessageBox(const char* text, const char* caption, unsigned type) override {
    return CurrentServices().MessageBox(gBoxOwner, text, caption, type);
  }
  void Beep() override { CurrentServices().Beep(); }
};
HostBridge gBridge;

}  // namespace

QString FromCp932(const char* text) { return QString::fromStdString(host::Cp932ToUtf8(text ? text : "")); }
QString FromCp932(const std::string& text) { return QString::fromStdString(host::Cp932ToUtf8(text)); }
std::string ToCp932(const QString& text) { return host::Utf8ToCp932(text.toStdString()); }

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
  // No help viewer is part of the program: say where the help would have opened.
  std::string text = std::string("Help: ") + (file ? file : "") + " #" + std::to_string(context);
  MessageBox(gBoxOwner, text.c_str(), "ORVENTA", host::kBoxIconInformation);
}

bool Services::StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory) {
  return host::StartProcess(program, arguments, directory);
}

void Services::Beep() { QApplication::beep(); }

void Services::TrackPopupMenu(QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); }

void SetServices(Services* services) { gCurrent = services; }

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
