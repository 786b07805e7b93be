/*
 * Binds a fixed table of command ids to routines that each run one settings dialog. Installation
 * gives every row a run handler and an enabling handler. The run handler first makes sure the
 * target is stopped where the row demands it, then runs the dialog inside a guarded region and
 * refreshes the views.
 */
#include "frontend/settings_commands.h"

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "frontend/app_commands.h"
#include "frontend/frame.h"
#include "frontend/main_window.h"
#include "platform/gui/mdi_frame.h"
#include "target/events/environment_settings.h"
#include "target/events/event_settings.h"
#include "target/events/option_tables.h"
#include "target/events/target_commands.h"
#include "target/events/trace_address_settings.h"
#include "target/events/trace_mode_settings.h"

namespace {

using Settings = int (*)(DialogControls*, uint32_t, int, uint32_t);

struct SettingsCommand {
  uint16_t id;
  Settings settings;
  uint32_t arg;
  // Called again at each enabling request, so the answer follows the target's current state.
  bool (*enabled)();
  bool needsStop;  // RequireTargetStopped must agree first
};

const SettingsCommand kCommands[] = {
    {513, CpuEnvironmentSettings, 0, [] { return !TargetBusy(); }, false},
    {512, EmulationRomSettings, 0, [] { return !TargetBusy(); }, false},
    {516, EventSettings, 0xFFFFFFFF, [] { return !TargetExecuting(); }, false},
    {517, EventPointSettings, 3, [] { return !TargetExecuting(); }, true},
    {510, TraceAddressSettings, 0xFFFFFFFF, [] { return !TargetExecuting(); }, false},
    {481, TraceModeSettings, 0,
     [] { return !(gTraceOptions & kTraceOptionUnavailable) && !TargetExecuting(); }, false},
};

}  // namespace

// The dialog runs on the front end's side while the engine waits; the views show what it changed.
void OpenSettingsDialog(Settings settings, uint32_t arg) {
  // The refresh stands outside the guarded region because it must not run before the dialog has
  // returned.
  RunGuardedRegion(AfterAbort::Skip, [&] { settings(nullptr, 0, SETTINGS_DIALOG, arg); });
  RefreshViews();
}

void InstallSettingsCommands(gui::ResponseTable& commands) {
  for (const SettingsCommand& c : kCommands) {
    // Both handlers hold a copy of the row, so neither depends on the loop variable.
    commands.On(
        c.id,
        [c] {
          if (!c.needsStop || RequireTargetStopped()) OpenSettingsDialog(c.settings, c.arg);
        },
        [c](gui::CommandEnabler& ce) { ce.Enable(c.enabled()); });
  }
}
