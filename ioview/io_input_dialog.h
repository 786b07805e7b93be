// The one-line edit that opens over the cells of a value in the I/O detail pane. Enter takes the
// text only when the pane accepts it (a refusal beeps and the edit stays); Esc, Up and Down
// abandon it.
#pragma once
#include <QDialog>
#include <QLineEdit>
#include <string>

class TIOInfo;
class IOinputDialog;

class TIOEdit : public QLineEdit {
 public:
  TIOEdit(IOinputDialog* dialog, int limit);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  IOinputDialog* dialog_;
};

class IOinputDialog : public QDialog {
 public:
  // text CP932; column, row and width in the pane's grid cells.
  IOinputDialog(TIOInfo* pane, int column, int row, int width, const std::string& text, int limit);
  // 1 OK, 2 Cancel.
  int Execute();
  void CmOk();
  TIOEdit* Edit() const { return edit_; }

 private:
  void SetupWindow();
  TIOInfo* pane_;
  QPoint position_;
  QSize size_;
  TIOEdit* edit_;
};
