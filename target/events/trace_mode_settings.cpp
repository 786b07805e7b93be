/*
 * Runs two groups of probe settings, the trace mode and the bus trace mode, for the console, the
 * dialog and printing. A read function fetches the probe's block and decodes it into a struct, the
 * option table points into that struct, and the OK row at the table's end sends the result. The
 * entry points at the bottom hand these pieces to RunSettingsForm. Reading has to come before
 * applying, because encoding writes over the bytes last read.
 */
#include "target/events/trace_mode_settings.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/coroutine.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/probe/byte_codec.h"
#include "target/events/event_resources.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

namespace {

// ---------------------------------------------------------------- trace mode (TRC)

constexpr uint16_t kTraceModeDialog = 132;
constexpr uint16_t kTraceModeHelp = 50;
constexpr int STR_PARTIAL_CONDITIONS = 807;

// The fields are the decoded form of raw, in the widths that the option rows expect. Changing a
// field does nothing to raw until EncodeTrace runs.
struct TraceModeBlock {
  uint16_t mode, startMode, teu, startAtAddress, startAsid, stopAtAddress, stopAsid, external, delay, debug,
      stopMode, clock, dataTriggers;
  uint32_t startAddress, stopAddress, conditions, delayCount;
  uint8_t raw[QMX_TRACE_MODE_SIZE];
};
TraceModeBlock gTrace;

// Bits of the teu word: start and stop may be set together, giving 3, while the section choice
// stores 4 alone. PrintTeu finds its names by bit number, so a new bit needs a name there.
enum : uint16_t { kTeuStart = 1, kTeuStop = 2, kTeuSection = 4 };

enum : uint16_t {
  kRealControl = 201, kNotRealControl = 202, kForceControl = 203, kAtAddressControl = 204,
  kStartAddressControl = 205, kStartAsidControl = 206, kStartAsidValueControl = 207, kTeuStartControl = 208,
  kStopControl = 209, kStopAddressControl = 210, kStopAsidControl = 211, kStopAsidValueControl = 212,
  kTeuStopControl = 213, kStopModeControl = 214, kSameControl = 215, kHalfControl = 216, kNoExtControl = 217,
  kPosiControl = 218, kNegaControl = 219, kDelayControl = 220, kNormalControl = 221, kSectionControl = 222,
  kDelayCountControl = 223, kDebugControl = 224, kFirstConditionControl = 230,
};

// The start choices, as the argument of their callback.
enum StartChoice : uint32_t { kChooseSection, kChooseForce, kChooseTeuStart, kChooseAtAddress, kChooseNormal };

void DecodeTrace() {
  const uint8_t* b = gTrace.raw;
  gTrace.mode = qmx::get_u16(b, QMX_TRC_MODE);
  gTrace.startMode = qmx::get_u16(b, QMX_TRC_START_MODE);
  gTrace.teu = qmx::get_u16(b, QMX_TRC_TEU);
  gTrace.startAtAddress = qmx::get_u16(b, QMX_TRC_START_AT_ADDRESS);
  gTrace.startAsid = qmx::get_u16(b, QMX_TRC_START_ASID);
  gTrace.stopAtAddress = qmx::get_u16(b, QMX_TRC_STOP_AT_ADDRESS);
  gTrace.stopAsid = qmx::get_u16(b, QMX_TRC_STOP_ASID);
  gTrace.external = qmx::get_u16(b, QMX_TRC_EXTERNAL);
  gTrace.delay = qmx::get_u16(b, QMX_TRC_DELAY_ENABLE);
  gTrace.debug = qmx::get_u16(b, QMX_TRC_DEBUG);
  gTrace.stopMode = qmx::get_u16(b, QMX_TRC_STOP_MODE);
  gTrace.clock = qmx::get_u16(b, QMX_TRC_CLOCK);
  gTrace.dataTriggers = qmx::get_u16(b, QMX_TRC_DATA_TRIGGERS);
  gTrace.startAddress = qmx::get_u32(b, QMX_TRC_START_ADDRESS);
  gTrace.stopAddress = qmx::get_u32(b, QMX_TRC_STOP_ADDRESS);
  gTrace.conditions = qmx::get_u32(b, QMX_TRC_CONDITIONS);
  gTrace.delayCount = qmx::get_u32(b, QMX_TRC_DELAY_COUNT);
}

// Writes into the bytes of the last read instead of building a fresh block, so what has no field
// keeps the probe's value. ReadTrace must therefore have run first.
void EncodeTrace() {
  uint8_t* b = gTrace.raw;
  qmx::put_u16(b, QMX_TRC_MODE, gTrace.mode);
  qmx::put_u16(b, QMX_TRC_START_MODE, gTrace.startMode);
  qmx::put_u16(b, QMX_TRC_TEU, gTrace.teu);
  qmx::put_u16(b, QMX_TRC_START_AT_ADDRESS, gTrace.startAtAddress);
  qmx::put_u16(b, QMX_TRC_START_ASID, gTrace.startAsid);
  qmx::put_u16(b, QMX_TRC_STOP_AT_ADDRESS, gTrace.stopAtAddress);
  qmx::put_u16(b, QMX_TRC_STOP_ASID, gTrace.stopAsid);
  qmx::put_u16(b, QMX_TRC_EXTERNAL, gTrace.external);
  qmx::put_u16(b, QMX_TRC_DELAY_ENABLE, gTrace.delay);
  qmx::put_u16(b, QMX_TRC_DEBUG, gTrace.debug);
  qmx::put_u16(b, QMX_TRC_STOP_MODE, gTrace.stopMode);
  qmx::put_u16(b, QMX_TRC_CLOCK, gTrace.clock);
  qmx::put_u16(b, QMX_TRC_DATA_TRIGGERS, gTrace.dataTriggers);
  qmx::put_u32(b, QMX_TRC_START_ADDRESS, gTrace.startAddress);
  qmx::put_u32(b, QMX_TRC_STOP_ADDRESS, gTrace.stopAddress);
  qmx::put_u32(b, QMX_TRC_CONDITIONS, gTrace.conditions);
  // This word has no field in TraceModeBlock: it goes out as 0 whatever the probe returned.
  qmx::put_u32(b, QMX_TRC_CLEARED, 0);
  qmx::put_u32(b, QMX_TRC_DELAY_COUNT, gTrace.delayCount);
}

bool ReadTrace() {
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_TRACE_MODE, gTrace.raw, 0)) != QMX_OK) return false;
  DecodeTrace();
  return true;
}

int StartControl(DialogControls* dialog, uint32_t item, int mode, uint32_t choice);
int ApplyTraceMode(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// One row per condition, all sharing gTrace.conditions and differing in their mask. The n argument
// only chooses the dialog control, so RETI with n = 2 gets control 232; the mask decides which bit
// changes.
#define ORV_CONDITION(name, bit, n)                                                                     \
  {name, static_cast<uint16_t>(kFirstConditionControl + (n)), nullptr, OPT_BITS32, 0, &gTrace.conditions, \
   nullptr, bit, nullptr}

// Index of the start address row in gTraceTable, after TEUSEC, FORCE, TEUST and PCADDR in rows 0
// to 3. StartControl jumps there, so inserting or moving a row above it means changing this
// number.
constexpr uint16_t kStartAddressItem = 4;

// Row order carries meaning. A value row without a keyword belongs to the row before it, and ASID
// appears twice, once for the start and once for the stop address. The kChooseNormal row has to
// follow the other start rows because it settles their enabled state, and the OK row comes last.
OptionItem gTraceTable[] = {
    {"TEUSEC", kSectionControl, nullptr, OPT_CALLBACK, 0, nullptr, StartControl, kChooseSection, nullptr},
    {"FORCE", kForceControl, nullptr, OPT_CALLBACK, 0, nullptr, StartControl, kChooseForce, nullptr},
    {"TEUST", kTeuStartControl, nullptr, OPT_CALLBACK, 0, nullptr, StartControl, kChooseTeuStart, nullptr},
    {"PCADDR", kAtAddressControl, nullptr, OPT_CALLBACK, 0, nullptr, StartControl, kChooseAtAddress, nullptr},
    {nullptr, kStartAddressControl, nullptr, OPT_HEX32, OPTF_SETS_PREVIOUS, &gTrace.startAddress, nullptr, 0, nullptr},
    {"ASID", kStartAsidControl, nullptr, OPT_OFF16, OPTF_TAKES_NEXT, &gTrace.startAsid, nullptr, 0xFFFF, nullptr},
    {nullptr, kStartAsidValueControl, nullptr, OPT_HEX16, 0, &gTrace.startAsid, nullptr, 2, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    {"STOP", kStopControl, nullptr, OPT_BITS16, OPTF_TAKES_NEXT | OPTF_ENABLES_NEXT, &gTrace.stopAtAddress, nullptr,
     1, nullptr},
    {nullptr, kStopAddressControl, nullptr, OPT_HEX32, 0, &gTrace.stopAddress, nullptr, 0, nullptr},
    {"ASID", kStopAsidControl, nullptr, OPT_OFF16, OPTF_TAKES_NEXT, &gTrace.stopAsid, nullptr, 0xFFFF, nullptr},
    {nullptr, kStopAsidValueControl, nullptr, OPT_HEX16, 0, &gTrace.stopAsid, nullptr, 2, nullptr},
    {"TEUSP", kTeuStopControl, nullptr, OPT_BITS16, OPTF_RUN_END, &gTrace.teu, nullptr, kTeuStop, nullptr},
    ORV_CONDITION("INT", QMX_TRC_INT, 0),
    ORV_CONDITION("EXP", QMX_TRC_EXP, 1),
    ORV_CONDITION("RETI", QMX_TRC_RETI, 2),
    ORV_CONDITION("JMP", QMX_TRC_JMP, 3),
    ORV_CONDITION("JR", QMX_TRC_JR, 4),
    ORV_CONDITION("JARL", QMX_TRC_JARL, 5),
    ORV_CONDITION("IFD", QMX_TRC_IFD, 6),
    ORV_CONDITION("IFE", QMX_TRC_IFE, 7),
    ORV_CONDITION("CALLT", QMX_TRC_CALLT, 8),
    ORV_CONDITION("SWITCH", QMX_TRC_SWITCH, 9),
    ORV_CONDITION("DISPOSE", QMX_TRC_DISPOSE, 10),
    ORV_CONDITION("CTRET", QMX_TRC_CTRET, 11),
    ORV_CONDITION("RD1", QMX_TRC_RD1, 12),
    ORV_CONDITION("WR1", QMX_TRC_WR1, 13),
    ORV_CONDITION("RD2", QMX_TRC_RD2, 14),
    ORV_CONDITION("WR2", QMX_TRC_WR2, 15),
    ORV_CONDITION("TRG", QMX_TRC_TRG, 16),
    ORV_CONDITION("TEUTRG", QMX_TRC_TEUTRG, 17),
    {"ALL", 0, nullptr, OPT_BITS32, 0, &gTrace.conditions, nullptr, QMX_TRC_ALL, nullptr},
    {"NSS", kStopModeControl, nullptr, OPT_BITS16, 0, &gTrace.stopMode, nullptr, 1, nullptr},
    {"SAME", kSameControl, nullptr, OPT_RADIO16, 0, &gTrace.clock, nullptr, 0, nullptr},
    {"HALF", kHalfControl, nullptr, OPT_RADIO16, 0, &gTrace.clock, nullptr, 1, nullptr},
    {"!TEU", 0, nullptr, OPT_RADIO16, 0, &gTrace.teu, nullptr, 0, nullptr},
    {"REAL", kRealControl, nullptr, OPT_RADIO16, 0, &gTrace.mode, nullptr, 0, nullptr},
    {"!REAL", kNotRealControl, nullptr, OPT_RADIO16, 0, &gTrace.mode, nullptr, 1, nullptr},
    {"NOEXT", kNoExtControl, nullptr, OPT_RADIO16, 0, &gTrace.external, nullptr, 0, nullptr},
    {"POSI", kPosiControl, nullptr, OPT_RADIO16, 0, &gTrace.external, nullptr, 1, nullptr},
    {"NEGA", kNegaControl, nullptr, OPT_RADIO16, 0, &gTrace.external, nullptr, 2, nullptr},
    {"DELAY", kDelayControl, nullptr, OPT_BITS16, OPTF_TAKES_NEXT | OPTF_ENABLES_NEXT, &gTrace.delay, nullptr, 1,
     nullptr},
    {nullptr, kDelayCountControl, nullptr, OPT_DEC32, 0, &gTrace.delayCount, nullptr, 0, nullptr},
    // The debug mode is the probe's: shown, never changed. It ends the console's values.
    {nullptr, kDebugControl, nullptr, OPT_BITS16, OPTF_DISABLED | OPTF_RUN_END | OPTF_GROUP, &gTrace.debug, nullptr,
     1, nullptr},
    {nullptr, kNormalControl, nullptr, OPT_CALLBACK, 0, nullptr, StartControl, kChooseNormal, nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyTraceMode, 0, nullptr},
};
#undef ORV_CONDITION
constexpr uint16_t kTraceCount = sizeof gTraceTable / sizeof gTraceTable[0];

bool AtAddress() { return gTrace.startAtAddress != 0; }

// The section choice stands for the whole start and stop group.
void ShowStartControls(DialogControls& d) {
  const bool normal = !d.IsChecked(kSectionControl);
  for (uint16_t id : {kForceControl, kAtAddressControl, kTeuStartControl, kStopControl, kTeuStopControl})
    d.EnableControl(id, normal);
  // Each level needs the one above it: the address and its ASID box need the address start, and
  // the ASID value also needs that box checked.
  const bool start = normal && d.IsChecked(kAtAddressControl);
  d.EnableControl(kStartAddressControl, start);
  d.EnableControl(kStartAsidControl, start);
  d.EnableControl(kStartAsidValueControl, start && d.IsChecked(kStartAsidControl));
  const bool stop = normal && d.IsChecked(kStopControl);
  d.EnableControl(kStopAddressControl, stop);
  d.EnableControl(kStopAsidControl, stop);
  d.EnableControl(kStopAsidValueControl, stop && d.IsChecked(kStopAsidControl));
}

// The console's start keywords.
void ChooseStart(uint32_t choice, bool positive) {
  switch (choice) {
    case kChooseAtAddress:
      gTrace.startAtAddress = positive ? 1 : 0;
      // Drops the section bit, as a section trace and an address start exclude each other, and
      // keeps TEU start and stop: 6 becomes 2.
      if (positive) gTrace.teu &= kTeuStart | kTeuStop;
      // The conditional covers the whole or-expression: !PCADDR still gives 1 while a TEU start or
      // a section remains, and 0 otherwise.
      gTrace.startMode = positive || (gTrace.teu & (kTeuStart | kTeuSection)) ? 1 : 0;
      break;
    case kChooseForce:
      gTrace.startAtAddress = 0;
      gTrace.startMode = 0;
      gTrace.teu &= kTeuStop;
      break;
    case kChooseTeuStart:
      if (positive) {
        // Swaps a section for a TEU start and leaves the stop bit alone: 6 loses the section bit
        // and becomes 2, then 3 with the start bit.
        gTrace.teu = static_cast<uint16_t>((gTrace.teu & ~(kTeuStart | kTeuSection)) | kTeuStart);
        gTrace.startMode = 1;
      } else {
        gTrace.teu &= static_cast<uint16_t>(~kTeuStart);
        // Taking the TEU start away must not cancel an address start given earlier.
        if (!AtAddress()) gTrace.startMode = 0;
      }
      break;
    case kChooseSection:
      if (positive) {
        // Assigned, not or-ed: a section replaces TEU start and stop. The address flags are left
        // as they are here and cleared by ApplyTraceMode.
        gTrace.teu = kTeuSection;
        gTrace.startMode = 1;
      } else {
        gTrace.teu &= static_cast<uint16_t>(~kTeuSection);
        if (!AtAddress() && !(gTrace.teu & kTeuStart)) gTrace.startMode = 0;
      }
      break;
    default:
      break;
  }
}

// Radio-like pairs: the choice clicked and the one it turns off.
void ChooseOne(DialogControls& d, uint16_t chosen, uint16_t other) {
  d.SetCheck(chosen, true);
  d.SetCheck(other, false);
}

// A null dialog means the console, where the keyword changes gTrace at once. In the dialog only
// check marks and enabled states change here, and gTrace waits for ApplyTraceMode.
int StartControl(DialogControls* dialog, uint32_t item, int mode, uint32_t choice) {
  if (!dialog) {
    if (mode != SETTINGS_APPLY) return 1;
    ChooseStart(choice, gOptionPositive != 0);
    // PCADDR is followed by its address, so parsing goes on at that row, but not after !PCADDR or
    // when item carries kOptionSetByValue.
    if (choice == kChooseAtAddress && gOptionPositive && !(item & kOptionSetByValue))
      MoveOptionParseTo(kStartAddressItem, false);
    return 1;
  }
  const bool section = gTrace.teu == kTeuSection;
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      switch (choice) {
        case kChooseSection: dialog->SetCheck(kSectionControl, section); break;
        case kChooseForce: dialog->SetCheck(kForceControl, !AtAddress()); break;
        case kChooseTeuStart: dialog->SetCheck(kTeuStartControl, !section && (gTrace.teu & kTeuStart)); break;
        case kChooseAtAddress: dialog->SetCheck(kAtAddressControl, AtAddress()); break;
        case kChooseNormal:
          // The last item shown: the group's state settles what the items before it enabled.
          dialog->SetCheck(kNormalControl, !section);
          ShowStartControls(*dialog);
          break;
        default: break;
      }
      return 1;
    // The section and normal buttons form one pair, force and address start the other. A click on
    // TEUST has no partner to turn off and falls to the default.
    case SETTINGS_NOTIFY:
      switch (choice) {
        case kChooseSection: ChooseOne(*dialog, kSectionControl, kNormalControl); break;
        case kChooseNormal: ChooseOne(*dialog, kNormalControl, kSectionControl); break;
        case kChooseForce: ChooseOne(*dialog, kForceControl, kAtAddressControl); break;
        case kChooseAtAddress: ChooseOne(*dialog, kAtAddressControl, kForceControl); break;
        default: break;
      }
      ShowStartControls(*dialog);
      return 1;
    default:
      return 1;  // the apply callback reads the group
  }
}

// The console has already put its start choices in gTrace through ChooseStart, so only the
// dialog's buttons are read here. Both then go through the same question, tidying and sending.
int ApplyTraceMode(DialogControls* dialog, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  if (dialog) {
    if (dialog->IsChecked(kSectionControl)) {
      gTrace.teu = kTeuSection;
    } else {
      // The stop bit belongs to the TEUSP row, so it is taken over from teu. The start bit comes
      // from its button, and a section bit left from before is dropped: 4 becomes 0 or 1.
      gTrace.teu = static_cast<uint16_t>((gTrace.teu & kTeuStop) | (dialog->IsChecked(kTeuStartControl) ? kTeuStart : 0));
      gTrace.startAtAddress = dialog->IsChecked(kAtAddressControl) ? 1 : 0;
    }
  }
  // Asked as soon as one condition bit is missing. A No leaves the probe as it was, but the edited
  // values stay in gTrace until the next read.
  if ((gTrace.conditions & QMX_TRC_ALL) != QMX_TRC_ALL &&
      !AskQuestion(LoadStringText(STR_PARTIAL_CONDITIONS)))
    return 0;
  // Makes the linked fields agree whatever order the choices came in. A section clears both
  // address flags; otherwise startMode follows from the two kinds of start: with startAtAddress 0,
  // a teu of 1 gives 1 and a teu of 2 gives 0.
  if (gTrace.teu == kTeuSection) {
    gTrace.startMode = 1;
    gTrace.startAtAddress = 0;
    gTrace.stopAtAddress = 0;
  } else if (!AtAddress() && !(gTrace.teu & kTeuStart)) {
    gTrace.startMode = 0;
  } else {
    gTrace.startMode = 1;
  }
  EncodeTrace();
  if (CheckEmuResult(EmuSetDataEx(QMX_KIND_TRACE_MODE, gTrace.raw, QMX_TRACE_MODE_SIZE)) != QMX_OK) return 0;
  // Reads the block back so that gTrace shows what the probe holds after the change. If this read
  // fails the result is 0, although the new mode was sent.
  return ReadTrace() ? 1 : 0;
}

// Indexed by bit number in PrintConditions, so the order has to follow the condition bits and the
// length has to match that loop's limit of 18.
const char* const kConditionNames[] = {"INT",    "EXP",     "RETI",  "JMP", "JR",  "JARL", "IFD", "IFE",
                                       "CALLT",  "SWITCH",  "DISPOSE", "CTRET", "RD1", "WR1", "RD2", "WR2",
                                       "TRG",    "TEUTRG"};

// An ASID of 0xFFFF stands for none and prints as dashes. With ASID 0x12 and address 0x1000 the
// line ends in 12 00001000.
void PrintAddressLine(const char* title, bool used, uint16_t asid, uint32_t address) {
  ConsolePutString(title);
  if (!used) {
    ConsolePutString("-- --------\n");
    return;
  }
  if (asid == 0xFFFF)
    ConsolePutString("-- ");
  else
    ConsolePrintf("%02X ", asid);
  ConsolePrintf("%08X\n", address);
}

void PrintConditions() {
  ConsolePutString(" Trace Cond \t= ");
  if ((gTrace.conditions & QMX_TRC_ALL) == QMX_TRC_ALL) {
    ConsolePutString("ALL\n");
    return;
  }
  int shown = 0;
  for (int bit = 0; bit < 18; ++bit) {
    if (!(gTrace.conditions & (1u << bit))) continue;
    if (shown > 0) ConsolePutChar(',');
    // Breaks the line before the 6th, 11th and 16th name. The comma is already out, so it closes
    // the line above.
    if (shown > 0 && shown % 5 == 0) ConsolePutString("\n                  ");
    ConsolePutString(kConditionNames[bit]);
    ++shown;
  }
  ConsolePutChar('\n');
}

void PrintTeu() {
  ConsolePutString(" TEU Cond   \t= ");
  if (gTrace.teu == 0) {
    ConsolePutString("Disable(!TEU)\n");
    return;
  }
  const char* names[] = {"TEUST", "TEUSP", "TEUSEC"};
  bool first = true;
  for (int bit = 0; bit < 3; ++bit) {
    if (!(gTrace.teu & (1u << bit))) continue;
    if (!first) ConsolePutChar(',');
    ConsolePutString(names[bit]);
    first = false;
  }
  ConsolePutChar('\n');
}

int PrintTraceMode() {
  const char* const external[] = {"NOEXT", "POSI", "NEGA"};
  ConsolePrintf("\n Trace Mode\t= %s\n", gTrace.mode ? "!REAL" : "REAL");
  ConsolePrintf(" Start Mode \t= %s\n", gTrace.startMode ? "PCADDR" : "FORCE");
  ConsolePrintf(" Delay Mode\t= %s\n", gTrace.delay ? "Enable(DELAY)" : "Disable(!DELAY)");
  ConsolePrintf(" Delay Count\t= %d\n", gTrace.delayCount);
  ConsolePutString("\t\t ASID Address\n");
  PrintAddressLine(" Start Address\t= ", AtAddress(), gTrace.startAsid, gTrace.startAddress);
  PrintAddressLine(" Stop Address\t= ", gTrace.stopAtAddress != 0, gTrace.stopAsid, gTrace.stopAddress);
  PrintTeu();
  PrintConditions();
  // The value is checked before it indexes the three names; anything above 2 prints a question
  // mark.
  ConsolePrintf(" Ext Trigger\t= %s\n", gTrace.external <= 2 ? external[gTrace.external] : "?");
  ConsolePrintf(" Trace Clock\t= %s\n", gTrace.clock ? "HALF" : "SAME");
  ConsolePrintf(" STOP Mode  \t= %s\n", gTrace.stopMode ? "Enable(NSS)" : "Disable(!NSS)");
  ConsolePrintf(" Debug Mode  \t= %s\n", gTrace.debug ? "Enable(DBG)" : "Disable(!DBG)");
  return 1;
}

// ---------------------------------------------------------------- bus trace (BTRC)

constexpr uint16_t kBusTraceDialog = 147;
constexpr uint16_t kBusTraceHelp = 166;
enum : uint16_t { kBusEnableControl = 101, kBusDisplayControl = 102 };

// Working copy for editing; ApplyBusTrace copies it to gAppliedBusTrace once the probe has
// accepted it.
BusTraceBlock gBus;

bool ReadBus() {
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_BUS_TRACE, gBus.raw, 0)) != QMX_OK) return false;
  gBus.enabled = qmx::get_u16(gBus.raw, QMX_BUS_ENABLED);
  gBus.display = qmx::get_u16(gBus.raw, QMX_BUS_DISPLAY);
  return true;
}

// On a probe error gAppliedBusTrace keeps the last accepted settings, while gBus still holds the
// refused ones.
int ApplyBusTrace(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  qmx::put_u16(gBus.raw, QMX_BUS_ENABLED, gBus.enabled);
  qmx::put_u16(gBus.raw, QMX_BUS_DISPLAY, gBus.display);
  if (CheckEmuResult(EmuSetDataEx(QMX_KIND_BUS_TRACE, gBus.raw, QMX_BUS_TRACE_SIZE)) != QMX_OK) return 0;
  // Compared before the copy below, which would make the two equal.
  const bool displayChanged = gBus.display != gAppliedBusTrace.display;
  gAppliedBusTrace = gBus;
  if (displayChanged && gInConsole) {
    // The History view rebuilds its lines.
    gRequestCode = REQ_REFRESH_HISTORY;
    // Request code and argument have to be in place before YieldToGui gives up control.
    gRequestArg1 = 2;
    YieldToGui();
  }
  return 1;
}

// The three display rows share one control and one field and differ in the value they stand for, 0
// to 2. PrintBusTrace looks up label and keyword through the same field.
OptionItem gBusTable[] = {
    {"ENABLE", kBusEnableControl, nullptr, OPT_BITS16, 0, &gBus.enabled, nullptr, 1, nullptr},
    {"BOTH", kBusDisplayControl, "N-Wireとﾊﾞｽﾄﾚｰｽ", OPT_CHOICE16, 0, &gBus.display, nullptr, 0, nullptr},
    {"NWIRE", kBusDisplayControl, "N-Wireのみ", OPT_CHOICE16, 0, &gBus.display, nullptr, 1, nullptr},
    {"BUSTRACE", kBusDisplayControl, "ﾊﾞｽﾄﾚｰｽのみ", OPT_CHOICE16, 0, &gBus.display, nullptr, 2, nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyBusTrace, 0, nullptr},
};
constexpr uint16_t kBusCount = sizeof gBusTable / sizeof gBusTable[0];
bool gBusLabelsConverted = false;

int PrintBusTrace() {
  ConsolePrintf("\n BusTrace Mode  = %s\n", gBus.enabled ? "Enable (ENABLE)" : "Disable (!ENABLE)");
  // No row matches a display value other than 0, 1 or 2, and question marks are printed then.
  const OptionItem* shown = FindSelectedOption(kBusCount, gBusTable, &gBus.display);
  ConsolePrintf(" Trace Display  = %s (%s)\n", shown ? shown->label : "?", shown ? shown->keyword : "?");
  return 1;
}

}  // namespace

int TraceModeSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  static const SettingsForm form = {ReadTrace, kTraceCount, gTraceTable, PrintTraceMode, kTraceModeDialog,
                                    kTraceModeHelp};
  return RunSettingsForm(form, mode);
}

int BusTraceSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  // Comes before the form runs, because PrintBusTrace takes its text from these labels.
  ConvertOptionLabels(gBusTable, kBusCount, &gBusLabelsConverted);
  static const SettingsForm form = {ReadBus, kBusCount, gBusTable, PrintBusTrace, kBusTraceDialog, kBusTraceHelp};
  return RunSettingsForm(form, mode);
}
