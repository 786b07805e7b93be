// The readers of the -XN dialect: damaged copies of the GCC fixture's program with ".vdebug" and
// ".vline" give message 44 and leave the store empty and usable; hand-made records for what the
// fixture does not show (a file's variable relative to a register, blocks and structures nested
// past their limits); ".vline" markers at address 1 and in a second unit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/damaged_copies.h"
#include "tests/debuginfo/described_program.h"
#include "tests/debuginfo/vdebug_writer.h"
#include "tests/target/target_session.h"

namespace {

using described::Program;
using described::Put16;
using described::Put32;
using described::Put8;

// Records written by hand: each a tag and its attributes, padded to 16 bytes.
struct Records {
  std::string bytes, names = std::string(1, '\0');

  size_t Add(uint16_t tag, const std::string& attributes) {
    size_t at = bytes.size();
    Put16(bytes, tag);
    Put32(bytes, 0);
    bytes += attributes;
    while ((bytes.size() - at) % 16) Put16(bytes, 0);
    described::Set32(bytes, at + 2, static_cast<uint32_t>(bytes.size() - at));
    return at;
  }
  std::string Name(const std::string& name) {
    std::string a;
    Put16(a, 2);
    Put32(a, static_cast<uint32_t>(names.size()));
    names += name + '\0';
    return a;
  }
  static std::string Word(uint16_t code, uint32_t v) {
    std::string a;
    Put16(a, code);
    Put32(a, v);
    return a;
  }
  static std::string Half(uint16_t code, uint32_t v) {
    std::string a;
    Put16(a, code);
    Put16(a, v);
    return a;
  }
  // A function at [start, start + 0x10) with one block level of its own.
  void Function(const std::string& name, uint32_t start) {
    Add(17, Name(name) + Word(4, start) + Word(5, 0x10) + Half(20, 7));
  }
  std::string Build(const std::string& lines = std::string()) const {
    ElfBuilder b;
    b.Add(".text", 0x100000, std::string(0x100, '\0'), 6);
    b.Add(".data", 0x100400, std::string(0x40, '\0'), 3);
    b.Add(".vdebug", 0, bytes, 0);
    if (!lines.empty()) b.Add(".vline", 0, lines, 0);
    b.sections.push_back({".vdbstrtab", 3, 0, 0, names});
    return b.Build();
  }
};

class VdebugReaderTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{"-XN"});
    session_->Start();
    program_ = described::DbgProgram(ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/dbg.elf"));
  }
  std::string LoadBytes(const std::string& bytes) {
    WriteTestFile("prog.elf", bytes);
    return Run("L prog.elf");
  }

  Program program_;
};

TEST_F(VdebugReaderTest, DamagedCopiesAreRefusedAndTheStoreStaysUsable) {
  const std::string good = described::WriteVdebugElf(program_);
  const size_t vdebug = described::LittleAt(good, described::ElfSectionHeader(good, ".vdebug") + 16, 4);
  const size_t vline = described::ElfSectionHeader(good, ".vline");
  // The first record is the source file's (16 bytes); the first alias is colour_t's, whose type
  // is the offset of the enumeration's record.
  size_t alias = vdebug;
  while (described::LittleAt(good, alias, 2) != 23) alias += described::LittleAt(good, alias + 2, 4);
  const uint32_t lineSize = described::LittleAt(good, vline + 20, 4);
  std::string shorter;
  Put32(shorter, lineSize - 1);
  const std::vector<Damage> damages = {
      {"a record shorter than its header", {{vdebug + 2, std::string("\x04\x00", 2)}}},
      {"a record longer than its section", {{vdebug + 2, std::string("\xF0\xFF", 2)}}},
      {"an attribute code above 49", {{vdebug + 6, std::string("\x32\x00", 2)}}},
      {"a value past its record", {{vdebug + 2, std::string("\x08\x00", 2)}}},
      {"a type past the section", {{alias + 14, std::string("\x00\x00\x10\x00", 4)}}},
      {"a line section of no whole entries", {{vline + 20, shorter}}},
      {"a name past its string table", {{vdebug + 8, std::string("\x00\x00\x10\x00", 4)}}},
      {"a line marker in no unit", {{described::LittleAt(good, vline + 16, 4) + 4, std::string("\x00\x00\x20\x00", 4)}}},
  };
  ExpectDamagedCopiesRefused(good, damages, [&](const std::string& bytes) { return LoadBytes(bytes); });
}

// 257 open blocks, and 33 open structures, are more than the reader keeps.
TEST_F(VdebugReaderTest, BlocksAndStructuresNestedPastTheirLimitsAreRefused) {
  for (int blocks : {256, 257}) {
    Records r;
    r.Add(22, r.Name("deep.c"));
    r.Function("f", 0x100010);
    for (int i = 0; i < blocks + 1; ++i) r.Add(19, "");
    r.Add(20, r.Name("v") + Records::Half(20, 7) + Records::Word(23, 0x100400));
    std::string out = LoadBytes(r.Build());
    EXPECT_EQ(out.find(kBadFormatMessage) != std::string::npos, blocks == 257) << blocks;
  }
  Records r;
  r.Add(22, r.Name("deep.c"));
  for (int i = 0; i < 33; ++i) r.Add(1, r.Name("s" + std::to_string(i)) + Records::Word(5, 4));
  EXPECT_NE(LoadBytes(r.Build()).find(kBadFormatMessage), std::string::npos);
  EXPECT_TRUE(StoreIsEmpty());
}

// A file's variable relative to r4: the evaluator, and the listing of all variables, add r4's
// value to its offset.
TEST_F(VdebugReaderTest, AFileVariableRelativeToARegister) {
  Records r;
  r.Add(22, r.Name("gp.c"));
  r.Function("f", 0x100010);
  r.Add(19, "");
  r.Add(20, r.Name("local") + Records::Half(20, 7) + std::string("\x18\x00\x00\x03\x08\x00\x00\x00", 8));
  r.Add(5, Records::Word(4, 0x100010) + Records::Word(5, 0x10));
  r.Add(7, "");
  r.Add(20, r.Name("_based") + Records::Half(20, 7) + std::string("\x18\x00\x00\x04\x10\x00\x00\x00", 8));
  ASSERT_EQ(LoadBytes(r.Build()).find(kBadFormatMessage), std::string::npos);
  const uint8_t value[] = {0xD2, 0x04, 0, 0};  // 1234
  ASSERT_TRUE(qmx_test::LoadBytes(0x100410, value, sizeof value));
  gTargetRegs[4] = 0x100400;
  gTargetRegs[kRowPc] = 0x100012;
  EXPECT_EQ(Run("? based"), "\n(int ) 1234 (0x4D2)\n");
  std::string all = Run("? *");
  EXPECT_NE(all.find("(int )based = 1234 (0x4D2)"), std::string::npos) << all;
}

// A parameter's array type is a pointer to its element, whether the array's record comes before
// the parameter's or after it.
TEST_F(VdebugReaderTest, AnArrayParameterIsAPointer) {
  for (bool arrayFirst : {true, false}) {
    Records r;
    r.Add(22, r.Name("arr.c"));
    const std::string array = Records::Half(20, 7) + Records::Word(5, 10);
    size_t before = arrayFirst ? r.Add(2, array) : 0;
    r.Function("f", 0x100010);
    r.Add(19, "");
    size_t parameter = r.Add(10, r.Name("arr") + Records::Word(44, static_cast<uint32_t>(before)) +
                                     std::string("\x18\x00\x00\x03\x08\x00\x00\x00", 8));
    r.Add(5, Records::Word(4, 0x100010) + Records::Word(5, 0x10));
    r.Add(7, "");
    if (!arrayFirst) described::Set32(r.bytes, parameter + 14, static_cast<uint32_t>(r.Add(2, array)));
    ASSERT_EQ(LoadBytes(r.Build()).find(kBadFormatMessage), std::string::npos);
    gTargetRegs[kRowPc] = 0x100012;
    std::string out = Run("? arr");
    EXPECT_EQ(out.substr(0, 8), "\n(int *)") << arrayFirst << out;
  }
}

// Line markers: one at address 1 is passed over, the first real one lies in the second unit,
// whose module alone is begun.
TEST_F(VdebugReaderTest, LineMarkersChooseTheirUnitsModule) {
  const std::string made = described::WriteVdebugElf(program_);
  const described::Function& scale = program_.units[1].functions[0];
  std::string lines;
  for (uint32_t v : {0u, 1u, 0u, 0u, 0u, scale.low, 0u, 0u}) Put32(lines, v);
  for (const described::Row& row : scale.rows)
    for (uint32_t v : {row.line, 0u, row.address - scale.low, 0u}) Put32(lines, v);
  ElfBuilder b = described::ProgramElf(program_);
  b.Add(".vdebug", 0, described::ElfSectionBytes(made, ".vdebug"), 0);
  b.Add(".vline", 0, lines, 0);
  b.sections.push_back({".vdbstrtab", 3, 0, 0, described::ElfSectionBytes(made, ".vdbstrtab")});
  ASSERT_EQ(LoadBytes(b.Build()).find(kBadFormatMessage), std::string::npos);
  EXPECT_EQ(gModuleCount, 1);
  uint32_t line = 0;
  const char* file = AddressToLine(0x1002D6, &line);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "DBGUTIL.C");
  EXPECT_EQ(line, 11u);
  ASSERT_NE(AddressToLine(0x1002A2, &line), nullptr);
  EXPECT_EQ(line, 7u);
}

}  // namespace
