// Type strings: printing, sizes, cast names, equality, and strings that are not well formed.
#include <gtest/gtest.h>

#include <string>

#include "debuginfo/store/type_strings.h"
#include "engine/console_output.h"
#include "tests/debuginfo/store_fixture.h"

namespace {

using namespace store_fixture;

// These ids lie below kFirstTableType: they are built in and need no record in the type table. In
// these tests their sizes are 4, 1 and 8.
constexpr uint32_t kInt = 0x82, kChar = 0x80, kLong64 = 0x83;

// gDebugInfoKind is put back around each test because it changes what the number in an array
// string means: total bytes for 0, number of elements for 1.
class TypeStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshStore();
    gDebugInfoKind = 0;
  }
  void TearDown() override { gDebugInfoKind = 0; }

  // The printed type name and the size PrintTypeIndex gave.
  static std::string Printed(uint32_t type) {
    char buffer[kCaptureBufferSize];
    // PrintTypeName writes to the console, so its text is caught in the buffer; the capture has to
    // end before the buffer is returned.
    StartOutputCapture(buffer);
    ValueRecord r;
    r.type = type;
    PrintTypeName(r);
    EndOutputCapture();
    return buffer;
  }
};

// A struct string carries no mark for a union; it prints as one when several plain members share
// an offset, as i and c in "u" do at 0. A single member at 0 is still a struct, and so are bit
// fields that share an offset but differ in bit position.
TEST_F(TypeStrings, PrintingAndSizes) {
  uint32_t inner = StructType("inner", 8, {{"a", kInt, 0}, {"b", kInt, 4}});
  uint32_t outer = StructType("outer", 12, {{"in", inner, 0}, {"c", kChar, 8}});
  uint32_t pointerToInt = PointerType(kInt);
  uint32_t function = ProcedureType(kInt);
  uint32_t voidFunction = ProcedureType(0);
  uint32_t row = ArrayType(kInt, 8);
  uint32_t empty = StructType("none", 0, {});
  // Array counts come from dividing sizes: 12 / 4 gives [3], and 24 bytes of 8-byte rows give
  // [3][2]. An element of size 0 cannot be divided by, so its brackets stay empty. Aliases are
  // followed to their target for both the name and the size.
  struct Case {
    uint32_t type;
    const char* text;
    uint32_t size;
  } cases[] = {
      {outer, "(struct outer )", 12},
      {StructType("u", 4, {{"i", kInt, 0}, {"c", kChar, 0}}), "(union u )", 4},
      {StructType("one", 4, {{"i", kInt, 0}}), "(struct one )", 4},
      {StructType("k", 4, {{"i", kInt, 0}}, true), "(class k )", 4},
      {ArrayType(pointerToInt, 12), "(int *[3])", 12},
      {ArrayType(row, 24), "(int [3][2])", 24},
      {PointerType(function), "(int (*)())", 4},
      {PointerType(voidFunction), "(void (*)())", 4},
      {PointerType(row), "(int [2])", 4},
      {PointerType(kInt, 't'), "(int *)", 2},
      {PointerType(kInt, 'u'), "(int )", 4},
      {BitFieldType(), "(uint )", 0},
      {StructType("bits", 4, {{"lo", BitFieldType(), 0, 3, 0}, {"hi", BitFieldType(), 0, 5, 3}}), "(struct bits )", 4},
      {EnumType("e"), "(enum e )", 4},
      {EnumType("small", 0x84), "(enum small )", 1},
      {AliasType(AliasType(inner)), "(struct inner )", 8},
      {0x62, "(int *)", 4},
      {kLong64, "(long long )", 8},
      {0x87, "(unsigned long long )", 8},
      // A typedef of a pointer to a function returning a pointer to a function.
      {AliasType(PointerType(ProcedureType(PointerType(function)))), "(int (*(*)())())", 4},
      // A size-0 element gives no count.
      {ArrayType(empty, 0), "(struct none [])", 0},
      {ArrayType(empty, 8), "(struct none [])", 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printed(c.type), c.text) << c.type;
    EXPECT_EQ(GetTypeSize(c.type), c.size) << c.text;
  }
}

TEST_F(TypeStrings, ElfArraysCountElements) {
  gDebugInfoKind = 1;
  uint32_t row = ArrayType(kInt, 2);
  // Three rows of two ints: 3 * 2 * 4 = 24 bytes, where the same numbers under kind 0 would be
  // taken as byte totals.
  uint32_t matrix = ArrayType(row, 3);
  EXPECT_EQ(GetTypeSize(matrix), 24u);
  EXPECT_EQ(Printed(matrix), "(int [3][2])");
  ValueRecord r;
  // The array type made for a cast has to follow the same rule: it must store the count 4, and 4
  // pointers of 4 bytes give 16.
  ASSERT_NE(ParseCastType(r, "int *[4])", 0), nullptr);
  EXPECT_EQ(GetTypeSize(r.type), 16u);
}

TEST_F(TypeStrings, CastTypeNames) {
  uint32_t known = StructType("known", 8, {{"a", kInt, 0}, {"b", kInt, 4}});
  // The text starts behind the opening parenthesis and must run up to the closing one. Word order
  // does not matter in "short unsigned", and "long long" gives the same type as "long". An array
  // is accepted only of pointers: "int [4]" is refused, and "int *[2][3]" is 2 * 3 * 4 = 24 bytes.
  // Eight dimensions are too many.
  struct Case {
    const char* text;
    bool isType;
    uint32_t size;
    uint16_t classWord;
    uint32_t baseType;  // 0: a table type
  } cases[] = {
      {"unsigned char)", true, 1, 0x8000, 0x84}, {"short unsigned)", true, 2, 0x8000, 0x85},
      {"unsigned short)", true, 2, 0x8000, 0x85}, {"signed char)", true, 1, 0x8000, 0x80},
      {"long)", true, 4, 0x8000, 0x82},           {"unsigned long)", true, 4, 0x8000, 0x86},
      {"long long)", true, 4, 0x8000, 0x82},      {" double )", true, 8, 0, 0x89},
      {"void)", true, 0, 0x8000, 0x8F},           {"uint)", true, 4, 0x8000, 0x86},
      {"char *)", true, 4, 0x4000, 0},            {"int *[4])", true, 16, 0x4000, 0},
      {"int*[2][3])", true, 24, 0x4000, 0},       {"int *[0])", true, 4, 0x4000, 0},
      {"struct known)", true, 8, 0, 0},           {"unsigned float)", false, 0, 0, 0},
      {"int [4])", false, 0, 0, 0},               {"struct nope)", false, 0, 0, 0},
      {"x)", false, 0, 0, 0},                     {")", false, 0, 0, 0},
      {"int", false, 0, 0, 0},                    {"int *[4] x)", false, 0, 0, 0},
      {"int *[1][1][1][1][1][1][1][1])", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ValueRecord r;
    const char* end = ParseCastType(r, c.text, 0);
    ASSERT_EQ(end != nullptr, c.isType) << c.text;
    if (!end) continue;
    // On success the result points just behind the closing parenthesis.
    EXPECT_EQ(*(end - 1), ')') << c.text;
    EXPECT_EQ(GetTypeSize(r.type), c.size) << c.text;
    EXPECT_EQ(r.classWord, c.classWord) << c.text;
    if (c.baseType) {
      EXPECT_EQ(r.type, c.baseType) << c.text;
    }
  }
  ValueRecord r;
  ParseCastType(r, "struct known)", 0);
  // The cast gives the id of the struct already in the table, not a copy of it.
  EXPECT_EQ(r.type, known);
  // int *[0] is a pointer to a pointer to int.
  ParseCastType(r, "int *[0])", 0);
  EXPECT_EQ(Printed(r.type), "(int **)");
}

TEST_F(TypeStrings, FirstRuntimeTypeOfAnEmptyTable) {
  // On an empty table the first type made at run time gets 512 + 32 = 544, not 512. Asking for the
  // same pointer again makes another one, 545; equal types are not shared.
  EXPECT_EQ(MakePointerType(kInt, 's'), 544u);
  EXPECT_EQ(GetTypeSlot(512), 0u);
  EXPECT_EQ(MakePointerType(kInt, 's'), 545u);
}

TEST_F(TypeStrings, StructuralEquality) {
  uint32_t a = StructType("p", 8, {{"x", kInt, 0}, {"y", kInt, 4}});
  uint32_t b = StructType("p", 8, {{"x", kInt, 0}, {"y", kInt, 4}});
  uint32_t c = StructType("p", 8, {{"x", kInt, 0}, {"y", 0x86, 4}});
  // Different ids count as equal when tag, size and members agree; in c the member y has another
  // type. The next line shows that an alias on one side makes no difference.
  EXPECT_EQ(TypesEqual(a, b, 0), 1);
  EXPECT_EQ(TypesEqual(a, c, 0), 0);
  EXPECT_EQ(TypesEqual(PointerType(a), PointerType(AliasType(b)), 0), 1);
  EXPECT_EQ(TypesEqual(ArrayType(a, 16), ArrayType(b, 16), 0), 1);
  EXPECT_EQ(TypesEqual(ArrayType(a, 16), ArrayType(b, 24), 0), 0);
  // Two lists whose nodes point at each other: equal after the depth limit.
  uint32_t first = gTypeCount + kFirstTableType;
  uint32_t nodeA = StructType("node", 8, {{"next", first + 1, 0}, {"v", kInt, 4}});
  PointerType(nodeA);
  uint32_t nodeB = StructType("node", 8, {{"next", first + 3, 0}, {"v", kInt, 4}});
  PointerType(nodeB);
  EXPECT_EQ(TypesEqual(nodeA, nodeB, 0), 1);
}

TEST_F(TypeStrings, ClassesAndKinds) {
  uint32_t s = StructType("s", 4, {{"i", kInt, 0}});
  // A basic type is its own class, and structs and arrays share 0xC0. A pointer to char has 0x100
  // added: 0x140 against 0x40 for a pointer to a struct. Procedures and enums give negative
  // values, and the 'u' letter is seen through to the int.
  struct Case {
    uint32_t type;
    int32_t typeClass;
  } cases[] = {{kInt, 0x82},          {0x60, 0x160},
               {0x62, 0x62},          {PointerType(kChar), 0x140},
               {PointerType(s), 0x40}, {s, 0xC0},
               {ArrayType(kInt, 8), 0xC0}, {ProcedureType(0), -1},
               {EnumType("e"), -2},   {BitFieldType(), 0x86},
               {PointerType(kInt, 'u'), 0x82}};
  for (const Case& c : cases) {
    ValueRecord r;
    r.type = c.type;
    EXPECT_EQ(GetTypeClass(r), c.typeClass) << c.type;
  }
  ValueRecord r;
  r.type = PointerType(s);
  EXPECT_EQ(GetValueArithmeticKind(r), 0x800C);
  r.type = s;
  EXPECT_EQ(GetValueArithmeticKind(r), 0);
  r.type = 0x85;
  EXPECT_EQ(GetValueArithmeticKind(r), kArithUShort);
  EXPECT_EQ(KindToBaseType(kArithDouble), 0x89u);
  // Kind 0, which a struct has, still maps to a base type, 0x81.
  EXPECT_EQ(KindToBaseType(0), 0x81u);
  EXPECT_EQ(FindStructTag("s"), s);
  EXPECT_EQ(FindStructTag("S"), 0u);
}

TEST_F(TypeStrings, MalformedStringsReadAsNoType) {
  // The id the first case will get, taken before anything is added. That case must stay first in
  // the list, or it would no longer refer to itself.
  uint32_t self = gTypeCount + kFirstTableType;
  struct Case {
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{kLeafType, 0, 2, 0, 0}},                         // an alias of itself
      {{kTypeStruct, 0x85}},                             // size leaf cut short
      {{kTypeStruct, 32, 200, kLeafName, 9, 'a'}},       // name runs past the end
      {{kTypeStruct, 32, 200, kLeafName, 1, 'a', kLeafType, 0x82, 0, 0}},  // too few members
      {{kTypeArray, 0x86, 1}},                           // cut size leaf
      {{kTypePointer}},                                  // no letter
      {{kTypePointer, 'u', kLeafType, 0, 2, 0}},         // cut target
      {{kTypeProcedure}},
      {{'?'}},                                           // a letter no reader writes
      {{}},                                              // empty
  };
  // The id is stored low byte first behind the leaf code, so its two low bytes are at 1 and 2.
  cases[0].bytes[2] = static_cast<uint8_t>(self >> 8);
  cases[0].bytes[1] = static_cast<uint8_t>(self);
  gDebugInfoKind = 1;
  // The results are not compared: each reader only has to come back, without looping or running
  // past the end of the string.
  for (Case& c : cases) {
    uint32_t t = AddType(c.bytes);
    ValueRecord r;
    r.type = t;
    GetTypeSize(t);
    GetTypeClass(r);
    Printed(t);
    TypesEqual(t, t + 0, 0);
    MemberList list;
    uint32_t length = 0;
    if (const uint8_t* s = GetTypeString(t, &length)) BeginMemberList(s, length, list);
  }
  EXPECT_EQ(FollowTypeReference(self), 0u);
  EXPECT_EQ(GetTypeSize(self), 0u);
  // The next type is the struct whose size leaf is cut short.
  EXPECT_EQ(GetTypeSize(self + 1), 0u);
  // An array of itself under the ELF rules stops at the depth limit.
  uint32_t loop = gTypeCount + kFirstTableType;
  EXPECT_EQ(ArrayType(loop, 2), loop);
  EXPECT_EQ(GetTypeSize(loop), 0u);
  // Eight pairs of brackets are printed before the descent ends; there is no count in them and no
  // element name after that.
  EXPECT_EQ(Printed(loop), "([][][][][][][][])");
}

}  // namespace
