// The store's foundation: string pool, packed names, symbols by name and by address, and what a
// full store leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debuginfo/store/symbol_store.h"
#include "tests/debuginfo/store_fixture.h"

namespace {

using store_fixture::FreshStore;

std::string NameText(uint32_t id) {
  char buffer[300];
  GetNameText(id, buffer, sizeof buffer);
  return buffer;
}

// Symbol numbers count from 1 because the lookups return 0 for "not found", while records count
// from 0. Passing 0 here would wrap to record 0xFFFFFFFF, so the symbol must have been found.
std::string NameOf(uint32_t number) {
  char buffer[300];
  GetSymbolName(GetSymbolRecord(number - 1), buffer, sizeof buffer);
  return buffer;
}

class SymbolStore : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshStore();
    gCaseSensitive = 1;
  }
  void TearDown() override { gCaseSensitive = 1; }
};

TEST_F(SymbolStore, PoolPrefixesAndAppending) {
  std::string a(127, 'a'), b(128, 'b');
  // 127 is the longest entry with a one-byte length; 128 needs two bytes, 0x80 0x80, where the top
  // bit of the first marks the long form.
  uint32_t idA = AddPoolString(127, a.data());
  uint32_t idB = AddPoolString(128, b.data());
  EXPECT_EQ(GetPoolEntry(idA)[0], 127);
  EXPECT_EQ(GetPoolEntry(idB)[0], 0x80);
  EXPECT_EQ(GetPoolEntry(idB)[1], 0x80);
  EXPECT_NE(idA, 0u);

  // The last entry grows in place; an entry of the one-byte form cannot grow.
  EXPECT_EQ(AppendToPoolEntry(idB, 3, "xyz"), idB);
  uint32_t length = 0;
  const uint8_t* data = PoolEntryData(idB, &length);
  EXPECT_EQ(length, 131u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 128, 3), "xyz");
  EXPECT_EQ(AppendToPoolEntry(idA, 1, "x"), 0u);

  // An entry that is not the last one moves to a new page with its bytes.
  AddPoolString(5, "later");
  // The old id stays behind, so a caller must go on with the returned one. The low 16 bits of an
  // id are zero at the start of a page, and the length is now 131 + 2 = 133.
  uint32_t moved = AppendToPoolEntry(idB, 2, "!!");
  EXPECT_NE(moved, idB);
  EXPECT_EQ(moved & 0xFFFF, 0u);
  data = PoolEntryData(moved, &length);
  EXPECT_EQ(length, 133u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 3), "bbb");

  // A block of several chunks comes back whole.
  std::string block(5000, 0);
  // Neighbouring bytes differ, so a byte lost or doubled where two chunks meet would shift the
  // rest and show in the comparison.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  uint32_t id = AppendBlockToPool(static_cast<uint32_t>(block.size()), block.data());
  std::string back(block.size(), 0);
  EXPECT_EQ(CopyPoolEntry(id, back.data(), static_cast<uint32_t>(back.size())), 5000u);
  EXPECT_EQ(back, block);
}

TEST_F(SymbolStore, PackedAndPooledNames) {
  // Up to four characters are packed, and one leading underscore does not count toward them:
  // "_abcd" fits, "_abcde" does not. The empty name goes to the pool, and so does a name whose
  // first byte has its top bit set, unless an underscore stands before it.
  struct Case {
    const char* name;
    bool packed;
  } cases[] = {{"_", true}, {"a", true}, {"abcd", true}, {"abcde", false}, {"_abcd", true},
               {"_abcde", false}, {"", false}, {"\x82\xa0", false}, {"_\xb1", true}};
  for (const Case& c : cases) {
    uint32_t id = InternName(c.name);
    EXPECT_EQ(id >= kPackedNameBase, c.packed) << c.name;
    EXPECT_EQ(NameText(id), c.name);
  }
  EXPECT_EQ(InternName("_"), 0x80000000u);
  // The first character sits in the top byte and unused bytes are zero: 0x61, 0x62, 0, 0. A lone
  // underscore leaves nothing but the top bit.
  EXPECT_EQ(InternName("ab"), 0x61620000u);
  // A name is cut to the buffer, never past it.
  char small[4];
  // Four bytes hold three characters and the closing zero.
  GetNameText(InternName("longer name"), small, sizeof small);
  EXPECT_STREQ(small, "lon");
}

// Mode 2 takes the name exactly as given, mode 1 only with an underscore put in front, and mode 0
// accepts either. So "plain" in mode 1 looks for "_plain" and finds nothing, and "_f" would need
// "__f".
TEST_F(SymbolStore, NameModes) {
  for (const char* n : {"_main", "__x", "_x", "plain", "_f"}) ASSERT_EQ(AddSymbol(n, 0x100, 0), 0);
  struct Case {
    const char* given;
    int mode;
    const char* found;  // nullptr: not found
  } cases[] = {
      {"main", 0, "_main"}, {"main", 1, "_main"}, {"main", 2, nullptr}, {"_main", 0, "_main"},
      {"_x", 0, "__x"},  // the chain is walked in order; '__x' came first
      {"x", 0, "_x"}, {"_x", 2, "_x"}, {"plain", 1, nullptr}, {"_f", 1, nullptr}, {"f", 1, "_f"},
      {"___x", 0, nullptr},
  };
  for (const Case& c : cases) {
    uint32_t k = FindSymbolByName(c.given, c.mode);
    EXPECT_EQ(k ? NameOf(k) : "(none)", c.found ? c.found : "(none)") << c.given << " mode " << c.mode;
  }
  EXPECT_EQ(FindSymbolByName("MAIN", 0), 0u);
  gCaseSensitive = 0;
  EXPECT_EQ(NameOf(FindSymbolByName("MAIN", 0)), "_main");
  // With this mode set no underscore is supplied any more, even for mode 1: "main" is not found,
  // while "_main" is found as given.
  gUnderscoreMode = 1;
  EXPECT_EQ(FindSymbolByName("main", 0), 0u);
  EXPECT_EQ(FindSymbolByName("main", 1), 0u);
  EXPECT_EQ(NameOf(FindSymbolByName("_main", 1)), "_main");
}

// All three names fall into one hash chain, since underscores do not enter the hash, so the
// comparison has to refuse them: "___x" has two underscores too many and "x" has one too few.
TEST_F(SymbolStore, UnderscoreRuleOnlyExtraOne) {
  ASSERT_EQ(AddSymbol("___x", 1, 0), 0);
  ASSERT_EQ(AddSymbol("x", 2, 0), 0);
  EXPECT_EQ(FindSymbolByName("_x", 0), 0u);
}

TEST_F(SymbolStore, CaseAndMarkerVariantsShareABucketAndStayApart) {
  // For names that differ in case only the low 13 bits are compared, the part that chooses the
  // bucket. For names that differ in _ or @ the whole hash is equal.
  EXPECT_EQ(SymbolNameHash("Count") & 0x1FFF, SymbolNameHash("count") & 0x1FFF);
  EXPECT_EQ(SymbolNameHash("co_unt@"), SymbolNameHash("count"));
  ASSERT_EQ(AddSymbol("count", 0x10, 0), 0);
  ASSERT_EQ(AddSymbol("Count", 0x20, 0), 0);
  ASSERT_EQ(AddSymbol("co_unt", 0x30, 0), 0);
  uint32_t address = 0;
  ASSERT_TRUE(LookupSymbolAddress("Count", &address));
  EXPECT_EQ(address, 0x20u);
  ASSERT_TRUE(LookupSymbolAddress("co_unt", &address));
  EXPECT_EQ(address, 0x30u);
  // A removed symbol in the middle of a chain leaves the ones behind it reachable.
  EXPECT_EQ(RemoveSymbol("Count"), 0);
  // 1 means there was no such symbol, here because the call before it removed the only one.
  EXPECT_EQ(RemoveSymbol("Count"), 1);
  ASSERT_TRUE(LookupSymbolAddress("co_unt", &address));
  EXPECT_EQ(address, 0x30u);
}

TEST_F(SymbolStore, AddressLookupAndOffsets) {
  // An empty store has to answer too: 0 for no symbol, and class 1 for both addresses.
  EXPECT_EQ(FindSymbolByAddress(0x1000), 0u);
  EXPECT_EQ(ClassifySymbolAddress(0x1000), 1);
  EXPECT_EQ(ClassifySymbolAddress(0), 1);
  AddSymbol("high", 0x30000, 0);
  AddSymbol("low", 0x1000, 0);
  AddSymbol("twin1", 0x2000, 0);
  AddSymbol("twin2", 0x2000, 0);
  // The address index and the lowest and highest address are brought up to date by the sort, so it
  // has to come before the lookups.
  SortSymbolsByAddress();
  EXPECT_EQ(gLowestSymbolAddress, 0x1000u);
  EXPECT_EQ(gHighestSymbolAddress, 0x30000u);
  EXPECT_EQ(FindSymbolByAddress(0xFFF), 0u);
  EXPECT_EQ(FindSymbolByAddress(0x30001), 0u);
  struct Case {
    uint32_t address;
    const char* text;
  } cases[] = {{0x1000, "low"}, {0x1010, "low+10"}, {0x30000, "high"}};
  for (const Case& c : cases) EXPECT_STREQ(AddressToSymbolText(c.address, true), c.text);
  // Of two symbols at one address the one later in the index is found.
  char later[16];
  // The order of the twins is not fixed by the test; it reads which one ended up at rank 2. The
  // ranks are low 0, the twins 1 and 2, high 3.
  GetSymbolName(GetSymbolAtRank(2), later, sizeof later);
  // The result is a rank counted from 1, so rank 2 comes back as 3.
  EXPECT_EQ(FindSymbolByAddress(0x2000), 3u);
  EXPECT_EQ(std::string(AddressToSymbolText(0x2000 + 0x1A2B, true)), std::string(later) + "+1A2B");
  // With false only an exact address gives a text, and 0x1010 is 0x10 past "low".
  EXPECT_EQ(AddressToSymbolText(0x1010, false), nullptr);
  EXPECT_STREQ(FormatSymbolText(InternName("f"), 0x12345, false, 0), "f+12345");
  EXPECT_STREQ(FormatSymbolText(InternName("f"), -0x10, false, 0), "f-10");
}

TEST_F(SymbolStore, SortedAddingAndRemoving) {
  AddSymbol("b", 0x200, 0);
  AddSymbol("a", 0x100, 0);
  SortSymbolsByAddress();
  EXPECT_EQ(AddSymbolSorted("mid", 0x180, 0), 0);
  EXPECT_EQ(AddSymbolSorted("first", 0x50, 0), 0);
  EXPECT_EQ(gLowestSymbolAddress, 0x50u);
  EXPECT_EQ(RemoveSymbol("b"), 0);
  EXPECT_EQ(gHighestSymbolAddress, 0x200u) << "kept until the next sort";
  EXPECT_EQ(AddSymbolSorted("top", 0x300, 0), 0);
  // The removed "b" is left in the index with an empty name and ends up behind all the others.
  const char* order[] = {"first", "a", "mid", "top", ""};
  for (uint32_t p = 0; p < 5; ++p) {
    char name[16];
    GetSymbolName(GetSymbolAtRank(p), name, sizeof name);
    EXPECT_STREQ(name, order[p]) << p;
  }
  // 0x2FF - 0x180 = 0x17F. The removed "b" at 0x200 would be nearer, so this also shows that it is
  // passed over.
  EXPECT_STREQ(AddressToSymbolText(0x2FF, true), "mid+17F");
}

TEST_F(SymbolStore, PageBoundaries) {
  char name[16];
  // Addresses fall as i rises, so the sort has to reverse everything: s8192 gets rank 0 and s0
  // gets rank 8192.
  for (uint32_t i = 0; i < 8193; ++i) {
    std::snprintf(name, sizeof name, "s%u", i);
    ASSERT_EQ(AddSymbol(name, 0x10000 - i, 0), 0) << i;
  }
  SortSymbolsByAddress();
  // A symbol page holds 1365 records, so record 1365 is the first one on the second page.
  EXPECT_EQ(GetSymbolAddress(GetSymbolRecord(1365)), 0x10000u - 1365);
  EXPECT_EQ(GetSymbolAddress(GetSymbolAtRank(0)), 0x10000u - 8192);
  EXPECT_EQ(GetSymbolAddress(GetSymbolAtRank(8192)), 0x10000u);
  EXPECT_EQ(NameOf(FindSymbolByName("s8192", 2)), "s8192");
  EXPECT_STREQ(AddressToSymbolText(0x10000 - 4000, false), "s4000");
}

TEST_F(SymbolStore, FullStoreRefusesAndKeepsWhatItHad) {
  // Four blocks allow eight symbol pages: 8 x 1365 symbols.
  uint32_t added = store_fixture::FillSymbolsUntilFull();
  EXPECT_EQ(added, 8u * 1365);
  EXPECT_EQ(gSymbolCount, added);
  EXPECT_EQ(AddSymbolSorted("late", 1, 0), 1);
  SortSymbolsByAddress();
  EXPECT_EQ(NameOf(FindSymbolByName("v0", 2)), "v0");
  // 8 * 1365 is 10920, so the last symbol is v10919.
  EXPECT_EQ(NameOf(FindSymbolByName("v10919", 2)), "v10919");
  // The address is 43674: two past v10918 at 43672 and two short of v10919 at 43676.
  EXPECT_STREQ(AddressToSymbolText(10918 * 4 + 2, true), "v10918+2");
}

TEST_F(SymbolStore, PoolLimitFollowsTheDebugArea) {
  // Four blocks: at most five blocks of 32 pages, less the reserved head's page.
  std::string big(30000, 'x');
  uint32_t entries = 0;
  while (AddPoolString(static_cast<uint32_t>(big.size()), big.data()) != 0) ++entries;
  EXPECT_EQ(entries, 39u);  // string pages are limited to 10 x 4
  // The space left at the ends of the pages is used up too, first by entries of 100 bytes and then
  // of 1, so that even a short string finds no room.
  for (uint32_t size : {100u, 1u})
    while (AddPoolString(size, big.data()) != 0) {
    }
  EXPECT_EQ(InternName("a long name that needs the pool"), 0u);
  // A three-letter name is packed and needs no pool space, yet the symbol is refused. The count
  // and the name lookup then show that nothing half added stays behind.
  EXPECT_EQ(AddSymbol("sym", 0, 0), 1);
  EXPECT_EQ(gSymbolCount, 0u);
  EXPECT_EQ(FindSymbolByName("sym", 0), 0u);
}

TEST_F(SymbolStore, WildcardPatterns) {
  // "*o*p" on "loop" needs the first star to stop at either o and the second to take what is left.
  // "?" stands for exactly one character, and an empty pattern does not match a text that has any.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {{"MAIN*", "main_loop", true}, {"m?in", "main", true}, {"*loop", "main_loop", true},
               {"*o*p", "loop", true},        {"m?in", "mian", false}, {"", "x", false}};
  gCaseSensitive = 0;
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  gCaseSensitive = 1;
  // The star could match nothing here, so the case alone makes this fail.
  EXPECT_FALSE(WildcardMatch("MAIN*", "main"));
}

}  // namespace
