// The dialog templates of the front end's own dialogs: entries, pickers, find, options and the
// window colours.
#pragma once
#include <cstdint>

#include "resources/dialog_templates.h"

namespace resources {

// nullptr for an id that is none of them.
const DialogTemplate* FindFrontDialogTemplate(uint16_t id);

}  // namespace resources
