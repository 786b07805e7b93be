/*
 * Matches a CPU code against a fixed table and, separately, scans a private copy of the start-up
 * options for the probe unit, leaving its findings in gInterfaceNumber and gErrorFlag.
 */
#include "target/probe/probe_options.h"

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "engine/startup_options.h"

namespace {

struct IoFileRow {
  // Two alternatives, not the ends of a range: the row {16, 19} matches 16 and 19, while 17 is in
  // no row and gets QOVNB85E.IO.
  uint16_t codes[2];  // the same code twice when one code selects the file
  const char* file;
};

const IoFileRow kIoFiles[] = {
    {{0, 6}, "QOVV851.IO"},      {{15, 15}, "QOVV851.IO"},  {{5, 8}, "QOVV853.IO"},
    {{7, 12}, "QOVV852.IO"},     {{9, 13}, "QOVV854.IO"},       {{16, 19}, "QOVV831.IO"},
    {{22, 22}, "QOVV850SA1.IO"}, {{28, 29}, "QOVV832.IO"},  {{47, 47}, "QOVV850SB1.IO"},
    {{50, 50}, "QOVV850EMA1.IO"}, {{51, 51}, "QOVV850EIA1.IO"}, {{53, 54}, "QOVVR4122.IO"},
    {{67, 68}, "QOVARM9.IO"},    {{70, 71}, "QOVVR4131.IO"},    {{72, 73}, "QOVVR4181A.IO"},
    {{76, 76}, "QOVV850EQEXA.IO"}, {{77, 78}, "QOVARM925.IO"}, {{83, 83}, "QOVV850EME2.IO"},
    {{84, 85}, "QOVV850EMA3.IO"}, {{88, 89}, "QOVVR4133.IO"},   {{90, 91}, "QOVARM922.IO"},
    {{92, 93}, "QOVARM926.IO"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

const char* GetDefaultIoFileName(uint16_t cpuCode) {
  for (const IoFileRow& row : kIoFiles)
    if (row.codes[0] == cpuCode || row.codes[1] == cpuCode) return row.file;
  return "QOVNB85E.IO";
}

int16_t ReadUnitNumberOption() {
  char text[kStartupOptionsSize];
  for (int i = 0; i < kStartupOptionsSize; ++i) {
    text[i] = gStartupOptions[i];
    if (!text[i]) break;
  }
  // Ends the copy when the loop met no terminator within kStartupOptionsSize.
  text[kStartupOptionsSize - 1] = 0;
  const char* p = text;
  for (;;) {
    while (IsBlank(*p)) ++p;
    // An error set before the call is returned too, since nothing here clears gErrorFlag.
    if (*p != '-') return gErrorFlag;  // the end, or the program name
    ++p;
    if (Upper(*p) != 'Q') {
      while (*p && *p != '-') ++p;
      continue;
    }
    ++p;
    // "-Q" alone is the engine's setup option, not a misspelt unit number.
    if (*p == 0 || IsBlank(*p)) continue;
    if (Upper(p[0]) != 'M' || Upper(p[1]) != 'X') {
      gErrorFlag = 1;
      return gErrorFlag;
    }
    p += 2;
    while (IsBlank(*p)) ++p;
    if (*p < '0' || *p > '9') {
      gErrorFlag = 1;
      return gErrorFlag;
    }
    uint32_t unit = 0;
    // The value stops growing once it reaches 100, so a long number cannot wrap round into 0 to 3:
    // 1234 stays at 123 and then selects unit 0.
    for (; *p >= '0' && *p <= '9'; ++p) unit = unit < 100 ? unit * 10 + static_cast<uint32_t>(*p - '0') : unit;
    // The scan goes on after this, so a later -QMX option overrides an earlier one.
    gInterfaceNumber = unit > 3 ? 0 : unit;
  }
}
