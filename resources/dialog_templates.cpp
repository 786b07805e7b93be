#include "resources/dialog_templates.h"

#include "resources/front_dialogs.h"
#include "resources/settings_dialogs.h"

#include <iterator>

namespace resources {
namespace {

// 110: one register's value.
const DialogControlTemplate kRegisterEdit[] = {
    {136, ControlKind::Static, "", 8, 10, 80, 10},
    {135, ControlKind::Edit, "", 90, 8, 60, 13},
    {10, ControlKind::DefaultButton, "OK", 8, 30, 44, 14},
    {11, ControlKind::Button, "キャンセル", 58, 30, 44, 14},
    {9, ControlKind::Button, "ヘルプ", 108, 30, 44, 14},
};

// 200: progress of a transfer; the title is the file name.
const DialogControlTemplate kProgress[] = {
    {101, ControlKind::ProgressBar, "", 8, 8, 160, 10},
    {102, ControlKind::Static, "", 8, 22, 160, 10},
};

const DialogTemplate kDialogs[] = {
    {110, "レジスタの変更", 160, 52, false, kRegisterEdit, static_cast<uint16_t>(std::size(kRegisterEdit))},
    {200, "", 176, 38, true, kProgress, static_cast<uint16_t>(std::size(kProgress))},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(uint16_t id) {
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  if (const DialogTemplate* d = FindFrontDialogTemplate(id)) return d;
  return FindSettingsDialogTemplate(id);
}

}  // namespace resources
