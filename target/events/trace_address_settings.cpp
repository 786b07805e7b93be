/*
 * Edits three address conditions, a trigger and two data traces, from the console or a dialog, and
 * exchanges them with the probe. Load fills gWorking, whose fields gTable binds to keywords and
 * controls; Apply sends a copy through Arm and, on success, stores it as both the working and the
 * applied one. A re-arm sends gAppliedTrigger again, so cancelled or refused edits do not reach
 * it. TakeProbeTrigger fills the applied copy from the probe.
 */
#include "target/events/trace_address_settings.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/probe/byte_codec.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

TriggerCopy gAppliedTrigger;

namespace {

constexpr uint16_t kDialogId = 131;
constexpr uint16_t kHelpContext = 43;
// Doubles as the off value of the ASID check boxes: such a box shows checked while its variable
// differs from this.
constexpr uint32_t kAnyAsid = 0xFFFF;

// Controls: the three switches, then each condition's fields.
enum : uint16_t {
  kTriggerSwitch = 4152, kData1Switch = 4153, kData2Switch = 4154,
  kTriggerAddress = 4155, kTriggerAsid = 4156, kTriggerAsidValue = 4157,
  kData1Trigger = 4160, kData2Trigger = 4161,
  kData1Address = 4162, kData1Mask = 4163, kData1Asid = 4164, kData1AsidValue = 4165,
  kData2Address = 4166, kData2Mask = 4167, kData2Asid = 4168, kData2AsidValue = 4169,
};

TriggerCopy gWorking;
// The probe's record as last read: the bytes the system does not use go back as they came.
uint8_t gRecord[QMX_TRIGGER_SIZE];

bool TraceHardware() { return (gTraceHardware & 1) != 0; }

// 0 the trigger, 1 and 2 the data traces.
uint32_t& EnabledOf(uint32_t which) { return which == 0 ? gWorking.enabled : gWorking.dataEnabled[which - 1]; }
// Both arrays are indexed by the aux word of the Switch rows in gTable. The trigger has no
// data-trace trigger bit, hence its 0.
constexpr uint16_t kSwitches[] = {kTriggerSwitch, kData1Switch, kData2Switch};
constexpr uint16_t kTriggerBits[] = {0, kData1Trigger, kData2Trigger};
// The item after the switch: the condition's first value.
constexpr uint16_t kFirstValue[] = {1, 8, 14};

int Switch(DialogControls* dialog, uint32_t item, int mode, uint32_t which);
int Apply(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// Row positions matter: kFirstValue and the two trigger item constants index this table, so an
// inserted row shifts them. The OPTF_RUN_END rows bound the dependency run of each switch: that of
// DTADR1 in row 7 covers rows 8 to 12 and stops before row 13.
OptionItem gTable[] = {
    {"TRG", kTriggerSwitch, nullptr, OPT_CALLBACK_STORE, 0, nullptr, Switch, 0, nullptr},
    {nullptr, kTriggerAddress, nullptr, OPT_HEX32, OPTF_SETS_PREVIOUS, &gWorking.address, nullptr, 0, nullptr},
    {"ASID", kTriggerAsid, nullptr, OPT_OFF32, OPTF_TAKES_NEXT, &gWorking.asid, nullptr, kAnyAsid, nullptr},
    {nullptr, kTriggerAsidValue, nullptr, OPT_HEX32, 0, &gWorking.asid, nullptr, 2, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    {"DTTRG1", kData1Trigger, nullptr, OPT_BITS16, OPTF_RUN_END, &gWorking.dataTraceTriggers, nullptr, 1, nullptr},
    {"DTTRG2", kData2Trigger, nullptr, OPT_BITS16, 0, &gWorking.dataTraceTriggers, nullptr, 2, nullptr},
    {"DTADR1", kData1Switch, nullptr, OPT_CALLBACK_STORE, 0, nullptr, Switch, 1, nullptr},
    {nullptr, kData1Address, nullptr, OPT_HEX32, OPTF_SETS_PREVIOUS, &gWorking.dataAddress[0], nullptr, 0, nullptr},
    {nullptr, kData1Mask, nullptr, OPT_HEX32, 0, &gWorking.dataMask[0], nullptr, 0, nullptr},
    {"ASID", kData1Asid, nullptr, OPT_OFF32, OPTF_TAKES_NEXT, &gWorking.dataAsid[0], nullptr, kAnyAsid, nullptr},
    {nullptr, kData1AsidValue, nullptr, OPT_HEX32, 0, &gWorking.dataAsid[0], nullptr, 2, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    {"DTADR2", kData2Switch, nullptr, OPT_CALLBACK_STORE, OPTF_RUN_END, nullptr, Switch, 2, nullptr},
    {nullptr, kData2Address, nullptr, OPT_HEX32, OPTF_SETS_PREVIOUS, &gWorking.dataAddress[1], nullptr, 0, nullptr},
    {nullptr, kData2Mask, nullptr, OPT_HEX32, 0, &gWorking.dataMask[1], nullptr, 0, nullptr},
    {"ASID", kData2Asid, nullptr, OPT_OFF32, OPTF_TAKES_NEXT, &gWorking.dataAsid[1], nullptr, kAnyAsid, nullptr},
    {nullptr, kData2AsidValue, nullptr, OPT_HEX32, 0, &gWorking.dataAsid[1], nullptr, 2, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP | OPTF_RUN_END, nullptr, nullptr, 0, nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, Apply, 0, nullptr},
};
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];
constexpr uint16_t kData1TriggerItem = 5, kData2TriggerItem = 6;

int Switch(DialogControls* dialog, uint32_t item, int mode, uint32_t which) {
  const uint16_t id = kSwitches[which];
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      dialog->SetCheck(id, EnabledOf(which) != 0);
      // The trigger bit rows stand before the data-trace switches, outside their dependency runs,
      // so their controls are enabled here.
      if (kTriggerBits[which]) dialog->EnableControl(kTriggerBits[which], TraceHardware() && EnabledOf(which) != 0);
      return kSettingsRunDependency;
    case SETTINGS_NOTIFY:
      EnabledOf(which) = dialog->IsChecked(id) ? 1 : 0;
      return kSettingsFailed;  // shown again with the condition's controls enabled or not
    case SETTINGS_APPLY:
      if (dialog) {
        EnabledOf(which) = dialog->IsChecked(id) ? 1 : 0;
        return 1;
      }
      // "!" makes this 0 and switches the condition off. Otherwise the keyword moves the parser:
      // after DTADR1 it goes on at row 8, so the next number is that address and a following ASID
      // matches row 10, not row 2. A call caused by a value must not move it, as the parser is
      // already among the values.
      EnabledOf(which) = gOptionPositive;
      // After the keyword, the values that follow are this condition's.
      if (gOptionPositive && !(item & kOptionSetByValue)) MoveOptionParseTo(kFirstValue[which], true);
      return 1;
    default:
      return 1;
  }
}

// Writes only the fields TriggerCopy holds; the caller's record supplies the other bytes. Enables
// and ASIDs are cut to 16 bits, which leaves kAnyAsid intact.
void ToRecord(const TriggerCopy& c, uint8_t* record) {
  qmx::put_u16(record, QMX_TRIGGER_SELECTOR, 1);
  qmx::put_u32(record, QMX_TRIGGER_ADDRESS, c.address);
  qmx::put_u32(record, QMX_TRIGGER_DT1_ADDRESS, c.dataAddress[0]);
  qmx::put_u32(record, QMX_TRIGGER_DT2_ADDRESS, c.dataAddress[1]);
  qmx::put_u32(record, QMX_TRIGGER_DT1_MASK, c.dataMask[0] & QMX_TRIGGER_MASK_BITS);
  qmx::put_u32(record, QMX_TRIGGER_DT2_MASK, c.dataMask[1] & QMX_TRIGGER_MASK_BITS);
  qmx::put_u16(record, QMX_TRIGGER_ENABLE, static_cast<uint16_t>(c.enabled));
  qmx::put_u16(record, QMX_TRIGGER_DT1_ENABLE, static_cast<uint16_t>(c.dataEnabled[0]));
  qmx::put_u16(record, QMX_TRIGGER_DT2_ENABLE, static_cast<uint16_t>(c.dataEnabled[1]));
  qmx::put_u16(record, QMX_TRIGGER_ASID, static_cast<uint16_t>(c.asid));
  qmx::put_u16(record, QMX_TRIGGER_DT1_ASID, static_cast<uint16_t>(c.dataAsid[0]));
  qmx::put_u16(record, QMX_TRIGGER_DT2_ASID, static_cast<uint16_t>(c.dataAsid[1]));
}

// Leaves dataTraceTriggers alone: those bits come from the trace mode block, so they survive the
// read-back in Arm.
void FromRecord(const uint8_t* record, TriggerCopy& c) {
  c.valid = 1;
  c.address = qmx::get_u32(record, QMX_TRIGGER_ADDRESS);
  c.dataAddress[0] = qmx::get_u32(record, QMX_TRIGGER_DT1_ADDRESS);
  c.dataAddress[1] = qmx::get_u32(record, QMX_TRIGGER_DT2_ADDRESS);
  c.dataMask[0] = qmx::get_u32(record, QMX_TRIGGER_DT1_MASK);
  c.dataMask[1] = qmx::get_u32(record, QMX_TRIGGER_DT2_MASK);
  c.enabled = qmx::get_u16(record, QMX_TRIGGER_ENABLE);
  c.dataEnabled[0] = qmx::get_u16(record, QMX_TRIGGER_DT1_ENABLE);
  c.dataEnabled[1] = qmx::get_u16(record, QMX_TRIGGER_DT2_ENABLE);
  c.asid = qmx::get_u16(record, QMX_TRIGGER_ASID);
  c.dataAsid[0] = qmx::get_u16(record, QMX_TRIGGER_DT1_ASID);
  c.dataAsid[1] = qmx::get_u16(record, QMX_TRIGGER_DT2_ASID);
}

bool ReadTraceModeWord(uint8_t* block) {
  return CheckEmuResult(EmuGetDataEx(QMX_KIND_TRACE_MODE, block, 0)) == QMX_OK;
}

// Sends the copy, takes back what the probe made of it, and puts the data-trace trigger bits into
// the trace mode block. False when the probe refused.
bool Arm(TriggerCopy& c) {
  // A copy that is not valid is not sent, and this counts as success, so a re-arm does not fail.
  if (!c.valid) return true;
  uint8_t record[QMX_TRIGGER_SIZE];
  std::memcpy(record, gRecord, sizeof record);
  ToRecord(c, record);
  if (CheckEmuResult(EmuSetTrigPointEx(record)) != QMX_OK) return false;
  uint8_t back[QMX_TRIGGER_SIZE] = {};
  qmx::put_u16(back, QMX_TRIGGER_SELECTOR, 1);
  if (CheckEmuResult(EmuGetTrigPointEx(back)) != QMX_OK) return false;
  std::memcpy(gRecord, back, sizeof gRecord);
  FromRecord(back, c);
  if (!TraceHardware()) return true;
  uint8_t block[QMX_TRACE_MODE_SIZE];
  // The whole block is written back with one word changed, so its other settings must be read
  // first.
  if (!ReadTraceModeWord(block)) return false;
  qmx::put_u16(block, QMX_TRC_DATA_TRIGGERS, c.dataTraceTriggers);
  return CheckEmuResult(EmuSetDataEx(QMX_KIND_TRACE_MODE, block, QMX_TRACE_MODE_SIZE)) == QMX_OK;
}

int Apply(DialogControls* dialog, uint32_t, int mode, uint32_t) {
  if (mode == SETTINGS_INIT_CONTROL && dialog && !TraceHardware()) {
    // Shown last: nothing else may enable the trigger bits of a probe without trace.
    dialog->EnableControl(kData1Trigger, false);
    dialog->EnableControl(kData2Trigger, false);
  }
  if (mode != SETTINGS_APPLY) return 1;
  // Arm may already have changed its argument when the trace mode step fails; with a copy,
  // gWorking and gAppliedTrigger stay as they were.
  TriggerCopy sent = gWorking;
  if (!Arm(sent)) return 0;
  gWorking = sent;
  gAppliedTrigger = sent;
  return 1;
}

// The working copy starts from the applied one; the trigger bits from the trace mode block.
bool Load() {
  gWorking = gAppliedTrigger;
  // The applied copy need not be valid, as after a failed TakeProbeTrigger. Without this mark Arm
  // would send nothing and Apply would still return 1.
  gWorking.valid = 1;
  const uint8_t disabled = TraceHardware() ? 0 : OPTF_DISABLED;
  // The flags are assigned whole, so OPTF_RUN_END is repeated here; without it the dependency run
  // of TRG would go on past row 4.
  gTable[kData1TriggerItem].flags = static_cast<uint8_t>(OPTF_RUN_END | disabled);
  gTable[kData2TriggerItem].flags = disabled;
  if (!TraceHardware()) return true;
  uint8_t block[QMX_TRACE_MODE_SIZE];
  if (!ReadTraceModeWord(block)) return false;
  // Only the bits of DTTRG1 and DTTRG2 are kept: a word of 6 gives 2, DTTRG2 alone.
  gWorking.dataTraceTriggers = qmx::get_u16(block, QMX_TRC_DATA_TRIGGERS) & 3;
  return true;
}

// 0x1F prints as "1F " and 0xFFFF as "-- ", three columns each, which keeps the addresses aligned.
void PrintAsid(uint32_t asid) {
  if (asid == kAnyAsid)
    ConsolePutString("-- ");
  else
    ConsolePrintf("%02X ", asid);
}

void PrintDataTrace(int i) {
  ConsolePrintf("DataTrc%d   = ", i + 1);
  if (gWorking.dataEnabled[i]) {
    PrintAsid(gWorking.dataAsid[i]);
    ConsolePrintf("%08lX %08lX", gWorking.dataAddress[i], gWorking.dataMask[i]);
  } else {
    ConsolePutString("-- -------- --------");
  }
  if (TraceHardware())
    ConsolePrintf("  %s\n", (gWorking.dataTraceTriggers >> i) & 1 ? "Enable" : "Disable");
  else
    ConsolePutChar('\n');
}

// Shows gWorking, which after a successful apply holds the values read back from the probe, not
// the typed ones.
int Print() {
  ConsolePutString(TraceHardware() ? "\n            ASID Address/Mask      DataTRG\n" : "\n            ASID Address/Mask\n");
  ConsolePutString("TrgAddress = ");
  if (gWorking.enabled) {
    PrintAsid(gWorking.asid);
    ConsolePrintf("%08lX --------\n", gWorking.address);
  } else {
    ConsolePutString("-- -------- --------\n");
  }
  PrintDataTrace(0);
  PrintDataTrace(1);
  return 1;
}

const SettingsForm kForm = {Load, kCount, gTable, Print, kDialogId, kHelpContext};

}  // namespace

int TraceAddressSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  // Arm works on the applied copy itself here, so what the probe returns replaces it.
  if (mode == SETTINGS_REARM) return Arm(gAppliedTrigger) ? 1 : 0;
  return RunSettingsForm(kForm, mode);
}

void TakeProbeTrigger() {
  gAppliedTrigger = TriggerCopy{};
  gWorking = TriggerCopy{};
  std::memset(gRecord, 0, sizeof gRecord);
  qmx::put_u16(gRecord, QMX_TRIGGER_SELECTOR, 1);
  // On a failed read both copies stay reset, and FromRecord, which marks a copy valid, is not
  // reached.
  if (ReportEmuError(EmuGetTrigPointEx(gRecord)) != QMX_OK) return;
  FromRecord(gRecord, gAppliedTrigger);
}
