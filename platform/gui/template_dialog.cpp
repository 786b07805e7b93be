/*
 * Builds a Qt dialog from a resource template and lets the program work with its controls by
 * numeric id. The constructor turns each template record into a child widget and routes its
 * signals to Notify with the control's id; the event filter adds focus changes to the same path.
 * The widgets are kept in controls_, where the text, check and choice methods look them up and
 * pick the behaviour by the widget's Qt class. A setter given an unknown id or an unsuitable kind
 * of control does nothing, and a getter then yields an empty string or false. Template text is
 * read as UTF-8, but text passed through these methods is CP932.
 */
#include "platform/gui/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstring>

#include "platform/gui/gui_services.h"

namespace gui {
namespace {

// One path shared by all dialogs, empty until SetDialogHelpFile is called; ShowHelp reads it at
// the time of the request.
std::string gHelpFile;
constexpr int kUnitX = kDialogUnitX, kUnitY = kDialogUnitY;

// Cuts the text to fit and always terminates it: with size 5, "abcdef" becomes "abcd" and a zero
// byte. A size of 0 must return first, since size - 1 would wrap round and nothing may be written.
void CopyOut(const std::string& s, char* buffer, size_t size) {
  if (size == 0) return;
  size_t n = std::min(s.size(), size - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}

}  // namespace

void SetDialogHelpFile(const std::string& path) { gHelpFile = path; }

UDialog::UDialog(QWidget* parent, const resources::DialogTemplate* tpl) : QDialog(parent) {
  // Without a template the dialog stays empty, and lookups by id find nothing.
  if (!tpl) return;
  setWindowTitle(QString::fromUtf8(tpl->title));
  setFixedSize(tpl->width * kUnitX, tpl->height * kUnitY);
  setModal(!tpl->modeless);
  QLabel* label = nullptr;  // the last control when it is a label, waiting for the control it names
  for (int i = 0; i < tpl->controlCount; ++i) {
    const resources::DialogControlTemplate& c = tpl->controls[i];
    QString text = QString::fromUtf8(c.text);
    QWidget* w = nullptr;
    using K = resources::ControlKind;
    switch (c.kind) {
      case K::Static: w = new QLabel(text, this); break;
      case K::Edit: w = new QLineEdit(text, this); break;
      case K::Button:
      case K::DefaultButton: {
        auto* b = new QPushButton(text, this);
        b->setDefault(c.kind == K::DefaultButton);
        // Qt makes a dialog's push buttons auto-default, so Enter would press whichever had the
        // focus. With that off, Enter stays with the template's default button.
        b->setAutoDefault(false);
        uint16_t id = c.id;
        connect(b, &QPushButton::clicked, this, [this, id] { Notify(id, ControlEvent::Clicked); });
        w = b;
        break;
      }
      case K::CheckBox:
      case K::RadioButton: {
        QAbstractButton* b = c.kind == K::CheckBox ? static_cast<QAbstractButton*>(new QCheckBox(text, this))
                                                   : static_cast<QAbstractButton*>(new QRadioButton(text, this));
        // All the buttons share the dialog as parent, so Qt would treat them as one group and
        // checking one would clear the rest.
        if (c.kind == K::RadioButton) b->setAutoExclusive(false);  // groups are the dialog's business
        uint16_t id = c.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] { Notify(id, ControlEvent::Clicked); });
        w = b;
        break;
      }
      case K::ComboBox: {
        auto* box = new QComboBox(this);
        uint16_t id = c.id;
        // This signal also fires when code changes the index, which is why AddChoice and
        // SelectChoice block it.
        connect(box, &QComboBox::currentIndexChanged, this, [this, id] { Notify(id, ControlEvent::SelectionChanged); });
        w = box;
        break;
      }
      case K::EditComboBox: {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);  // the dialog keeps its history itself
        // The text as typed is what the dialog takes: the history is a list to choose from, not
        // a source of longer texts to complete a shorter one to.
        box->setCompleter(nullptr);
        w = box;
        break;
      }
      case K::ListBox: {
        auto* list = new QListWidget(this);
        uint16_t id = c.id;
        connect(list, &QListWidget::currentRowChanged, this, [this, id] { Notify(id, ControlEvent::SelectionChanged); });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { Notify(id, ControlEvent::DoubleClicked); });
        w = list;
        break;
      }
      case K::ScrollBar: {
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        uint16_t id = c.id;
        connect(bar, &QScrollBar::valueChanged, this, [this, id] { Notify(id, ControlEvent::SelectionChanged); });
        w = bar;
        break;
      }
      case K::ProgressBar: {
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 100);
        w = bar;
        break;
      }
      case K::GroupBox: w = new QGroupBox(text, this); break;
    }
    // A combo box's height in a template includes its dropped-down list, as in Win32 templates.
    int height = c.kind == K::ComboBox || c.kind == K::EditComboBox ? w->sizeHint().height() : c.height * kUnitY;
    w->setGeometry(c.x * kUnitX, c.y * kUnitY, c.width * kUnitX, height);
    w->installEventFilter(this);
    // Controls with id 0xFFFF cannot be found by id and report no focus, though their connected
    // signals still reach Notify. If an id occurs twice, lookups find the later control.
    if (c.id != 0xFFFF) controls_[c.id] = w;
    // A label's mnemonic stands for the control after it, as the template orders them; without
    // a buddy Qt would show the "&" itself. A progress bar takes no keys.
    if (label && c.kind != K::Static && c.kind != K::ProgressBar) {
      // The pair is recorded even without a mnemonic, so that SetControlText can set the buddy if
      // a later text brings one.
      labelControls_[label] = w;
      if (label->text().contains(QLatin1Char('&'))) label->setBuddy(w);
    }
    // Becomes null after any other kind of control, so a label pairs only with its immediate
    // successor: in the order label, progress bar, edit, the edit gets no label.
    label = qobject_cast<QLabel*>(w);
  }
}

QWidget* UDialog::Control(uint16_t id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// Only observes: the event still goes on to the widget. The map is searched by value because the
// filter receives the widget, not its id.
bool UDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    for (auto& [id, w] : controls_)
      if (w == watched) Notify(id, ControlEvent::FocusGained);
  return QDialog::eventFilter(watched, event);
}

void UDialog::showEvent(QShowEvent* event) {
  // The search is recursive, so the edit fields inside editable combo boxes are selected too, and
  // typing replaces the text already there.
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->selectAll();
  QDialog::showEvent(event);
}

void UDialog::reject() { QDialog::reject(); }

void UDialog::SetControlText(uint16_t id, const char* text) {
  QWidget* w = Control(id);
  QString s = FromCp932(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(s);
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(s);
  else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(s);
    // A mnemonic given after the dialog was built names its control as a template's does.
    if (auto named = labelControls_.find(l); named != labelControls_.end() && s.contains(QLatin1Char('&')))
      l->setBuddy(named->second);
  }
}

// Reads edits, labels and combo boxes; other kinds of control give an empty string.
void UDialog::GetControlText(uint16_t id, char* buffer, size_t size) {
  QWidget* w = Control(id);
  QString s;
  if (auto* e = qobject_cast<QLineEdit*>(w)) s = e->text();
  else if (auto* l = qobject_cast<QLabel*>(w)) s = l->text();
  else if (auto* c = qobject_cast<QComboBox*>(w)) s = c->currentText();
  CopyOut(ToCp932(s), buffer, size);
}

void UDialog::SetCheck(uint16_t id, bool checked) {
  // Qt's clicked signal is not emitted by setChecked, so setting a check from code does not call
  // Notify.
  if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(checked);
}

bool UDialog::IsChecked(uint16_t id) {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  return b && b->isChecked();
}

void UDialog::AddChoice(uint16_t id, const char* text) {
  // An entry added chooses nothing by itself, and leaves the choice already made.
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) {
    // Qt makes the first item of an empty combo box current, moving the index from -1 to 0. The
    // index is put back to -1 below, and the blocker keeps both moves from reaching Notify.
    QSignalBlocker quiet(c);
    int chosen = c->currentIndex();
    c->addItem(FromCp932(text));
    c->setCurrentIndex(chosen);
  } else if (auto* l = qobject_cast<QListWidget*>(Control(id))) {
    QSignalBlocker quiet(l);
    int chosen = l->currentRow();
    l->addItem(FromCp932(text));
    l->setCurrentRow(chosen);
  }
}

void UDialog::SelectChoice(uint16_t id, const char* text) {
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) {
    QSignalBlocker quiet(c);
    // findText returns -1 when nothing matches, which clears the choice instead of keeping the old
    // one.
    c->setCurrentIndex(c->findText(FromCp932(text)));
  } else if (auto* l = qobject_cast<QListWidget*>(Control(id))) {
    QSignalBlocker quiet(l);
    QList<QListWidgetItem*> found = l->findItems(FromCp932(text), Qt::MatchExactly);
    // Of several equal entries the first is chosen; with no match, row -1 leaves none current.
    l->setCurrentRow(found.empty() ? -1 : l->row(found.front()));
  }
}

void UDialog::GetSelectedChoice(uint16_t id, char* buffer, size_t size) {
  std::string chosen;
  if (auto* c = qobject_cast<QComboBox*>(Control(id))) {
    // With no entry current the result is empty, even if an editable box holds typed text;
    // GetControlText reads that.
    if (c->currentIndex() >= 0) chosen = ToCp932(c->currentText());
  } else if (auto* l = qobject_cast<QListWidget*>(Control(id))) {
    if (l->currentItem()) chosen = ToCp932(l->currentItem()->text());
  }
  CopyOut(chosen, buffer, size);
}

void UDialog::EnableControl(uint16_t id, bool enabled) {
  if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void UDialog::SelectControlText(uint16_t id) {
  QWidget* w = Control(id);
  auto* box = qobject_cast<QComboBox*>(w);
  QLineEdit* edit = box ? box->lineEdit() : qobject_cast<QLineEdit*>(w);
  // A combo box that is not editable has no line edit, so it returns here before the focus moves.
  if (!edit) return;
  w->setFocus();
  edit->selectAll();
}

void UDialog::ShowHelp(uint16_t context) { CurrentServices().Help(gHelpFile.c_str(), context); }

}  // namespace gui
