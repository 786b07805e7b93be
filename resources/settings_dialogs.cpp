// The probe's settings dialogs: access breaks (130), trace address (131), trace mode (132), CPU
// environment (134), emulation ROM (137), bus trace (147), event points (550) and events (551).
// Their ids are the option tables' control ids; 0xFFFF marks a text nobody addresses.
#include "resources/settings_dialogs.h"

#include <iterator>

namespace resources {
namespace {

using K = ControlKind;
// Many rows of one dialog share this id, frames as well as labels, so looking it up cannot single
// out one control. A label that has to change at run time needs an id of its own. The largest real
// id in these tables is 4169, so the value does not clash with one.
constexpr uint16_t kText = 0xFFFF;

// The closing row of every dialog here: three buttons 50 wide, one every 56 units, so the row is
// 162 wide. Callers pass x as the dialog's width less 168 and y as its height less 20, which
// leaves a margin of 6 at the right and the bottom: for a 330 by 244 dialog that is 162 and 224.
// Ids 9, 10 and 11 are thereby taken in each dialog and must not be given to another control. The
// macro ends without a comma, so the caller writes it.
#define ORV_BUTTONS(x, y)                                                           \
  {10, K::DefaultButton, "OK", x, y, 50, 14}, {11, K::Button, "キャンセル", x + 56, y, 50, 14}, \
      {9, K::Button, "ヘルプ", x + 112, y, 50, 14}

// One access break point; the second point's ids are 10 higher.
#define ORV_ACCESS_POINT(n, base, y)                                          \
  {kText, K::GroupBox, "", 6, y, 318, 94},                                    \
      {base, K::CheckBox, "ABP" #n, 14, y + 10, 60, 12},                      \
      {kText, K::Static, "種別", 90, y + 12, 30, 10},                         \
      {base + 3, K::ComboBox, "", 124, y + 10, 96, 60},                       \
      {kText, K::Static, "アドレス", 14, y + 28, 44, 10},                     \
      {base + 1, K::Edit, "", 62, y + 26, 60, 13},                            \
      {kText, K::Static, "マスク", 134, y + 28, 32, 10},                      \
      {base + 2, K::Edit, "", 170, y + 26, 60, 13},                           \
      {kText, K::Static, "データ", 14, y + 44, 44, 10},                       \
      {base + 4, K::Edit, "", 62, y + 42, 60, 13},                            \
      {kText, K::Static, "マスク", 134, y + 44, 32, 10},                      \
      {base + 5, K::Edit, "", 170, y + 42, 60, 13},                           \
      {kText, K::Static, "サイズ", 14, y + 60, 44, 10},                       \
      {base + 6, K::ComboBox, "", 62, y + 58, 60, 60},                        \
      {kText, K::Static, "反転", 134, y + 60, 32, 10},                        \
      {base + 7, K::ComboBox, "", 170, y + 58, 80, 60},                       \
      {base + 8, K::CheckBox, "ASID", 14, y + 76, 44, 12},                    \
      {base + 9, K::Edit, "", 62, y + 75, 24, 13}

// Each point uses its base plus 0 to 9, so the bases must lie at least 10 apart: the first point
// owns 110 to 119, the second 120 to 129. The second point's data field is therefore 124, from
// base + 4. The frames are 94 high, so the first covers 4 to 98 and the second begins at 102.
// Combo box 105 stands outside both ranges because it concerns the two points together.
const DialogControlTemplate kAccessBreaks[] = {
    ORV_ACCESS_POINT(1, 110, 4),
    ORV_ACCESS_POINT(2, 120, 102),
    {kText, K::Static, "組み合わせ", 14, 204, 50, 10},
    {105, K::ComboBox, "", 68, 202, 110, 60},
    ORV_BUTTONS(162, 224),
};

// The trigger and one data trace: switch, trigger bit, address, mask, ASID.
#define ORV_DATA_TRACE(n, sw, bit, base, y)                                   \
  {kText, K::GroupBox, "データトレース" #n, 6, y, 258, 62},                   \
      {sw, K::CheckBox, "DTADR" #n, 14, y + 12, 60, 12},                      \
      {bit, K::CheckBox, "データトリガ(DTTRG" #n ")", 120, y + 12, 110, 12}, \
      {kText, K::Static, "アドレス", 14, y + 30, 44, 10},                     \
      {base, K::Edit, "", 62, y + 28, 60, 13},                                \
      {kText, K::Static, "マスク", 134, y + 30, 32, 10},                      \
      {base + 1, K::Edit, "", 170, y + 28, 60, 13},                           \
      {base + 2, K::CheckBox, "ASID", 14, y + 45, 44, 12},                    \
      {base + 3, K::Edit, "", 62, y + 44, 24, 13}

// The switches and trigger bits are passed one by one because their ids run by kind, not by trace:
// 4152 to 4154 are the switches, 4160 and 4161 the trigger bits. Only the address, mask and ASID
// fields sit together, four ids from the base: 4162 to 4165 for the first trace and 4166 to 4169
// for the second. A frame is 62 high and the next begins 4 below it, hence 58 and then 124.
const DialogControlTemplate kTraceAddress[] = {
    {kText, K::GroupBox, "トリガ", 6, 4, 258, 50},
    {4152, K::CheckBox, "TRG", 14, 16, 60, 12},
    {kText, K::Static, "アドレス", 14, 34, 44, 10},
    {4155, K::Edit, "", 62, 32, 60, 13},
    {4156, K::CheckBox, "ASID", 134, 33, 44, 12},
    {4157, K::Edit, "", 180, 32, 24, 13},
    ORV_DATA_TRACE(1, 4153, 4160, 4162, 58),
    ORV_DATA_TRACE(2, 4154, 4161, 4166, 124),
    ORV_BUTTONS(102, 192),
};

// Ids do not follow the screen from top to bottom: 221 and 222 stand above 203, and 220 and 223
// close the list. The pairs 221/222 and 203/204 are separate choices inside one frame, so the
// frame alone does not tell which radio buttons belong together. The trace conditions form a grid
// of six columns, 52 apart, in rows 16 apart. With n = id - 230, the column is n % 6 and the row n
// / 6: 239 gives n = 9, column 3, row 1, so x = 168 and y = 174.
const DialogControlTemplate kTraceMode[] = {
    {kText, K::GroupBox, "トレースモード", 6, 4, 318, 30},
    {201, K::RadioButton, "リアルタイム(REAL)", 12, 16, 96, 12},
    {202, K::RadioButton, "非リアルタイム(!REAL)", 112, 16, 108, 12},
    {kText, K::GroupBox, "開始と停止", 6, 38, 318, 104},
    {221, K::RadioButton, "開始/停止条件", 12, 50, 80, 12},
    {222, K::RadioButton, "区間(TEUSEC)", 100, 50, 80, 12},
    {203, K::RadioButton, "即時開始(FORCE)", 12, 66, 80, 12},
    {204, K::RadioButton, "アドレス(PCADDR)", 100, 66, 80, 12},
    {205, K::Edit, "", 184, 65, 60, 13},
    {206, K::CheckBox, "ASID", 252, 66, 36, 12},
    {207, K::Edit, "", 290, 65, 24, 13},
    {208, K::CheckBox, "TEUで開始(TEUST)", 12, 82, 90, 12},
    {209, K::CheckBox, "アドレスで停止(STOP)", 12, 100, 90, 12},
    {210, K::Edit, "", 184, 99, 60, 13},
    {211, K::CheckBox, "ASID", 252, 100, 36, 12},
    {212, K::Edit, "", 290, 99, 24, 13},
    {213, K::CheckBox, "TEUで停止(TEUSP)", 12, 118, 90, 12},
    {kText, K::GroupBox, "トレース条件", 6, 146, 318, 62},
    {230, K::CheckBox, "INT", 12, 158, 50, 12},
    {231, K::CheckBox, "EXP", 64, 158, 50, 12},
    {232, K::CheckBox, "RETI", 116, 158, 50, 12},
    {233, K::CheckBox, "JMP", 168, 158, 50, 12},
    {234, K::CheckBox, "JR", 220, 158, 50, 12},
    {235, K::CheckBox, "JARL", 272, 158, 50, 12},
    {236, K::CheckBox, "IFD", 12, 174, 50, 12},
    {237, K::CheckBox, "IFE", 64, 174, 50, 12},
    {238, K::CheckBox, "CALLT", 116, 174, 50, 12},
    {239, K::CheckBox, "SWITCH", 168, 174, 50, 12},
    {240, K::CheckBox, "DISPOSE", 220, 174, 50, 12},
    {241, K::CheckBox, "CTRET", 272, 174, 50, 12},
    {242, K::CheckBox, "RD1", 12, 190, 50, 12},
    {243, K::CheckBox, "WR1", 64, 190, 50, 12},
    {244, K::CheckBox, "RD2", 116, 190, 50, 12},
    {245, K::CheckBox, "WR2", 168, 190, 50, 12},
    {246, K::CheckBox, "TRG", 220, 190, 50, 12},
    {247, K::CheckBox, "TEUTRG", 272, 190, 50, 12},
    {kText, K::GroupBox, "外部トリガ", 6, 212, 150, 30},
    {217, K::RadioButton, "NOEXT", 12, 224, 44, 12},
    {218, K::RadioButton, "POSI", 58, 224, 44, 12},
    {219, K::RadioButton, "NEGA", 104, 224, 44, 12},
    {kText, K::GroupBox, "トレースクロック", 164, 212, 160, 30},
    {215, K::RadioButton, "SAME", 170, 224, 44, 12},
    {216, K::RadioButton, "HALF", 216, 224, 44, 12},
    {214, K::CheckBox, "ストップモード(NSS)", 12, 248, 100, 12},
    {224, K::CheckBox, "デバッグモード(DBG)", 164, 248, 100, 12},
    {220, K::CheckBox, "ディレイ(DELAY)", 12, 264, 80, 12},
    {223, K::Edit, "", 100, 263, 50, 13},
    ORV_BUTTONS(162, 284),
};

// Ids have meaning only within one dialog: 105 is a buffer usage here but the combination of the
// two points in kAccessBreaks. The signal masks 112 to 120 run in order, three to a row, 68 apart
// across and 16 down, so 117 stands at 148, 152. Combo box heights reach over the controls beneath
// them: 103 starts at 24 and, with 80, ends at 104, across the frames that begin at 42. Leave
// those heights out when checking a layout for overlaps.
const DialogControlTemplate kCpuEnvironment[] = {
    {101, K::CheckBox, "自動実行(AUTO)", 12, 8, 90, 12},
    {102, K::CheckBox, "ベリファイ(VERIFY)", 110, 8, 90, 12},
    {104, K::CheckBox, "COMBO", 210, 8, 60, 12},
    {kText, K::Static, "JTAGクロック", 12, 26, 60, 10},
    {103, K::ComboBox, "", 80, 24, 70, 80},
    {kText, K::GroupBox, "トレースバッファ使用率", 6, 42, 140, 46},
    {kText, K::Static, "リアルタイム", 12, 56, 56, 10},
    {105, K::ComboBox, "", 72, 54, 60, 60},
    {kText, K::Static, "通常", 12, 72, 56, 10},
    {106, K::ComboBox, "", 72, 70, 60, 60},
    {kText, K::GroupBox, "キャッシュ", 152, 42, 130, 46},
    {kText, K::Static, "命令", 158, 56, 40, 10},
    {107, K::ComboBox, "", 200, 54, 70, 60},
    {kText, K::Static, "データ", 158, 72, 40, 10},
    {108, K::ComboBox, "", 200, 70, 70, 60},
    {kText, K::GroupBox, "外部ブレーク", 6, 92, 276, 28},
    {109, K::RadioButton, "なし(NOEXT)", 12, 104, 70, 12},
    {110, K::RadioButton, "立下り(NEGA)", 90, 104, 70, 12},
    {111, K::RadioButton, "立上り(POSI)", 170, 104, 70, 12},
    {kText, K::GroupBox, "信号マスク", 6, 124, 276, 60},
    {112, K::CheckBox, "NMI0", 12, 136, 60, 12},
    {113, K::CheckBox, "NMI1", 80, 136, 60, 12},
    {114, K::CheckBox, "NMI2", 148, 136, 60, 12},
    {115, K::CheckBox, "CNMI0", 12, 152, 60, 12},
    {116, K::CheckBox, "CNMI1", 80, 152, 60, 12},
    {117, K::CheckBox, "CNMI2", 148, 152, 60, 12},
    {118, K::CheckBox, "RESET", 12, 168, 60, 12},
    {119, K::CheckBox, "HLDRQ", 80, 168, 60, 12},
    {120, K::CheckBox, "STOPZ", 148, 168, 60, 12},
    ORV_BUTTONS(120, 192),
};

// The bus width ids are not consecutive: 109, 110 and 111 are followed by 118 for BUS64. Code that
// reads or sets the choice has to name the four ids and cannot count up from 109. The ROM width is
// a second, independent choice, 126 or 127, in its own frame.
const DialogControlTemplate kEmulationRom[] = {
    {kText, K::Static, "エリア", 12, 10, 36, 10},
    {120, K::ComboBox, "", 52, 8, 60, 80},
    {121, K::CheckBox, "使用する", 124, 9, 60, 12},
    {kText, K::Static, "開始アドレス", 12, 30, 56, 10},
    {122, K::Edit, "", 72, 28, 60, 13},
    {kText, K::Static, "長さ", 140, 30, 24, 10},
    {123, K::Edit, "", 168, 28, 60, 13},
    {kText, K::Static, "ROMサイズ", 12, 48, 56, 10},
    {125, K::ComboBox, "", 72, 46, 60, 80},
    {kText, K::GroupBox, "ROM幅", 6, 64, 120, 28},
    {126, K::RadioButton, "ROM8", 12, 76, 50, 12},
    {127, K::RadioButton, "ROM16", 66, 76, 50, 12},
    {kText, K::GroupBox, "バス幅", 132, 64, 180, 28},
    {109, K::RadioButton, "BUS8", 138, 76, 40, 12},
    {110, K::RadioButton, "BUS16", 180, 76, 40, 12},
    {111, K::RadioButton, "BUS32", 222, 76, 40, 12},
    {118, K::RadioButton, "BUS64", 264, 76, 40, 12},
    {124, K::CheckBox, "書き込み可(WREN)", 12, 98, 100, 12},
    ORV_BUTTONS(150, 118),
};

// The button row sets the width here: 162 units starting at 12 end at 174, 6 short of the dialog's
// 180.
const DialogControlTemplate kBusTrace[] = {
    {101, K::CheckBox, "バストレース(ENABLE)", 12, 8, 110, 12},
    {kText, K::Static, "表示", 12, 28, 30, 10},
    {102, K::ComboBox, "", 46, 26, 110, 60},
    ORV_BUTTONS(12, 48),
};

// The list box on the left fills x 6 to 56, and the fields beside it start at 60. Two combo boxes
// carry the same label for a comparison: 123 stands next to the address, while 124 is inside the
// access frame below the data and its mask. Go by the id, not the label, when wiring them up. The
// rows hold no list entries, so the list box and the combo boxes get none from this table.
const DialogControlTemplate kEventPoints[] = {
    {118, K::ListBox, "", 6, 6, 50, 150},
    {119, K::CheckBox, "使用する", 64, 8, 60, 12},
    {kText, K::Static, "アドレス", 64, 28, 44, 10},
    {120, K::Edit, "", 112, 26, 60, 13},
    {kText, K::Static, "比較", 180, 28, 24, 10},
    {123, K::ComboBox, "", 208, 26, 60, 80},
    {127, K::CheckBox, "ASID", 64, 44, 44, 12},
    {128, K::Edit, "", 112, 43, 24, 13},
    {kText, K::GroupBox, "アクセス条件", 60, 62, 214, 80},
    {kText, K::Static, "データ", 66, 76, 40, 10},
    {121, K::Edit, "", 112, 74, 60, 13},
    {kText, K::Static, "マスク", 180, 76, 28, 10},
    {122, K::Edit, "", 208, 74, 60, 13},
    {kText, K::Static, "比較", 66, 94, 40, 10},
    {124, K::ComboBox, "", 112, 92, 60, 60},
    {kText, K::Static, "種別", 66, 110, 40, 10},
    {125, K::ComboBox, "", 112, 108, 60, 60},
    {kText, K::Static, "サイズ", 66, 126, 40, 10},
    {126, K::ComboBox, "", 112, 124, 60, 60},
    ORV_BUTTONS(112, 162),
};

// Events: the action list, the points that trigger the chosen action, the sequencer.
const DialogControlTemplate kEvents[] = {
    {126, K::ListBox, "", 6, 6, 70, 150},
    {kText, K::GroupBox, "実行イベント", 82, 4, 206, 56},
    {131, K::CheckBox, "IP1", 88, 16, 46, 12},
    {132, K::CheckBox, "IP2", 136, 16, 46, 12},
    {133, K::CheckBox, "IP3", 184, 16, 46, 12},
    {134, K::CheckBox, "IP4", 232, 16, 46, 12},
    {135, K::CheckBox, "IP5", 88, 30, 46, 12},
    {136, K::CheckBox, "IP6", 136, 30, 46, 12},
    {137, K::CheckBox, "IP7", 184, 30, 46, 12},
    {138, K::CheckBox, "IP8", 232, 30, 46, 12},
    {139, K::CheckBox, "IR1", 88, 44, 46, 12},
    {140, K::CheckBox, "IR2", 136, 44, 46, 12},
    {141, K::CheckBox, "IR3", 184, 44, 46, 12},
    {142, K::CheckBox, "IR4", 232, 44, 46, 12},
    {kText, K::GroupBox, "アクセスイベント", 82, 64, 206, 42},
    {143, K::CheckBox, "AP1", 88, 76, 46, 12},
    {144, K::CheckBox, "AP2", 136, 76, 46, 12},
    {145, K::CheckBox, "AP3", 184, 76, 46, 12},
    {146, K::CheckBox, "AP4", 232, 76, 46, 12},
    {147, K::CheckBox, "AR1", 88, 90, 46, 12},
    {148, K::CheckBox, "AR2", 136, 90, 46, 12},
    {149, K::CheckBox, "シーケンサ条件(SEQ)", 88, 110, 110, 12},
    {kText, K::GroupBox, "シーケンサ", 82, 126, 206, 46},
    {150, K::CheckBox, "使用する(FSEQ)", 88, 138, 80, 12},
    {151, K::ComboBox, "", 176, 137, 70, 60},
    {kText, K::Static, "パスカウント", 88, 156, 60, 10},
    {152, K::Edit, "", 152, 154, 40, 13},
    ORV_BUTTONS(126, 180),
};

#undef ORV_BUTTONS
#undef ORV_ACCESS_POINT
#undef ORV_DATA_TRACE

// Takes the array by reference so that the compiler deduces N; a plain pointer would not compile,
// which guards against a wrong length. It counts rows after macro expansion: kAccessBreaks is five
// lines of source but 41 controls, 18 for each point, 2 for the combination and 3 buttons.
template <size_t N>
constexpr uint16_t Count(const DialogControlTemplate (&)[N]) {
  // N is a size_t, while this count is 16 bits wide; a table of more than 65535 rows would wrap.
  return static_cast<uint16_t>(N);
}

// The width and height here and the ORV_BUTTONS position in the control table depend on each
// other, so change them together: for 134, 288 - 168 = 120 and 212 - 20 = 192. Each entry names
// its control array twice, once for the pointer and once for the count; both must be the same
// array, or a reader would run past the end or miss controls.
const DialogTemplate kDialogs[] = {
    {130, "ｱｸｾｽﾌﾞﾚｰｸﾎﾟｲﾝﾄの設定", 330, 244, false, kAccessBreaks, Count(kAccessBreaks)},
    {131, "ﾄﾚｰｽｱﾄﾞﾚｽ設定", 270, 212, false, kTraceAddress, Count(kTraceAddress)},
    {132, "ﾄﾚｰｽﾓｰﾄﾞの設定", 330, 304, false, kTraceMode, Count(kTraceMode)},
    {134, "CPU環境設定", 288, 212, false, kCpuEnvironment, Count(kCpuEnvironment)},
    {137, "ｴﾐｭﾚｰｼｮﾝROM設定", 318, 138, false, kEmulationRom, Count(kEmulationRom)},
    {147, "ﾊﾞｽﾄﾚｰｽﾓｰﾄﾞ設定", 180, 68, false, kBusTrace, Count(kBusTrace)},
    {550, "ｲﾍﾞﾝﾄﾎﾟｲﾝﾄの設定", 280, 182, false, kEventPoints, Count(kEventPoints)},
    {551, "ｲﾍﾞﾝﾄ設定", 294, 200, false, kEvents, Count(kEvents)},
};

}  // namespace

// Compares id with each entry in turn and gives a pointer into the constant table, which the
// caller may keep but must not free. The ids have gaps, so a number between two valid ones, such
// as 133, finds nothing.
const DialogTemplate* FindSettingsDialogTemplate(uint16_t id) {
  // By reference, since the address of the entry itself is returned; a copy would end with the
  // loop.
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  // FindFrontDialogTemplate answers an unknown id in the same way, so a caller can try one set of
  // dialogs after the other.
  return nullptr;
}

}  // namespace resources
