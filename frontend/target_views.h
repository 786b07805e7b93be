// The views of the stopped target's state: registers, the stack, the call chain and the software
// breakpoints. Their lines come from the target subsystem; every change goes through the engine.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/sub_window.h"

// gBtraceViewFlags: the source column, the frame's address word.
enum : uint16_t { kBtraceShowSource = 1, kBtraceShowAddress = 2 };
constexpr uint32_t kStackViewLines = 128;

class TRegWindow : public TSubWindow {
 public:
  TRegWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void UpdateView(bool force) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyF3() override { Change(3); }
  void KeyF6() override;
  void KeyF7() override;
  void KeyF9() override;

  // action 0 opens the edit dialog, 3 zero, 4 increment, 5 decrement; a beep when refused.
  void Change(int action);

 private:
  void FlipFlag(uint16_t bit);
  std::string cursorText_;  // the cursor line as drawn last
};

class TStackWindow : public TSubWindow {
 public:
  TStackWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void KeyF6() override;
  void KeyF7() override;
};

class TBtraceWindow : public TSubWindow {
 public:
  TBtraceWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void UpdateView(bool force) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyF6() override { JumpToFrame(); }
  void KeyF7() override;
  void KeyF9() override;
  void EvChar(int c) override;
  void EvActivate(bool active) override;

  // The code view goes to the cursor line's frame; the view comes back on top a moment later.
  void JumpToFrame();
};

// A back-trace line as the view shows it: the source column (characters 0-19) when flags ask
// for it, the separator (20), then the rest from 21, without its address word unless asked.
std::string BackTraceViewText(std::string frame, uint16_t flags);

class TBreakWindow : public TSubWindow {
 public:
  TBreakWindow(gui::UMDIClient* client, uint16_t kind, const char* title);
  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void UpdateView(bool force) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyInsert() override { NewBreakpoint(); }
  void KeyDelete() override { Request(kRequestDelete); }
  void KeyF3() override { Request(kRequestDeleteAll); }
  void KeyF4() override { Save(); }
  void KeyF6() override { Load(); }
  void KeyF7() override { Commands().Run(kAccessBreakCommand); }
  void KeyF9() override { Request(kRequestToggle); }
  void EvInitMenuPopup(QMenu* popup) override;
  static constexpr uint16_t kAccessBreakCommand = 465;

  // The engine's operation on the cursor line (a beep on a view of the header alone).
  static constexpr uint16_t kRequestToggle = 0, kRequestDelete = 0x4000, kRequestDeleteAll = 0x8000,
                            kRequestShowLast = 0x2001;
  void Request(uint16_t flags);
  void NewBreakpoint();
  void Load();
  void Save();
  // REQ_REFRESH_BREAKS: full puts the last line under the cursor.
  void Refresh(bool full);

 private:
  // Toggle and delete: a software breakpoint's line while the target is stopped.
  bool EntryCommandEnabled() const;
  bool showLast_ = false;
};

// The Register, Stack, Back-trace and Break views for the window table.
void InstallTargetViews();
