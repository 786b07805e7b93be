// The application's commands that open the probe's settings dialogs: CPU environment (513),
// emulation ROM (512), events (516), event points (517), trace address (510), trace mode (481).
#pragma once
#include <cstdint>

struct DialogControls;

namespace gui {
class ResponseTable;
}

void InstallSettingsCommands(gui::ResponseTable& commands);

// Runs a settings routine's dialog on the front end's side, then refreshes the views.
void OpenSettingsDialog(int (*settings)(DialogControls*, uint32_t, int, uint32_t), uint32_t arg);
