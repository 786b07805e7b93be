/*
 * Builds a dialog from its template and routes what its controls report. Clicks on ids 10, 11 and
 * 9 become Ok, Cancel and ShowHelp, and everything else reaches the derived dialog's Command.
 * History text enters a combo box through LoadHistory and comes back through FieldText, which
 * UpdateComboHistory stores before it loads the box again.
 */
#include "frontend/dialog_base.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "engine/text_routines.h"
#include "frontend/toolbar_dialogs.h"
#include "platform/gui/gui_services.h"

namespace {

QWidget* gDialogMainWindow = nullptr;
constexpr uint16_t kOk = 10, kCancel = 11, kHelp = 9;

}  // namespace

void SetDialogMainWindow(QWidget* mainWindow) { gDialogMainWindow = mainWindow; }

void CenterOnMainWindow(QWidget* window) {
  if (window) gui::CenterOver(window, gDialogMainWindow);
}

TDialog::TDialog(QWidget* parent, uint16_t resource, uint16_t helpContext)
    : gui::UDialog(parent, resources::FindDialogTemplate(resource)), helpContext_(helpContext) {
  // setMaxLength counts UTF-16 units, not bytes, so double-byte text can still be too long and
  // FieldText cuts it again.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setMaxLength(kComboTextSize - 1);
  for (QListWidget* list : findChildren<QListWidget*>()) new OVListBox(list, list);
}

int TDialog::Execute() {
  CenterOnMainWindow(this);
  return gui::CurrentServices().RunDialog(*this);
}

void TDialog::Notify(uint16_t id, gui::ControlEvent event) {
  if (event == gui::ControlEvent::Clicked && (id == kOk || id == kCancel || id == kHelp)) {
    if (id == kOk) Ok();
    else if (id == kCancel) Cancel();
    else ShowHelp(helpContext_);
    return;
  }
  Command(id, event);
}

QComboBox* TDialog::Combo(uint16_t id) const { return qobject_cast<QComboBox*>(Control(id)); }

void TDialog::LoadHistory(uint16_t id, const ComboHistory& history) {
  QComboBox* box = Combo(id);
  if (!box) return;
  // Keeps the refill from being signalled as a selection made by the user.
  QSignalBlocker quiet(box);
  box->clear();
  for (const std::string& e : history.entries) box->addItem(gui::FromCp932(e));
  // Adding to an empty box makes Qt select the first entry; -1 undoes that before the current text
  // is set.
  box->setCurrentIndex(-1);
  box->setEditText(gui::FromCp932(history.current));
  // Typing replaces the text offered; an arrow key keeps it.
  if (QLineEdit* edit = box->lineEdit()) edit->selectAll();
}

std::string TDialog::UpdateComboHistory(uint16_t id, ComboHistory& history) {
  std::string text = PushComboHistory(history, FieldText(id));
  LoadHistory(id, history);
  return text;
}

std::string TDialog::FieldText(uint16_t id, size_t size) {
  std::string whole(1024, '\0');
  GetControlText(id, whole.data(), whole.size());
  std::string cut(size, '\0');
  CopyWholeCharacters(cut.data(), cut.size(), whole.c_str());
  // Until this trim the string holds size bytes, and comparing or appending it would include the
  // trailing NULs.
  cut.resize(std::char_traits<char>::length(cut.c_str()));
  return cut;
}
