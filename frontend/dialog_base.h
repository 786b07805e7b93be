// What the front end's dialogs share: a dialog built from its template, centred over the main
// window, run through the window layer's dialog service, with OK, Cancel and Help dispatched;
// entry fields limited to 29 bytes; lists with the program's list keys; combo boxes filled from
// and stored into their histories.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/combo_history.h"
#include "platform/gui/template_dialog.h"

class QComboBox;

// Centres window over the main window, within the screen.
void CenterOnMainWindow(QWidget* window);
// The window the dialogs centre on (the frame).
void SetDialogMainWindow(QWidget* mainWindow);

class TDialog : public gui::UDialog {
 public:
  TDialog(QWidget* parent, uint16_t resource, uint16_t helpContext);
  // Centred and run modally: 1 OK, 0 Cancel.
  int Execute();

 protected:
  virtual void Ok() { done(1); }
  virtual void Cancel() { done(0); }
  // A notification of a control other than the three buttons.
  virtual void Command(uint16_t id, gui::ControlEvent event) {}
  void Notify(uint16_t id, gui::ControlEvent event) final;
  void reject() final { Cancel(); }

  QComboBox* Combo(uint16_t id) const;
  // The combo box lists the history's entries and shows its current text, selected.
  void LoadHistory(uint16_t id, const ComboHistory& history);
  // The field's text goes to the top of the history and becomes its current text; the list is
  // shown anew. Returns the text (at most 29 bytes).
  std::string UpdateComboHistory(uint16_t id, ComboHistory& history);
  // The field's text cut to size - 1 bytes of whole characters.
  std::string FieldText(uint16_t id, size_t size = kComboTextSize);
  void SetHelpContext(uint16_t context) { helpContext_ = context; }

 private:
  uint16_t helpContext_;
};
