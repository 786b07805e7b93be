// Dialog templates: each dialog's title and controls, by dialog id. Texts are UTF-8 here; the
// window layer converts them when it builds the dialog. Sizes are in dialog units.
#pragma once
#include <cstdint>

namespace resources {

// A list box holds its entries like a combo box, always shown as a list; an edit combo box takes
// typed text as well as its entries; a scroll bar is horizontal.
enum class ControlKind : uint8_t {
  Static, Edit, Button, DefaultButton, CheckBox, RadioButton, ComboBox, ListBox, ProgressBar, GroupBox,
  EditComboBox, ScrollBar
};

struct DialogControlTemplate {
  uint16_t id;  // 0xFFFF for a static text nobody addresses
  ControlKind kind;
  const char* text;
  int16_t x, y, width, height;
};

struct DialogTemplate {
  uint16_t id;
  const char* title;
  int16_t width, height;
  bool modeless;
  const DialogControlTemplate* controls;
  uint16_t controlCount;
};

// nullptr for an unknown id.
const DialogTemplate* FindDialogTemplate(uint16_t id);

}  // namespace resources
