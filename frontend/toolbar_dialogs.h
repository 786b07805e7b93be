// The tool-bar editor, the about box and the centring of the program-load dialog.
#pragma once
#include <QListWidget>
#include <QObject>
#include <cstdint>
#include <vector>

#include "platform/gui/template_dialog.h"

class TCustomDialog;

// A list of the program's dialogs: Ctrl+E, X, R and C move as Up, Down, Page Up and Page Down,
// as WordStar users know them.
class OVListBox : public QObject {
 public:
  OVListBox(QListWidget* list, QObject* parent = nullptr);
  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QListWidget* list_;
};

// A list of tool-bar entries in the editor: the keys of the program's lists, and Ctrl+G and
// Delete as the Delete button in the list of the tool bar.
class TToolListBox : public OVListBox {
 public:
  TToolListBox(TCustomDialog* dialog, QListWidget* list, bool currentBarList);
  bool IsCurrentBarList() const { return currentBarList_; }
  void Clear() { list_->clear(); }
  // A row for a command id (kToolBarSeparator for a separator) at row (-1 the end).
  void Insert(int row, int16_t id);
  int16_t IdAt(int row) const;
  std::vector<int16_t> Ids() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TCustomDialog* dialog_;
  bool currentBarList_;
};

class TCustomDialog : public gui::UDialog {
 public:
  explicit TCustomDialog(QWidget* parent);
  TToolListBox& Catalogue() { return catalogue_; }
  TToolListBox& Bar() { return bar_; }
  void CmAdd();
  void CmDelete();
  void CmUp();
  void CmDown();
  void CmReset();
  void CmOk();
  // The buttons as the list that has the focus allows.
  void EnableButtons(const TToolListBox& focused);

 protected:
  void Notify(uint16_t id, gui::ControlEvent event) override;

 private:
  void ShowDescription(const TToolListBox& list);
  void Move(int by);
  TToolListBox catalogue_;
  TToolListBox bar_;
};

class TAboutDlg : public gui::UDialog {
 public:
  explicit TAboutDlg(QWidget* parent);

 protected:
  void Notify(uint16_t id, gui::ControlEvent event) override;
};

// Runs the tool-bar editor on gToolBarButtons; true after OK (the caller rebuilds the bar).
bool RunToolBarEditor(QWidget* parent);
void RunAboutBox(QWidget* parent);
