/*
 * Reads, edits, lists and writes the probe's emulation ROM areas one at a time through a single
 * working entry, gRom. ReadEntry loads an area, the option table points the console parser and the
 * dialog at its fields, and WriteEntry packs them again for the probe. The console path reads an
 * area, parses values into it and then lists the areas; the dialog path starts at area 1 and reads
 * again when another is chosen. ListAreas reuses gRom for its rows, so edits have to be written
 * before it runs.
 */
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/probe/byte_codec.h"
#include "target/events/environment_settings.h"
#include "target/events/event_resources.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

namespace {

constexpr uint16_t kDialogId = 137;
constexpr uint16_t kHelpContext = 82;
constexpr uint16_t kWritable = 0x40;
// The width word is shared: these low six bits hold the width code and kWritable is the bit above
// them, so 0x41 reads as width 1 and writable.
constexpr uint16_t kWidthBits = 0x3F;

// Holds the decoded fields beside the bytes they came from. Bytes without a field go back to the
// probe as read, apart from the one WriteEntry clears.
struct RomEntry {
  uint16_t area;
  uint32_t start, length;
  uint16_t size, width, writable, bus;
  uint8_t raw[QMX_EMULATION_ROM_SIZE];
};
RomEntry gRom;

// The position is the code stored in gRom.size: 0 is 512K and 3 is 4M. Reordering the texts would
// change what is written.
const char* const kSizeTexts[] = {"512K", "1M", "2M", "4M", "8M", "16M", "32M", "64M", "128M", "256M"};
constexpr uint16_t kSizeCount = sizeof kSizeTexts / sizeof kSizeTexts[0];

bool ReadEntry(uint16_t area) {
  // The buffer carries the request as well as the answer. Clearing it keeps bytes of the area read
  // before out of the request.
  std::memset(gRom.raw, 0, sizeof gRom.raw);
  qmx::put_u16(gRom.raw, QMX_ROM_AREA, area);
  if (CheckEmuResult(EmuGetDataEx(QMX_KIND_EMULATION_ROM, gRom.raw, 0)) != QMX_OK) return false;
  // The area number comes back from the probe: it names one of the areas or none.
  const uint16_t back = qmx::get_u16(gRom.raw, QMX_ROM_AREA);
  // A number out of range, such as 0, falls back to the area asked for, so that WriteEntry still
  // addresses that area.
  gRom.area = back >= 1 && back <= QMX_ROM_AREAS ? back : area;
  gRom.start = qmx::get_u32(gRom.raw, QMX_ROM_START);
  gRom.length = qmx::get_u32(gRom.raw, QMX_ROM_LENGTH);
  gRom.size = qmx::get_u16(gRom.raw, QMX_ROM_SIZE);
  const uint16_t width = qmx::get_u16(gRom.raw, QMX_ROM_WIDTH);
  gRom.width = width & kWidthBits;
  gRom.writable = (width & kWritable) ? 1 : 0;
  gRom.bus = qmx::get_u16(gRom.raw, QMX_ROM_BUS);
  return true;
}

bool WriteEntry() {
  qmx::put_u16(gRom.raw, QMX_ROM_AREA, gRom.area);
  gRom.raw[QMX_ROM_CLEARED_BYTE] = 0;
  qmx::put_u32(gRom.raw, QMX_ROM_START, gRom.start);
  qmx::put_u32(gRom.raw, QMX_ROM_LENGTH, gRom.length);
  qmx::put_u16(gRom.raw, QMX_ROM_SIZE, gRom.size);
  // Width 1 with writable set packs to 0x01 | 0x40 = 0x41. The mask stops a larger width from
  // spilling into the writable bit, and the bits above that are sent as zero.
  qmx::put_u16(gRom.raw, QMX_ROM_WIDTH, static_cast<uint16_t>((gRom.width & kWidthBits) | (gRom.writable ? kWritable : 0)));
  qmx::put_u16(gRom.raw, QMX_ROM_BUS, gRom.bus);
  return CheckEmuResult(EmuSetDataEx(QMX_KIND_EMULATION_ROM, gRom.raw, QMX_EMULATION_ROM_SIZE)) == QMX_OK;
}

enum : uint16_t {
  kBus8Control = 109, kBus16Control = 110, kBus32Control = 111, kBus64Control = 118, kAreaControl = 120,
  kEnableControl = 121, kStartControl = 122, kLengthControl = 123, kWritableControl = 124, kSizeControl = 125,
  kRom8Control = 126, kRom16Control = 127,
};

// A 32-bit bus only for odd areas, a 64-bit bus only for areas 1 and 5.
bool BusAllowed(uint16_t bus, uint16_t area) {
  // Area 3 can have the 32-bit bus but not the 64-bit one, area 5 both and area 2 neither; a code
  // above 3 is refused for every area.
  if (bus == 2) return (area & 1) != 0;
  if (bus == 3) return area == 1 || area == 5;
  return bus < 2;
}

int AreaChoice(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int EnableArea(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int ApplyRom(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// n is both the index of the label and the value stored, which keeps the keywords and the size
// codes in step.
#define ORV_SIZE(n) {kSizeTexts[n], kSizeControl, kSizeTexts[n], OPT_CHOICE16, 0, &gRom.size, nullptr, n, nullptr}
#define ORV_BUS(keyword, id, value) {keyword, id, nullptr, OPT_RADIO16, 0, &gRom.bus, nullptr, value, nullptr}

// AreaChoice must stay first, because Console skips it by starting at gTable + 1. EnableArea
// stands before ApplyRom so that an unchecked enable box has zeroed the length before the entry is
// written.
OptionItem gTable[] = {
    {nullptr, kAreaControl, nullptr, OPT_CALLBACK_SELECT, 0, nullptr, AreaChoice, 0, nullptr},
    {nullptr, kStartControl, nullptr, OPT_HEX32, 0, &gRom.start, nullptr, 0, nullptr},
    {nullptr, kLengthControl, nullptr, OPT_HEX32, 0, &gRom.length, nullptr, 0, nullptr},
    ORV_SIZE(0), ORV_SIZE(1), ORV_SIZE(2), ORV_SIZE(3), ORV_SIZE(4),
    ORV_SIZE(5), ORV_SIZE(6), ORV_SIZE(7), ORV_SIZE(8), ORV_SIZE(9),
    {"ROM8", kRom8Control, nullptr, OPT_RADIO16, 0, &gRom.width, nullptr, 0, nullptr},
    {"ROM16", kRom16Control, nullptr, OPT_RADIO16, 0, &gRom.width, nullptr, 1, nullptr},
    ORV_BUS("BUS8", kBus8Control, 0), ORV_BUS("BUS16", kBus16Control, 1),
    ORV_BUS("BUS32", kBus32Control, 2), ORV_BUS("BUS64", kBus64Control, 3),
    {"WREN", kWritableControl, nullptr, OPT_BITS16, 0, &gRom.writable, nullptr, 1, nullptr},
    // The dialog's own controls: no console value reaches them.
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    {nullptr, kEnableControl, nullptr, OPT_CALLBACK, 0, nullptr, EnableArea, 0, nullptr},
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyRom, 0, nullptr},
};
#undef ORV_SIZE
#undef ORV_BUS
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];

bool gListFilled = false;

// Makes the list texts and also the texts a selection is matched with, so the two cannot differ.
// The callers' 16 bytes hold even ROM65535 and its terminator.
void AreaName(uint16_t area, char* out, size_t size) { std::snprintf(out, size, "ROM%u", area); }

// Every area control follows the enable box; a bus the area cannot have is not offered.
void ShowAreaControls(DialogControls& d) {
  // Goes by the check box and not by gRom.length, so the controls follow a click before anything
  // is stored. gRom.area must already be the area shown.
  const bool on = d.IsChecked(kEnableControl);
  for (uint16_t id : {kStartControl, kLengthControl, kSizeControl, kRom8Control, kRom16Control, kBus8Control,
                      kBus16Control, kWritableControl})
    d.EnableControl(id, on);
  d.EnableControl(kBus32Control, on && BusAllowed(2, gRom.area));
  d.EnableControl(kBus64Control, on && BusAllowed(3, gRom.area));
}

int AreaChoice(DialogControls* dialog, uint32_t, int mode, uint32_t) {
  if (!dialog) return 0;
  char name[16];
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      // A change of area runs this again in the same dialog; a second fill would double the
      // entries.
      if (!gListFilled) {
        for (uint16_t area = 1; area <= gEmulationUnits; ++area) {
          AreaName(area, name, sizeof name);
          dialog->AddChoice(kAreaControl, name);
        }
        gListFilled = true;
      }
      AreaName(gRom.area, name, sizeof name);
      dialog->SelectChoice(kAreaControl, name);
      return 1;
    case SETTINGS_NOTIFY: {
      char chosen[16];
      dialog->GetSelectedChoice(kAreaControl, chosen, sizeof chosen);
      for (uint16_t area = 1; area <= gEmulationUnits; ++area) {
        AreaName(area, name, sizeof name);
        // If the read fails, the decoded fields and gRom.area are unchanged, so the controls
        // return to the area shown before.
        if (std::strcmp(chosen, name) == 0) ReadEntry(area);
      }
      return kSettingsFailed;  // every control shows the chosen area
    }
    default:
      return 1;
  }
}

int EnableArea(DialogControls* dialog, uint32_t, int mode, uint32_t) {
  if (!dialog) return 0;
  switch (mode) {
    case SETTINGS_INIT_CONTROL:
      // Shown after the bus buttons: a bus the area cannot have shows none chosen.
      if (!BusAllowed(gRom.bus, gRom.area))
        for (uint16_t id : {kBus8Control, kBus16Control, kBus32Control, kBus64Control}) dialog->SetCheck(id, false);
      // A length of 0 stands for a disabled area: the box is derived from it here and turned back
      // into it on apply.
      dialog->SetCheck(kEnableControl, gRom.length != 0);
      ShowAreaControls(*dialog);
      return 1;
    case SETTINGS_NOTIFY:
      ShowAreaControls(*dialog);
      return 1;
    case SETTINGS_APPLY:
      if (!dialog->IsChecked(kEnableControl)) gRom.length = 0;
      return 1;
    default:
      return 1;
  }
}

// In the dialog OK writes the area and leaves it open for the next one.
int ApplyRom(DialogControls* dialog, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  // With a dialog the result is 0 whether or not the write succeeded; without one, 0 means that it
  // failed.
  if (!WriteEntry()) return 0;
  return dialog ? 0 : 1;
}

// Decides whether Console expects an area number and whether the list has a Write column.
bool AboveModel1() { return gProbeVariant > 1; }

void ListAreas() {
  ConsolePutString("\n No   Addr    Length  Kind  Size    BusSize");
  ConsolePutString(AboveModel1() ? " Write\n" : "\n");
  for (uint16_t area = 1; area <= gEmulationUnits; ++area) {
    // A failed read ends the list early; the rows already printed stay.
    if (!ReadEntry(area)) return;
    ConsolePrintf(" %2d %08X ", area, gRom.start);
    ConsolePrintf("%08X ", gRom.length);
    ConsolePrintf("%2dbit ", gRom.width ? 16 : 8);
    ConsolePrintf("%4s ", gRom.size < kSizeCount ? kSizeTexts[gRom.size] : "?");
    // The bus code is a shift: 0 gives 8 bits and 3 gives 8 << 3 = 64. The mask holds it to those
    // four widths.
    ConsolePrintf("%2dbit  ", 8 << (gRom.bus & 3));
    if (AboveModel1()) ConsolePrintf(" %s", gRom.writable ? "Enable" : "Disable");
    ConsolePutChar('\n');
  }
}

int Console() {
  SkipBlanks();
  if (*gLexPos != 0) {
    // When no area number is expected, the values start at once and apply to area 1.
    uint16_t area = 1;
    if (AboveModel1()) {
      // Cleared first so that an error left by earlier parsing is not taken for one in this
      // argument.
      gErrorFlag = 0;
      uint32_t n = GetArgument();
      if (gErrorFlag || n < 1 || n > QMX_ROM_AREAS) {
        ReportError(MSG_DATA_ERROR);
        return 0;
      }
      area = static_cast<uint16_t>(n);
      SkipBlanks();
      // The comma after the area number is optional.
      if (*gLexPos == ',') ++gLexPos;
    }
    // Reading before parsing lets values the command leaves out keep what the probe has, instead
    // of what another area left in gRom.
    if (!ReadEntry(area)) return 0;
    // The console's values begin after the area choice.
    if (!ParseSettingsTail(kCount - 1, gTable + 1)) return 0;
  }
  ListAreas();
  return 1;
}

int Dialog() {
  // The controls are initialised from gRom, so an area has to be loaded before the dialog opens.
  if (!ReadEntry(1)) return 0;
  // A new dialog starts with an empty area list, so AreaChoice has to fill it again.
  gListFilled = false;
  RunOptionDialog(kDialogId, kHelpContext, kCount, gTable);
  return 1;
}

}  // namespace

// Modes without a case of their own do nothing and report success.
int EmulationRomSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  switch (mode) {
    case SETTINGS_CONSOLE: return Console();
    case SETTINGS_DIALOG: return Dialog();
    case SETTINGS_PRINT:
      ListAreas();
      return 1;
    default: return 1;
  }
}
