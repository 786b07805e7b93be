// The application's commands that open the probe's settings dialogs: CPU environment (513),
// emulation ROM (512), events (516), event points (517), trace address (510), trace mode (481).
#pragma once

namespace gui {
class ResponseTable;
}

void InstallSettingsCommands(gui::ResponseTable& commands);
