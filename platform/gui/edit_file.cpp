#include "platform/gui/edit_file.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"
#include "platform/host/host_files.h"

namespace gui {

namespace {

// The whole file, false when it cannot be opened.
bool ReadAll(const std::string& path, std::string* out) {
  host::FileHandle h = host::OpenFile(path.c_str(), host::FileAccess::Read, host::FileShare::Read);
  if (h == host::kFileError) return false;
  char buffer[4096];
  for (int32_t n; (n = host::ReadFile(h, buffer, sizeof buffer)) > 0;) out->append(buffer, static_cast<size_t>(n));
  host::CloseFile(h);
  return true;
}

}  // namespace

UEditFile::UEditFile(QWidget* parent, const char* fileName) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  std::string path = host::ResolvePath(fileName);
  std::string bytes;
  if (!ReadAll(path, &bytes)) {
    host::FileHandle h = host::CreateFile(path.c_str(), host::FileShare::Exclusive);
    if (h == host::kFileError) return;
    host::CloseFile(h);
  }
  path_ = path;
  QString text = FromCp932(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  setPlainText(text);
  document()->setModified(false);
}

bool UEditFile::Save() {
  if (!HasFile()) return false;
  QString text = toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  std::string bytes = ToCp932(text);
  if (host::ReplaceFileContent(path_.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return false;
  document()->setModified(false);
  return true;
}

bool UEditFile::Search(const std::string& text, bool backward) {
  if (text.empty()) return false;
  return find(FromCp932(text), backward ? QTextDocument::FindBackward : QTextDocument::FindFlags());
}

void UEditFile::keyPressEvent(QKeyEvent* event) {
  if (!EvKeyDown(event->key(), ModifierBits(event->modifiers()), event->text())) QPlainTextEdit::keyPressEvent(event);
}

// The window's keys come before the frame's accelerators and the control's own bindings.
bool UEditFile::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (EvWantsKey(key->key(), ModifierBits(key->modifiers()))) {
      event->accept();
      return true;
    }
  }
  return QPlainTextEdit::event(event);
}

void UEditFile::focusInEvent(QFocusEvent* event) {
  EvSetFocus();
  QPlainTextEdit::focusInEvent(event);
}

// The right button's menu opens at the press, as in the other windows: run from the context-menu
// event that comes after the press, the menu would leave the press's receiver holding the mouse,
// and the next click on another window would come here.
void UEditFile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QPlainTextEdit::mousePressEvent(event);
    return;
  }
  event->accept();
  EvRButtonDown(event->position().toPoint());
}

void UEditFile::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Mouse) EvRButtonDown(event->pos());
}

}  // namespace gui
