// The dialog reading of an option table: TOptDialog initialises the controls of a dialog template
// from the bound variables, keeps dependent controls enabled or disabled, and stores the controls
// back. It talks to the window only through DialogControls, so the window layer (or a test's fake
// dialog) shows it without the engine knowing how.
#pragma once
#include <cstddef>
#include <cstdint>

#include "target/events/option_tables.h"

// The controls of one open dialog, by control id. Texts are CP932.
class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void SetControlText(uint16_t id, const char* text) = 0;
  // At most size - 1 characters and a NUL.
  virtual void GetControlText(uint16_t id, char* buffer, size_t size) = 0;
  virtual void SetCheck(uint16_t id, bool checked) = 0;
  virtual bool IsChecked(uint16_t id) = 0;
  // Combo boxes: entries are appended; the selection is the entry's text ("" none).
  virtual void AddChoice(uint16_t id, const char* text) = 0;
  virtual void SelectChoice(uint16_t id, const char* text) = 0;
  virtual void GetSelectedChoice(uint16_t id, char* buffer, size_t size) = 0;
  virtual void EnableControl(uint16_t id, bool enabled) = 0;
  // A field whose text was refused: it takes the focus with its text selected, so that what is
  // typed next replaces it.
  virtual void SelectControlText(uint16_t id) = 0;
  // The help button: the help file at context.
  virtual void ShowHelp(uint16_t context) = 0;
};

// Notifications the dialog reacts to; anything else is the window layer's own business. A focus
// notification reaches only the callbacks of type OPT_CALLBACK.
enum class ControlNotify { Clicked, SelectionChanged, FocusGained };

class TOptDialog {
 public:
  static constexpr int kStayOpen = -1;

  TOptDialog(uint16_t helpContext, uint16_t count, const OptionItem* items)
      : helpContext_(helpContext), count_(count), items_(items) {}

  // Once the dialog's controls exist.
  void SetupWindow(DialogControls& controls);
  // A notification of control id: kStayOpen, or how the dialog ends (1 OK, 0 Cancel). The window
  // layer sends kControlCancel when the dialog is closed by its close box.
  int Command(DialogControls& controls, uint16_t id, ControlNotify notify);

  uint16_t HelpContext() const { return helpContext_; }

 private:
  // What a store of the controls came to.
  enum class Store {
    kDone,
    kStayOpen,  // a value or a callback refused; the dialog stays for a correction
    kFailed,    // the probe refused: the dialog ends as cancelled
  };

  void InitialiseControls(DialogControls& controls, bool first);
  void RunDependency(DialogControls& controls, uint16_t from);
  Store StoreControls(DialogControls& controls, bool onOk);

  uint16_t helpContext_;
  uint16_t count_;
  const OptionItem* items_;
};

// A value that a store could not take: the status bar shows the message of the error word (message
// 1 when the word names no message), which is left in gCustomMessage.
void ReportOptionStoreFailure();

// The window layer's side: shows dialog template dialogId modally, centred on the main window,
// calls SetupWindow once its controls exist and Command for every notification until one ends it;
// returns that end result.
class OptionDialogHost {
 public:
  virtual ~OptionDialogHost() = default;
  virtual int RunModal(uint16_t dialogId, TOptDialog& dialog) = 0;
};
// nullptr: no window layer, every dialog counts as cancelled.
void SetOptionDialogHost(OptionDialogHost* host);

// 1 after OK, 0 after Cancel. Clears gErrorFlag and the custom message text first.
int RunOptionDialog(uint16_t dialogId, uint16_t helpContext, uint16_t count, const OptionItem* items);
