/*
 * Supplies the front end's menus and the main menu's keys as constant rows for a caller to walk. A
 * menu is a flat list in which depth carries the nesting: a row belongs to the nearest earlier row
 * of smaller depth, so the order of rows is part of the data. A template ties such a list to the
 * id it is looked up by. Command ids join the two halves, since a menu item and an accelerator
 * with the same id stand for one command. The tables are constant, so the pointers handed out stay
 * valid for the whole run.
 */
#include "resources/menus.h"

#include <iterator>

namespace resources {
namespace {

// 100: the main menu.
const MenuRow kMainMenu[] = {
    {0, 0, "ﾌｧｲﾙ(&F)", 0},
    {1, 406, "ﾛｰﾄﾞ(&L)..", 0},
    {1, 407, "再ﾛｰﾄﾞ(&R)", 0},
    {1, 447, "ﾓｼﾞｭｰﾙ(&M)..", 0},
    {1, 0, nullptr, 0},
    {1, 24310, "終了(&X)", 0},
    {0, 0, "編集(&E)", 0},
    {1, 409, "貼り付け(&P)\tShift+Ins", 0},
    {1, 410, "ﾍﾟｰｼﾞ複写(&C)\tCtrl+Ins", 0},
    {0, 0, "検索(&S)", 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
    {0, 0, "表示(&V)", 0},
    {1, 32040, "ｽﾃｰﾀｽﾊﾞｰ(&S)", kMenuChecked},
    {1, 32041, "ﾂｰﾙﾊﾞｰ(&T)", kMenuChecked},
    {1, 32042, "ｳｲﾝﾄﾞｳﾊﾞｰ(&W)", kMenuChecked},
    {1, 0, nullptr, 0},
    {1, 419, "ﾋﾝﾄ(&F)", kMenuChecked},
    {0, 0, "実行(&R)", 0},
    {1, 411, "ﾌﾟﾛｸﾞﾗﾑ実行(&G)\tF5", 0},
    {1, 412, "ｶﾑ(&C)\tF7", 0},
    {1, 413, "ﾄﾚｰｽ(&T)\tF8", 0},
    {1, 414, "ｽﾃｯﾌﾟ(&S)\tF10", 0},
    {1, 415, "ﾘﾀｰﾝ実行(&U)\tCtrl+F5", 0},
    {1, 0, nullptr, 0},
    {1, 417, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄ(&P)\tF9", 0},
    {1, 416, "強制ﾌﾞﾚｰｸ(&B)\tESC", 0},
    {1, 0, nullptr, 0},
    {1, 512, "ｴﾐｭﾚｰｼｮﾝROM設定(&R)..", 0},
    {1, 513, "CPU環境設定(&V)..", 0},
    {0, 0, "ｳｲﾝﾄﾞｳ(&W)", 0},
    {1, 24361, "ｶｽｹｰﾄﾞ(&C)", 0},
    {1, 24362, "ﾀｲﾙ(&T)", 0},
    {1, 24364, "ｱｲｺﾝ整列(&I)", 0},
    {1, 0, nullptr, 0},
    {1, 424, "ﾕｰｻﾞ配置1(&1)\tCtrl+1", 0},
    {1, 425, "ﾕｰｻﾞ配置2(&2)\tCtrl+2", 0},
    {1, 426, "ﾕｰｻﾞ配置3(&3)\tCtrl+3", 0},
    {1, 0, "ｳｲﾝﾄﾞｳ配置保存(&S)..", 0},
    {2, 427, "ﾕｰｻﾞ配置1(&1)", 0},
    {2, 428, "ﾕｰｻﾞ配置2(&2)", 0},
    {2, 429, "ﾕｰｻﾞ配置3(&3)", 0},
    {0, 0, "設定(&S)", 0},
    {1, 400, "色選択(&S)..", 0},
    {1, 402, "ﾂｰﾙﾊﾞｰ設定(&T)..", 0},
    {1, 403, "ﾌｫﾝﾄ設定(&F)..", 0},
    {1, 404, "ｵﾌﾟｼｮﾝ設定(&O)..", 0},
    {1, 405, "ｳｲﾝﾄﾞｳﾘｻｲｽﾞ(&R)", kMenuChecked},
    {1, 0, nullptr, 0},
    {1, 511, "環境設定(&C)", 0},
    {0, 0, "ﾍﾙﾌﾟ(&H)", 0},
    {1, 486, "目次(&C)", 0},
    {1, 487, "ｷｰﾜｰﾄﾞで検索(&S)...", 0},
    {1, 0, nullptr, 0},
    {1, 530, "ORVENTAについて(&A)...", 0},
};

// 4097: the Memory view's own popup.
const MenuRow kMemoryMenu[] = {
    {0, 0, "ﾒﾓﾘ(&M)", 0},
    {1, 430, "ﾊﾞｲﾄ表示(&B)\tB", 0},
    {1, 431, "ﾜｰﾄﾞ表示(&W)\tW", 0},
    {1, 432, "ﾀﾞﾌﾞﾙﾜｰﾄﾞ表示(&D)\tD", 0},
    {1, 433, "ｼｮｰﾄﾌﾛｰﾄ(&S)\tS , F", 0},
    {1, 434, "ﾛﾝｸﾞﾌﾛｰﾄ(&L)\tL", 0},
    {1, 436, "ASCII表示(&C)\tC", 0},
    {1, 0, nullptr, 0},
    {1, 437, "16進数表示(&H)\t6 , H", 0},
    {1, 438, "10進数表示(&D)\t1", 0},
    {1, 0, nullptr, 0},
    {1, 439, "ｱﾄﾞﾚｽ設定(&A)..\tA , F7", 0},
    {1, 440, "ﾃﾞｰﾀ変更(&E)..\tE , F6", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4096: the Watch view's own popup.
const MenuRow kWatchMenu[] = {
    {0, 0, "ｳｫｯﾁ(&W)", 0},
    {1, 475, "要素の表示(&+)\tEnter", 0},
    {1, 423, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", 0},
    {1, 422, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W", 0},
    {1, 0, nullptr, 0},
    {1, 474, "ｳｫｯﾁ追加(&A)..\tIns", 0},
    {1, 472, "取り消し(&C)\tDel", 0},
    {1, 473, "全て取り消し(&l)\tF3", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4100: the Local view's own popup.
const MenuRow kLocalMenu[] = {
    {0, 0, "ﾛｰｶﾙ(&L)", 0},
    {1, 477, "要素表示(&+)\tEnter", 0},
    {1, 423, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", 0},
    {1, 422, "ｳｫｯﾁ(&W)\tF7 , Ctrl+W", 0},
    {1, 0, nullptr, 0},
    {1, 476, "ｵﾌｾｯﾄ(&O)\tF9", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4098: the Register view's own popup.
const MenuRow kRegisterMenu[] = {
    {0, 0, "ﾚｼﾞｽﾀ(&R)", 0},
    {1, 454, "値の変更(&C)\tEnter", 0},
    {1, 455, "初期化(&Z)\tF3", 0},
    {1, 456, "ｲﾝｸﾘﾒﾝﾄ(&+)", 0},
    {1, 457, "ﾃﾞｸﾘﾒﾝﾄ(&-)", 0},
    {1, 0, nullptr, 0},
    {1, 458, "10進数表示(&D)\tF9", 0},
    {1, 459, "ﾒﾓﾘ表示(&M)\tF7", 0},
    {1, 460, "ｼﾝﾎﾞﾙ表示(&S)\tF6", 0},
    {1, 489, "ｼｽﾃﾑﾚｼﾞｽﾀ表示(&0)", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4099: the Stack view's own popup.
const MenuRow kStackMenu[] = {
    {0, 0, "ｽﾀｯｸ(&S)", 0},
    {1, 470, "ｼﾝﾎﾞﾙ表示(&S)\tF6", 0},
    {1, 471, "ｱﾄﾞﾚｽ表示(&A)\tF7", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4106: the I/O window's own popup.
const MenuRow kIoMenu[] = {
    {0, 0, "I/O(&I)", 0},
    {1, 499, "略称(&N)", 0},
    {1, 500, "名称(&T)", 0},
    {1, 0, nullptr, 0},
    {1, 501, "説明文の表示(&H)", 0},
    {1, 0, nullptr, 0},
    {1, 502, "定義ﾌｧｲﾙの読込み(&L)", 0},
};

// 4101: the Back-trace view's own popup.
const MenuRow kBackTraceMenu[] = {
    {0, 0, "ﾊﾞｯｸﾄﾚｰｽ(&B)", 0},
    {1, 423, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", 0},
    {1, 0, nullptr, 0},
    {1, 468, "ｿｰｽ(&S)\tF9", 0},
    {1, 469, "ｱﾄﾞﾚｽ(&A)\tF7", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4102: the Break view's own popup.
const MenuRow kBreakMenu[] = {
    {0, 0, "ﾌﾞﾚｰｸ(&B)", 0},
    {1, 461, "ﾌﾞﾚｰｸ設定(&A)..\tIns", 0},
    {1, 462, "禁止(&D)\tF9,Enter", 0},
    {1, 463, "削除(&C)\tDel", 0},
    {1, 464, "全て削除(&l)\tF3", 0},
    {1, 0, nullptr, 0},
    {1, 465, "ｱｸｾｽﾌﾞﾚｰｸ(&B)..\tF7", 0},
    {1, 516, "ｲﾍﾞﾝﾄ設定(&E)..", 0},
    {1, 517, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P)..", 0},
    {1, 0, nullptr, 0},
    {1, 466, "設定のﾛｰﾄﾞ(&L)\tF6", 0},
    {1, 467, "設定のｾｰﾌﾞ(&S)\tF4", 0},
};

// 4103: the memo window's own popup.
const MenuRow kMemoMenu[] = {
    {0, 0, "ﾒﾓ(&E)", 0},
    {1, 409, "貼り付け(&P)\tShift+Ins", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4104: the History view's own popup.
const MenuRow kHistoryMenu[] = {
    {0, 0, "ﾋｽﾄﾘ(&H)", 0},
    {1, 478, "ｱｾﾝﾌﾞﾗ(&A)\tF3", 0},
    {1, 503, "ﾀｲﾑﾀｸﾞ(&I)", 0},
    {1, 479, "ｼﾞｬﾝﾌﾟ(&J)..\tF6", 0},
    {1, 480, "ﾋｽﾄﾘｽﾄｯﾌﾟ(&S)\tF7", 0},
    {1, 505, "再描画", 0},
    {1, 0, nullptr, 0},
    {1, 510, "ﾄﾚｰｽｱﾄﾞﾚｽ(&T)..", 0},
    {1, 514, "ﾄﾚｰｽﾓｰﾄﾞ(&M)..", 0},
    {1, 504, "ﾊﾞｽﾄﾚｰｽﾓｰﾄﾞ(&B)..", 0},
    {1, 516, "ｲﾍﾞﾝﾄ設定(&E)..", 0},
    {1, 517, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄ(&P)..", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
};

// 4105: the Inspect view's own popup.
const MenuRow kInspectMenu[] = {
    {0, 0, "ｵﾌﾞｼﾞｪｸﾄ(&O)", 0},
    {1, 423, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , I , Ctrl+I", 0},
    {1, 422, "ｳｫｯﾁ(&W)\tF7 , W , Ctrl+W", 0},
    {1, 441, "ﾋﾞｭｰ(&V)\tF8 , V , Ctrl+V", 0},
    {1, 442, "範囲(&R)..\tF9 , R", 0},
    {1, 443, "変更(&C)..\tF10 , C", 0},
    {1, 444, "基数変更(&D)\tF5", 0},
};

// 4107: the command window's own popup.
const MenuRow kCommandMenu[] = {
    {0, 0, "ｺﾏﾝﾄﾞ(&C)", 0},
    {1, 484, "履歴(&H)..\tShift+F2", 0},
    {1, 485, "ｼﾝﾎﾞﾙ拡張(&S)..\tShift+F6", 0},
    {1, 0, nullptr, 0},
    {1, 409, "貼り付け(&P)\tShift+Ins", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
    {1, 0, nullptr, 0},
    {1, 406, "ﾛｰﾄﾞ(&L)..", 0},
    {1, 407, "再ﾛｰﾄﾞ(&R)", 0},
};

// 4108 and 4109: the code windows' own popup.
const MenuRow kCodeMenu[] = {
    {0, 0, "ｺｰﾄﾞ(&C)", 0},
    {1, 445, "表示切り替え(&S)\tF3", 0},
    {1, 446, "行番号(&L)..\tCtrl+Q Ctrl+L", 0},
    {1, 447, "ﾓｼﾞｭｰﾙ(&M)..\tF1", 0},
    {1, 0, nullptr, 0},
    {1, 448, "先頭(&T)\tCtrl+Q Ctrl+R", 0},
    {1, 449, "最後(&B)\tCtrl+Q Ctrl+C", 0},
    {1, 450, "PC位置(&P)\tCtrl+Q Ctrl+P", 0},
    {1, 0, nullptr, 0},
    {1, 451, "ﾌｧｲﾙ固定(&S)", 0},
    {1, 452, "関数固定(&F)", 0},
    {1, 453, "ﾌﾘｯﾌﾟ(&P)", 0},
    {1, 0, nullptr, 0},
    {1, 422, "ｳｫｯﾁ(&W)\tCtrl+W", 0},
    {1, 423, "ｲﾝｽﾍﾟｸﾄ(&I)\tF6 , Ctrl+I", 0},
    {1, 0, nullptr, 0},
    {1, 482, "文字列の検索..(&F)\tF4 , Ctrl+Q Ctrl+F", 0},
    {1, 483, "次を検索(&N)\tCtrl+F4 , Ctrl+L", 0},
    {1, 0, nullptr, 0},
    {1, 412, "ｶﾑ(&C)\tF7", 0},
};

// Ties each menu id to its rows. The count is taken from the array itself, so a row added to a
// menu is counted without a change here; kStackMenu, for example, gives 6, because its heading and
// its separator are rows too. The cast brings std::size's size_t down to the 16-bit count field.
// 4108 and 4109 point at the same kCodeMenu, so an edit to those rows shows in both. Ids must stay
// unique, since the lookup stops at the first match, but the order of the entries does not matter
// to it.
const MenuTemplate kMenus[] = {
    {100, kMainMenu, static_cast<uint16_t>(std::size(kMainMenu))},
    {4096, kWatchMenu, static_cast<uint16_t>(std::size(kWatchMenu))},
    {4097, kMemoryMenu, static_cast<uint16_t>(std::size(kMemoryMenu))},
    {4098, kRegisterMenu, static_cast<uint16_t>(std::size(kRegisterMenu))},
    {4099, kStackMenu, static_cast<uint16_t>(std::size(kStackMenu))},
    {4100, kLocalMenu, static_cast<uint16_t>(std::size(kLocalMenu))},
    {4101, kBackTraceMenu, static_cast<uint16_t>(std::size(kBackTraceMenu))},
    {4102, kBreakMenu, static_cast<uint16_t>(std::size(kBreakMenu))},
    {4103, kMemoMenu, static_cast<uint16_t>(std::size(kMemoMenu))},
    {4104, kHistoryMenu, static_cast<uint16_t>(std::size(kHistoryMenu))},
    {4105, kInspectMenu, static_cast<uint16_t>(std::size(kInspectMenu))},
    {4106, kIoMenu, static_cast<uint16_t>(std::size(kIoMenu))},
    {4107, kCommandMenu, static_cast<uint16_t>(std::size(kCommandMenu))},
    {4108, kCodeMenu, static_cast<uint16_t>(std::size(kCodeMenu))},
    {4109, kCodeMenu, static_cast<uint16_t>(std::size(kCodeMenu))},
};

// F keys are written as kAccelF1 plus the key's number less one: kAccelF1 + 3 is F4, and kAccelF1
// + 9 is F10, 0x10A, still below kAccelInsert at 0x110. Character keys such as '1' lie below
// kAccelF1, so the kinds cannot collide. A key may appear twice with different modifiers: F4 alone
// gives 482, with Ctrl 483. Each command here is also an item of kMainMenu that shows its key
// after the tab, so change both together. A row holds one keystroke; the two-stroke Ctrl+Q Ctrl+F
// shown for 482 therefore has no row.
const Accelerator kMainAccelerators[] = {
    {kAccelInsert, kAccelShift, 409},
    {kAccelInsert, kAccelCtrl, 410},
    {kAccelF1 + 3, 0, 482},
    {kAccelF1 + 3, kAccelCtrl, 483},
    {kAccelF1 + 4, 0, 411},
    {kAccelF1 + 6, 0, 412},
    {kAccelF1 + 7, 0, 413},
    {kAccelF1 + 9, 0, 414},
    {kAccelF1 + 4, kAccelCtrl, 415},
    {kAccelF1 + 8, 0, 417},
    {kAccelEscape, 0, 416},
    {'1', kAccelCtrl, 424},
    {'2', kAccelCtrl, 425},
    {'3', kAccelCtrl, 426},
};


}  // namespace

// Scans kMenus from the top, which is cheap for so few entries. The answer points at the table's
// own entry: the caller does not own it, must not free it, and may keep it. Asking for 4108 and
// for 4109 gives two different templates whose rows pointers are equal, so compare ids, not rows,
// to tell the two apart.
const MenuTemplate* FindMenuTemplate(uint16_t id) {
  // The loop variable has to be a reference. With a copy, &m would be the address of a local that
  // is gone once the function returns.
  for (const MenuTemplate& m : kMenus)
    if (m.id == id) return &m;
  // Reached only after every entry has been compared, as for 4110; callers have to test for it
  // before they read rows or count.
  return nullptr;
}

// Hands out the key table as a pointer and a length. The rows have no end mark, so a caller must
// stop after *count of them, at present 14. The count is written unconditionally, so count must
// point at a valid int.
const Accelerator* MainAccelerators(int* count) {
  *count = static_cast<int>(std::size(kMainAccelerators));
  // The array decays to a pointer to its first row, and its length is lost with that, which is why
  // count is filled in beforehand.
  return kMainAccelerators;
}


}  // namespace resources
