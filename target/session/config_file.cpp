/*
 * Fills the memory map, the initial PC and SP, the peripheral base and the flash definitions from
 * the configuration file. ReadConfigFile first takes the probe's environment, then pulls lines
 * from ConfigLineReader; HandleLine splits each into keyword and value, and ApplyConfigLine points
 * the command lexer at the value and picks the parser. A nonzero result travels back up as a
 * format error, which ends the reading at start-up but not on a reload. The parsers work on the
 * lexer's global position and error flag, so lines are handled strictly one at a time.
 */
#include "target/session/config_file.h"

#include <cstdio>
#include <cstring>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "platform/host/host_text.h"
#include "target/flash/flash_areas.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"

uint16_t gMemoryMapWords = 0;
ConfigValue gInitPc, gInitSp, gPeripheralBase;
uint16_t gFlashMem2Marker = 0;

namespace {

constexpr int kReadWindow = 1024;
constexpr uint8_t kEndOfFile = 0x1A;

struct KeywordRow {
  const char* name;
  ConfigKeyword keyword;
};
// Matched as prefixes in this order, so FLASH_MEM2 comes before FLASH_MEM.
constexpr KeywordRow kKeywords[] = {
    {"MAP", kKeyMap},           {"INIT_PC", kKeyInitPc},        {"INIT_SP", kKeyInitSp},
    {"BASE_PIO", kKeyBasePio},  {"FLASH_MEM2", kKeyFlashMem2},  {"FLASH_MEM", kKeyFlashMem},
};

struct StartUpText {
  const char* japanese;
  const char* english;
};
constexpr StartUpText kStartUpTexts[] = {
    {"\n環境ファイル(%s)のフォーマットが異常です\n%s:", "\nWrong configuration file(%s) format\n%s:"},
    {"\n環境ファイル(QOVNB85EX.CFG)が見つかりません", "\nNot found Configuration file(QOVNB85EX.CFG)"},
};

}  // namespace

// The default is one range over the whole address space, yet the word count stays 0, so the first
// MAP line overwrites it.
void ResetMemoryMap() {
  std::memset(gMemoryMap, 0, sizeof gMemoryMap);
  gMemoryMap[0] = {0, 0xFFFFFFFF};
  gMemoryMapWords = 0;
}

namespace {

int AppendMapRange(uint32_t first, uint32_t last) {
  if (gMemoryMapWords >= 2 * kMemoryMapEntries) return 1;
  int i = gMemoryMapWords / 2;
  gMemoryMap[i] = {first, last};
  gMemoryMapWords += 2;
  // The entry after the last range is zeroed; when the range just stored fills the table, there is
  // none to zero.
  if (gMemoryMapWords < 2 * kMemoryMapEntries - 1) gMemoryMap[i + 1] = {0, 0};
  return 0;
}

// "1000,1FFF" gives the range 0x1000 to 0x1FFF. Equal ends are accepted; a missing comma, trailing
// text or reversed ends are refused. The colon switch is reset before any return, so it cannot
// affect later parsing.
int ParseMapValue() {
  gColonEndsOperand = 1;
  uint32_t first = GetArgument();
  bool comma = *gLexPos == ',';
  uint32_t last = comma ? GetNextArgument() : 0;
  gColonEndsOperand = 0;
  if (gErrorFlag || !comma || *gLexPos != 0 || last < first) return 1;
  return AppendMapRange(first, last);
}

// The target is written only after a complete parse; the 1 beside the value tells it from the
// cleared state.
int ParseAddressValue(ConfigValue& target) {
  uint32_t value = GetArgument();
  if (gErrorFlag || *gLexPos != 0) return 1;
  target = {value, 1};
  return 0;
}

bool IsBlankByte(const uint8_t* p) { return *p == ' ' || *p == '\t'; }
// The full-width space of code page 932. The second byte is read only after 0x81, so a NUL is not
// passed.
bool IsFullWidthSpace(const uint8_t* p) { return p[0] == 0x81 && p[1] == 0x40; }

const uint8_t* SkipLeadingBlanks(const uint8_t* p) {
  for (;;) {
    if (IsBlankByte(p)) ++p;
    else if (IsFullWidthSpace(p)) p += 2;
    else return p;
  }
}

// Reads the file line by line through a window of kReadWindow bytes. A line keeps at most
// kConfigLineLimit characters; a longer one is flagged, and the rest of it is passed over.
class ConfigLineReader {
 public:
  explicit ConfigLineReader(host::FileHandle file) : file_(file) {}

  // False at the end of the file (0x1A or the physical end).
  bool Next(char* line, bool* tooLong) {
    int n = 0;
    *tooLong = false;
    for (;;) {
      int c = Byte();
      if (c < 0 || c == kEndOfFile) {
        ended_ = true;
        line[n] = 0;
        return n > 0 || *tooLong;
      }
      if (c == '\r' || c == '\n') {
        // CR, LF and CR LF each end one line. Peek refills an exhausted window, so a pair split
        // between two windows still counts once.
        if (c == '\r' && Peek() == '\n') Byte();
        line[n] = 0;
        return true;
      }
      if (n < kConfigLineLimit)
        line[n++] = static_cast<char>(c);
      else
        *tooLong = true;
    }
  }

 private:
  int Peek() {
    if (pos_ == size_ && !Fill()) return -1;
    return window_[pos_];
  }
  int Byte() {
    int c = Peek();
    if (c >= 0) ++pos_;
    return c;
  }
  bool Fill() {
    if (ended_) return false;
    int32_t got = ReadFileBytes(file_, window_, kReadWindow);
    pos_ = 0;
    size_ = got > 0 ? got : 0;
    return size_ > 0;
  }

  host::FileHandle file_;
  uint8_t window_[kReadWindow];
  int32_t pos_ = 0, size_ = 0;
  bool ended_ = false;
};

// Takes the probe's environment: type code and flags. False when it could not be read.
bool TakeProbeEnvironment(uint8_t* settings) {
  uint8_t info[QMX_ENV_INFO_SIZE] = {};
  if (ReportEmuError(EmuGetEnv(info, settings)) != QMX_OK) return false;
  gTargetTypeCode = qmx::get_u16(info, QMX_ENV_INFO_CPU_CODE);
  uint8_t model = settings[QMX_ENV_MODEL_BYTE];
  // Bits 7 and 4 together give 2, bit 7 alone 1, anything else 0: 0x90 is 2, 0x80 is 1, 0x10 is 0.
  gProbeVariant = (model & 0x90) == 0x90 ? 2 : (model & 0x80) ? 1 : 0;
  gTraceHardware = qmx::get_u16(settings, QMX_ENV_TRACE_HARDWARE);
  gProbeIoFlags = qmx::get_u16(settings, QMX_ENV_CACHE);
  uint8_t features[QMX_FEATURES_SIZE] = {};
  // A failed query is reported but does not fail the whole; gProbeFeature then keeps its former
  // value.
  if (ReportEmuError(EmuGetDataEx(QMX_KIND_FEATURES, features, 0)) == QMX_OK) gProbeFeature = features[0] & 1;
  return true;
}

// 0 accepted, 1 a format error.
int HandleLine(const char* line) {
  const uint8_t* p = SkipLeadingBlanks(reinterpret_cast<const uint8_t*>(line));
  if (*p == 0 || *p == ';') return 0;
  for (const KeywordRow& row : kKeywords) {
    const char* after = MatchPrefix(row.name, reinterpret_cast<const char*>(p));
    if (!after) continue;
    after = reinterpret_cast<const char*>(SkipLeadingBlanks(reinterpret_cast<const uint8_t*>(after)));
    char value[kConfigLineLimit + 1];
    int n = 0;
    // "INIT_PC 1000 ;x" yields "1000"; what follows the first blank is ignored. The cast keeps
    // bytes from 0x80 up from comparing as negative and ending the value. The line limit bounds n,
    // so value cannot overflow.
    while (static_cast<uint8_t>(after[n]) > ' ' && after[n] != ';' && after[n] != 0x7F) {
      value[n] = after[n];
      ++n;
    }
    value[n] = 0;
    return ApplyConfigLine(row.keyword, value);
  }
  return 1;
}

}  // namespace

int ApplyConfigLine(int keyword, const char* value) {
  gErrorFlag = 0;
  gLexPos = value;
  // The file's numbers are hexadecimal even when the console works in decimal.
  RadixScope hex(16);
  int result = 1;
  switch (keyword) {
    case kKeyMap: result = ParseMapValue(); break;
    case kKeyInitPc: result = ParseAddressValue(gInitPc); break;
    case kKeyInitSp: result = ParseAddressValue(gInitSp); break;
    case kKeyBasePio: result = ParseAddressValue(gPeripheralBase); break;
    case kKeyFlashMem2:
      gFlashMem2Marker = 1;
      result = ParseFlashMem2();
      gFlashMem2Marker = 0;
      break;
    case kKeyFlashMem: result = ParseFlashMem(); break;
    default: break;
  }
  // Some refusals, such as a missing comma, come only as a return value; this makes the flag
  // agree.
  if (result) gErrorFlag = 1;
  return result;
}

// n picks the text; the second one has no %s and ignores the file arguments. The line is appended
// after formatting, so a '%' in it stays literal, and is cut to the room left in text.
void PrintStartUpMessage(int n, const char* line, bool startUp, const char* file) {
  const StartUpText& t = kStartUpTexts[n];
  char text[kMessageTextSize];
  std::snprintf(text, sizeof text, host::Cp932Literal(gLanguage ? t.japanese : t.english), file, file);
  if (line) std::strncat(text, line, sizeof text - std::strlen(text) - 1);
  ShowErrorBox(0, text);
  if (startUp) gFatalExit = 1;
}

ConfigResult ReadConfigFile(int reloading) {
  const int16_t callerError = gErrorFlag;
  uint8_t settings[QMX_ENV_SETTINGS_SIZE] = {};
  // The environment goes back unchanged at the end; only what the probe gave may go back.
  bool haveEnvironment = TakeProbeEnvironment(settings);
  host::FileHandle file = OpenFileHandle(kConfigFileName, 0);
  if (file == 0 || file == host::kFileError) {
    PrintStartUpMessage(1, nullptr, !reloading);
    return reloading ? ConfigResult::kMissing : ConfigResult::kFatal;
  }
  // Reached only once the file is open: a reload that finds no file keeps the former map and
  // values.
  ResetMemoryMap();
  gPeripheralBase = {};
  gInitPc = {};
  gInitSp = {};
  gFlashMem2Marker = 0;

  ConfigResult result = ConfigResult::kRead;
  ConfigLineReader reader(file);
  char line[kConfigLineLimit + 1];
  bool tooLong = false;
  while (reader.Next(line, &tooLong)) {
    // The length is tested first, so that the kept part of an overlong line is not applied as if
    // it were complete.
    if (!tooLong && HandleLine(line) == 0) continue;
    // A device definition file's own fault is shown with its line.
    if (gFlashFileError.file[0]) PrintStartUpMessage(0, gFlashFileError.line, !reloading, gFlashFileError.file);
    else PrintStartUpMessage(0, line, !reloading);
    // Cleared once shown, or the next plain format error would be blamed on the device definition
    // file again.
    gFlashFileError.file[0] = 0;
    if (!reloading) {
      result = ConfigResult::kFatal;
      break;
    }
  }
  CloseFileHandle(file);
  // Format errors do not block the caller; an error it had before the reading (a failed probe
  // re-initialisation) does.
  gErrorFlag = callerError;
  if (result == ConfigResult::kRead && haveEnvironment) ReportEmuError(EmuSetEnv(settings));
  return result;
}
