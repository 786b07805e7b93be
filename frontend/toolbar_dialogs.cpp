/*
 * Lets the user edit the tool bar in a dialog with two lists, the catalogue and the current bar,
 * and shows the about box. Both lists are filled from id arrays that end at kToolBarEnd, and each
 * row carries its command id in Qt::UserRole. Adding, deleting, moving and resetting change list
 * rows only; within the dialog CmOk alone writes gToolBarButtons, so Cancel needs no undo.
 * EnableButtons follows the list that has the focus.
 */
#include "frontend/toolbar_dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <string>

#include "engine/messages.h"
#include "frontend/project_file.h"
#include "frontend/version_info.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"
#include "resources/toolbar_catalogue.h"

namespace {

constexpr uint16_t kDescription = 100, kCatalogueList = 101, kBarList = 102;
constexpr uint16_t kReset = 103, kAdd = 104, kDelete = 105, kUp = 106, kDown = 107;
constexpr uint16_t kOk = 1, kCancel = 2, kHelp = 9;
constexpr uint16_t kToolBarHelpContext = 1015;
constexpr int kItemHeight = 30;
constexpr uint16_t kAboutId = 100, kToolBarEditorId = 112;
constexpr uint16_t kProductNameText = 100, kVersionText = 101, kCopyrightText = 102;
// The bar keeps its end marker in the last of its places.
constexpr int kMostButtons = kToolBarButtonsMax - 1;

// Labels sit at the id plus kToolBarLabelBase, while Description uses the bare id; the separator
// is no command and has strings of its own.
std::string Label(int16_t id) {
  return LoadStringText(id == resources::kToolBarSeparator ? resources::kStrSeparatorLabel
                                                           : static_cast<uint16_t>(id) + resources::kToolBarLabelBase);
}

// The description: the first line of the command's hint.
std::string Description(int16_t id) {
  std::string text = LoadStringText(id == resources::kToolBarSeparator ? resources::kStrSeparatorDescription
                                                                       : static_cast<uint16_t>(id));
  // Without a line break find gives npos, and substr then returns the whole text.
  return text.substr(0, text.find('\n'));
}

// The key a Ctrl key stands for in the program's lists, 0 none.
int RemappedKey(int key) {
  switch (key) {
    case Qt::Key_E: return Qt::Key_Up;
    case Qt::Key_X: return Qt::Key_Down;
    case Qt::Key_R: return Qt::Key_PageUp;
    case Qt::Key_C: return Qt::Key_PageDown;
    default: return 0;
  }
}

}  // namespace

// ---- OVListBox ----

OVListBox::OVListBox(QListWidget* list, QObject* parent) : QObject(parent), list_(list) { list_->installEventFilter(this); }

// The replacement key goes through this filter again, but it carries no Ctrl, so it is not
// remapped twice and reaches the list. Returning true keeps the original Ctrl key from the list.
bool OVListBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int plain = (key->modifiers() & Qt::ControlModifier) ? RemappedKey(key->key()) : 0;
  if (plain == 0) return false;
  QKeyEvent moved(QEvent::KeyPress, plain, Qt::NoModifier);
  QApplication::sendEvent(list_, &moved);
  return true;
}

// ---- TToolListBox ----

TToolListBox::TToolListBox(TCustomDialog* dialog, QListWidget* list, bool currentBarList)
    : OVListBox(list), dialog_(dialog), currentBarList_(currentBarList) {
  list_->setIconSize(QSize(16, 16));
}

// The list widget takes ownership of the item. A negative row appends.
void TToolListBox::Insert(int row, int16_t id) {
  auto* item = new QListWidgetItem(gui::FromCp932(Label(id)));
  if (id != resources::kToolBarSeparator) item->setIcon(gui::ButtonIcon(static_cast<uint16_t>(id)));
  item->setData(Qt::UserRole, id);
  item->setSizeHint(QSize(0, kItemHeight));
  list_->insertItem(row < 0 ? list_->count() : row, item);
}

// A row outside the list gives kToolBarEnd, so callers need no null check.
int16_t TToolListBox::IdAt(int row) const {
  QListWidgetItem* item = list_->item(row);
  return item ? static_cast<int16_t>(item->data(Qt::UserRole).toInt()) : resources::kToolBarEnd;
}

std::vector<int16_t> TToolListBox::Ids() const {
  std::vector<int16_t> ids;
  for (int i = 0; i < list_->count(); ++i) ids.push_back(IdAt(i));
  return ids;
}

bool TToolListBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_) return false;
  if (event->type() == QEvent::FocusIn) {
    dialog_->EnableButtons(*this);
    return false;
  }
  if (event->type() == QEvent::KeyPress && currentBarList_) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    // With Ctrl held only G deletes, without it only Delete; Ctrl+Delete falls through to the base
    // filter.
    if (key->key() == (ctrl ? Qt::Key_G : Qt::Key_Delete)) {
      dialog_->CmDelete();
      return true;
    }
  }
  return OVListBox::eventFilter(watched, event);
}

// ---- TCustomDialog ----

TCustomDialog::TCustomDialog(QWidget* parent)
    : gui::UDialog(parent, resources::FindDialogTemplate(kToolBarEditorId)),
      catalogue_(this, qobject_cast<QListWidget*>(Control(kCatalogueList)), false),
      bar_(this, qobject_cast<QListWidget*>(Control(kBarList)), true) {
  for (const int16_t* e = resources::kToolBarCatalogue; *e != resources::kToolBarEnd; ++e) catalogue_.Insert(-1, *e);
  // The bound on i ends the loop even if the array has no end marker.
  for (int i = 0; i < kToolBarButtonsMax && gToolBarButtons[i] != resources::kToolBarEnd; ++i) bar_.Insert(-1, gToolBarButtons[i]);
  catalogue_.List()->setCurrentRow(0);
  bar_.List()->setCurrentRow(0);
  // This reads the current row, so it has to follow the setCurrentRow calls.
  EnableButtons(catalogue_);
  ShowDescription(catalogue_);
  catalogue_.List()->setFocus();
}

void TCustomDialog::Notify(uint16_t id, gui::ControlEvent event) {
  if (event == gui::ControlEvent::SelectionChanged) {
    if (id == kBarList) EnableButtons(bar_);
    ShowDescription(id == kBarList ? bar_ : catalogue_);
    return;
  }
  if (event != gui::ControlEvent::Clicked) return;
  switch (id) {
    case kAdd: CmAdd(); break;
    case kDelete: CmDelete(); break;
    case kUp: CmUp(); break;
    case kDown: CmDown(); break;
    case kReset: CmReset(); break;
    case kOk: CmOk(); break;
    case kCancel: reject(); break;
    case kHelp: ShowHelp(kToolBarHelpContext); break;
    default: break;
  }
}

void TCustomDialog::ShowDescription(const TToolListBox& list) {
  int row = list.List()->currentRow();
  // The temporary string lives until the call returns, so its c_str() stays valid for
  // SetControlText.
  SetControlText(kDescription, row < 0 ? "" : Description(list.IdAt(row)).c_str());
}

// In a bar of three rows, row 0 allows Delete and Down, row 1 also Up, and row 2 Delete and Up.
// From the catalogue only Add can be on, and only while the bar has room.
void TCustomDialog::EnableButtons(const TToolListBox& focused) {
  int row = focused.List()->currentRow();
  bool selected = row >= 0;
  if (focused.IsCurrentBarList()) {
    EnableControl(kAdd, false);
    EnableControl(kDelete, selected);
    EnableControl(kUp, selected && row > 0);
    EnableControl(kDown, selected && row < focused.List()->count() - 1);
  } else {
    EnableControl(kAdd, selected && bar_.List()->count() < kMostButtons);
    for (uint16_t id : {kDelete, kUp, kDown}) EnableControl(id, false);
  }
}

void TCustomDialog::CmAdd() {
  int from = catalogue_.List()->currentRow();
  // The bar holds 63 buttons and its end marker.
  if (from < 0 || bar_.List()->count() >= kMostButtons) return;
  // The new entry goes below the current one and becomes current, so repeated adds keep their
  // order: with row 1 current, the first lands at 2 and the next at 3. With no current row it goes
  // to the end.
  int at = bar_.List()->currentRow();
  at = at < 0 ? bar_.List()->count() : at + 1;
  bar_.Insert(at, catalogue_.IdAt(from));
  bar_.List()->setCurrentRow(at);
  // The add may have filled the bar, in which case Add must go off.
  EnableButtons(catalogue_);
}

void TCustomDialog::CmDelete() {
  QListWidget* list = bar_.List();
  int row = list->currentRow();
  // The last remaining row is not deleted.
  if (row < 0 || list->count() <= 1) return;
  delete list->takeItem(row);
  // The count is already the reduced one: deleting row 4 of five gives min(4, 3), the new last
  // row.
  list->setCurrentRow(std::min(row, list->count() - 1));
  EnableButtons(bar_);
}

void TCustomDialog::Move(int by) {
  QListWidget* list = bar_.List();
  int row = list->currentRow();
  int to = row + by;
  // Both ends are checked before takeItem, so a refused move leaves the list whole.
  if (row < 0 || to < 0 || to >= list->count()) return;
  QListWidgetItem* item = list->takeItem(row);
  // The target needs no correction for the removed row: moving B down in A, B, C leaves A, C, and
  // inserting at 2 gives A, C, B.
  list->insertItem(to, item);
  list->setCurrentRow(to);
  EnableButtons(bar_);
}

void TCustomDialog::CmUp() { Move(-1); }
void TCustomDialog::CmDown() { Move(1); }

// Refills the list only; the stored bar changes at OK.
void TCustomDialog::CmReset() {
  bar_.Clear();
  for (const int16_t* e = resources::kDefaultToolBar; *e != resources::kToolBarEnd; ++e) bar_.Insert(-1, *e);
  bar_.List()->setCurrentRow(0);
}

void TCustomDialog::CmOk() {
  std::vector<int16_t> ids = bar_.Ids();
  // Leaves one place for the end marker, which lands at index n, or at 0 for an empty list.
  size_t n = std::min(ids.size(), static_cast<size_t>(kMostButtons));
  std::copy_n(ids.begin(), n, gToolBarButtons);
  gToolBarButtons[n] = resources::kToolBarEnd;
  done(1);
}

bool RunToolBarEditor(QWidget* parent) {
  TCustomDialog dialog(parent);
  gui::CenterOver(&dialog, parent);
  return gui::CurrentServices().RunDialog(dialog) == 1;
}

// ---- TAboutDlg ----

TAboutDlg::TAboutDlg(QWidget* parent) : gui::UDialog(parent, resources::FindDialogTemplate(kAboutId)) {
  // The product name points into this object's buffer, so version must outlive the calls below. A
  // text that is not found leaves its control untouched.
  OVVer version;
  const char* text = nullptr;
  if (version.GetProductName(&text)) SetControlText(kProductNameText, text);
  if (version.GetFileVersion(&text)) SetControlText(kVersionText, text);
  if (version.GetLegalCopyright(&text)) SetControlText(kCopyrightText, text);
}

void TAboutDlg::Notify(uint16_t id, gui::ControlEvent event) {
  if (event == gui::ControlEvent::Clicked && id == kOk) done(1);
}

void RunAboutBox(QWidget* parent) {
  TAboutDlg dialog(parent);
  gui::CenterOver(&dialog, parent);
  gui::CurrentServices().RunDialog(dialog);
}
