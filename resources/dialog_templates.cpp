/*
 * Holds the templates of four dialogs and is the common lookup for the program's dialog ids.
 * FindDialogTemplate searches the table here first, then asks the front dialogs and then the
 * settings dialogs, so callers need not know which table holds an id. The templates are static
 * data and are returned by pointer, without a copy.
 */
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

// 100: the about box; the version block's texts replace the placeholders.
const DialogControlTemplate kAbout[] = {
    {100, ControlKind::Static, "name", 12, 10, 156, 10},
    {101, ControlKind::Static, "ver", 12, 24, 156, 10},
    {102, ControlKind::Static, "copyright", 12, 38, 156, 10},
    {1, ControlKind::DefaultButton, "OK", 68, 56, 44, 14},
};

// 112: the tool-bar editor: the buttons there are (101), the tool bar's (102).
const DialogControlTemplate kToolBarEditor[] = {
    {0xFFFF, ControlKind::Static, "ﾎﾞﾀﾝ:", 8, 6, 100, 10},
    {101, ControlKind::ListBox, "", 8, 16, 100, 132},
    {104, ControlKind::Button, "追加(&A) >>", 114, 24, 52, 14},
    {105, ControlKind::Button, "<< 削除(&D)", 114, 42, 52, 14},
    {106, ControlKind::Button, "上へ(&U)", 114, 70, 52, 14},
    {107, ControlKind::Button, "下へ(&N)", 114, 88, 52, 14},
    {0xFFFF, ControlKind::Static, "ﾂｰﾙﾊﾞｰ:", 172, 6, 100, 10},
    {102, ControlKind::ListBox, "", 172, 16, 100, 132},
    {100, ControlKind::Static, "", 8, 152, 264, 10},
    {1, ControlKind::DefaultButton, "OK", 8, 168, 52, 14},
    {2, ControlKind::Button, "ｷｬﾝｾﾙ", 66, 168, 52, 14},
    {103, ControlKind::Button, "ﾘｾｯﾄ(&R)", 124, 168, 52, 14},
    {9, ControlKind::Button, "ﾍﾙﾌﾟ", 220, 168, 52, 14},
};

// The count comes from the array, so adding a control needs no change here. Dialog 200 alone is
// modeless, and its title is empty because the file name replaces it. Button ids differ: 100 and
// 112 use 1 for OK, while 110 uses 10.
const DialogTemplate kDialogs[] = {
    {100, "ORVENTAについて", 180, 76, false, kAbout, static_cast<uint16_t>(std::size(kAbout))},
    {112, "ﾂｰﾙﾊﾞｰの設定", 280, 188, false, kToolBarEditor, static_cast<uint16_t>(std::size(kToolBarEditor))},
    {110, "レジスタの変更", 160, 52, false, kRegisterEdit, static_cast<uint16_t>(std::size(kRegisterEdit))},
    {200, "", 176, 38, true, kProgress, static_cast<uint16_t>(std::size(kProgress))},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(uint16_t id) {
  // An id present in more than one table resolves to the entry here.
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  // Id 107, for example, is not in kDialogs and is found by this call.
  if (const DialogTemplate* d = FindFrontDialogTemplate(id)) return d;
  // The last table's answer is final, including its nullptr.
  return FindSettingsDialogTemplate(id);
}

}  // namespace resources
