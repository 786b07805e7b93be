// The memo window: a plain text editor on "Memo.OV" with the debugger's window and run keys,
// saved on close and with F3.
#pragma once
#include <string>

#include "frontend/ov_window.h"
#include "platform/gui/edit_file.h"

class TMemoWindow;

class TEditMemo : public gui::UEditFile {
 public:
  TEditMemo(TMemoWindow* window, const char* fileName);
  // Ctrl+E, X, S, D, R, C: the caret a line up or down, a character left or right, a page up or
  // down (the column kept within the new line).
  void CaretUp(int lines);
  void CaretDown(int lines);
  void CaretLeft();
  void CaretRight();
  // The visible line count less one.
  int PageLines() const;
  // The find dialog, then the search; again: the find history's text (the last one looked for
  // in any window) from the caret on, in the direction the dialog last gave.
  void Find();
  void FindAgain();
  bool EvKeyDown(int key, uint16_t modifiers, const QString& text) override;
  bool EvWantsKey(int key, uint16_t modifiers) override;
  void EvSetFocus() override;
  void EvRButtonDown(QPoint p) override;

 private:
  bool CharacterKey(int key);
  // The bit of the search flags: towards the end.
  static constexpr uint16_t kSearchForward = 1;
  TMemoWindow* window_;
  uint16_t searchFlags_ = kSearchForward;
};

class TMemoWindow : public TOVWindow {
 public:
  TMemoWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  TEditMemo* Editor() const { return editor_; }
  // Writes the memo when it changed; false when it could not be written.
  bool SaveIfModified();
  bool EvClose() override;
  void EvActivate(bool active) override;
  void SetFont(const gui::LogicalFont& font) override;
  // The layout's colours and font on the control.
  void ApplyLayoutLook();
  void TakeColours() override { ApplyLayoutLook(); }

 private:
  TEditMemo* editor_;
};

void InstallMemoWindow();
// The memo saved when it changed (the end of the program).
void SaveMemo();
