// Every modal box, dialog, help call, process start and beep of the window layer goes through
// one replaceable service, so that a program without a user (a test) answers them instead of
// blocking. Texts are CP932, as the engine and the front end keep them.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class QDialog;
class QMenu;
class QPoint;

namespace gui {

class Services {
 public:
  virtual ~Services() = default;
  // Box types and answers as platform/host/host_services.h has them.
  virtual int MessageBox(QWidget* owner, const char* text, const char* caption, unsigned type);
  // Runs a dialog modally; returns its result (1 OK, 0 Cancel as our dialogs end).
  virtual int RunDialog(QDialog& dialog);
  // The help file at a context number (0 its contents; -1 its keyword search).
  virtual void Help(const char* file, int context);
  // The file-open dialog (run through RunDialog, its Help button the common dialogs'): filter
  // "text|patterns|..." (CP932), the initial directory; true with the chosen file's path in
  // *chosen, false when cancelled.
  virtual bool OpenFileName(QWidget* owner, const char* filter, const std::string& directory, std::string* chosen);
  // Starts a program with its arguments (no shell) without waiting; false when it cannot start.
  virtual bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& directory);
  virtual void Beep();
  // Lets the user choose from a popup opened at a global point; choosing triggers the item.
  virtual void TrackPopupMenu(QMenu& menu, const QPoint& globalPos);
};

// True when Qt runs without a screen (the offscreen or minimal platform): nobody sees the
// windows and nobody answers a box.
bool WithoutDisplay();

// The system's wait cursor while it lives; the cursor shown before comes back after it.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// nullptr restores the default (real boxes and dialogs).
void SetServices(Services* services);
Services& CurrentServices();

// Routes the engine's boxes and beeps (host::MessageBox, host::Beep) to the current service,
// with the main window as the owner.
void RouteHostServices(QWidget* mainWindow);

// Moves window so that it stands centred over the window of over (the screen's centre without
// one), kept within the screen.
void CenterOver(QWidget* window, QWidget* over);

// CP932 bytes to a QString and back.
QString FromCp932(const char* text);
QString FromCp932(const std::string& text);
std::string ToCp932(const QString& text);
}  // namespace gui
