// Dialogs built from the dialog templates of resources/, with controls by id. Texts are CP932.
#pragma once
#include <QDialog>
#include <cstdint>
#include <map>

#include <string>

#include "resources/dialog_templates.h"

class QLabel;

namespace gui {

// A scroll bar's move counts as a selection change.
enum class ControlEvent { Clicked, SelectionChanged, FocusGained, DoubleClicked };

class UDialog : public QDialog {
 public:
  // nullptr template: an empty dialog.
  UDialog(QWidget* parent, const resources::DialogTemplate* tpl);
  QWidget* Control(uint16_t id) const;
  // A control was clicked, changed its selection, took the focus or was double-clicked.
  virtual void Notify(uint16_t id, ControlEvent event) {}

  void SetControlText(uint16_t id, const char* text);
  void GetControlText(uint16_t id, char* buffer, size_t size);
  void SetCheck(uint16_t id, bool checked);
  bool IsChecked(uint16_t id);
  void AddChoice(uint16_t id, const char* text);
  void SelectChoice(uint16_t id, const char* text);
  void GetSelectedChoice(uint16_t id, char* buffer, size_t size);
  void EnableControl(uint16_t id, bool enabled);
  // The field (a line or an editable combo box) takes the focus with its text selected.
  void SelectControlText(uint16_t id);
  void ShowHelp(uint16_t context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Every entry field opens with its text selected: typing replaces what it offers.
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  std::map<uint16_t, QWidget*> controls_;
  // Each label and the control after it in the template, which its mnemonic stands for.
  std::map<QLabel*, QWidget*> labelControls_;
};

// The help file the dialogs' help buttons open (set by the front end).
void SetDialogHelpFile(const std::string& path);

// Dialog units to pixels.
constexpr int kDialogUnitX = 2, kDialogUnitY = 2;

}  // namespace gui
