// The Watch and Local views: list views over the engine's watch and local line models. They
// only show lines; expanding, watching, inspecting and deleting go through the engine.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/sub_window.h"

class TWatchWindow : public TSubWindow {
 public:
  TWatchWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void UpdateView(bool force) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyInsert() override { AddWatch(); }
  void KeyDelete() override { Delete(); }
  void KeyF3() override { DeleteAll(); }
  void KeyF6() override { Inspect(); }
  void KeyF7() override { Watch(); }
  void EvChar(int c) override;

  // REQ_SHOW_WATCH: the view comes up with the cursor on the new watch's line.
  void ShowNewWatch();
  void Inspect();
  void Watch();
  void Delete();
  void DeleteAll();
  // Asks for expressions until the engine takes one or the dialog is cancelled.
  void AddWatch();

 private:
  // A member or element line: a blank where a watch line has its number's second digit.
  bool CursorOnMemberLine() const { return cursorText_.size() > 1 && cursorText_[1] == ' '; }
  std::string cursorText_;  // the cursor line as drawn last
  bool showLast_ = false;
};

class TLocalWindow : public TSubWindow {
 public:
  TLocalWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void UpdateView(bool force) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyF6() override { Inspect(); }
  void KeyF7() override { Watch(); }
  void KeyF9() override { ToggleLocation(); }
  void EvChar(int c) override;

  void Inspect();
  void Watch();
  void ToggleLocation();
};

// The Watch and Local views for the window table.
void InstallWatchViews();
