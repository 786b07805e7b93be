// The COFF reader on damaged copies of the GCC fixture's program written as COFF: each gives
// message 44 and leaves the store empty and usable; and a file without local symbols leaves no
// unit behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "tests/debuginfo/coff_writer.h"
#include "tests/debuginfo/damaged_copies.h"
#include "tests/debuginfo/described_program.h"
#include "tests/target/target_session.h"

namespace {

using described::Program;

// File offset of the nth symbol entry named name (names of at most 8 characters).
size_t SymbolEntry(const std::string& coff, const std::string& name, int nth = 0) {
  uint32_t at = described::LittleAt(coff, 8, 4), count = described::LittleAt(coff, 12, 4);
  for (uint32_t i = 0; i < count; i += 1 + static_cast<uint8_t>(coff[at + 18 * i + 17])) {
    size_t e = at + 18 * i;
    if (coff.compare(e, name.size(), name) == 0 && (name.size() == 8 || coff[e + name.size()] == 0) && nth-- == 0)
      return e;
  }
  ADD_FAILURE() << name;
  return 0;
}

class CoffReaderTest : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
    good_ = described::WriteCoff(described::DbgProgram(ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/dbg.elf")));
  }
  std::string LoadBytes(const std::string& bytes) {
    WriteTestFile("prog.out", bytes);
    return Run("L prog.out");
  }

  std::string good_;
};

// File offset of the symbol entry whose name is in the string table.
size_t LongNameEntry(const std::string& coff, const std::string& name) {
  uint32_t at = described::LittleAt(coff, 8, 4), count = described::LittleAt(coff, 12, 4);
  size_t strings = at + 18 * count, offset = coff.find(name + '\0', strings) - strings;
  for (uint32_t i = 0; i < count; i += 1 + static_cast<uint8_t>(coff[at + 18 * i + 17])) {
    size_t e = at + 18 * i;
    if (described::LittleAt(coff, e, 4) == 0 && described::LittleAt(coff, e + 4, 4) == offset) return e;
  }
  ADD_FAILURE() << name;
  return 0;
}

TEST_F(CoffReaderTest, DamagedCopiesAreRefusedAndTheStoreStaysUsable) {
  const size_t symbols = described::LittleAt(good_, 8, 4);
  const size_t strings = symbols + 18 * described::LittleAt(good_, 12, 4);
  const size_t text = 20 + 28;  // the first section header
  const size_t bf = SymbolEntry(good_, ".bf"), field = SymbolEntry(good_, "visible");
  const size_t area = SymbolEntry(good_, "_area"), file = SymbolEntry(good_, ".file");
  const std::vector<Damage> damages = {
      {"256 sections", {{2, std::string("\x00\x01", 2)}}},
      {"no optional header", {{16, std::string("\x00\x00", 2)}}},
      {"an optional header of 4096 bytes", {{16, std::string("\x00\x10", 2)}}},
      {"symbols past the end", {{8, std::string("\x00\x00\x10\x00", 4)}}},
      {"more symbols than the file holds", {{12, std::string("\xFF\xFF\xFF\x0F", 4)}}},
      {"section bytes past the end", {{text + 20, std::string("\x00\x00\x10\x00", 4)}}},
      {"line entries past the end", {{text + 28, std::string("\x00\x00\x10\x00", 4)}}},
      {"string table past the end", {{strings, std::string("\x00\x00\x10\x00", 4)}}},
      {"auxiliary entries beyond their group", {{file + 17, std::string("\x28", 1)}}},
      {"a tag index outside the table", {{SymbolEntry(good_, "corner") + 18, std::string("\xFF\xFF\x00\x00", 4)}}},
      // area without a size starts no function, so its .bf is passed over up to a backward end.
      {"x_endndx that is not forward", {{area + 18 + 4, std::string(4, '\0')}, {bf + 18 + 12, std::string(4, '\0')}}},
      {"an end of structure without its tag", {{SymbolEntry(good_, ".0fake") + 16, std::string("\x00", 1)}}},
      {"a bit field 0 bits wide", {{field + 18 + 6, std::string("\x00\x00", 2)}}},
      {"a name past the string table", {{LongNameEntry(good_, "_counter_ptr") + 4, std::string("\x00\x00\x10\x00", 4)}}},
  };
  ExpectDamagedCopiesRefused(good_, damages, [&](const std::string& bytes) { return LoadBytes(bytes); });
  // Cut inside the symbol table.
  EXPECT_NE(LoadBytes(good_.substr(0, symbols + 100)).find(kBadFormatMessage), std::string::npos);
  EXPECT_TRUE(StoreIsEmpty());
}

// 33 structures whose ends never come: the stack of tags is full at the 33rd.
TEST_F(CoffReaderTest, TagsNestedDeeperThanTheLimitAreRefused) {
  using described::Type;
  Program p = described::DbgProgram(ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/dbg.elf"));
  for (int i = 0; i < 33; ++i)
    p.types.push_back({Type::kStruct, described::Base::kInt, -1, {}, "s" + std::to_string(i), 4, {{"m", 4, 0}}, {}});
  std::string bytes = described::WriteCoff(p);
  for (int i = 0; i < 37; ++i) bytes[SymbolEntry(bytes, ".eos", i) + 16] = 0;
  EXPECT_NE(LoadBytes(bytes).find(kBadFormatMessage), std::string::npos);
  EXPECT_TRUE(StoreIsEmpty());
}

// Two symbol entries share a loader-table slot: a typedef without an auxiliary entry takes none,
// so the tag right after it keeps the index that an earlier pointer to it was given.
TEST_F(CoffReaderTest, ATypedefBeforeATagLeavesEarlierPointersTheirType) {
  using described::Base;
  using described::Type;
  Program p;
  p.types = {{Type::kBase, Base::kInt, -1, {}, "", 4, {}, {}},
             {Type::kPointer, Base::kInt, 4, {}, "", 4, {}, {}},
             {Type::kStruct, Base::kInt, -1, {}, "a", 4, {{"pb", 1, 0}}, {}},
             {Type::kTypedef, Base::kInt, 0, {}, "count_t", 4, {}, {}},  // at an even symbol index
             {Type::kStruct, Base::kInt, -1, {}, "b", 4, {{"x", 0, 0}}, {}}};
  p.sections = {{".data", 0x100400, std::string("\x04\x04\x10\x00\x07\x00\x00\x00", 8)}};
  p.units = {{"t.c", "", 0, 0, {}, {{"a", 2, 0x100400}, {"b", 4, 0x100404}}}};
  p.entry = 0x100400;
  ASSERT_NE(LoadBytes(described::WriteCoff(p)).find("Complete"), std::string::npos);
  EXPECT_EQ(Run("? *a.pb"), "\n(struct b ) @00100404 {x=7}\n");
}

// A ".file" whose unit gets no local symbol leaves no unit record; its globals stay.
TEST_F(CoffReaderTest, AFileWithoutLocalSymbolsLeavesNoUnit) {
  Program p = described::DbgProgram(ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/dbg.elf"));
  p.units[1].functions.clear();
  p.units[1].globals = {{"extra", 4, 0x1003F0}};
  ASSERT_EQ(LoadBytes(described::WriteCoff(p)).find(kBadFormatMessage), std::string::npos);
  int units = 0;
  for (uint32_t n = 0; n < gScopeCount; ++n) units += GetScopeRecord(n)->kind == kScopeUnit;
  EXPECT_EQ(units, 1);
  EXPECT_EQ(GetScopeRecord(0)->kind, kScopeUnit);
  uint32_t address = 0;
  EXPECT_TRUE(LookupSymbolAddress("extra", &address));
  EXPECT_EQ(address, 0x1003F0u);
}

}  // namespace
