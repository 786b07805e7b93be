/*
 * Edits the probe's hardware event points, held in one array with the execution points first and
 * the access points after them. Read fetches and decodes the block, and Bind aims a single set of
 * value items at the fields of one slot, so the same table rows serve whichever point is selected.
 * On the command line a point name reaches SelectPoint, which rebinds those items for the values
 * that follow; in the dialog a choice in the point list does the same. ApplyPoints encodes the
 * array and sends the whole block, and Print lists the points the probe has.
 */
#include <cstdio>
#include <cstring>

#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/probe/byte_codec.h"
#include "target/events/event_resources.h"
#include "target/events/event_settings.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

namespace {

constexpr uint16_t kDialogId = 550;
constexpr uint16_t kHelpContext = 72;

// asid is 0xFFFF when no ASID is set, and dataCompare is 0 for a match and 1 for a mismatch. data,
// dataMask, dataCompare, kind and size can be edited for access points only; Bind disables their
// items for execution points.
struct EventPoint {
  uint16_t inUse;
  uint32_t address;
  uint16_t asid, compare, kind;
  uint32_t data, dataMask;
  uint16_t dataCompare, size;
};

constexpr int kExecutionSlots = QMX_EVP_EXECUTION_SLOTS;
constexpr int kAccessSlots = QMX_EVP_ACCESS_SLOTS;
constexpr int kPointSlots = kExecutionSlots + kAccessSlots;

// A slot number alone identifies a point, whatever its kind. The array always has room for the
// maximum of both kinds; PointExists tells which slots the probe really has.
struct EventPointBlock {
  EventPoint points[kPointSlots];  // the execution points, then the access points
  uint8_t raw[QMX_EVENT_POINTS_SIZE];
};
EventPointBlock gBlock;
// Where the values of a point the probe does not have go.
EventPoint gNowhere;

// Slots count through both kinds, but the raw block has a separate area for each. With 16
// execution slots, slot 17 is the second access record, at QMX_EVP_ACCESS + 1 * QMX_EVP_SIZE.
size_t OffsetOf(int slot) {
  return slot < kExecutionSlots ? QMX_EVP_EXECUTION + slot * QMX_EVP_SIZE
                                : QMX_EVP_ACCESS + (slot - kExecutionSlots) * QMX_EVP_SIZE;
}

// Decodes the slots the probe lacks as well, because Encode writes every slot and would otherwise
// put stale values over their records.
void Decode() {
  for (int slot = 0; slot < kPointSlots; ++slot) {
    const uint8_t* e = gBlock.raw + OffsetOf(slot);
    EventPoint& p = gBlock.points[slot];
    p.inUse = qmx::get_u16(e, QMX_EVP_IN_USE);
    p.address = qmx::get_u32(e, QMX_EVP_ADDRESS);
    p.asid = qmx::get_u16(e, QMX_EVP_ASID);
    p.compare = qmx::get_u16(e, QMX_EVP_COMPARE);
    p.kind = qmx::get_u16(e, QMX_EVP_ACCESS_KIND);
    p.data = qmx::get_u32(e, QMX_EVP_DATA);
    p.dataMask = qmx::get_u32(e, QMX_EVP_DATA_MASK);
    p.dataCompare = qmx::get_u16(e, QMX_EVP_DATA_COMPARE);
    p.size = qmx::get_u16(e, QMX_EVP_ACCESS_SIZE);
  }
}

// Replaces only the fields named here, so any other bytes of a record stay as the last read left
// them. The field list must match the one in Decode.
void Encode() {
  for (int slot = 0; slot < kPointSlots; ++slot) {
    uint8_t* e = gBlock.raw + OffsetOf(slot);
    const EventPoint& p = gBlock.points[slot];
    qmx::put_u16(e, QMX_EVP_IN_USE, p.inUse);
    qmx::put_u32(e, QMX_EVP_ADDRESS, p.address);
    qmx::put_u16(e, QMX_EVP_ASID, p.asid);
    qmx::put_u16(e, QMX_EVP_COMPARE, p.compare);
    qmx::put_u16(e, QMX_EVP_ACCESS_KIND, p.kind);
    qmx::put_u32(e, QMX_EVP_DATA, p.data);
    qmx::put_u32(e, QMX_EVP_DATA_MASK, p.dataMask);
    qmx::put_u16(e, QMX_EVP_DATA_COMPARE, p.dataCompare);
    qmx::put_u16(e, QMX_EVP_ACCESS_SIZE, p.size);
  }
}

// Slot numbers are int and the probe's counts unsigned; the casts keep the comparisons below
// signed.
int ExecutionPoints() { return static_cast<int>(gExecutionEventPoints); }
int AccessPoints() { return static_cast<int>(gAccessEventPoints); }
// Each kind counts from its own start. With 8 execution and 4 access points and 16 execution
// slots, slots 0 to 7 and 16 to 19 exist, while 8 to 15 do not.
bool PointExists(int slot) {
  return slot < kExecutionSlots ? slot < ExecutionPoints() : slot - kExecutionSlots < AccessPoints();
}

enum : uint16_t {
  kPointList = 118, kInUseControl = 119, kAddressControl = 120, kDataControl = 121, kDataMaskControl = 122,
  kCompareControl = 123, kDataCompareControl = 124, kKindControl = 125, kSizeControl = 126, kAsidControl = 127,
  kAsidValueControl = 128,
};

// gTable stores the addresses of both functions, and SelectPoint in turn depends on the table's
// layout, so the declarations have to come first.
int SelectPoint(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int ApplyPoints(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// number counts from 1 through both kinds and SelectPoint takes 1 off: AP1 carries 17 and becomes
// slot 16. Only IP1 carries the id of the point list; the other names have no control.
#define ORV_POINT(name, number, id) \
  {name, id, nullptr, OPT_CALLBACK_STORE, 0, nullptr, SelectPoint, number, nullptr}
// The target is null here and stays so until Bind sets it.
#define ORV_VALUE(keyword, id, label, type, flags, aux) {keyword, id, label, type, flags, nullptr, nullptr, aux, nullptr}

// The items from kFirstValueItem on stand for the selected point's fields.
constexpr uint16_t kFirstValueItem = 24;
// Bind relies on this order: the 24 point names fill the places before kFirstValueItem, and the
// last two items are the group end and the apply callback. A value item added between them also
// needs a case in Bind, or its target remains null.
OptionItem gTable[] = {
    ORV_POINT("IP1", 1, kPointList), ORV_POINT("IP2", 2, 0),   ORV_POINT("IP3", 3, 0),   ORV_POINT("IP4", 4, 0),
    ORV_POINT("IP5", 5, 0),          ORV_POINT("IP6", 6, 0),   ORV_POINT("IP7", 7, 0),   ORV_POINT("IP8", 8, 0),
    ORV_POINT("IP9", 9, 0),          ORV_POINT("IP10", 10, 0), ORV_POINT("IP11", 11, 0), ORV_POINT("IP12", 12, 0),
    ORV_POINT("IP13", 13, 0),        ORV_POINT("IP14", 14, 0), ORV_POINT("IP15", 15, 0), ORV_POINT("IP16", 16, 0),
    ORV_POINT("AP1", 17, 0),         ORV_POINT("AP2", 18, 0),  ORV_POINT("AP3", 19, 0),  ORV_POINT("AP4", 20, 0),
    ORV_POINT("AP5", 21, 0),         ORV_POINT("AP6", 22, 0),  ORV_POINT("AP7", 23, 0),  ORV_POINT("AP8", 24, 0),
    ORV_VALUE(nullptr, kInUseControl, nullptr, OPT_BITS16, OPTF_ENABLES_NEXT, 1),
    ORV_VALUE(nullptr, kAddressControl, nullptr, OPT_HEX32, 0, 0),
    ORV_VALUE(nullptr, kDataControl, nullptr, OPT_HEX32, 0, 0),
    ORV_VALUE(nullptr, kDataMaskControl, nullptr, OPT_HEX32, 0, 0),
    ORV_VALUE("EQ", kCompareControl, "== EQ", OPT_CHOICE16, 0, QMX_EVC_EQ),
    ORV_VALUE("LT", kCompareControl, " > LT", OPT_CHOICE16, 0, QMX_EVC_LT),
    ORV_VALUE("GT", kCompareControl, " < GT", OPT_CHOICE16, 0, QMX_EVC_GT),
    ORV_VALUE("ON", kCompareControl, "   ON", OPT_CHOICE16, 0, QMX_EVC_ON),
    ORV_VALUE("NE", kCompareControl, "!= NE", OPT_CHOICE16, 0, QMX_EVC_NE),
    ORV_VALUE("GE", kCompareControl, "<= GE", OPT_CHOICE16, 0, QMX_EVC_GE),
    ORV_VALUE("LE", kCompareControl, ">= LE", OPT_CHOICE16, 0, QMX_EVC_LE),
    ORV_VALUE("MT", kDataCompareControl, "一致", OPT_CHOICE16, 0, 0),
    ORV_VALUE("UN", kDataCompareControl, "不一致", OPT_CHOICE16, 0, 1),
    ORV_VALUE("RD", kKindControl, "ﾘｰﾄﾞ", OPT_CHOICE16, 0, QMX_EVA_READ),
    ORV_VALUE("WR", kKindControl, "ﾗｲﾄ", OPT_CHOICE16, 0, QMX_EVA_WRITE),
    ORV_VALUE("ACC", kKindControl, "ｱｸｾｽ", OPT_CHOICE16, 0, QMX_EVA_ANY),
    ORV_VALUE("/A", kSizeControl, "全ｻｲｽﾞ", OPT_CHOICE16, 0, QMX_SIZE_ANY),
    ORV_VALUE("/B", kSizeControl, "ﾊﾞｲﾄ", OPT_CHOICE16, 0, 1),
    ORV_VALUE("/W", kSizeControl, "ﾊｰﾌﾜｰﾄﾞ", OPT_CHOICE16, 0, 2),
    ORV_VALUE("/D", kSizeControl, "ﾜｰﾄﾞ", OPT_CHOICE16, 0, 4),
    ORV_VALUE("ASID", kAsidControl, nullptr, OPT_OFF16, OPTF_TAKES_NEXT, 0xFFFF),
    ORV_VALUE(nullptr, kAsidValueControl, nullptr, OPT_HEX16, 0, 2),
    ORV_VALUE(nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP | OPTF_RUN_END, 0),
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyPoints, 0, nullptr},
};
#undef ORV_POINT
#undef ORV_VALUE
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];
// The address is the second value item, right after the in-use check, which puts it at index 25.
constexpr uint16_t kAddressItem = kFirstValueItem + 1;
bool gLabelsConverted = false;

// The slot the value items are bound to. Each successful Read sets it back to 0 through Bind.
int gSelected = 0;
bool gListFilled = false;

// The value items bound to a point: what each field is, and whether an execution point has it.
void Bind(int slot) {
  gSelected = slot;
  // A point the probe lacks gets the scratch record, so its values can still be parsed and stored
  // without changing the block that is sent.
  EventPoint& p = PointExists(slot) ? gBlock.points[slot] : gNowhere;
  const bool access = slot >= kExecutionSlots;
  // Stops short of the group end and the apply item, which stand for no field.
  for (uint16_t i = kFirstValueItem; i < kCount - 2; ++i) {
    OptionItem& item = gTable[i];
    void* field = nullptr;
    // Access only is the starting assumption; the fields that both kinds have clear it in their
    // case.
    bool accessOnly = true;
    switch (item.controlId) {
      case kInUseControl: field = &p.inUse; accessOnly = false; break;
      case kAddressControl: field = &p.address; accessOnly = false; break;
      case kCompareControl: field = &p.compare; accessOnly = false; break;
      // Two items share this field: the off item stands for the value 0xFFFF, the other for an
      // ASID number.
      case kAsidControl:
      case kAsidValueControl: field = &p.asid; accessOnly = false; break;
      case kDataControl: field = &p.data; break;
      case kDataMaskControl: field = &p.dataMask; break;
      case kDataCompareControl: field = &p.dataCompare; break;
      case kKindControl: field = &p.kind; break;
      case kSizeControl: field = &p.size; break;
      default: break;
    }
    item.target = field;
    // Touches the disabled bit alone. The in-use and ASID items carry OPTF_ENABLES_NEXT and
    // OPTF_TAKES_NEXT, which must survive each rebinding.
    item.flags = static_cast<uint8_t>((item.flags & ~OPTF_DISABLED) | (accessOnly && !access ? OPTF_DISABLED : 0));
  }
}

// Slot 0 is EVI1 and the first access slot EVA1. SelectPoint finds the slot again by comparing
// these names, so they must stay different for every slot.
void PointName(int slot, char* out, size_t size) {
  if (slot < kExecutionSlots)
    std::snprintf(out, size, "EVI%d", slot + 1);
  else
    std::snprintf(out, size, "EVA%d", slot - kExecutionSlots + 1);
}

int SelectPoint(DialogControls* dialog, uint32_t item, int mode, uint32_t number) {
  const int slot = static_cast<int>(number) - 1;
  // Without a dialog the point was named on the command line.
  if (!dialog) {
    if (mode != SETTINGS_APPLY) return 1;
    Bind(slot);
    // The sign of the option decides whether the point is put in use or freed; an absent point has
    // no flag to set.
    if (PointExists(slot)) gBlock.points[slot].inUse = gOptionPositive;
    // Only a point being set takes values, so the parse goes on at its address. A freed point
    // needs none.
    if (gOptionPositive) MoveOptionParseTo(kAddressItem, false);
    return 1;
  }
  // The low 16 bits are the control id. Only the point list is served here; anything else returns
  // at once.
  if ((item & 0xFFFF) != kPointList) return 1;
  char name[16];
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      // A second init of the same dialog must not add the names again. EventPointSettings gives
      // the form a function that clears the flag.
      if (!gListFilled) {
        for (int s = 0; s < kPointSlots; ++s) {
          if (!PointExists(s)) continue;
          PointName(s, name, sizeof name);
          dialog->AddChoice(kPointList, name);
        }
        gListFilled = true;
      }
      PointName(gSelected, name, sizeof name);
      dialog->SelectChoice(kPointList, name);
      return 1;
    case SETTINGS_NOTIFY: {
      char chosen[16];
      dialog->GetSelectedChoice(kPointList, chosen, sizeof chosen);
      // The list holds existing points only, so a row is not a slot: with 8 execution points EVA1
      // is the ninth name added, yet it is slot 16. Hence the search by name.
      for (int s = 0; s < kPointSlots; ++s) {
        PointName(s, name, sizeof name);
        if (PointExists(s) && std::strcmp(chosen, name) == 0) Bind(s);
      }
      return kSettingsFailed;  // every control shows the chosen point
    }
    default:
      return 1;
  }
}

int ApplyPoints(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  // A slot the probe lacks must not be sent as in use, whatever its record held. This has to
  // happen before Encode copies the flags into raw.
  for (int slot = 0; slot < kPointSlots; ++slot)
    if (!PointExists(slot)) gBlock.points[slot].inUse = 0;
  Encode();
  // The whole block goes out in one call, so the changes to several points are applied together.
  return CheckEmuResult(EmuSetDataEx(QMX_KIND_EVENT_POINTS, gBlock.raw, QMX_EVENT_POINTS_SIZE)) == QMX_OK ? 1 : 0;
}

// An execution point compares its address only: it matches any access of any size.
bool Read() {
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_EVENT_POINTS, gBlock.raw, 0)) != QMX_OK) return false;
  Decode();
  // The fixed values go into the decoded array, from where the next Encode sends them. They are
  // set here because the items for kind, mask and size are disabled for execution points.
  for (int slot = 0; slot < ExecutionPoints(); ++slot) {
    EventPoint& p = gBlock.points[slot];
    p.kind = QMX_EVA_ANY;
    p.dataMask = 0xFFFFFFFF;
    p.size = QMX_SIZE_ANY;
  }
  // The value items have no target until a point is bound, so this must happen before the form
  // uses the table.
  Bind(0);
  return true;
}

const char* const kCompareNames[] = {"EQ", "LT", "GT", "ON", "NE", "GE", "LE"};
const char* CompareName(uint16_t c) { return c < 7 ? kCompareNames[c] : "??"; }

// 0xFFFF is the value that the ASID item stands for when the ASID is off.
void PrintAsid(uint16_t asid) {
  if (asid == 0xFFFF)
    ConsolePutString(" --");
  else
    ConsolePrintf(" %02X", asid);
}

// Both tables number their points from 1 and go only as far as the probe's count. A free point
// keeps its row, filled with dashes, so the numbers still match the option names.
int Print() {
  ConsolePutString("\nEVI Address Asid Cmp\n");
  for (int slot = 0; slot < ExecutionPoints(); ++slot) {
    const EventPoint& p = gBlock.points[slot];
    if (!p.inUse) {
      ConsolePrintf("%2d  -------- --  --\n", slot + 1);
      continue;
    }
    ConsolePrintf("%2d  %08X", slot + 1, p.address);
    PrintAsid(p.asid);
    ConsolePrintf("  %s\n", CompareName(p.compare));
  }
  ConsolePutString("EVA Address Asid Cmp    Data/Mask     Kind Size DataCmp\n");
  for (int n = 0; n < AccessPoints(); ++n) {
    // Access points begin at kExecutionSlots, the fixed size of the first part, and not at the
    // number of execution points the probe has.
    const EventPoint& p = gBlock.points[kExecutionSlots + n];
    if (!p.inUse) {
      ConsolePrintf("%2d  -------- --  -- -------- --------  --   --   --\n", n + 1);
      continue;
    }
    ConsolePrintf("%2d  %08X", n + 1, p.address);
    PrintAsid(p.asid);
    ConsolePrintf("  %s %08X %08X", CompareName(p.compare), p.data, p.dataMask);
    ConsolePrintf("  %s", p.kind == QMX_EVA_READ ? "RD " : p.kind == QMX_EVA_WRITE ? "WR " : "ACC");
    // Sizes are in bytes; a value other than 1, 2 or 4 prints as ALL.
    const char* size = p.size == 1 ? "BYTE " : p.size == 2 ? "HWORD" : p.size == 4 ? "WORD " : nullptr;
    if (size)
      ConsolePrintf(" %s", size);
    else
      ConsolePutString(" ALL  ");
    ConsolePrintf(" %s\n", p.dataCompare ? "UNMATCH" : "MATCH");
  }
  return 1;
}

}  // namespace

int EventPointSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  ConvertOptionLabels(gTable, kCount, &gLabelsConverted);
  // The function at the end clears gListFilled, so that the empty list of a new dialog gets its
  // names.
  static const SettingsForm form = {Read, kCount, gTable, Print, kDialogId, kHelpContext, nullptr,
                                    [] { gListFilled = false; }};
  return RunSettingsForm(form, mode);
}
