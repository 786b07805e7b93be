// The dialog templates of the probe's settings dialogs.
#pragma once
#include <cstdint>

#include "resources/dialog_templates.h"

namespace resources {

// nullptr for an id that is no settings dialog.
const DialogTemplate* FindSettingsDialogTemplate(uint16_t id);

}  // namespace resources
