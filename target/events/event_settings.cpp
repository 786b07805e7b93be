/*
 * Edits which event points trigger each probe action, such as a break, trace start or external
 * output, along with the sequencer settings. gActions is the working copy and gReadCopy the state
 * last read from or accepted by the probe, to which a failed Write or a Restore returns. Bind aims
 * the shared point items at the masks of one action, and SelectAction calls it when an action is
 * named or chosen. Outside the form, EventSettings can also print the actions, send them again,
 * and test or clear the break action.
 */
#include "target/events/event_settings.h"

#include <algorithm>
#include <cstring>

#include "engine/coroutine.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/host/host_text.h"
#include "platform/probe/byte_codec.h"
#include "target/events/event_resources.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

namespace {

constexpr uint16_t kDialogId = 551;
constexpr uint16_t kHelpContext = 62;
constexpr uint32_t kEverything = 0xFFFFFFFF;
// With this argument a rearm clears the break action and a transfer tells whether one is set.
constexpr uint32_t kWhatSet = 2;

constexpr int kActions = 11;
// The block has 16 action slots, of which the first 11 are offered here. The other five are
// decoded and encoded all the same, so they go back as they were read.
constexpr int kSlots = 16;
// The order is that of the 16-bit words within a slot of the raw block: kAp is 2, so its mask lies
// 4 bytes into the slot.
enum Mask { kIp, kIr, kAp, kAr, kSeq, kMaskCount };
constexpr size_t kSequencer = 160, kSequencerSwitch = 162, kPassCount = 164;

struct EventActionBlock {
  uint16_t masks[kSlots][kMaskCount];
  uint16_t sequencer, sequencerSwitch, passCount;
  uint8_t raw[QMX_EVENT_ACTIONS_SIZE];
};
EventActionBlock gActions;
EventActionBlock gReadCopy;
// True once the block has been read since the last ForgetEventActions. It keeps a zeroed copy from
// being taken for the probe's settings or written over them.
bool gValid = false;

const char* const kActionNames[kActions] = {"ﾌﾞﾚｰｸ    ",  "SEQ器ｸﾘｱ ", "SEQ器SW1 ", "SEQ器SW2 ",
                                            "SEQ器SW3 ",  "SEQ器SW4 ", "ﾄﾚｰｽ開始 ", "ﾄﾚｰｽ停止 ",
                                            "ﾄﾚｰｽ区間 ", "外部出力 ", "ﾄﾘｶﾞﾎﾟｲﾝﾄ"};
// Indexed by sequencerSwitch, in step with the values 0 to 3 of the items S4 to S1.
const char* const kSwitchTexts[] = {"SW1-SW4", "SW2-SW4", "SW3-SW4", "SW4"};

// The sequencer clear and switches, and the trace section, have no sequencer condition.
bool SequencerApplies(int slot) { return slot == 0 || (slot >= 6 && slot != 8); }

enum : uint16_t {
  kActionList = 126, kFirstIpControl = 131, kFirstIrControl = 139, kFirstApControl = 143, kFirstArControl = 147,
  kSeqControl = 149, kSequencerControl = 150, kSwitchControl = 151, kPassCountControl = 152,
};

int SelectAction(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int ApplyEvents(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// The stored number is the slot plus 1, and SelectAction takes the 1 off again.
#define ORV_ACTION(name, slot, id) \
  {name, id, nullptr, OPT_CALLBACK_STORE, 0, nullptr, SelectAction, (slot) + 1, nullptr}
#define ORV_POINT(name, first, n, bit) \
  {name, static_cast<uint16_t>((first) + (n)), nullptr, OPT_BITS16, 0, nullptr, nullptr, bit, nullptr}

// Positions in gTable, through which Bind reaches the point items; they must follow any change in
// the order of the table.
constexpr uint16_t kFirstIpItem = 11, kFirstIrItem = 19, kFirstApItem = 23, kFirstArItem = 27, kSeqItem = 29;
constexpr int kIpItems = 8, kIrItems = 4, kApItems = 4, kArItems = 2;

// The sequencer items from FSEQ on belong to the whole block, so their targets are fixed. The
// point items and SEQ belong to one action and have no target until Bind gives them one.
OptionItem gTable[] = {
    ORV_ACTION("BRK", 0, kActionList), ORV_ACTION("SCLR", 1, 0), ORV_ACTION("SSW1", 2, 0),
    ORV_ACTION("SSW2", 3, 0),          ORV_ACTION("SSW3", 4, 0), ORV_ACTION("SSW4", 5, 0),
    ORV_ACTION("TRST", 6, 0),          ORV_ACTION("TRSP", 7, 0), ORV_ACTION("TRSEC", 8, 0),
    ORV_ACTION("TOUT", 9, 0),          ORV_ACTION("TRGP", 10, 0),
    ORV_POINT("IP1", kFirstIpControl, 0, 0x01), ORV_POINT("IP2", kFirstIpControl, 1, 0x02),
    ORV_POINT("IP3", kFirstIpControl, 2, 0x04), ORV_POINT("IP4", kFirstIpControl, 3, 0x08),
    ORV_POINT("IP5", kFirstIpControl, 4, 0x10), ORV_POINT("IP6", kFirstIpControl, 5, 0x20),
    ORV_POINT("IP7", kFirstIpControl, 6, 0x40), ORV_POINT("IP8", kFirstIpControl, 7, 0x80),
    ORV_POINT("IR1", kFirstIrControl, 0, 0x01), ORV_POINT("IR2", kFirstIrControl, 1, 0x02),
    ORV_POINT("IR3", kFirstIrControl, 2, 0x04), ORV_POINT("IR4", kFirstIrControl, 3, 0x08),
    ORV_POINT("AP1", kFirstApControl, 0, 0x01), ORV_POINT("AP2", kFirstApControl, 1, 0x02),
    ORV_POINT("AP3", kFirstApControl, 2, 0x04), ORV_POINT("AP4", kFirstApControl, 3, 0x08),
    ORV_POINT("AR1", kFirstArControl, 0, 0x01), ORV_POINT("AR2", kFirstArControl, 1, 0x02),
    {"SEQ", kSeqControl, nullptr, OPT_BITS16, 0, nullptr, nullptr, 1, nullptr},
    {"FSEQ", kSequencerControl, nullptr, OPT_BITS16, OPTF_ENABLES_NEXT, &gActions.sequencer, nullptr, 1, nullptr},
    {"S4", kSwitchControl, "SW1-SW4", OPT_CHOICE16, 0, &gActions.sequencerSwitch, nullptr, 0, nullptr},
    {"S3", kSwitchControl, "SW2-SW4", OPT_CHOICE16, 0, &gActions.sequencerSwitch, nullptr, 1, nullptr},
    {"S2", kSwitchControl, "SW3-SW4", OPT_CHOICE16, 0, &gActions.sequencerSwitch, nullptr, 2, nullptr},
    {"S1", kSwitchControl, "SW4", OPT_CHOICE16, 0, &gActions.sequencerSwitch, nullptr, 3, nullptr},
    {nullptr, kPassCountControl, nullptr, OPT_DEC16, 0, &gActions.passCount, nullptr, 0, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP | OPTF_RUN_END, nullptr, nullptr, 0, nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyEvents, 0, nullptr},
};
#undef ORV_ACTION
#undef ORV_POINT
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];
// 11 actions, 18 points, SEQ and 8 more items. This catches an added or removed item but not two
// that change places, so the index constants above still need checking by hand.
static_assert(kCount == 38);

int gSelected = 0;
bool gListFilled = false;

void Decode() {
  for (int s = 0; s < kSlots; ++s)
    for (int m = 0; m < kMaskCount; ++m)
      gActions.masks[s][m] = qmx::get_u16(gActions.raw, s * QMX_EVA_SLOT_SIZE + 2 * m);
  gActions.sequencer = qmx::get_u16(gActions.raw, kSequencer);
  gActions.sequencerSwitch = qmx::get_u16(gActions.raw, kSequencerSwitch);
  gActions.passCount = qmx::get_u16(gActions.raw, kPassCount);
}

void Encode() {
  for (int s = 0; s < kSlots; ++s)
    for (int m = 0; m < kMaskCount; ++m)
      qmx::put_u16(gActions.raw, s * QMX_EVA_SLOT_SIZE + 2 * m, gActions.masks[s][m]);
  qmx::put_u16(gActions.raw, kSequencer, gActions.sequencer);
  qmx::put_u16(gActions.raw, kSequencerSwitch, gActions.sequencerSwitch);
  qmx::put_u16(gActions.raw, kPassCount, gActions.passCount);
}

bool Read() {
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_EVENT_ACTIONS, gActions.raw, 0)) != QMX_OK) return false;
  Decode();
  gValid = true;
  // Taken after Decode, so that fields and raw bytes are restored together.
  gReadCopy = gActions;
  return true;
}

// Sends all actions at once. gReadCopy moves forward only when the probe has accepted the block.
bool Write() {
  Encode();
  if (CheckEmuResult(EmuSetDataEx(QMX_KIND_EVENT_ACTIONS, gActions.raw, QMX_EVENT_ACTIONS_SIZE)) != QMX_OK) {
    // The probe kept what it had, and so does the host copy the Break view shows.
    gActions = gReadCopy;
    return false;
  }
  gReadCopy = gActions;
  return true;
}

uint32_t ExecutionPoints() { return gExecutionEventPoints; }
uint32_t AccessPoints() { return gAccessEventPoints; }

// The point items now stand for the action's masks: as many as the probe has points.
void Bind(int slot) {
  gSelected = slot;
  struct Group {
    uint16_t first;
    int items;
    uint32_t points;
    Mask mask;
  };
  const Group groups[] = {
      {kFirstIpItem, kIpItems, ExecutionPoints(), kIp},
      {kFirstIrItem, kIrItems, ExecutionPoints() / 2, kIr},
      {kFirstApItem, kApItems, AccessPoints(), kAp},
      {kFirstArItem, kArItems, AccessPoints() / 2, kAr},
  };
  for (const Group& g : groups) {
    for (int i = 0; i < g.items; ++i) {
      OptionItem& item = gTable[g.first + i];
      // A range uses two points, so ranges run out at half the count: with 4 execution points IP5
      // to IP8 go, and IR3 and IR4 with them. An absent point loses its target as well as being
      // disabled.
      const bool present = static_cast<uint32_t>(i) < g.points;
      item.target = present ? &gActions.masks[slot][g.mask] : nullptr;
      // flags is assigned whole, which is harmless only as long as the point items have no other
      // flag in the table.
      item.flags = present ? 0 : OPTF_DISABLED;
    }
  }
  gTable[kSeqItem].target = &gActions.masks[slot][kSeq];
  // TRSP (slot 7) keeps the SEQ item, for example, while TRSEC (slot 8) has it disabled.
  gTable[kSeqItem].flags = SequencerApplies(slot) ? 0 : OPTF_DISABLED;
}

// The list entries and the comparison in SelectAction both take their text from here, so they are
// in the same encoding.
const char* ActionName(int slot) { return host::Cp932Literal(kActionNames[slot]); }

int SelectAction(DialogControls* dialog, uint32_t item, int mode, uint32_t arg) {
  if (!dialog) {
    // On the command line an action keyword redirects the point keywords after it: BRK followed by
    // IP1 concerns bit 0 of masks[0][kIp].
    if (mode == SETTINGS_APPLY) Bind(static_cast<int>(arg) - 1);
    return 1;
  }
  if ((item & 0xFFFF) != kActionList) return 1;
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      // The flag keeps a repeated init from adding the names twice; the form's last function
      // clears it.
      if (!gListFilled) {
        for (int slot = 0; slot < kActions; ++slot) dialog->AddChoice(kActionList, ActionName(slot));
        gListFilled = true;
      }
      dialog->SelectChoice(kActionList, ActionName(gSelected));
      // The chosen action decides whether its sequencer condition can be set.
      dialog->EnableControl(kSeqControl, SequencerApplies(gSelected));
      return 1;
    case SETTINGS_NOTIFY: {
      char chosen[64];
      dialog->GetSelectedChoice(kActionList, chosen, sizeof chosen);
      for (int slot = 0; slot < kActions; ++slot)
        if (std::strcmp(chosen, ActionName(slot)) == 0) Bind(slot);
      return kSettingsFailed;  // every control shows the chosen action
    }
    default:
      return 1;
  }
}

int ApplyEvents(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  return Write() ? 1 : 0;
}

// Bit p - 1 stands for point p, and a clear bit prints as a dash: mask 0x05 with 8 points gives
// 1-3-----.
void PrintPoints(const char* title, uint16_t mask, uint32_t points) {
  ConsolePutString(title);
  for (uint32_t p = 1; p <= points; ++p) {
    if (mask & (1u << (p - 1)))
      ConsolePrintf("%d", p);
    else
      ConsolePutChar('-');
  }
}

// The action's points after its "IP:".
void PrintAction(int slot) {
  const uint16_t* m = gActions.masks[slot];
  PrintPoints("", m[kIp], ExecutionPoints());
  PrintPoints(" IR:", m[kIr], ExecutionPoints() / 2);
  PrintPoints(" AP:", m[kAp], AccessPoints());
  PrintPoints(" AR:", m[kAr], AccessPoints() / 2);
  if (SequencerApplies(slot)) ConsolePutString(m[kSeq] ? " SEQ" : " !SEQ");
}

int Print(uint32_t arg) {
  // Argument 0 asks for the break action alone, on a single line; every other value lists all
  // actions and the sequencer.
  if (arg == 0) {
    ConsolePutString("EvtBrk IP:");
    PrintAction(0);
    return 1;
  }
  ConsolePutString("\nEvent :");
  for (int slot = 0; slot < kActions; ++slot) {
    ConsolePrintf("\n %s IP:", ActionName(slot));
    PrintAction(slot);
  }
  ConsolePrintf("\n%s", host::Cp932Literal("SEQ器 : "));
  if (gActions.sequencer) {
    const uint16_t sw = gActions.sequencerSwitch;
    // The switch value comes from the probe and is checked before it serves as an index.
    ConsolePrintf("\n Switch    = %s\n", sw < 4 ? kSwitchTexts[sw] : "?");
    ConsolePrintf(" PassCount = %d\n", gActions.passCount);
  } else {
    ConsolePutString("Disable\n");
  }
  return 1;
}

// A sequencer condition without any point does not count as a break action, so kSeq is left out.
// Before the first read the answer is no.
bool BreakActionSet() {
  const uint16_t* m = gActions.masks[0];
  return gValid && (m[kIp] | m[kIr] | m[kAp] | m[kAr]) != 0;
}

int ClearBreakAction() {
  // Write sends all actions, so the block has to be read first; starting from the forgotten,
  // zeroed copy would erase the other actions on the probe.
  if (!gValid && !Read()) return 0;
  // Only the point masks are cleared; the sequencer condition of the break action stays.
  for (int m : {kIp, kIr, kAp, kAr}) gActions.masks[0][m] = 0;
  return Write() ? 1 : 0;
}

// The actions as the probe has them, the break action chosen.
bool ReadActions() {
  if (!Read()) return false;
  // Gives the point items a target before the form uses them, so points named without an action
  // keyword go to the break action.
  Bind(0);
  return true;
}
// Discards edits that were not written. gActions is refilled in place, which keeps the pointers in
// gTable valid.
void Restore() { gActions = gReadCopy; }
// The form takes a print function without arguments, so this one fixes the argument that lists
// everything.
int PrintEverything() { return Print(kEverything); }

const SettingsForm kForm = {
    ReadActions, kCount, gTable, PrintEverything, kDialogId, kHelpContext, Restore, [] { gListFilled = false; },
};

bool gLabelsConverted = false;

}  // namespace

// After this the next use must read the probe again: gValid is false, so a rearm writes nothing
// and a clear starts with Read.
void ForgetEventActions() {
  gActions = EventActionBlock{};
  gReadCopy = gActions;
  gValid = false;
}

int EventSettings(DialogControls*, uint32_t, int mode, uint32_t arg) {
  ConvertOptionLabels(gTable, kCount, &gLabelsConverted);
  switch (mode) {
    case SETTINGS_CONSOLE:
    case SETTINGS_DIALOG: return RunSettingsForm(kForm, mode);
    case SETTINGS_PRINT: return Print(arg);
    case SETTINGS_REARM:
      if (arg == kWhatSet) return ClearBreakAction();
      // Without a valid copy there is nothing to send, which counts as success; otherwise the host
      // copy is written to the probe again.
      return !gValid || Write() ? 1 : 0;
    case SETTINGS_TRANSFER: return arg == kWhatSet && BreakActionSet() ? 1 : 0;
    default: return 1;
  }
}
