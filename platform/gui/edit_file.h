// A plain-text edit control on one file, kept as CP932 text with CR LF line ends. The program's
// windows give it their keys through EvKeyDown before the control edits.
#pragma once
#include <QPlainTextEdit>
#include <cstdint>
#include <string>

namespace gui {

class UEditFile : public QPlainTextEdit {
 public:
  // Opens fileName, creating it empty when it is not there; a file that can neither be opened
  // nor created leaves the control without one.
  UEditFile(QWidget* parent, const char* fileName);
  bool HasFile() const { return !path_.empty(); }
  const std::string& FileName() const { return path_; }
  bool IsModified() const { return document()->isModified(); }
  // Writes the text to the file; false without a file or when it cannot be written.
  bool Save();
  // The next occurrence of text (CP932) from the caret on, towards the start when backward, in
  // any case; it is selected. False when there is none.
  bool Search(const std::string& text, bool backward);

  // ---- Hooks ----
  // true: the key was taken and the control does not see it.
  virtual bool EvKeyDown(int key, uint16_t modifiers, const QString& text) { return false; }
  // A key the control's window takes itself before the frame's accelerators see it.
  virtual bool EvWantsKey(int key, uint16_t modifiers) { return false; }
  virtual void EvSetFocus() {}
  virtual void EvRButtonDown(QPoint p) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::string path_;
};

}  // namespace gui
