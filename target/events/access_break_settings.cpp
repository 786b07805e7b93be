/*
 * Edits, prints, clears and re-arms the probe's two access break points through one host copy,
 * gAccessBreaks. ReadBlock fetches and decodes the probe's bytes, the option table points the
 * console parser and the dialog at the decoded fields, and ApplyAccessBreaks merges the switches
 * and kinds into the block and writes it back whole. Remember snapshots the state once a read or
 * write has succeeded, and Restore goes back to that snapshot when a write is refused.
 * AccessBreakSettings picks the path by mode.
 */
#include "target/events/access_break_settings.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/coroutine.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/host/host_text.h"
#include "platform/probe/byte_codec.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

AccessBreakBlock gAccessBreaks;
bool gAccessBreaksValid = false;

namespace {

constexpr uint16_t kDialogId = 130;
constexpr uint16_t kHelpContext = 32;
// Serves as the item of a clear or a query and as the arg of a print, so it has to differ from 0,
// 1 and 2, which mean the header and the single points there.
constexpr uint32_t kBothPoints = 0xFFFFFFFF;
// As arg it turns a re-arm into a clear, and in the transfer mode it is the one value that asks
// whether a point is set; other values there give 0.
constexpr uint32_t kWhatSet = 2;

// Controls of a point: the first point's ids, the second's are 10 higher.
enum : uint16_t {
  kSwitchControl = 110, kAddressControl = 111, kAddressMaskControl = 112, kKindControl = 113,
  kDataControl = 114, kDataMaskControl = 115, kSizeControl = 116, kInvertControl = 117,
  // The combination belongs to both points, so its id is used as it stands and never goes through
  // ControlOf.
  kAsidControl = 118, kAsidValueControl = 119, kCombinationControl = 105,
};
// The first point's ids run from 110 to 119, so ten is the smallest step that keeps the second's,
// 120 to 129, from overlapping them.
constexpr uint16_t kPointControlStep = 10;

// Beside the block: whether each point is switched on, and the kind it takes when it is.
uint16_t gPointOn[2];
// Kept apart from the block's kind, which becomes QMX_ABP_OFF when a point is switched off: the
// chosen kind survives here until it is switched on again.
uint16_t gPointKind[2];
// The kind combo boxes of the open dialog have their entries.
bool gKindListFilled[2];
// The host copy as the probe had it when the command read it.
AccessBreakBlock gReadCopy;
// Belongs to the same snapshot as gReadCopy; restoring the block alone would leave the switches
// and kinds out of step with it.
uint16_t gReadOn[2], gReadKind[2];

// Indexed by the kind value, as kKindChoices is, so the order must follow the kind codes.
// PrintPoint tests the range before it indexes.
const char* const kKindNames[] = {"--", "IE", "DR", "DW", "DA"};
const char* const kKindChoices[] = {"", "命令実行(IE)", "ﾃﾞｰﾀﾘｰﾄﾞ(DR)", "ﾃﾞｰﾀﾗｲﾄ(DW)", "ﾃﾞｰﾀｱｸｾｽ(DA)"};
const char* const kCombinationNames[] = {"ABP1 OR ABP2", "ABP2 AFTER ABP1", "ABP1 AND ABP2"};
const char* const kInvertNames[] = {"None", "ADDR", "DATA", "BOTH"};

// Turns a zero-based point index into the start of its entry in raw; the per-point field offsets
// in Decode and Encode count from there.
const size_t kEntryOffsets[2] = {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2};

// Fills the named fields and leaves raw as it is, because Encode later lays the fields over those
// same bytes.
void Decode(AccessBreakBlock& b) {
  b.combination = qmx::get_u16(b.raw, QMX_ABP_COMBINATION);
  for (int i = 0; i < 2; ++i) {
    const uint8_t* e = b.raw + kEntryOffsets[i];
    AccessBreakPoint& p = b.points[i];
    p.kind = qmx::get_u16(e, QMX_ABP_KIND);
    p.asid = qmx::get_u16(e, QMX_ABP_ASID);
    p.address = qmx::get_u32(e, QMX_ABP_ADDRESS);
    p.addressMask = qmx::get_u32(e, QMX_ABP_ADDRESS_MASK);
    p.size = qmx::get_u16(e, QMX_ABP_ACCESS_SIZE);
    p.data = qmx::get_u32(e, QMX_ABP_DATA);
    p.dataMask = qmx::get_u32(e, QMX_ABP_DATA_MASK);
    p.invert = qmx::get_u16(e, QMX_ABP_INVERT);
  }
}

// Must match Decode field by field: a field that is decoded but not put back here would lose its
// edits, since the old bytes would be sent.
void Encode(AccessBreakBlock& b) {
  qmx::put_u16(b.raw, QMX_ABP_COMBINATION, b.combination);
  for (int i = 0; i < 2; ++i) {
    uint8_t* e = b.raw + kEntryOffsets[i];
    const AccessBreakPoint& p = b.points[i];
    qmx::put_u16(e, QMX_ABP_KIND, p.kind);
    qmx::put_u16(e, QMX_ABP_ASID, p.asid);
    qmx::put_u32(e, QMX_ABP_ADDRESS, p.address);
    qmx::put_u32(e, QMX_ABP_ADDRESS_MASK, p.addressMask);
    qmx::put_u16(e, QMX_ABP_ACCESS_SIZE, p.size);
    qmx::put_u32(e, QMX_ABP_DATA, p.data);
    qmx::put_u32(e, QMX_ABP_DATA_MASK, p.dataMask);
    qmx::put_u16(e, QMX_ABP_INVERT, p.invert);
  }
}

// Apart from ForgetAccessBreaks, which snapshots the cleared state, this runs only when host and
// probe agree. Called before a write is accepted, it would make Restore bring back values the
// probe never took.
void Remember() {
  gReadCopy = gAccessBreaks;
  std::memcpy(gReadOn, gPointOn, sizeof gReadOn);
  std::memcpy(gReadKind, gPointKind, sizeof gReadKind);
}

// Undoes edits made in place to the block, the switches and the kinds. gAccessBreaksValid is not
// part of the snapshot and keeps its value.
void Restore() {
  gAccessBreaks = gReadCopy;
  std::memcpy(gPointOn, gReadOn, sizeof gPointOn);
  std::memcpy(gPointKind, gReadKind, sizeof gPointKind);
}

// A point the probe has set is on with its kind; an unset one keeps the kind chosen before (an
// execution break when none was).
bool ReadBlock() {
  // A failure leaves before decoding, so the fields, the switches and the snapshot stay as they
  // were and the valid flag is not raised.
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_ACCESS_BREAK, gAccessBreaks.raw, 0)) != QMX_OK) return false;
  Decode(gAccessBreaks);
  gAccessBreaksValid = true;
  for (int i = 0; i < 2; ++i) {
    uint16_t kind = gAccessBreaks.points[i].kind;
    gPointOn[i] = kind != QMX_ABP_OFF ? 1 : 0;
    // If the probe reports 0 for a point last set to 3, gPointOn becomes 0 and gPointKind stays 3;
    // a gPointKind still at 0 is made QMX_ABP_EXECUTE by the next line. KindChoice relies on this
    // range when it indexes kKindChoices.
    if (kind >= QMX_ABP_EXECUTE && kind <= QMX_ABP_ANY) gPointKind[i] = kind;
    if (gPointKind[i] < QMX_ABP_EXECUTE || gPointKind[i] > QMX_ABP_ANY) gPointKind[i] = QMX_ABP_EXECUTE;
  }
  Remember();
  return true;
}

// Sends both points and the combination in a single call, so a change to one point resends the
// other as the host copy has it. The switches and gPointKind are not consulted here:
// points[i].kind must already hold the result.
bool WriteBlock() {
  Encode(gAccessBreaks);
  return CheckEmuResult(EmuSetDataEx(QMX_KIND_ACCESS_BREAK, gAccessBreaks.raw, QMX_ACCESS_BREAK_SIZE)) == QMX_OK;
}

// Table args count the points from 1 and the arrays from 0: 2 gives index 1, anything else index
// 0.
int PointOf(uint32_t arg) { return arg == 2 ? 1 : 0; }
// The kind box, for example, is 113 + 0 * 10 = 113 for the first point and 113 + 1 * 10 = 123 for
// the second.
constexpr uint16_t ControlOf(int point, uint16_t firstPointId) {
  return static_cast<uint16_t>(firstPointId + point * kPointControlStep);
}

// The data, its mask and the size mean nothing to an execution break.
void ShowKindControls(DialogControls& dialog, int point) {
  // Takes the switch from its check box but the kind from gPointKind, so KindChoice has to store a
  // new selection before it calls this.
  bool data = dialog.IsChecked(ControlOf(point, kSwitchControl)) && gPointKind[point] != QMX_ABP_EXECUTE;
  for (uint16_t id : {kDataControl, kDataMaskControl, kSizeControl}) dialog.EnableControl(ControlOf(point, id), data);
}

// ABP1 and ABP2: the point's switch.
int PointSwitch(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
// The point's kind as a combo box of the dialog.
int KindChoice(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int ApplyAccessBreaks(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// n is the number the user types and i the array index, so n must be i + 1: the callbacks receive
// n while the value pointers use i. An item added or removed here also changes kPointItems, by
// which PointSwitch multiplies.
#define ORV_ACCESS_POINT(n, i, switchFlags)                                                                        \
  {"ABP" #n, ControlOf(i, kSwitchControl), nullptr, OPT_CALLBACK_STORE, switchFlags, nullptr, PointSwitch, n,       \
   nullptr},                                                                                                       \
      {nullptr, ControlOf(i, kAddressControl), nullptr, OPT_HEX32, 0, &gAccessBreaks.points[i].address, nullptr, 0, \
       nullptr},                                                                                                   \
      {nullptr, ControlOf(i, kAddressMaskControl), nullptr, OPT_HEX32, 0, &gAccessBreaks.points[i].addressMask,     \
       nullptr, 0, nullptr},                                                                                       \
      {nullptr, ControlOf(i, kDataControl), nullptr, OPT_HEX32, 0, &gAccessBreaks.points[i].data, nullptr, 0,       \
       nullptr},                                                                                                   \
      {nullptr, ControlOf(i, kDataMaskControl), nullptr, OPT_HEX32, 0, &gAccessBreaks.points[i].dataMask, nullptr, \
       0, nullptr},                                                                                                \
      {nullptr, ControlOf(i, kKindControl), nullptr, OPT_CALLBACK_SELECT, 0, nullptr, KindChoice, n, nullptr},     \
      {"/B", ControlOf(i, kSizeControl), "BYTE", OPT_CHOICE16, 0, &gAccessBreaks.points[i].size, nullptr, 1,       \
       nullptr},                                                                                                   \
      {"/W", ControlOf(i, kSizeControl), "WORD", OPT_CHOICE16, 0, &gAccessBreaks.points[i].size, nullptr, 2,       \
       nullptr},                                                                                                   \
      {"/D", ControlOf(i, kSizeControl), "DWORD", OPT_CHOICE16, 0, &gAccessBreaks.points[i].size, nullptr, 4,      \
       nullptr},                                                                                                   \
      {"/A", ControlOf(i, kSizeControl), "ALL", OPT_CHOICE16, 0, &gAccessBreaks.points[i].size, nullptr, 0xFFFF,   \
       nullptr},                                                                                                   \
      {"!INV", ControlOf(i, kInvertControl), "ﾅｼ", OPT_CHOICE16, 0, &gAccessBreaks.points[i].invert, nullptr, 0,   \
       nullptr},                                                                                                   \
      {"INVA", ControlOf(i, kInvertControl), "ｱﾄﾞﾚｽ", OPT_CHOICE16, 0, &gAccessBreaks.points[i].invert, nullptr, 1, \
       nullptr},                                                                                                   \
      {"INVD", ControlOf(i, kInvertControl), "ﾃﾞｰﾀ", OPT_CHOICE16, 0, &gAccessBreaks.points[i].invert, nullptr, 2,  \
       nullptr},                                                                                                   \
      {"INVB", ControlOf(i, kInvertControl), "ｱﾄﾞﾚｽ&ﾃﾞｰﾀ", OPT_CHOICE16, 0, &gAccessBreaks.points[i].invert,        \
       nullptr, 3, nullptr},                                                                                       \
      {"ASID", ControlOf(i, kAsidControl), nullptr, OPT_OFF16, OPTF_TAKES_NEXT,                                     \
       &gAccessBreaks.points[i].asid, nullptr, 0xFFFF, nullptr},                                                   \
      {nullptr, ControlOf(i, kAsidValueControl), nullptr, OPT_HEX16, 0, &gAccessBreaks.points[i].asid, nullptr, 2, \
       nullptr},                                                                                                   \
      {"IE", 0, nullptr, OPT_RADIO16, 0, &gPointKind[i], nullptr, QMX_ABP_EXECUTE, nullptr},                       \
      {"DR", 0, nullptr, OPT_RADIO16, 0, &gPointKind[i], nullptr, QMX_ABP_READ, nullptr},                          \
      {"DW", 0, nullptr, OPT_RADIO16, 0, &gPointKind[i], nullptr, QMX_ABP_WRITE, nullptr},                         \
      {"DA", 0, nullptr, OPT_RADIO16, 0, &gPointKind[i], nullptr, QMX_ABP_ANY, nullptr},                           \
      {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr}

// Each point: its switch, then its values in the order a console line gives them.
constexpr uint16_t kPointItems = 21;
// Item 0 of a point is its switch, so its address is table index 1 for the first point and 1 * 21
// + 1 = 22 for the second.
constexpr uint16_t kFirstValueOfPoint = 1;

// The two points' items must come first and in this order, since PointSwitch computes table
// positions from the point index. The OK item stands behind all the items whose values it writes.
OptionItem gTable[] = {
    ORV_ACCESS_POINT(1, 0, 0),
    ORV_ACCESS_POINT(2, 1, OPTF_RUN_END),
    {"OR", kCombinationControl, "ABP1 OR ABP2", OPT_CHOICE16, OPTF_RUN_END, &gAccessBreaks.combination, nullptr,
     QMX_ABP_OR, nullptr},
    {"AFTER", kCombinationControl, "ABP2 AFTER ABP1", OPT_CHOICE16, 0, &gAccessBreaks.combination, nullptr,
     QMX_ABP_AFTER, nullptr},
    {"AND", kCombinationControl, "ABP1 AND ABP2", OPT_CHOICE16, 0, &gAccessBreaks.combination, nullptr, QMX_ABP_AND,
     nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyAccessBreaks, 0, nullptr},
};
#undef ORV_ACCESS_POINT
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];
// Two runs of 21 items, three combination keywords and the OK item make 46. A macro changed
// without its count stops the build here instead of sending the parser to the wrong item.
static_assert(kCount == 2 * kPointItems + 4);
bool gLabelsConverted = false;

// Serves both front ends: with a dialog the check box gives the state, without one the parsed
// keyword does, through gOptionPositive. Only gPointOn changes here; the block's kind follows in
// ApplyAccessBreaks.
int PointSwitch(DialogControls* dialog, uint32_t item, int mode, uint32_t arg) {
  const int point = PointOf(arg);
  const uint16_t id = ControlOf(point, kSwitchControl);
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      dialog->SetCheck(id, gPointOn[point] != 0);
      return kSettingsRunDependency;
    case SETTINGS_NOTIFY:
      gPointOn[point] = dialog->IsChecked(id) ? 1 : 0;
      return kSettingsFailed;  // shown again: the switch enables the point's controls
    case SETTINGS_APPLY:
      if (dialog) {
        gPointOn[point] = dialog->IsChecked(id) ? 1 : 0;
        return 1;
      }
      gPointOn[point] = gOptionPositive;
      // The values that follow are this point's.
      if (gOptionPositive) MoveOptionParseTo(static_cast<uint16_t>(point * kPointItems + kFirstValueOfPoint), true);
      return 1;
    default:
      return 1;
  }
}

int KindChoice(DialogControls* dialog, uint32_t item, int mode, uint32_t arg) {
  // On the console the IE, DR, DW and DA items store into gPointKind directly, so nothing is left
  // to do here.
  if (!dialog) return 1;
  const int point = PointOf(arg);
  const uint16_t id = ControlOf(point, kKindControl);
  switch (mode) {
    case SETTINGS_INIT_CONTROL: {
      // Initialisation can run again in an open dialog, as after a click on the point's switch;
      // without the flag the entries would be added twice.
      if (!gKindListFilled[point]) {
        for (uint16_t kind = QMX_ABP_EXECUTE; kind <= QMX_ABP_ANY; ++kind)
          dialog->AddChoice(id, host::Cp932Literal(kKindChoices[kind]));
        gKindListFilled[point] = true;
      }
      dialog->SelectChoice(id, host::Cp932Literal(kKindChoices[gPointKind[point]]));
      ShowKindControls(*dialog, point);
      return 1;
    }
    case SETTINGS_NOTIFY:
    case SETTINGS_APPLY: {
      char chosen[64];
      // The selection is turned back into a kind by its text, so the comparison uses the same
      // conversion as the entries that were added. If no text matches, gPointKind keeps its value.
      dialog->GetSelectedChoice(id, chosen, sizeof chosen);
      for (uint16_t kind = QMX_ABP_EXECUTE; kind <= QMX_ABP_ANY; ++kind)
        if (std::strcmp(chosen, host::Cp932Literal(kKindChoices[kind])) == 0) gPointKind[point] = kind;
      if (mode == SETTINGS_NOTIFY) ShowKindControls(*dialog, point);
      return 1;
    }
    default:
      return 1;
  }
}

int ApplyAccessBreaks(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  for (int i = 0; i < 2; ++i) {
    AccessBreakPoint& p = gAccessBreaks.points[i];
    // Joins switch and kind into the one value the probe gets: switched on with kind 3 gives 3,
    // switched off gives QMX_ABP_OFF while gPointKind keeps the 3.
    p.kind = gPointOn[i] ? gPointKind[i] : static_cast<uint16_t>(QMX_ABP_OFF);
    // An execution break gets an even address, so 0x1235 becomes 0x1234; the data kinds keep an
    // odd one, which a byte access can have.
    if (p.kind == QMX_ABP_EXECUTE) p.address &= ~1u;
  }
  if (WriteBlock()) {
    Remember();
    return 1;
  }
  // The probe kept what it had: so does the host copy, which the next run would arm.
  Restore();
  return 0;
}

void PrintPoint(int i) {
  const AccessBreakPoint& p = gAccessBreaks.points[i];
  // A kind beyond the name table prints as an off row, which also keeps the index into kKindNames
  // in range.
  if (p.kind == QMX_ABP_OFF || p.kind > QMX_ABP_ANY) {
    ConsolePrintf(" %d   -- -------- --------  -- -------- --------  -----  ----\n", i + 1);
    return;
  }
  ConsolePrintf(" %d   %s %08X %08X", i + 1, kKindNames[p.kind], p.address, p.addressMask);
  if (p.asid == 0xFFFF)
    ConsolePutString("  -- ");
  else
    ConsolePrintf("  %02X ", p.asid);
  // Both branches print 26 characters, 17 for data and mask and 9 for the size, so that the invert
  // column lines up.
  if (p.kind == QMX_ABP_EXECUTE) {
    ConsolePutString("-------- --------  -----  ");
  } else {
    ConsolePrintf("%08X %08X", p.data, p.dataMask);
    // A size other than 1, 2 or 4 prints as ALL, 0xFFFF among them.
    const char* size = p.size == 1 ? "BYTE " : p.size == 2 ? "WORD " : p.size == 4 ? "DWORD" : nullptr;
    if (size)
      ConsolePrintf("  %s  ", size);
    else
      ConsolePutString("  ALL    ");
  }
  // The mask keeps the index within the four names; an invert of 5, for instance, would show as
  // ADDR.
  ConsolePrintf("%s\n", kInvertNames[p.invert & 3]);
}

// Prints the host copy without asking the probe. An arg that names neither the header nor a point
// prints nothing and still returns 1.
int Print(uint32_t arg) {
  if (gInConsole && arg == kBothPoints) {
    uint16_t c = gAccessBreaks.combination;
    ConsolePrintf("\nMode  = %s\n", c <= QMX_ABP_AND ? kCombinationNames[c] : "?");
  }
  if (arg == kBothPoints || arg == 0) ConsolePutString("ABP Kind    Addr/Mask     ASID    Data/Mask     AccsSz Invert\n");
  if (arg == kBothPoints || arg == 1) PrintPoint(0);
  if (arg == kBothPoints || arg == 2) PrintPoint(1);
  return 1;
}

// A copy that has not been read counts as nothing set. The item is tested before it is used, so
// the index passed on is 0 or 1.
bool PointSet(uint32_t item) {
  if (!gAccessBreaksValid) return false;
  auto set = [](int i) { return gAccessBreaks.points[i].kind != QMX_ABP_OFF; };
  if (item == kBothPoints) return set(0) || set(1);
  return (item == 1 || item == 2) && set(static_cast<int>(item) - 1);
}

int ClearPoints(uint32_t item) {
  // The block is written whole, so it must hold the probe's values first: clearing point 1 from a
  // blank copy would wipe point 2 as well.
  if (!gAccessBreaksValid && !ReadBlock()) return 0;
  for (int i = 0; i < 2; ++i) {
    if (item != kBothPoints && item != static_cast<uint32_t>(i + 1)) continue;
    gPointOn[i] = 0;
    gAccessBreaks.points[i].kind = QMX_ABP_OFF;
  }
  if (!WriteBlock()) {
    Restore();
    return 0;
  }
  Remember();
  return 1;
}

int PrintBoth() { return Print(kBothPoints); }

// The last callback clears the fill flags: a newly opened dialog has empty combo boxes, and flags
// left over from the one before would stop KindChoice from filling them.
const SettingsForm kForm = {
    ReadBlock, kCount, gTable, PrintBoth, kDialogId, kHelpContext, Restore,
    [] { gKindListFilled[0] = gKindListFilled[1] = false; },
};

}  // namespace

int AccessBreakSettings(DialogControls*, uint32_t item, int mode, uint32_t arg) {
  // Stands ahead of the mode switch so that the labels are converted before the form uses the
  // table.
  ConvertOptionLabels(gTable, kCount, &gLabelsConverted);
  switch (mode) {
    case SETTINGS_CONSOLE:
    case SETTINGS_DIALOG: return RunSettingsForm(kForm, mode);
    case SETTINGS_PRINT: return Print(arg);
    case SETTINGS_REARM:
      if (arg == kWhatSet) return ClearPoints(item);
      // Without a valid copy there is nothing to re-arm and the call succeeds; writing the blank
      // block would switch off points the probe may hold.
      return gAccessBreaksValid ? (WriteBlock() ? 1 : 0) : 1;
    case SETTINGS_TRANSFER: return arg == kWhatSet && PointSet(item) ? 1 : 0;
    default: return 1;
  }
}

void ForgetAccessBreaks() {
  gAccessBreaks = AccessBreakBlock{};
  gAccessBreaksValid = false;
  gPointOn[0] = gPointOn[1] = 0;
  gPointKind[0] = gPointKind[1] = QMX_ABP_EXECUTE;
  // The snapshot is replaced too, otherwise a later Restore would bring back settings from before
  // the initialisation.
  Remember();
}
