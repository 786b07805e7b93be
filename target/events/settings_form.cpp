/*
 * Runs a settings routine from its SettingsForm: the read callback comes first in the console and
 * dialog modes, so both start from what it loaded, and a failed read ends them with 0.
 */
#include "target/events/settings_form.h"

#include "engine/coroutine.h"
#include "target/run/breakpoints.h"
#include "target/events/option_dialog.h"

namespace {

// A restore callback is what marks a form as one of the Break view.
bool ForBreakView(const SettingsForm& form) { return form.restore != nullptr; }

int Console(const SettingsForm& form) {
  if (!form.read()) return 0;
  if (!ParseSettingsTail(form.count, form.items)) {
    if (form.restore) form.restore();
    return 0;
  }
  if (!ForBreakView(form)) return form.print();
  RefreshBreakViews(1);
  // The print result is dropped; once its tail is accepted, such a form returns 1.
  if (gInConsole) form.print();
  return 1;
}

int Dialog(const SettingsForm& form) {
  if (!form.read()) return 0;
  if (form.beforeDialog) form.beforeDialog();
  int result = RunOptionDialog(form.dialogId, form.helpContext, form.count, form.items);
  if (!ForBreakView(form)) return result;
  // After a cancel, or a store the probe refused, the host copy is what the probe holds.
  if (result != 1) form.read();
  RefreshBreakViews(1);
  return result;
}

}  // namespace

int RunSettingsForm(const SettingsForm& form, int mode) {
  switch (mode) {
    case SETTINGS_CONSOLE: return Console(form);
    case SETTINGS_DIALOG: return Dialog(form);
    case SETTINGS_PRINT: return form.print();
    default: return 1;
  }
}
