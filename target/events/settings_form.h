// The common course of a hardware settings routine: the probe's block read into its host copy,
// then the console tail parsed and applied and the settings printed, or the dialog run.
#pragma once
#include <cstdint>

#include "target/events/option_tables.h"

struct SettingsForm {
  bool (*read)();  // false after a probe error, which ends the routine with 0
  uint16_t count;
  OptionItem* items;
  int (*print)();
  uint16_t dialogId;
  uint16_t helpContext;
  // Settings the Break view shows: a command that fails puts the host copy back (restore), a
  // dialog not applied reads it again, the view is refreshed, and only the console prints.
  void (*restore)() = nullptr;
  // Before the dialog: the state of its list controls from scratch.
  void (*beforeDialog)() = nullptr;
};

// Modes 3 (console), 4 (dialog) and 5 (print); 1 done, 0 after an error or a cancel.
int RunSettingsForm(const SettingsForm& form, int mode);
