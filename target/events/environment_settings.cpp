/*
 * Reads the probe's CPU environment record into one global struct, lets an option table edit it
 * from the command line or a dialog, and writes it back. Read fetches the raw record, splits it
 * with Decode and fits the table to the connected probe. The table's items point straight at the
 * fields of gEnv, which is also what Print reports from. The table's last item, ApplyEnvironment,
 * rebuilds the record with Encode and sends it. A read has to come before an apply, because Encode
 * replaces only part of the raw bytes.
 */
#include "target/events/environment_settings.h"

#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "platform/probe/byte_codec.h"
#include "target/events/event_resources.h"
#include "target/events/option_dialog.h"
#include "target/events/option_tables.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/events/settings_form.h"

namespace {

constexpr uint16_t kDialogId = 134;
constexpr uint16_t kHelpContext = 96;
constexpr uint16_t kCacheDisabledCpu = 83;

// The record's fields the system reads or edits (+22 COMBO and +6 CNMI are the probe's).
constexpr size_t kAuto = 0, kJtag = 2, kNmi = 4, kCnmi = 6, kReset = 8, kHldrq = 10, kStopz = 12, kCombo = 22,
                 kRateReal = 24, kRateNormal = 26, kCache = 28, kExternal = 30, kVerify = 32;
constexpr uint16_t kExternalOn = 0x2000, kExternalPositive = 0x1000;

// icache, dcache and cacheLow are three parts of one 16-bit word. external is a choice of 0 to 2
// derived from two bits of externalBits, which itself keeps the whole word for writing back. raw
// stays beside the decoded fields so that bytes no field covers return to the probe as they came.
struct Environment {
  uint16_t autoRun, jtag, nmi, cnmi, reset, hldrq, stopz, combo, rateReal, rateNormal, icache, dcache, cacheLow,
      external, externalBits, verify;
  uint8_t raw[QMX_ENV_SETTINGS_SIZE];
};
Environment gEnv;

void Decode() {
  const uint8_t* r = gEnv.raw;
  gEnv.autoRun = qmx::get_u16(r, kAuto);
  gEnv.jtag = qmx::get_u16(r, kJtag);
  gEnv.nmi = qmx::get_u16(r, kNmi);
  gEnv.cnmi = qmx::get_u16(r, kCnmi);
  gEnv.reset = qmx::get_u16(r, kReset);
  gEnv.hldrq = qmx::get_u16(r, kHldrq);
  gEnv.stopz = qmx::get_u16(r, kStopz);
  gEnv.combo = qmx::get_u16(r, kCombo);
  gEnv.rateReal = qmx::get_u16(r, kRateReal);
  gEnv.rateNormal = qmx::get_u16(r, kRateNormal);
  const uint16_t cache = qmx::get_u16(r, kCache);
  // The cache word holds both modes above a low byte that is only carried along: 0x3105 gives
  // icache 1, dcache 3 and cacheLow 0x05.
  gEnv.icache = (cache >> 8) & 0xF;
  gEnv.dcache = (cache >> 12) & 0xF;
  gEnv.cacheLow = cache & 0xFF;
  gEnv.externalBits = qmx::get_u16(r, kExternal);
  // The positive bit counts only while the on bit is set: 0x2000 gives 1 (NEGA), 0x3000 gives 2
  // (POSI), and 0x1000 alone gives 0 (NOEXT).
  gEnv.external = !(gEnv.externalBits & kExternalOn) ? 0 : (gEnv.externalBits & kExternalPositive) ? 2 : 1;
  gEnv.verify = qmx::get_u16(r, kVerify);
}

// Writes the fields over the raw record of the last read. combo and cnmi are left out, so their
// bytes go back unchanged. A new editable field needs a line here as well as in Decode, or its
// edits never reach the probe.
void Encode() {
  uint8_t* r = gEnv.raw;
  qmx::put_u16(r, kAuto, gEnv.autoRun);
  qmx::put_u16(r, kJtag, gEnv.jtag);
  qmx::put_u16(r, kNmi, gEnv.nmi);
  qmx::put_u16(r, kReset, gEnv.reset);
  qmx::put_u16(r, kHldrq, gEnv.hldrq);
  qmx::put_u16(r, kStopz, gEnv.stopz);
  qmx::put_u16(r, kRateReal, gEnv.rateReal);
  qmx::put_u16(r, kRateNormal, gEnv.rateNormal);
  // Each mode is cut to four bits so that it cannot spill into its neighbour: icache 2, dcache 1
  // and cacheLow 0x05 make 0x1205.
  qmx::put_u16(r, kCache, static_cast<uint16_t>(gEnv.cacheLow | (gEnv.icache & 0xF) << 8 | (gEnv.dcache & 0xF) << 12));
  // Both bits are cleared first, so a change from POSI to NEGA drops the positive bit and NOEXT
  // leaves neither, while the word's other bits survive.
  uint16_t bits = gEnv.externalBits & ~(kExternalOn | kExternalPositive);
  if (gEnv.external == 1) bits |= kExternalOn;
  if (gEnv.external == 2) bits |= kExternalOn | kExternalPositive;
  qmx::put_u16(r, kExternal, bits);
  qmx::put_u16(r, kVerify, gEnv.verify);
}

// Callback of the OK item. Modes other than apply return 1 without touching the probe; on apply, 0
// means that the probe call did not succeed.
int ApplyEnvironment(DialogControls*, uint32_t, int mode, uint32_t) {
  if (mode != SETTINGS_APPLY) return 1;
  Encode();
  return CheckEmuResult(EmuSetEnv(gEnv.raw)) == QMX_OK ? 1 : 0;
}

// The gaps after kFirstNmiControl and kFirstCnmiControl are taken: the table adds 1 and 2 to each,
// which uses 113, 114, 116 and 117.
enum : uint16_t {
  kAutoControl = 101, kVerifyControl = 102, kJtagControl = 103, kComboControl = 104, kRealControl = 105,
  kNormalControl = 106, kICacheControl = 107, kDCacheControl = 108, kNoExtControl = 109, kNegaControl = 110,
  kPosiControl = 111, kFirstNmiControl = 112, kFirstCnmiControl = 115, kResetControl = 118, kHldrqControl = 119,
  kStopzControl = 120,
};

// All choices of one group repeat the same control id and variable; value is the number the
// variable holds when that choice is the selected one.
#define ORV_CHOICE(keyword, id, label, variable, value) \
  {keyword, id, label, OPT_CHOICE16, 0, &gEnv.variable, nullptr, value, nullptr}
// bit is a mask within the variable, which lets the three NMI items share one field with the masks
// 1, 2 and 4.
#define ORV_CHECK(keyword, id, variable, bit, flags) \
  {keyword, id, nullptr, OPT_BITS16, flags, &gEnv.variable, nullptr, bit, nullptr}

// These are positions in gTable, counted from 0: AUTO, VERIFY, JTAG25 and JTAG12 come before
// JTAG5M at 4. OfferProbeChoices patches the table by index, so inserting or moving an item means
// adjusting them.
constexpr uint16_t kFirstSlowClockItem = 4, kSlowClockItems = 6;
constexpr uint16_t kFirstCacheItem = 19, kCacheItems = 8;
constexpr uint16_t kFirstExternalItem = 27, kExternalItems = 3;
// In the order of the items from kFirstSlowClockItem on. The table loses these keywords on a
// legacy probe, so this list is where they are restored from.
const char* const kSlowClockKeywords[kSlowClockItems] = {"JTAG5M", "JTAG2M", "JTAG1M", "JTAG500K", "JTAG250K", "JTAG100K"};

// The jtag numbers do not follow the speed: 25MHz is 1 and 12.5MHz is 0. The combo and cnmi items
// have no keyword and are disabled, in line with Encode, which does not write those fields.
OptionItem gTable[] = {
    ORV_CHECK("AUTO", kAutoControl, autoRun, 1, 0),
    ORV_CHECK("VERIFY", kVerifyControl, verify, 1, 0),
    ORV_CHOICE("JTAG25", kJtagControl, "25MHz", jtag, 1),
    ORV_CHOICE("JTAG12", kJtagControl, "12.5MHz", jtag, 0),
    ORV_CHOICE("JTAG5M", kJtagControl, "5MHz", jtag, 2),
    ORV_CHOICE("JTAG2M", kJtagControl, "2.5MHz", jtag, 3),
    ORV_CHOICE("JTAG1M", kJtagControl, "1MHz", jtag, 4),
    ORV_CHOICE("JTAG500K", kJtagControl, "500KHz", jtag, 5),
    ORV_CHOICE("JTAG250K", kJtagControl, "250KHz", jtag, 6),
    ORV_CHOICE("JTAG100K", kJtagControl, "100KHz", jtag, 7),
    ORV_CHECK(nullptr, kComboControl, combo, 1, OPTF_DISABLED),
    ORV_CHOICE("R0", kRealControl, "0%", rateReal, 0),
    ORV_CHOICE("R1", kRealControl, "25%", rateReal, 1),
    ORV_CHOICE("R2", kRealControl, "50%", rateReal, 2),
    ORV_CHOICE("R3", kRealControl, "75%", rateReal, 3),
    ORV_CHOICE("N0", kNormalControl, "12%", rateNormal, 0),
    ORV_CHOICE("N1", kNormalControl, "25%", rateNormal, 1),
    ORV_CHOICE("N2", kNormalControl, "37%", rateNormal, 2),
    ORV_CHOICE("N3", kNormalControl, "50%", rateNormal, 3),
    ORV_CHOICE("INONE", kICacheControl, "なし", icache, 0),
    ORV_CHOICE("IWAY1", kICacheControl, "1ｳｪｲ", icache, 1),
    ORV_CHOICE("IWAY2", kICacheControl, "2ｳｪｲ", icache, 2),
    ORV_CHOICE("IAUTO", kICacheControl, "自動", icache, 3),
    ORV_CHOICE("DNONE", kDCacheControl, "なし", dcache, 0),
    ORV_CHOICE("DWAY1", kDCacheControl, "1ｳｪｲ", dcache, 1),
    ORV_CHOICE("DWAY2", kDCacheControl, "2ｳｪｲ", dcache, 2),
    ORV_CHOICE("DAUTO", kDCacheControl, "自動", dcache, 3),
    {"NOEXT", kNoExtControl, nullptr, OPT_RADIO16, 0, &gEnv.external, nullptr, 0, nullptr},
    {"NEGA", kNegaControl, nullptr, OPT_RADIO16, 0, &gEnv.external, nullptr, 1, nullptr},
    {"POSI", kPosiControl, nullptr, OPT_RADIO16, 0, &gEnv.external, nullptr, 2, nullptr},
    {nullptr, 0, nullptr, OPT_NONE, OPTF_GROUP, nullptr, nullptr, 0, nullptr},
    ORV_CHECK("NMI0", kFirstNmiControl, nmi, 1, 0),
    ORV_CHECK("NMI1", kFirstNmiControl + 1, nmi, 2, 0),
    ORV_CHECK("NMI2", kFirstNmiControl + 2, nmi, 4, 0),
    ORV_CHECK(nullptr, kFirstCnmiControl, cnmi, 1, OPTF_DISABLED),
    ORV_CHECK(nullptr, kFirstCnmiControl + 1, cnmi, 2, OPTF_DISABLED),
    ORV_CHECK(nullptr, kFirstCnmiControl + 2, cnmi, 4, OPTF_DISABLED),
    ORV_CHECK("RESET", kResetControl, reset, 1, 0),
    ORV_CHECK("HLDRQ", kHldrqControl, hldrq, 1, 0),
    ORV_CHECK("STOPZ", kStopzControl, stopz, 1, 0),
    {nullptr, kControlOk, nullptr, OPT_CALLBACK, 0, nullptr, ApplyEnvironment, 0, nullptr},
};
#undef ORV_CHOICE
#undef ORV_CHECK
constexpr uint16_t kCount = sizeof gTable / sizeof gTable[0];
bool gLabelsConverted = false;

bool Legacy() { return gProbeVariant == 0; }

// What the probe offers: a legacy probe has no slow JTAG clocks and no external break; the cache
// of CPU 83 is not set from here.
void OfferProbeChoices() {
  // Both cases are set on each read because the table outlives a connection: clocks taken away for
  // a legacy probe must come back when another probe is read.
  for (uint16_t i = 0; i < kSlowClockItems; ++i) {
    OptionItem& item = gTable[kFirstSlowClockItem + i];
    item.keyword = Legacy() ? nullptr : kSlowClockKeywords[i];
    item.type = Legacy() ? OPT_NONE : OPT_CHOICE16;
  }
  // flags is assigned whole here and for the cache items below. Neither group has another flag in
  // the table; one added there would be lost at the next read.
  for (uint16_t i = 0; i < kExternalItems; ++i)
    gTable[kFirstExternalItem + i].flags = Legacy() ? OPTF_DISABLED : 0;
  for (uint16_t i = 0; i < kCacheItems; ++i)
    gTable[kFirstCacheItem + i].flags = gTargetTypeCode == kCacheDisabledCpu ? OPTF_DISABLED : 0;
}

// A failed read returns before Decode, so the fields and the offered choices stay as they were.
bool Read() {
  uint8_t info[QMX_ENV_INFO_SIZE];
  if (CheckEmuResult(EmuGetEnv(info, gEnv.raw)) != QMX_OK) return false;
  Decode();
  OfferProbeChoices();
  return true;
}

// title is itself the format string and must contain exactly two %s, for the label and then the
// keyword. When no item is found both print as ?, and an item without a keyword prints ? for the
// keyword alone.
void PrintChoice(const char* title, const void* variable) {
  const OptionItem* chosen = FindSelectedOption(kCount, gTable, variable);
  ConsolePrintf(title, chosen ? chosen->label : "?", chosen && chosen->keyword ? chosen->keyword : "?");
}

int Print() {
  ConsolePutString("\nCPU Settings:\n");
  ConsolePrintf(" Auto Run\t= %s\n", gEnv.autoRun ? "ON (AUTO)" : "OFF (!AUTO)");
  PrintChoice(" JTAGCLOCK\t= %s (%s)\n", &gEnv.jtag);
  ConsolePrintf(" Verify Mode\t= %s\n", gEnv.verify ? "ON (VERIFY)" : "OFF (!VERIFY)");
  ConsolePutString("Trace buffer use Rate:\n");
  PrintChoice(" RealTime\t= %s (%s)\n", &gEnv.rateReal);
  PrintChoice(" Normal\t\t= %s (%s)\n", &gEnv.rateNormal);
  ConsolePutString("Cache Mode:\n");
  PrintChoice(" I-Cache\t= %s (%s)\n", &gEnv.icache);
  PrintChoice(" D-Cache\t= %s (%s)\n", &gEnv.dcache);
  // A legacy probe gets no external break line, just as OfferProbeChoices disables the three items
  // for it.
  if (!Legacy()) {
    ConsolePutString("External Break\t= ");
    ConsolePutString(gEnv.external == 1 ? "NEGA\n" : gEnv.external == 2 ? "POSI\n" : "Disable (NOEXT)\n");
  }
  ConsolePutString("Signals Mask:\n");
  struct Signal {
    const char* name;
    bool masked;
  };
  const Signal signals[] = {{"NMI0", (gEnv.nmi & 1) != 0}, {"NMI1", (gEnv.nmi & 2) != 0},
                            {"NMI2", (gEnv.nmi & 4) != 0}, {"RESET", gEnv.reset != 0},
                            {"HLDRQ", gEnv.hldrq != 0},    {"STOPZ", gEnv.stopz != 0}};
  // The name is printed twice, the second time as the keyword with ! for off: a masked NMI0 ends
  // in "MASK   (NMI0)", an unmasked one in "NO MASK (!NMI0)".
  for (const Signal& s : signals) ConsolePrintf(" %s\t\t= %s%s)\n", s.name, s.masked ? "MASK   (" : "NO MASK (!", s.name);
  ConsolePutString("Probe Information:\n");
  if (gProbeVariant == 2)
    ConsolePutString(" Unit type\t= QMX-2000-LX\n");
  else
    ConsolePrintf(" Unit type\t= %s\n", gProbeVariant == 1 ? "QMX-1000-LX" : "Legacy type");
  // With no emulation units there is no table to print, so the report ends here.
  if (gEmulationUnits == 0) {
    ConsolePutString(" ROM probe\t= None\n");
    return 1;
  }
  ConsolePutString(" EMEM No. EMEM Size  ROM Probe\n");
  // One probe kind holds for all units, so the text is chosen once before the loop. A kind that is
  // neither of the two extended ones prints as Normal.
  const char* probe = gRomProbeKind == QMX_ROM_PROBE_EXTENDED_2K ? "Extend-2K\n"
                      : gRomProbeKind == QMX_ROM_PROBE_EXTENDED  ? "Extend\n"
                                                                 : "Normal\n";
  for (int unit = 0; unit < gEmulationUnits; ++unit) {
    char size[8];
    FormatToBuffer(size, sizeof size, "%u", gEmulationUnitMbytes[unit]);
    ConsolePrintf("   %2d     %sMbytes   ", unit + 1, size);
    ConsolePutString(probe);
  }
  return 1;
}

}  // namespace

// The labels are converted before the form runs, so the dialog and PrintChoice work from the same
// converted text. gLabelsConverted is a global, so its state lasts from one call to the next.
int CpuEnvironmentSettings(DialogControls*, uint32_t, int mode, uint32_t) {
  ConvertOptionLabels(gTable, kCount, &gLabelsConverted);
  static const SettingsForm form = {Read, kCount, gTable, Print, kDialogId, kHelpContext};
  return RunSettingsForm(form, mode);
}
