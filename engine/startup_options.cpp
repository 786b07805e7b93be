/*
 * Parses the start-up option text into global settings for other modules. ScanStartupOptions
 * copies the text, points the shared lexer position gLexPos at the copy and hands each option
 * letter to ScanOption, whose helpers consume the rest of that option. Most settings are stored as
 * they are read, while the debug area size and the source path list wait in a ScanState until the
 * loop ends. The loop stops at the first bad option or at the program name, and options before a
 * bad one stay in effect.
 */
#include "engine/startup_options.h"

#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "platform/host/host_text.h"

uint32_t gDebugAreaBlocks = kMinDebugAreaBlocks;
uint32_t gMacroAreaSetting = kDefaultMacroAreaSetting;
uint16_t ObjectFormat = 16;
uint16_t gFramePointerRegister = 0;
uint16_t gFramePrologueAdd = 0;
uint16_t gFramePrologueMove = 0;
uint16_t gModulePathMode = 0;
char gSourceExtension[10] = ".C";
uint16_t gTabSize = 8;
uint32_t gInterfaceNumber = 0;
char* gSourcePathList = nullptr;
char gKeyFileName[kKeyFileNameSize];
uint16_t gKeyPlayback = 0, gKeyRecording = 0;
uint16_t gTvexoKeys = 0;
uint16_t gRunSetupAfterFailure = 0;
char gProgramText[kProgramTextSize];
uint16_t gProgramNamed = 0;

namespace {

constexpr uint32_t kMaxSourceListFile = 16384;

struct ScanState {
  uint32_t debugKilobytes = 0;
  bool haveDebug = false;
  std::string sourceList;
};

// The terminating NUL counts as an end too, being below the blank.
bool AtOptionEnd() { return static_cast<uint8_t>(*gLexPos) <= ' '; }

// A word up to the next blank into buffer; false when it does not fit.
bool ReadWord(char* buffer, size_t size) {
  size_t n = 0;
  while (!AtOptionEnd()) {
    // One byte is kept for the NUL, so the 260-byte key file name takes 259 characters.
    if (n + 1 >= size) return false;
    buffer[n++] = *gLexPos++;
  }
  buffer[n] = 0;
  return true;
}

// A value after B or G or after one of their separators; nothing to read is an error.
bool ReadAreaValue(uint32_t& value) {
  if (AtOptionEnd() || *gLexPos == ',' || *gLexPos == ';') return false;
  value = GetDecimalArgument();
  return gErrorFlag == 0;
}

// Reads "first,second": -B8000,256 asks for 8000 debug kilobytes and sets the macro area to 256 *
// 64 = 16384 units. The first value may be missing, as in -B,256.
bool ScanAreaSizes(ScanState& s) {
  uint32_t value;
  if (!AtOptionEnd() && *gLexPos != ',' && *gLexPos != ';') {
    if (!ReadAreaValue(value)) return false;
    s.debugKilobytes = value;
    s.haveDebug = true;
  }
  // Only the first value after a separator sets the macro area; further ones must still be valid
  // numbers but are dropped.
  bool first = true;
  while (*gLexPos == ',' || *gLexPos == ';') {
    ++gLexPos;
    if (!ReadAreaValue(value)) return false;
    if (first) {
      // Kilobytes in units of 16 bytes, within what a macro area can use.
      gMacroAreaSetting = value > kMaxMacroAreaSetting / 64 ? kMaxMacroAreaSetting : value * 64;
      // The smallest area is 192 units, so 2 kilobytes (128 units) is raised to it.
      if (gMacroAreaSetting < kMinMacroAreaSetting) gMacroAreaSetting = kMinMacroAreaSetting;
    }
    first = false;
  }
  return true;
}

bool ScanExtension() {
  if (AtOptionEnd()) return true;  // keeps the default
  size_t n = 1;
  gSourceExtension[0] = '.';
  while (!AtOptionEnd()) {
    // Index 8 is the last one filled, which leaves index 9 of the 10 for the NUL. Further
    // characters are skipped so that the option still ends cleanly.
    if (n <= 8) gSourceExtension[n++] = *gLexPos;
    ++gLexPos;
  }
  gSourceExtension[n] = 0;
  return true;
}

// The option letter is already consumed, so keyword is what follows it: EY for -KEY, OG for -LOG.
// Both store into the same name and flags, so the later option wins.
bool ScanKeyFile(const char* keyword, bool playback) {
  if (MatchKeyword(keyword) != 0) return false;
  SkipBlanks();
  if (!ReadWord(gKeyFileName, sizeof gKeyFileName)) return false;
  gKeyPlayback = playback;
  gKeyRecording = !playback;
  return true;
}

bool ScanProbeOrSetup() {
  if (MatchKeyword("MX") == 0) {
    uint32_t unit = GetDecimalArgument();
    if (gErrorFlag) return false;
    // Units above 3 fall back to 0 rather than failing.
    gInterfaceNumber = unit > 3 ? 0 : unit;
    return true;
  }
  // Words that begin with M but are not MX are errors. After anything else, leftover text is
  // caught by the caller's end-of-option check, so only a bare -Q passes.
  if (UpperAscii(*gLexPos) == 'M') return false;
  gRunSetupAfterFailure = 1;
  return true;
}

// A text in double quotes (which may hold blanks), else a word up to the next blank; false
// when the closing quote is missing (text is then left as it was).
bool ReadQuotedOrWord(std::string& text) {
  if (*gLexPos == '"') {
    const char* close = std::strchr(gLexPos + 1, '"');
    if (!close) return false;
    text.assign(gLexPos + 1, close);
    gLexPos = close + 1;
    return true;
  }
  text.clear();
  while (!AtOptionEnd()) text += *gLexPos++;
  return true;
}

// Takes the path list from a file named after the dollar sign. At most kMaxSourceListFile bytes
// are read, and trailing blanks and line ends are removed. A file that is missing or holds nothing
// else is an option error.
bool ReadSourceListFile(ScanState& s) {
  ++gLexPos;  // "$"
  std::string name;
  if (!ReadQuotedOrWord(name)) return false;
  host::FileHandle h = OpenFileHandle(name.c_str(), 0);
  if (h < 0) return false;
  std::string text(kMaxSourceListFile, '\0');
  int32_t n = ReadFileBytes(h, text.data(), kMaxSourceListFile);
  CloseFileHandle(h);
  if (n <= 0) return false;
  text.resize(static_cast<size_t>(n));
  while (!text.empty() && static_cast<uint8_t>(text.back()) <= ' ') text.pop_back();
  if (text.empty()) return false;
  s.sourceList = text;
  return true;
}

// -SD alone is accepted and leaves the list empty, so no block is allocated for it.
bool ScanSourceList(ScanState& s) {
  if (MatchKeyword("D") != 0) return false;
  if (*gLexPos == '$') return ReadSourceListFile(s);
  return ReadQuotedOrWord(s.sourceList);
}

bool ScanTextOptions() {
  if (MatchKeyword("AB") == 0) {
    uint32_t n = GetDecimalArgument();
    if (gErrorFlag || n == 0) return false;
    // Widths above 16 are cut to 16, while 0 was refused above.
    gTabSize = static_cast<uint16_t>(n > 16 ? 16 : n);
    return true;
  }
  if (MatchKeyword("SR") == 0) return true;
  if (MatchKeyword("VEXO") == 0) {
    gTvexoKeys = 1;
    return true;
  }
  while (!AtOptionEnd()) ++gLexPos;  // any other -T is ignored
  return true;
}

bool ScanDebugFlavour() {
  // A bare -X puts the format back to 16 and leaves the frame settings as they are.
  if (AtOptionEnd()) {
    ObjectFormat = 16;
    return true;
  }
  struct Flavour {
    const char* keyword;
    uint16_t format;
    bool pathMode;
  };
  // Longer keywords first: CW before C, GX before G.
  static const Flavour kFlavours[] = {{"CW", 5, false}, {"C", 1, false}, {"GX", 4, true},
                                      {"G", 4, false},  {"N", 3, false}};
  bool selected = false;
  for (const Flavour& f : kFlavours) {
    if (MatchKeyword(f.keyword) == 0) {
      ObjectFormat = f.format;
      // A flavour brings register 3 with it; an R part later in the same option may replace it.
      gFramePointerRegister = 3;
      if (f.pathMode) gModulePathMode = 1;
      selected = true;
      break;
    }
  }
  // An unknown letter is stepped over so that an R part behind it is still read: -XZR5 selects no
  // flavour but sets register 5. An R standing here is left for the match below.
  if (!selected && UpperAscii(*gLexPos) != 'R') ++gLexPos;  // any other letter selects nothing
  if (MatchKeyword("R") == 0) {
    uint32_t n = GetDecimalArgument();
    if (gErrorFlag || n > 31) return false;
    gFramePointerRegister = static_cast<uint16_t>(n);
  }
  // The register number goes into bits 11 to 15. Register 3 is encoded as 29, giving 0xEE03 and
  // 0xE803; the limit of 31 keeps both values within 16 bits.
  uint16_t reg = gFramePointerRegister == 3 ? 29 : gFramePointerRegister;
  gFramePrologueAdd = static_cast<uint16_t>(reg * 2048 + 0x603);
  gFramePrologueMove = static_cast<uint16_t>(reg * 2048 + 3);
  return true;
}

bool ScanOption(char letter, ScanState& s) {
  switch (letter) {
    case 'B':
    case 'G': return ScanAreaSizes(s);
    case 'E': return ScanExtension();
    // J and N are accepted without effect, but text directly after the letter still fails the
    // end-of-option check.
    case 'J':
    case 'N': return true;
    case 'K': return ScanKeyFile("EY", true);
    case 'L': return ScanKeyFile("OG", false);
    case 'Q': return ScanProbeOrSetup();
    case 'S': return ScanSourceList(s);
    case 'T': return ScanTextOptions();
    case 'X': return ScanDebugFlavour();
    default: return false;
  }
}

}  // namespace

void ResetStartupSettings() {
  gDebugAreaBlocks = kMinDebugAreaBlocks;
  gMacroAreaSetting = kDefaultMacroAreaSetting;
  ObjectFormat = 16;
  gFramePointerRegister = gFramePrologueAdd = gFramePrologueMove = 0;
  gModulePathMode = 0;
  std::strcpy(gSourceExtension, ".C");
  gTabSize = 8;
  gInterfaceNumber = 0;
  // Call this before scanning again: a scan stores a new block in gSourcePathList without
  // releasing an earlier one.
  if (gSourcePathList) FreeBlock(gSourcePathList);
  gSourcePathList = nullptr;
  gKeyFileName[0] = 0;
  gKeyPlayback = gKeyRecording = 0;
  gTvexoKeys = 0;
  gRunSetupAfterFailure = 0;
  gProgramText[0] = 0;
  gProgramNamed = 0;
}

void ShowOptionError(const char* rest) {
  const char* prefix = gLanguage == 0 ? "Illegal Option : " : host::Cp932Literal("不正なオプション指定 : ");
  std::string text = std::string(prefix) + (rest ? rest : "");
  ShowErrorBox(0, text.c_str());
}

void ScanStartupOptions(const char* text) {
  // Static because gLexPos still points into it after the function returns.
  static char scratch[kOptionScanSize];
  size_t length = text ? std::strlen(text) : 0;
  const char* cutRest = nullptr;
  if (length >= kOptionScanSize) {
    // Keep whole options: cut at the last blank that fits and report the rest.
    size_t cut = kOptionScanSize - 1;
    while (cut > 0 && static_cast<uint8_t>(text[cut]) > ' ') --cut;
    // If no blank is found the cut is 0: nothing is scanned and the whole text is reported.
    length = cut;
    cutRest = text + cut;
    while (*cutRest && static_cast<uint8_t>(*cutRest) <= ' ') ++cutRest;
  }
  if (length) std::memcpy(scratch, text, length);
  scratch[length] = 0;

  ScanState s;
  const char* failing = nullptr;
  gErrorFlag = 0;
  gLexPos = scratch;
  for (;;) {
    while (*gLexPos && static_cast<uint8_t>(*gLexPos) <= ' ') ++gLexPos;
    if (!*gLexPos) break;
    const char* start = gLexPos;
    // The first word without a dash begins the program text. Everything from there on is copied as
    // it stands, so dashes after the program name are not options.
    if (*gLexPos != '-') {
      std::strncpy(gProgramText, start, kProgramTextSize - 1);
      gProgramText[kProgramTextSize - 1] = 0;
      gProgramNamed = 1;
      break;
    }
    ++gLexPos;
    char letter = UpperAscii(*gLexPos);
    // For a dash at the very end the letter is NUL; not advancing keeps gLexPos on the terminator,
    // and ScanOption then refuses it.
    if (letter) ++gLexPos;
    // An option must be recognised, raise no lexer error and be consumed up to a blank, so
    // trailing junk makes it fail.
    bool ok = ScanOption(letter, s) && gErrorFlag == 0 && AtOptionEnd();
    if (!ok) {
      failing = start;
      break;
    }
  }

  // 1000 kilobytes count as one block, rounded down and then limited to 4 to 200: 8500 gives 8,
  // and 500 gives 4.
  uint32_t blocks = s.haveDebug ? s.debugKilobytes / 1000 : gDebugAreaBlocks;
  if (blocks < kMinDebugAreaBlocks) blocks = kMinDebugAreaBlocks;
  if (blocks > kMaxDebugAreaBlocks) blocks = kMaxDebugAreaBlocks;
  gDebugAreaBlocks = blocks;
  if (failing)
    ShowOptionError(failing);
  else if (cutRest && *cutRest)
    ShowOptionError(cutRest);
  gErrorFlag = 0;
  if (!s.sourceList.empty()) {
    gSourcePathList = static_cast<char*>(AllocBlock(static_cast<uint32_t>(s.sourceList.size() + 1)));
    std::memcpy(gSourcePathList, s.sourceList.c_str(), s.sourceList.size() + 1);
  }
}
