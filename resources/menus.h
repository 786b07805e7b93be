// Menus, accelerators and bar-button images as data. Texts are UTF-8; the window layer converts
// them once when it builds a menu.
#pragma once
#include <cstdint>

namespace resources {

enum MenuFlags : uint8_t {
  kMenuChecked = 1,  // starts with a check mark
};

// One row of a menu: depth 0 a popup of the menu bar, 1 an item or sub-popup inside it, 2 an
// item of that sub-popup. A row with a null text is a separator; a popup has id 0.
struct MenuRow {
  uint8_t depth;
  uint16_t id;
  const char* text;  // "\t" separates the accelerator text
  uint8_t flags;
};

struct MenuTemplate {
  uint16_t id;
  const MenuRow* rows;
  uint16_t count;
};

// nullptr for an unknown id.
const MenuTemplate* FindMenuTemplate(uint16_t id);

// Keys of the accelerator table: a character key ('0'-'9', 'A'-'Z') or one of these codes.
enum AccelKey : uint16_t {
  kAccelF1 = 0x101,  // F1 ... F10 follow in order
  kAccelInsert = 0x110,
  kAccelEscape = 0x111,
};
enum AccelModifiers : uint8_t { kAccelShift = 1, kAccelCtrl = 16 };
struct Accelerator {
  uint16_t key;
  uint8_t modifiers;
  uint16_t command;
};
// The accelerators of the main menu; count in *count.
const Accelerator* MainAccelerators(int* count);


}  // namespace resources
