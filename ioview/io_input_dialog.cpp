/*
 * Runs a frameless one-line edit placed over grid cells of the detail pane. The edit routes Enter
 * to CmOk and the abandoning keys to reject, while CmOk lets the pane judge the text. The accepted
 * value stays with the pane, and Execute reports only how the dialog ended.
 */
#include "ioview/io_input_dialog.h"

#include <QKeyEvent>
#include <algorithm>

#include "ioview/io_detail_pane.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"

namespace {
constexpr size_t kTypedTextMax = 100;
constexpr int kBorder = 3;
}  // namespace

TIOEdit::TIOEdit(IOinputDialog* dialog, int limit) : QLineEdit(dialog), dialog_(dialog) { setMaxLength(std::max(1, limit)); }

void TIOEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Returning without the base class consumes the key, so QDialog does not act on it a second
    // time.
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down: dialog_->reject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: dialog_->CmOk(); return;
    default: QLineEdit::keyPressEvent(event);
  }
}

IOinputDialog::IOinputDialog(TIOInfo* pane, int column, int row, int width, const std::string& text, int limit)
    : QDialog(pane, Qt::Dialog | Qt::FramelessWindowHint), pane_(pane) {
  setObjectName("IOinputDialog");
  // Over the cells as the pane shows them, whatever its scroll position.
  const QPoint cell = pane->CellPoint(column, row);
  position_ = QPoint(cell.x() - kBorder, cell.y() - kBorder);
  size_ = QSize(width * pane->CharWidth(), pane->LineHeight());
  edit_ = new TIOEdit(this, limit);
  edit_->setText(gui::FromCp932(text));
  SetupWindow();
}

void IOinputDialog::SetupWindow() {
  // position_ is relative to the canvas, but a top-level window is placed in screen coordinates.
  setGeometry(QRect(pane_->Canvas()->mapToGlobal(position_), size_));
  edit_->setGeometry(0, 0, size_.width(), size_.height());
  edit_->setFont(pane_->PaneFont());
  edit_->setFrame(false);
  edit_->selectAll();
  edit_->setFocus();
}

int IOinputDialog::Execute() { return gui::CurrentServices().RunDialog(*this) == QDialog::Accepted ? 1 : 2; }

void IOinputDialog::CmOk() {
  std::string typed = gui::ToCp932(edit_->text());
  if (typed.size() > kTypedTextMax) typed.resize(kTypedTextMax);
  if (pane_->CheckTypedValue(typed.c_str()) != 0) {
    // Leaving without accept() keeps the dialog open with the typed text intact for correction.
    gui::CurrentServices().Beep();
    return;
  }
  accept();
}
