/*
 * Checks the peripheral file name chosen for a CPU code and the unit number parsed from the option
 * text. The parser reads and writes globals, so each case presets them and the test clears them at
 * the end.
 */
#include "target/probe/probe_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "engine/startup_options.h"

namespace {

TEST(ProbeOptions, DefaultPeripheralFileByCpuCode) {
  EXPECT_STREQ(GetDefaultIoFileName(76), "QOVV850EQEXA.IO");
  EXPECT_STREQ(GetDefaultIoFileName(15), "QOVV851.IO");
  EXPECT_STREQ(GetDefaultIoFileName(93), "QOVARM926.IO");
  EXPECT_STREQ(GetDefaultIoFileName(100), "QOVNB85E.IO");
  EXPECT_STREQ(GetDefaultIoFileName(0xFFFF), "QOVNB85E.IO");
}

TEST(ProbeOptions, UnitNumberFromTheOptionText) {
  struct Case {
    const char* options;
    uint32_t unit;
    int16_t error;
  } cases[] = {
      {" -B8 -QMX2 prog.elf ", 2, 0},
      {" -qmx3", 3, 0},
      {" -QMX7", 0, 0},       // above 3: unit 0
      {" prog.elf -QMX2", 1, 0},  // options end at the program name
      {" -SD c:\\a-b -QMX2", 2, 0},
      {" -Q -QMX2", 2, 0},  // -Q is the setup option
      {" -QX", 1, 1},
      {" -QMX", 1, 1},
  };
  for (const Case& c : cases) {
    std::strcpy(gStartupOptions, c.options);
    // Starting from 1 keeps the outcomes apart: 1 means left alone, 0 an out-of-range number, 2 or
    // 3 a parsed one.
    gInterfaceNumber = 1;
    gErrorFlag = 0;
    EXPECT_EQ(ReadUnitNumberOption(), c.error) << c.options;
    EXPECT_EQ(gInterfaceNumber, c.unit) << c.options;
  }
  gStartupOptions[0] = 0;
  gInterfaceNumber = 0;
  gErrorFlag = 0;
}

}  // namespace
