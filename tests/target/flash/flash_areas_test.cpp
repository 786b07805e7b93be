// FLASH_MEM and FLASH_MEM2 lines of the configuration file, the device layouts (built in and
// from definition files) and the area table the probe gets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "platform/host/host_text.h"
#include "platform/probe/qmx_test_control.h"
#include "target/session/config_file.h"
#include "target/flash/flash_areas.h"
#include "target/flash/flash_buffers.h"
#include "target/flash/flash_device_files.h"
#include "target/probe/probe_calls.h"
#include "tests/target/target_session.h"

namespace {

// "start+size/widths type: size x count ..." for every area, one a line.
std::string DescribeAreas() {
  std::string out;
  for (uint32_t i = 0; i < gFlashAreaCount; ++i) {
    const FlashAreaDef& a = gFlashAreas[i];
    char line[96];
    std::snprintf(line, sizeof line, "%X+%X/%u%u t%X%s:", a.start, a.size, a.busWidth, a.deviceWidth, a.accessType,
                  gFlashDevices[i].wholeDeviceErase ? " whole" : "");
    out += line;
    for (const FlashSectorGroup& g : gFlashDevices[i].groups) {
      if (g.size == 0) break;
      std::snprintf(line, sizeof line, " %Xx%u", g.size, g.count);
      out += line;
    }
    out += "\n";
  }
  return out;
}

// Each line "FLASH_MEM value" or "FLASH_MEM2 value" in a fresh table; the results in order.
std::vector<int> Apply(const std::vector<std::string>& lines) {
  ForgetFlashSetup();
  std::vector<int> results;
  for (const std::string& line : lines) {
    const bool two = line.rfind("FLASH_MEM2 ", 0) == 0;
    const std::string value = line.substr(two ? 11 : 10);
    results.push_back(ApplyConfigLine(two ? kKeyFlashMem2 : kKeyFlashMem, value.c_str()));
  }
  gErrorFlag = 0;
  return results;
}

class FlashAreasTest : public testing::Test {
 protected:
  // Areas are checked against the memory map, which another test may have filled.
  void SetUp() override {
    ForgetFlashSetup();
    ResetMemoryMap();
  }
  void TearDown() override {
    ForgetFlashSetup();
    gExeDirectory[0] = 0;
  }
};

TEST_F(FlashAreasTest, LinesGiveTheirAreasAndSectorLayouts) {
  struct Case {
    const char* line;
    const char* areas;
  } cases[] = {
      {"FLASH_MEM 100000,17FFFF,BOTTOM,16", "100000+80000/22 t0 whole: 4000x1 2000x2 8000x1 10000x7\n"},
      {"FLASH_MEM 100000,17FFFF,top,16", "100000+80000/22 t0 whole: 10000x7 8000x1 2000x2 4000x1\n"},
      {"FLASH_MEM 100000,17FFFF,NO,16", "100000+80000/22 t0 whole: 10000x8\n"},
      {"FLASH_MEM 100000,1FFFFF,I32_BOTTOM,32,16", "100000+100000/42 t1: 2000x8 10000x7\n"},
      {"FLASH_MEM 100000,1FFFFF,I32_TOP,32,16", "100000+100000/42 t1: 10000x7 2000x8\n"},
      {"FLASH_MEM 0,FFFFF,IW32_NO,32,8", "0+100000/41 t1001: 10000x4\n"},
      {"FLASH_MEM 0,3FFFFF,I128_NO,16", "0+400000/22 t1: 40000x16\n"},
      {"FLASH_MEM 0,7FFFF,BOTTOM,8", "0+80000/11 t0 whole: 4000x1 2000x2 8000x1 10000x7\n"},
      {"FLASH_MEM2 100000,1,2000:8,10000:7,16", "100000+80000/22 t1: 2000x8 10000x7\n"},
      {"FLASH_MEM2 0,0,1000:10,32,8", "0+28000/41 t0 whole: 1000x10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Apply({c.line}), std::vector<int>{0});
    EXPECT_EQ(DescribeAreas(), c.areas);
  }
}

TEST_F(FlashAreasTest, BadLinesAreRefusedAndChangeNothing) {
  const char* cases[] = {
      "FLASH_MEM 0,7FFFF,BOTTOM,32",          // a 32-bit bus needs the device's width
      "FLASH_MEM 0,7FFFF,BOTTOM,16,32",       // a 32-bit device
      "FLASH_MEM 0,7FFFF,BOTTOM,8,16",        // a device wider than its bus
      "FLASH_MEM 0,7FFFF,BOTTOM,12",          // no such width
      "FLASH_MEM 0,7FFFF,BOTTOM",             // no width
      "FLASH_MEM 0,7FFFF,NOSUCH,16",          // no such device
      "FLASH_MEM 108000,187FFF,BOTTOM,16",    // not on a 64 KB boundary
      "FLASH_MEM 80000,17FFFF,BOTTOM,16",     // not on its size's power of two
      "FLASH_MEM 0,17FF,NO,16",               // not whole 4 KB
      "FLASH_MEM 7FFFF,0,BOTTOM,16",          // start above end
      "FLASH_MEM 0,7FFFF,BOTTOM,16,16,8",     // text left over
      "FLASH_MEM2 0,1,16",                    // no sector group
      "FLASH_MEM2 0,1,0:8,16",                // a group of no bytes
      "FLASH_MEM2 0,1,1000:0,16",             // an area of no bytes
      "FLASH_MEM2 0,1,10:32769,16",           // more sectors than the state table holds
      "FLASH_MEM2 0,1,10:16384,10:16385,16",  // the same over two groups
      "FLASH_MEM2 FFFF0000,1,10000:2,16",     // past 4 GiB
      "FLASH_MEM2 0,1,80000000:1,32,16",      // exactly 4 GiB
      "FLASH_MEM2 0,1,1000:4,32",             // a 32-bit bus without the device's width
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Apply({line}), std::vector<int>{1});
    EXPECT_EQ(gFlashAreaCount, 0u);
  }
  // 64 K sectors of 64 KB: the filled count is more than the state table holds.
  EXPECT_EQ(Apply({"FLASH_MEM 0,FFFEFFFF,NO,8"}), std::vector<int>{1});
}

TEST_F(FlashAreasTest, AreasMayNotMeetAndAreEightAtMost) {
  const std::string first = "FLASH_MEM2 100000,1,10000:2,16";  // 100000-11FFFF
  for (const char* line : {"FLASH_MEM2 110000,1,10000:2,16", "FLASH_MEM2 F0000,1,10000:2,16",
                           "FLASH_MEM2 F0000,1,10000:4,16", "FLASH_MEM 100000,10FFFF,NO,16"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Apply({first, line}), (std::vector<int>{0, 1}));
  }
  std::vector<std::string> nine;
  for (int i = 0; i < 9; ++i) nine.push_back("FLASH_MEM2 " + std::to_string(i) + "00000,1,10000:1,16");
  EXPECT_EQ(Apply(nine), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(gFlashAreaCount, 8u);
}

TEST_F(FlashAreasTest, TheTableGoesToTheProbeOnceAndLaterLinesAreIgnored) {
  qmx_test::ResetProbe();
  const std::string config = "MAP 0,7FFFF\r\nMAP 100000,1FFFFF\r\nFLASH_MEM 0,3FFFF,BOTTOM,16\r\n"
                             "FLASH_MEM2 40000,1,10000:4,16\r\n";
  WriteTestFile("QOVNB85EX.CFG", config);
  EngineSession session;
  session.Start();
  ASSERT_FALSE(session.Ended());
  EXPECT_EQ(DescribeAreas(), "0+40000/22 t0 whole: 4000x1 2000x2 8000x1 10000x3\n"
                             "40000+40000/22 t1: 10000x4\n");
  uint8_t sent[QMX_FLASH_AREAS_SIZE], expected[QMX_FLASH_AREAS_SIZE];
  ASSERT_EQ(EmuGetDataEx(QMX_KIND_FLASH_AREAS, sent, 0), 0u);
  EncodeFlashAreaTable(expected);
  EXPECT_EQ(std::vector<uint8_t>(sent, sent + sizeof sent), std::vector<uint8_t>(expected, expected + sizeof expected));
  EXPECT_EQ(qmx::get_u32(sent, 4 + 64 + 4), 0x40000u);

  // INIT reads the file again, but the areas of the start-up stay.
  WriteTestFile("QOVNB85EX.CFG", "FLASH_MEM 0,3FFFF,NO,16\r\n");
  session.TypeLine("INIT");
  EXPECT_TRUE(session.Boxes().empty());
  EXPECT_EQ(gFlashAreaCount, 2u);
}

TEST_F(FlashAreasTest, AFailedSetUpLeavesTheTargetWithoutFlashAreas) {
  qmx_test::ResetProbe();
  qmx_test::FailDataKind(QMX_KIND_FLASH_AREAS, QMX_ERR_FLASH_AREA);
  ProvideSampleConfig();
  EngineSession session;
  session.Start();
  EXPECT_EQ(gFlashAreaCount, 0u);
  EXPECT_EQ(gFlashBuffers[0].size, 0u);
  EXPECT_EQ(gFlashSetupSent, 0);
}

// Definition files lie in FROM beside the program's folder.
class FlashDefinitionFileTest : public FlashAreasTest {
 protected:
  void SetUp() override {
    FlashAreasTest::SetUp();
    std::snprintf(gExeDirectory, sizeof gExeDirectory, "bin/");
    ASSERT_EQ(std::system("mkdir -p FROM bin"), 0);
  }
  // The record the file leaves, and the line it was refused at.
  static std::string Lookup(const std::string& file, const char* name, int* result) {
    WriteTestFile("FROM/T.FDT", file);
    FlashDeviceLookup record;
    char badLine[kFdtLineLimit + 1] = {};
    *result = ParseFdtFile("FROM/T.FDT", name, record, badLine);
    std::string out = std::to_string(record.accessType) + " " + std::to_string(record.largestSector) + " " +
                      std::to_string(record.fill) + ":";
    for (const FlashSectorGroup& g : record.groups) {
      if (g.size == 0) break;
      out += " " + std::to_string(g.size) + "x" + std::to_string(g.count);
    }
    if (*result == kFdtFormatError) out += std::string(" | ") + badLine;
    return out;
  }
};

constexpr char kFormat[] = "FORMAT = FROM Data File Format 1.00\r\n";

TEST_F(FlashDefinitionFileTest, TheReaderFollowsItsStates) {
  struct Case {
    std::string file;
    int result;
    const char* record;
  } cases[] = {
      {std::string(kFormat) + "NAME = x, DEV\r\nATYPE = 1\r\nSECTOR = 0x2000, 8\r\nSECTOR = 65536 7\r\n", 0,
       "1 65536 0: 8192x8 65536x7"},
      {std::string(kFormat) + "name=FenroHidden,dev\r\n\tINFO = any text\r\natype=0x1001\r\nsector=4096,4\r\n", 0,
       "4097 4096 1: 4096x4"},
      // A NAME line before the FORMAT line cannot match, but a later one can.
      {"NAME = x, DEV\r\nNAME = x, DEV\r\nATYPE = 2\r\nSECTOR = 8192, 1\r\n", 0, "2 8192 0: 8192x1"},
      // Another FORMAT text ends the file.
      {"FORMAT = FROM Data File Format 2.00\r\nNAME = x, DEV\r\nATYPE = 2\r\nSECTOR = 8192, 1\r\n", 1, "0 4096 0:"},
      {std::string(kFormat) + "FORMAT = FROM Data File Format 1.00\r\nNAME = x, DEV\r\n", 1, "0 4096 0:"},
      // The next NAME ends the device.
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 16, 2\r\nSECTOR = 32, 3\r\nNAME = b, DEV\r\n"
                              "ATYPE = 9\r\n",
       0, "1 4096 0: 16x2 32x3"},
      // Other devices are passed over; an ATYPE or SECTOR out of order starts the search again.
      {std::string(kFormat) + "NAME = a, OTHER\r\nATYPE = 5\r\nSECTOR = 8192, 1\r\nNAME = a, DEV\r\nSECTOR = 1, 1\r\n"
                              "NAME = a, DEV\r\nATYPE = 3\r\nSECTOR = 16384, 2\r\n",
       0, "3 16384 0: 16384x2"},
      // The sector that would make 32769 ends the reading; those before it stand.
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 16, 32768\r\nSECTOR = 16, 1\r\n", 0,
       "1 4096 0: 16x32768"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 16, 32769\r\n", 1, "1 4096 0:"},
      // Comments; a value the comment touches is missing, and a missing count skips the line.
      {std::string(kFormat) + "NAME = a, DEV # c\r\nATYPE = 1 // c\r\nSECTOR = 0x4000, 2#x\r\nSECTOR = 16,2 # c\r\n", 0,
       "1 16384 0: 16x2"},
      // Numbers: in an access type a minus wraps and a bad digit gives 0.
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = -1\r\nSECTOR = 0x1F, 2\r\n", 0, "4294967295 4096 0: 31x2"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 0X10\r\nSECTOR = 0x20, 3\r\n", 0, "0 4096 0: 32x3"},
      // A sector line that cannot be right refuses the device, and names its line.
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0x1F, 2\r\nSECTOR = 0x1g, 3\r\n", kFdtFormatError,
       "1 4096 0: 31x2 | SECTOR = 0x1g, 3"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0X10000, 8\r\n", kFdtFormatError,
       "1 4096 0: | SECTOR = 0X10000, 8"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = -1, 8\r\n", kFdtFormatError,
       "1 4096 0: | SECTOR = -1, 8"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0, 8\r\n", kFdtFormatError,
       "1 4096 0: | SECTOR = 0, 8"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0x10000, -2\r\n", kFdtFormatError,
       "1 65536 0: | SECTOR = 0x10000, -2"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0x80000000, 1\r\nSECTOR = 0x80000000, 1\r\n",
       kFdtFormatError, "1 2147483648 0: 2147483648x1 | SECTOR = 0x80000000, 1"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nSECTOR = 0x100000000, 1\r\n", kFdtFormatError,
       "1 4096 0: | SECTOR = 0x100000000, 1"},
      // A byte that may not stand in a line ends it; at the start of a line it ends the file.
      {std::string(kFormat) + "NAME = a, DEV\x01 junk\r\nATYPE = 1\r\nSECTOR = 16, 1\r\n\x01SECTOR = 16, 1\r\n", 0,
       "1 4096 0: 16x1"},
      {std::string(kFormat) + "NAME = \x82\xa0, DEV\r\n\nATYPE = 1\rSECTOR = 16, 1\r\n", 0, "1 4096 0: 16x1"},
      // Lines written on this system end with LF alone.
      {"FORMAT = FROM Data File Format 1.00\nNAME = x, DEV\nATYPE = 1\nSECTOR = 0x2000, 8\n", 0, "1 8192 0: 8192x8"},
      {std::string(kFormat) + "NAME = a, DEV\r\nATYPE\r\nATYPE =\r\nSECTOR = 16, 1\r\n", 1, "0 4096 0:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int result = -2;
    EXPECT_EQ(Lookup(c.file, "dev", &result), c.record);
    EXPECT_EQ(result, c.result);
  }
  FlashDeviceLookup record;
  char badLine[kFdtLineLimit + 1];
  EXPECT_EQ(ParseFdtFile("FROM/MISSING.FDT", "DEV", record, badLine), -1);
}

TEST_F(FlashDefinitionFileTest, LongLinesAndGroupLimits) {
  // A line ends after 1024 characters; the rest begins the next one.
  std::string file = std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\nINFO = " + std::string(1017, 'x') +
                     "SECTOR = 16, 1\r\n";
  int result = -2;
  EXPECT_EQ(Lookup(file, "DEV", &result), "1 4096 0: 16x1");
  EXPECT_EQ(result, 0);
  // 128 groups fill the list; the 129th ends the reading.
  file = std::string(kFormat) + "NAME = a, DEV\r\nATYPE = 1\r\n";
  for (int i = 0; i < 129; ++i) file += "SECTOR = 16, 1\r\n";
  Lookup(file, "DEV", &result);
  EXPECT_EQ(result, 0);
}

TEST_F(FlashDefinitionFileTest, AConfigurationLineFindsADeviceOfTheFolder) {
  WriteTestFile("FROM/A.FDT", std::string(kFormat) + "NAME = x, OTHER\r\nATYPE = 1\r\nSECTOR = 0x8000, 2\r\n");
  WriteTestFile("FROM/b.fdt", std::string(kFormat) + "NAME = FENROHIDDEN, MY29F\r\nATYPE = 1\r\n"
                                                     "SECTOR = 0x8000, 0\r\n");
  WriteTestFile("FROM/c.FDT", std::string(kFormat) + "NAME = x, MY29F\r\nATYPE = 7\r\nSECTOR = 0x100, 1\r\n");
  EXPECT_EQ(Apply({"FLASH_MEM 0,3FFFF,my29f,16", "FLASH_MEM 100000,10FFFF,other,16"}), (std::vector<int>{0, 0}));
  EXPECT_EQ(DescribeAreas(), "0+40000/22 t1: 8000x8\n100000+10000/22 t1: 8000x2\n");
  EXPECT_EQ(Apply({"FLASH_MEM 0,3FFFF,NONE,16"}), std::vector<int>{1});
}

TEST_F(FlashDefinitionFileTest, ALayoutThatCannotBeRightEndsStartUpWithItsFileAndLine) {
  WriteTestFile("FROM/DEVS.FDT", std::string(kFormat) + "NAME = x, NEG\r\nATYPE = 1\r\nSECTOR = -1, 8\r\n"
                                                        "NAME = x, HUGE\nATYPE = 1\nSECTOR = 0x80000000, 2\n"
                                                        "NAME = x, SHORT\r\nATYPE = 1\r\nSECTOR = 0x10000, 2\r\n");
  const char kCfg[] = "環境ファイル(QOVNB85EX.CFG)のフォーマットが異常です\nQOVNB85EX.CFG:";
  const char kFdt[] = "環境ファイル(DEVS.FDT)のフォーマットが異常です\nDEVS.FDT:";
  struct Case {
    const char* line;
    std::string shown;
  } cases[] = {
      {"FLASH_MEM 0,7FFFF,NEG,16", std::string(kFdt) + "SECTOR = -1, 8"},
      {"FLASH_MEM 0,7FFFF,HUGE,16", std::string(kFdt) + "SECTOR = 0x80000000, 2"},
      // Sectors that cover less or more than the area.
      {"FLASH_MEM 0,7FFFF,SHORT,16", std::string(kCfg) + "FLASH_MEM 0,7FFFF,SHORT,16"},
      {"FLASH_MEM 0,FFF,NO,16", std::string(kCfg) + "FLASH_MEM 0,FFF,NO,16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    qmx_test::ResetProbe();
    ForgetFlashSetup();
    WriteTestFile("QOVNB85EX.CFG", std::string("MAP 0,7FFFF\r\n") + c.line + "\r\n");
    EngineSession session;
    session.Start();
    EXPECT_TRUE(session.Ended());
    EXPECT_EQ(session.BoxLinesUtf8(), "[box] ORVENTA ERROR: " + c.shown + "\n");
    EXPECT_EQ(gFlashAreaCount, 0u);
  }
}

}  // namespace
