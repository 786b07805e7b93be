// Ids 10 OK, 11 Cancel and 9 Help, as in every dialog of the program; 0xFFFF marks a text
// nobody addresses.
#include "resources/front_dialogs.h"

#include <iterator>

namespace resources {
namespace {

using K = ControlKind;
constexpr uint16_t kText = 0xFFFF;

#define ORV_BUTTONS(x, y)                                                                       \
  {10, K::DefaultButton, "OK", x, y, 44, 14}, {11, K::Button, "キャンセル", x + 50, y, 44, 14}, \
      {9, K::Button, "ヘルプ", x + 100, y, 44, 14}

// 101: the shown range of an array.
const DialogControlTemplate kRange[] = {
    {kText, K::Static, "範囲(&R)", 8, 10, 40, 10},
    {100, K::EditComboBox, "", 50, 8, 100, 80},
    ORV_BUTTONS(8, 30),
};

// 102: a new value for the element.
const DialogControlTemplate kChange[] = {
    {kText, K::Static, "値(&V)", 8, 10, 40, 10},
    {100, K::EditComboBox, "", 50, 8, 100, 80},
    ORV_BUTTONS(8, 30),
};

// 103: the Memory view's address and units per line.
const DialogControlTemplate kMemoryAddress[] = {
    {kText, K::Static, "ｱﾄﾞﾚｽ(&A)", 8, 10, 50, 10},
    {100, K::EditComboBox, "", 62, 8, 90, 80},
    {kText, K::Static, "1行の表示数(&N)", 8, 28, 54, 10},
    {101, K::Edit, "", 62, 26, 30, 13},
    ORV_BUTTONS(8, 48),
};

// 104: data written at an address; stays open for the next unit.
const DialogControlTemplate kMemoryEnter[] = {
    {kText, K::Static, "ｱﾄﾞﾚｽ(&A)", 8, 10, 50, 10},
    {100, K::EditComboBox, "", 62, 8, 90, 80},
    {kText, K::Static, "ﾃﾞｰﾀ(&D)", 8, 28, 50, 10},
    {102, K::EditComboBox, "", 62, 26, 90, 80},
    ORV_BUTTONS(8, 48),
};

// 105: the modules of the program.
const DialogControlTemplate kModules[] = {
    {100, K::ListBox, "", 8, 8, 150, 100},
    ORV_BUTTONS(8, 114),
};

// 106: the windows' colours.
const DialogControlTemplate kColours[] = {
    {103, K::ListBox, "", 8, 8, 100, 150},
    {104, K::Static, "", 116, 8, 160, 86},
    {kText, K::Static, "赤(&R)", 116, 102, 24, 10},
    {100, K::ScrollBar, "", 142, 102, 134, 10},
    {kText, K::Static, "緑(&G)", 116, 118, 24, 10},
    {101, K::ScrollBar, "", 142, 118, 134, 10},
    {kText, K::Static, "青(&B)", 116, 134, 24, 10},
    {102, K::ScrollBar, "", 142, 134, 134, 10},
    ORV_BUTTONS(132, 150),
};

// 107: the text to find and the direction.
const DialogControlTemplate kFind[] = {
    {kText, K::Static, "検索文字列(&F)", 8, 10, 60, 10},
    {100, K::EditComboBox, "", 70, 8, 110, 80},
    {101, K::GroupBox, "方向", 8, 26, 172, 28},
    {102, K::RadioButton, "先頭へ(&U)", 16, 38, 70, 12},
    {103, K::RadioButton, "最後へ(&D)", 96, 38, 70, 12},
    ORV_BUTTONS(36, 62),
};

// 108: the states of the session.
const DialogControlTemplate kOptions[] = {
    {100, K::GroupBox, "表示モード", 8, 6, 150, 28},
    {101, K::RadioButton, "ﾓｰﾄﾞ2", 16, 18, 40, 12},
    {102, K::RadioButton, "ﾓｰﾄﾞ1", 62, 18, 40, 12},
    {103, K::RadioButton, "ﾓｰﾄﾞ0", 108, 18, 40, 12},
    {105, K::CheckBox, "大文字/小文字判別(&C)", 8, 40, 150, 12},
    ORV_BUTTONS(8, 60),
};

// 113: the command history or the symbols that complete a word.
const DialogControlTemplate kHistory[] = {
    {100, K::ListBox, "", 8, 8, 200, 110},
    ORV_BUTTONS(30, 124),
};

// 114: a line of the shown file, or an address.
const DialogControlTemplate kCodeLine[] = {
    {100, K::Static, "", 8, 10, 50, 10},
    {101, K::Edit, "", 62, 8, 90, 13},
    ORV_BUTTONS(8, 30),
};

// 115: an expression to inspect or watch.
const DialogControlTemplate kExpression[] = {
    {100, K::Static, "", 8, 10, 50, 10},
    {101, K::EditComboBox, "", 62, 8, 110, 80},
    ORV_BUTTONS(28, 30),
};

// 116: a new breakpoint.
const DialogControlTemplate kBreakPoint[] = {
    {kText, K::Static, "ｱﾄﾞﾚｽ(&A)", 8, 10, 56, 10},
    {100, K::EditComboBox, "", 66, 8, 110, 80},
    {kText, K::Static, "ﾊﾟｽｶｳﾝﾄ(&P)", 8, 28, 56, 10},
    {101, K::Edit, "", 66, 26, 40, 13},
    {kText, K::Static, "ｺﾏﾝﾄﾞ(&C)", 8, 46, 56, 10},
    {102, K::Edit, "", 66, 44, 110, 13},
    ORV_BUTTONS(28, 66),
};

// 118: a frame of the trace to jump to.
const DialogControlTemplate kFrame[] = {
    {kText, K::Static, "ﾌﾚｰﾑ番号(&F)", 8, 10, 50, 10},
    {100, K::Edit, "", 62, 8, 80, 13},
    ORV_BUTTONS(8, 30),
};

#define ORV_DIALOG(id, title, w, h, controls) \
  {id, title, w, h, false, controls, static_cast<uint16_t>(std::size(controls))}

const DialogTemplate kDialogs[] = {
    ORV_DIALOG(101, "範囲指定", 160, 52, kRange),
    ORV_DIALOG(102, "ﾃﾞｰﾀ変更", 160, 52, kChange),
    ORV_DIALOG(103, "ｱﾄﾞﾚｽ指定", 160, 70, kMemoryAddress),
    ORV_DIALOG(104, "ﾃﾞｰﾀ設定", 160, 70, kMemoryEnter),
    ORV_DIALOG(105, "ﾓｼﾞｭｰﾙ", 166, 136, kModules),
    ORV_DIALOG(106, "色設定", 284, 172, kColours),
    ORV_DIALOG(107, "文字列検索", 188, 84, kFind),
    ORV_DIALOG(108, "各種状態の設定", 166, 82, kOptions),
    ORV_DIALOG(113, "ｺﾏﾝﾄﾞ履歴", 216, 146, kHistory),
    ORV_DIALOG(114, "行番号", 160, 52, kCodeLine),
    ORV_DIALOG(115, "ｲﾝｽﾍﾟｸﾄかｳｫｯﾁ", 180, 52, kExpression),
    ORV_DIALOG(116, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", 184, 88, kBreakPoint),
    ORV_DIALOG(118, "ﾌﾚｰﾑ番号へｼﾞｬﾝﾌﾟ", 160, 52, kFrame),
};

}  // namespace

const DialogTemplate* FindFrontDialogTemplate(uint16_t id) {
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  return nullptr;
}

}  // namespace resources
