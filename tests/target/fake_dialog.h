// A dialog without a window: controls by id, as the option dialogs see them. Built from a
// dialog template, it refuses ids the template does not have.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "target/events/option_dialog.h"

// Keeps the state of each control in a map that the dialog reaches through the DialogControls
// overrides and a test through operator[]. A script changes that state silently and must call
// Command itself to tell the dialog. ScriptedDialogHost installs itself as the host, and on each
// RunModal it builds a fresh set of controls, lets the dialog fill them and hands both to the
// script.
class FakeDialog : public DialogControls {
 public:
  struct Control {
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> choices;
    std::string selected;
  };

  FakeDialog() = default;
  explicit FakeDialog(uint16_t templateId) {
    const resources::DialogTemplate* t = resources::FindDialogTemplate(templateId);
    EXPECT_NE(t, nullptr) << templateId;
    if (!t) return;
    // Without a template the test has already failed, and the dialog stays lenient: unknown ids
    // are then created on first use.
    strict_ = true;
    for (uint16_t i = 0; i < t->controlCount; ++i) controls_[t->controls[i].id];
  }

  Control& operator[](uint16_t id) { return At(id); }
  std::vector<uint16_t> helpCalls;

  void SetControlText(uint16_t id, const char* text) override { At(id).text = text; }
  void GetControlText(uint16_t id, char* buffer, size_t size) override { Copy(At(id).text, buffer, size); }
  void SetCheck(uint16_t id, bool checked) override { At(id).checked = checked; }
  bool IsChecked(uint16_t id) override { return At(id).checked; }
  void AddChoice(uint16_t id, const char* text) override { At(id).choices.push_back(text); }
  void SelectChoice(uint16_t id, const char* text) override { At(id).selected = text; }
  void GetSelectedChoice(uint16_t id, char* buffer, size_t size) override { Copy(At(id).selected, buffer, size); }
  void EnableControl(uint16_t id, bool enabled) override { At(id).enabled = enabled; }
  void SelectControlText(uint16_t id) override { selectedText.push_back(id); }
  std::vector<uint16_t> selectedText;
  void ShowHelp(uint16_t context) override { helpCalls.push_back(context); }

 private:
  Control& At(uint16_t id) {
    // The failure does not stop the test. The control is created below, so a wrong id is reported
    // once, not at every use.
    if (strict_ && !controls_.count(id)) ADD_FAILURE() << "no control " << id << " in the template";
    return controls_[id];
  }
  static void Copy(const std::string& s, char* buffer, size_t size) {
    // Leaves room for the closing zero, so size must be at least 1: "ABCDE" into 4 bytes gives
    // "ABC".
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
  }
  bool strict_ = false;
  std::map<uint16_t, Control> controls_;
};

// Runs dialogs modally by calling a script with the open dialog; the script clicks and types,
// and ends with OK or Cancel.
class ScriptedDialogHost : public OptionDialogHost {
 public:
  using Script = int (*)(FakeDialog& controls, TOptDialog& dialog);
  // The destructor sets the host to null, not back to an earlier one, so two of these must not
  // overlap.
  explicit ScriptedDialogHost(Script script) : script_(script) { SetOptionDialogHost(this); }
  ~ScriptedDialogHost() override { SetOptionDialogHost(nullptr); }
  int RunModal(uint16_t dialogId, TOptDialog& dialog) override {
    lastDialogId = dialogId;
    // The controls live only during this call, so a script has to check them before it returns.
    FakeDialog controls(dialogId);
    dialog.SetupWindow(controls);
    return script_(controls, dialog);
  }
  uint16_t lastDialogId = 0;

 private:
  Script script_;
};
