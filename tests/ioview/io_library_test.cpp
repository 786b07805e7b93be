// The definition library against the simulated target: the default board's file, the tree's
// lines, the target access of the current register, and the store across a reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "ioview/io_error.h"
#include "ioview/io_field_values.h"
#include "ioview/io_put_format.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/ioview/io_test_support.h"

namespace {

// Gives each test a reset probe and a started engine session. The definitions are global and not
// part of the session, so TearDown closes them, while the session still exists.
class IoLibrary : public testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the session starts, so that nothing an earlier test left in the
    // simulated target reaches it.
    qmx_test::ResetProbe();
    session_ = std::make_unique<EngineSession>();
    session_->Start();
  }
  void TearDown() override { IoCloseDefinitions(); }

  // Loads the default board's file as it is installed.
  int LoadBoardFile() {
    // Only the directory is given; the library chooses the file name in it, which
    // IoDefinitionFileName returns.
    SetDefinitionDirectory(ORV_SAMPLES);
    return IoLoadDefinitions();
  }

  // The transcript is cleared first, so the text returned belongs to this one command.
  std::string Run(const std::string& line) {
    session_->ClearTranscript();
    session_->TypeLine(line);
    return session_->TranscriptUtf8();
  }

  std::unique_ptr<EngineSession> session_;
};

// Looks through all nodes, including those in collapsed groups. Index 0 is no node, so it serves
// as the result when the name is missing.
uint32_t FindNode(const std::string& name) {
  for (uint32_t i = 1; i <= gIoNodeCount; ++i)
    if (NodeName(i) == name) return i;
  ADD_FAILURE() << "no node " << name;
  return 0;
}

// CurrentIoRegister becomes the named register, as the window selects it.
IoNode& SelectRegister(const std::string& name) {
  uint32_t index = FindNode(name);
  EXPECT_EQ(IoSelectRegister(index, true), 0) << name;
  CurrentIoRegister = *IoGetNode(index);
  return CurrentIoRegister;
}

// Lines count from 1, and each level of depth adds two spaces before the name.
std::vector<std::string> VisibleLines() {
  std::vector<std::string> lines;
  for (int line = 1; line <= IoCountLines(); ++line) {
    uint32_t index;
    IoNodeAtLine(line, &index);
    lines.push_back(std::string(2 * IoGetNode(index)->depth, ' ') + NodeName(index));
  }
  return lines;
}

void Poke(uint32_t address, std::vector<uint8_t> bytes) {
  ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
}

// Counts since the journal was last cleared, so tests clear it just before the step they measure.
int CountCalls(qmx_test::Call call) {
  int n = 0;
  for (const auto& e : qmx_test::Journal()) n += e.call == call;
  return n;
}

TEST_F(IoLibrary, BoardFileLoadsEveryDefinition) {
  EXPECT_EQ(IoDefinitionFileName(), std::string("QOVNB85E.IO"));
  // Ten groups at the top, all collapsed, give ten visible lines.
  ASSERT_EQ(LoadBoardFile(), 10);
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoNoError);
  EXPECT_EQ(VisibleLines(), (std::vector<std::string>{"INFO", "PORT", "BUS", "DMA", "INTC", "SYS", "TM0", "UART0",
                                                       "ADC", "WDT"}));
  // The sections for this CPU, the 64 MB mode, two DMA channels and the UART's FIFO.
  std::set<std::string> names;
  // Hidden nodes are collected too, unlike in VisibleLines. The absence of CHIPID shows that a
  // section for other settings is left out of the tree and not merely collapsed.
  for (uint32_t i = 1; i <= gIoNodeCount; ++i) names.insert(NodeName(i));
  for (const char* name : {"SIMCTL", "DMA1", "FIFOC0", "PRCMD", "P5", "BOARD"}) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_FALSE(names.count("CHIPID"));
  // Every register and text record reads its fields; registers have 8, 16 and 32 bits.
  std::set<uint16_t> sizes;
  int registers = 0;
  for (uint32_t i = 1; i <= gIoNodeCount; ++i) {
    const IoNode* node = IoGetNode(i);
    if (node->flags & kIoGroup) continue;
    // Every detail is read once here, so a mistake in any definition of the board's file shows up
    // with the name of its node.
    ASSERT_EQ(IoSelectRegister(i, true), 0) << NodeName(i);
    EXPECT_GT(node->itemCount, 0) << NodeName(i);
    if (!(node->flags & kIoTextRecord)) {
      sizes.insert(node->size);
      EXPECT_EQ(node->address & 0xFFFFF000, 0xFFFFF000u) << NodeName(i);
      EXPECT_EQ(node->address % node->size, 0u) << NodeName(i);  // the I/O area takes aligned units only
      ++registers;
    }
  }
  EXPECT_EQ(sizes, (std::set<uint16_t>{1, 2, 4}));
  EXPECT_GT(registers, 30);
  SelectRegister("CSC0");
  EXPECT_EQ(IoGetItem(0)->mask, 0xFFu);
  // Its help texts.
  const IoNode& prcmd = SelectRegister("PRCMD");
  EXPECT_EQ(prcmd.flags, kIoNotReadable | kIoValueUnknown);
  IoSeekHelp(IoGetItem(1 - 1)->helpPosition);
  char help[200];
  EXPECT_EQ(IoReadHelpText(help, sizeof help), 0);
  EXPECT_EQ(IoReadHelpText(help, sizeof help), 1);
  EXPECT_EQ(host::Cp932ToUtf8(help), "読み出した値は意味を持ちません (\"PRCMD\")。");
}

TEST_F(IoLibrary, ExpandCollapseAndReveal) {
  ASSERT_EQ(LoadBoardFile(), 10);
  EXPECT_EQ(IoExpandNode(4), 12);  // DMA: its two channels
  EXPECT_EQ(IoExpandNode(5), 17);  // DMA0: five registers
  EXPECT_EQ(IoCollapseNode(4), 10);
  EXPECT_EQ(IoExpandNode(4), 17);  // DMA0 stayed expanded
  EXPECT_EQ(IoCollapseNode(5), 12);
  EXPECT_EQ(IoCollapseNode(4), 10);
  int line = -1;
  EXPECT_EQ(IoRevealNode(FindNode("DADC0"), &line), 17);
  EXPECT_EQ(line, 9);
  EXPECT_EQ(VisibleLines()[line - 1], "    DADC0");
  EXPECT_EQ(IoGetNode(FindNode("PORT"))->collapsed, 1);  // other groups stay as they were
  EXPECT_EQ(IoGetNode(FindNode("DMA1"))->collapsed, 1);
  // Node 0 reveals nothing: the count stays the same and the line is 0.
  EXPECT_EQ(IoRevealNode(0, &line), 17);
  EXPECT_EQ(line, 0);
  uint32_t index;
  EXPECT_EQ(IoNodeAtLine(18, &index), nullptr);
  EXPECT_EQ(index, 0u);
}

TEST_F(IoLibrary, RegisterValueIsWhatTheDumpShows) {
  ASSERT_GT(LoadBoardFile(), 0);
  // The target is little-endian: the first four bytes make DSA0 0x89ABCDEF, and 34 12 at
  // 0xFFFFF088 makes DBC0 0x1234.
  Poke(0xFFFFF080, {0xEF, 0xCD, 0xAB, 0x89, 0, 0, 0, 0, 0x34, 0x12});
  Poke(0xFFFFF04A, {0x5A});
  struct Case {
    const char* name;
    const char* dump;
  } cases[] = {{"DSA0", "DD FFFFF080,FFFFF080"}, {"DBC0", "DW FFFFF088,FFFFF088"}, {"P5", "DB FFFFF048,FFFFF04F"}};
  for (const Case& c : cases) {
    IoNode& r = SelectRegister(c.name);
    ReadCurrentIoRegister();
    char hex[16];
    // Two digits per byte with a space on either side, so the value must fill a whole column of
    // the dump and cannot match part of a longer number.
    std::snprintf(hex, sizeof hex, " %0*X ", r.size * 2, r.value);
    const std::string dump = Run(c.dump);
    EXPECT_NE(dump.find(hex), std::string::npos) << c.name << ": " << hex << " in " << dump;
    // Untouched memory could agree with a read that did nothing, so a value of zero does not count
    // as a match.
    EXPECT_NE(r.value, 0u) << c.name;
  }
}

TEST_F(IoLibrary, WritingAFieldChangesOnlyItsBits) {
  ASSERT_GT(LoadBoardFile(), 0);
  Poke(0xFFFFF08A, {0x5A, 0x5A});
  IoNode& r = SelectRegister("DADC0");
  ReadCurrentIoRegister();
  ASSERT_EQ(r.value, 0x5A5Au);
  const IoItem* ds = IoGetItem(0);
  ASSERT_EQ(host::Cp932ToUtf8(IoStringText(ds->name)), "DS");
  // DS is the top two bits. They go from 01 to 10 and the other fourteen stay: 0x5A5A becomes
  // 0x9A5A.
  r.value = (r.value & ~ds->mask) | (2u << 14);
  WriteCurrentIoRegister();
  // The register is at 0xFFFFF08A, which is the upper half of the little-endian word at
  // 0xFFFFF088.
  EXPECT_EQ(qmx_test::PeekWord(0xFFFFF088) >> 16, 0x9A5Au);
  EXPECT_EQ(r.value, 0x9A5Au);
  // A register with a second address is written to both and not read back.
  Poke(0xFFFFF04A, {0});
  IoNode& p5 = SelectRegister("P5");
  p5.value = 0x3C;
  WriteCurrentIoRegister();
  uint8_t bytes[2];
  qmx_test::Peek(0xFFFFF00A, bytes, 1);
  qmx_test::Peek(0xFFFFF04A, bytes + 1, 1);
  EXPECT_EQ(bytes[0], 0x3C);
  EXPECT_EQ(bytes[1], 0x3C);
}

TEST_F(IoLibrary, UnreadableRegistersAreReadOnlyWhenForced) {
  ASSERT_GT(LoadBoardFile(), 0);
  Poke(0xFFFFF1FC, {0x77});
  IoNode& r = SelectRegister("PRCMD");
  qmx_test::ClearJournal();
  // The register is marked as not readable, so this call must not touch the target at all.
  ReadCurrentIoRegister();
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 0);
  ForceReadCurrentIoRegister();
  EXPECT_EQ(r.value, 0x77u);
  // The forced read clears kIoValueUnknown, but the register remains marked as not readable.
  EXPECT_EQ(r.flags, kIoNotReadable);
  // Writing a write-only register: what it would give back is not shown as its value.
  r.value = 0xA5;
  qmx_test::ClearJournal();
  WriteCurrentIoRegister();
  EXPECT_EQ(CountCalls(qmx_test::Call::kWriteMemory), 1);
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 0);
  EXPECT_EQ(r.value, 0xA5u);
  // A readable one is read back.
  SelectRegister("P0").value = 0x81;
  qmx_test::ClearJournal();
  WriteCurrentIoRegister();
  EXPECT_EQ(CountCalls(qmx_test::Call::kReadMemory), 1);
  EXPECT_EQ(CurrentIoRegister.value, 0x81u);
}

TEST_F(IoLibrary, TargetAccessBySize) {
  ASSERT_GT(LoadBoardFile(), 0);
  qmx_test::ClearJournal();
  // Only 1, 2 and 4 bytes are accepted. Other sizes give 0 or write nothing, without a call to the
  // probe.
  EXPECT_EQ(IoReadTarget(0xFFFFF000, 0), 0u);
  IoWriteTarget(0xFFFFF000, 1, 3);
  EXPECT_TRUE(qmx_test::Journal().empty());
  IoWriteTarget(0xFFFFF100, 0x11223344, 1);
  IoWriteTarget(0xFFFFF102, 0x11223344, 2);
  IoWriteTarget(0xFFFFF104, 0x11223344, 4);
  // A write takes the low bytes of the value: 44 at 0xFFFFF100 and 44 33 at 0xFFFFF102, with
  // 0xFFFFF101 still 0, read back as 0x33440044.
  EXPECT_EQ(IoReadTarget(0xFFFFF100, 4), 0x33440044u);
  EXPECT_EQ(IoReadTarget(0xFFFFF104, 2), 0x3344u);
  // While a message waits from an abort, the target is left alone.
  gPendingMessage = 35;
  qmx_test::ClearJournal();
  EXPECT_EQ(IoReadTarget(0xFFFFF104, 4), 0u);
  IoWriteTarget(0xFFFFF104, 0, 4);
  EXPECT_TRUE(qmx_test::Journal().empty());
  // The pending message is global and would keep later target accesses from happening.
  gPendingMessage = 0;
}

TEST_F(IoLibrary, StoreOutlivesAResetOfTheSymbolStore) {
  ASSERT_EQ(LoadBoardFile(), 10);
  EXPECT_EQ(IoExpandNode(2), 15);
  IoNode& r = SelectRegister("ASIM0");
  // The handles are taken now and used again after the reset, so they must still lead to the same
  // strings.
  const uint32_t title = r.title, choice = IoGetValue(IoGetItem(0)->firstChoice)->text;
  const std::string titleText = IoStringText(title), choiceText = IoStringText(choice);
  for (int i = 0; i < 20000; ++i) AddSymbol(("symbol_with_a_long_name_" + std::to_string(i)).c_str(), 0x1000 + i, 0);
  ResetDebugInformation();
  // The second fill would overwrite strings whose memory the reset had given back to the symbol
  // store.
  for (int i = 0; i < 20000; ++i) AddSymbol(("another_symbol_with_a_long_name_" + std::to_string(i)).c_str(), 0x1000 + i, 0);
  EXPECT_EQ(IoCountLines(), 15);
  EXPECT_EQ(IoStringText(title), titleText);
  EXPECT_EQ(IoStringText(choice), choiceText);
  ASSERT_EQ(IoSelectRegister(FindNode("ASIM0"), true), 0);
  EXPECT_EQ(IoStringText(IoGetValue(IoGetItem(0)->firstChoice)->text), choiceText);
}

TEST_F(IoLibrary, TypedValues) {
  // The radix holds for plain digits only: "$30" is hexadecimal 0x30 even in radix 10. Text after
  // the number, as in "12 34", makes the whole input fail.
  struct Case {
    const char* text;
    int radix;
    int failed;
    uint32_t value;
  } cases[] = {
      {"1F", 16, 0, 0x1F}, {"48", 10, 0, 48}, {"$30", 10, 0, 0x30}, {"zz", 16, 1, 0}, {"12 34", 16, 1, 0},
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    gErrorFlag = 0;
    EXPECT_EQ(IoEvaluateValue(c.text, &value, c.radix), c.failed) << c.text;
    if (!c.failed) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    // A refused value is reported by the result alone and leaves no error set in the engine.
    EXPECT_EQ(gErrorFlag, 0) << c.text;
  }
}

TEST_F(IoLibrary, SharedTextField) {
  char text[kIoTextFieldSize + 1];
  IoSetTextField(0, "12345678");
  IoGetTextField(0, text);
  EXPECT_STREQ(text, "12345678");
  IoSetTextField(1, "ABCDEFGHIJ");
  // Written as field 1 and read as field 2: all numbers share one text, cut to 8 bytes.
  IoGetTextField(2, text);
  EXPECT_STREQ(text, "ABCDEFGH");
  // Seven letters and a two-byte character would need 9 bytes, so the character is left out and
  // not split.
  IoSetTextField(0, host::Utf8ToCp932("ABCDEFG漢").c_str());  // a character is kept whole or not at all
  IoGetTextField(0, text);
  EXPECT_STREQ(text, "ABCDEFG");
}

}  // namespace

// Field values over masks that need not be contiguous, and typed values against get formats.
TEST_F(IoLibrary, FieldValuesAndTypedValues) {
  // The bits under the mask are packed together from the lowest up. With mask 0x0A, value 0x08 has
  // bit 1 clear and bit 3 set, which gives 2; inserting 1 sets bit 1 alone, giving 0x02. Bits
  // outside the mask are kept: 0xFF into 0x1234 under 0xF0F0 gives 0xF2F4.
  struct Bits {
    uint32_t value, mask, field, inserted, into;
  } bits[] = {
      {0x08, 0x0A, 2, 1, 0x02},               // bits 1 and 3
      {0x81, 0x80, 1, 0, 0x01},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x12345678, 0x12345678},
      {0x1234, 0xF0F0, 0x13, 0xFF, 0xF2F4},
      {0x55, 0x00, 0, 7, 0x55},
  };
  for (const Bits& b : bits) {
    EXPECT_EQ(ExtractIoFieldValue(b.value, b.mask), b.field) << std::hex << b.value << " " << b.mask;
    EXPECT_EQ(InsertIoFieldValue(b.value, b.mask, b.inserted), b.into) << std::hex << b.value << " " << b.mask;
  }
  // A value is typed as the field shows it, in its radix, and no larger than its bits hold.
  struct Typed {
    // The letter of the get format sets the radix, D or d for decimal and H for hexadecimal. With
    // no get format or an unknown letter, the put format decides, and octal output is typed in
    // hexadecimal. The limit comes from the number of mask bits, not from the range in the format:
    // 0xFF00 has eight, so 255 is the largest value and 256 is refused, while 0x0A has two and
    // allows 3.
    const char* get;
    const char* put;
    uint32_t mask;
    const char* text;
    int refused;
    uint32_t typed;
    int digits;  // of the largest value
  } typed[] = {
      {"D:8-15", "%ld", 0xFF00, "100", 0, 100, 3},   {"D:8-15", "%ld", 0xFF00, "256", 1, 0, 3},
      {"D:4-6", "%ld", 0x70, "7", 0, 7, 1},          {"D:4-6", "%ld", 0x70, "8", 1, 0, 1},
      {"d:4-7", "%lX", 0xF0, "15", 0, 15, 2},        {"D:0-2", "%ld", 0x07, "x", 1, 0, 1},
      {"H:0-7", "%ld", 0xFF, "FF", 0, 0xFF, 2},      {"H:0-7", "%ld", 0xFF, "1FF", 1, 0, 2},
      {"H:0-31", "%ld", 0xFFFFFFFF, "FFFFFFFF", 0, 0xFFFFFFFF, 8},
      {"", "%ld", 0x1F, "15", 0, 15, 2},             {"", "%4lX", 0xFF, "1F", 0, 0x1F, 2},
      {"", "ANI%lu", 0xFFFFFFFF, "4294967295", 0, 0xFFFFFFFF, 10},
      {"", "", 0x0A, "3", 0, 3, 1},                  {"", "", 0x0A, "4", 1, 0, 1},  // bits 1 and 3
      {"Q:0-3", "%lu", 0xFF, "10", 0, 10, 3},        {"", "%lo", 0xFF, "10", 0, 0x10, 2},
  };
  for (const Typed& t : typed) {
    uint32_t value = 0;
    // Cleared for each case so that an error left by one input cannot affect the next.
    gErrorFlag = 0;
    const IoInputFormat format = IoFieldInputFormat(t.get, t.put, t.mask);
    EXPECT_EQ(CheckIoTypedValue(format, t.text, &value), t.refused) << t.get << " " << t.put << " " << t.text;
    if (!t.refused) {
      EXPECT_EQ(value, t.typed) << t.get << " " << t.put << " " << t.text;
    }
    EXPECT_EQ(IoInputDigits(format), t.digits) << t.get << " " << t.put;
  }
}
