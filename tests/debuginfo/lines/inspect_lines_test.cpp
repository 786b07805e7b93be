// The inspect lines of GCC's test program (dbgmain.c of the fixture programs): an object's line,
// its elements and members, and the expressions that name them, followed down the way the
// Inspect view and the watch lines follow them; the dialogs' value checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/c_program_fixture.h"
#include "tests/debuginfo/store_fixture.h"
#include "tests/target/target_session.h"

namespace {

// Opens objects of a loaded program and walks down into them, checking at each step the line
// shown, the expression built for the child and the snapshot for opening it further. The
// formatting calls leave that snapshot in the global gAggregateInfo, which the next call
// overwrites, so the fixture copies it into Inspected at once. A child takes two calls in fixed
// order: one formats its line and record, the other turns both into an expression. Further tests
// check the text rules for expressions and the value checks without that walk, and a class with a
// base is put together byte by byte.
const std::string kData = ORV_DEBUGINFO_DATA;

// An object as the Inspect view holds it: the line, the expression and the snapshot.
struct Inspected {
  // The line as left after the expression was built in, so it names the object in full and not
  // just as its parent's child.
  std::string line;
  std::string expression;
  // A copy of gAggregateInfo taken right after formatting; a child is opened from the record, kind
  // and element size in it.
  AggregateInfo info;
};

class InspectLines : public TargetSessionTest {
 protected:
  void SetUp() override {
    TargetSessionTest::SetUp();
    Start();
    // Copied into the test's own directory, so that L can name it without a path.
    WriteTestFile("dbg.elf", ReadTestFile(kData + "/dbg.elf"));
    Run("L dbg.elf");
    // Names are looked up from the place where the loaded program stands.
    gCurrentScope = gTargetRegs[kRowPc];
  }

  static Inspected Open(const std::string& expression) {
    char line[kCaptureBufferSize];
    ValueRecord r;
    FormatExpressionLine(0, r, line, expression.c_str());
    return {line, expression, gAggregateInfo};
  }
  // Child n of the object: its line as the view shows it, and the child opened in its turn.
  static std::pair<std::string, Inspected> Child(const Inspected& parent, int32_t n) {
    char line[kCaptureBufferSize];
    // A copy, because formatting moves the record on to the child; the parent stays usable for its
    // other children.
    ValueRecord r = parent.info.record;
    std::string expression = parent.expression;
    if (parent.info.kind == kAggregateStructure) {
      FormatMemberLine(parent.info.kind, r, line, static_cast<uint32_t>(n));
      // Saved now, because the next call rewrites line in place: "layer = 15" under its parent
      // becomes "shapes[1].layer = 15".
      std::string shown = line;
      BuildMemberExpression(parent.info.kind, r, line, expression);
      return {shown, {line, expression, gAggregateInfo}};
    }
    // The element size comes from the parent's snapshot and gives the distance between elements.
    FormatArrayElementLine(parent.info.kind, r, line, n, parent.info.elementSize);
    std::string shown = line;
    BuildElementExpression(parent.info.kind, r, line, expression, n);
    return {shown, {line, expression, gAggregateInfo}};
  }
};

// gdb: shapes[1] = {colour = GREEN, corner = {{x = -1, y = -2}, {x = -3, y = -4}}, visible = 0,
// layer = 15, name = "second", tag = {i = -1, b = "\377\377\377\377"}}
TEST_F(InspectLines, AStructureItsMembersAndTheirParts) {
  Inspected shape = Open("shapes[1]");
  // Inside the braces numbers are hexadecimal at the width of their type, so the short -1 shows as
  // FFFF; a member on its own line shows decimal and hexadecimal.
  EXPECT_EQ(shape.line, " (struct shape )shapes[1] = @00100378 {colour=GREEN,corner= { {x=FFFF,y=FFFE}, {x=FFFD,y=FFFC}},"
                        "visible=0,layer=F,name=*0010030C \"second\",tag= {i=FFFFFFFF,b= \"\\xFF\\xFF\\xFF\\xFF\"}}");
  EXPECT_EQ(shape.info.kind, kAggregateStructure);
  EXPECT_EQ(shape.info.count, 6);

  struct {
    const char* shown;
    const char* expression;
    const char* line;
  } members[] = {
      {"colour = GREEN  (5)", "shapes[1].colour", "shapes[1].colour = GREEN  (5)"},
      {"\n  (struct point [2])corner = @0010037C { {x=FFFF,y=FFFE}, {x=FFFD,y=FFFC}}", "shapes[1].corner",
       " (struct point [2])shapes[1].corner = @0010037C { {x=FFFF,y=FFFE}, {x=FFFD,y=FFFC}}"},
      {"\n  (uint )visible = 0 (0x0)", "shapes[1].visible", " (uint )shapes[1].visible = 0 (0x0)"},
      {"\n  (uint )layer = 15 (0xF)", "shapes[1].layer", " (uint )shapes[1].layer = 15 (0xF)"},
      {"\n  (char *)name = *0010030C \"second\"", "shapes[1].name", " (char *)shapes[1].name = *0010030C \"second\""},
      {"\n  (union  )tag = @0010038C {i=FFFFFFFF,b= \"\\xFF\\xFF\\xFF\\xFF\"}", "shapes[1].tag",
       " (union  )shapes[1].tag = @0010038C {i=FFFFFFFF,b= \"\\xFF\\xFF\\xFF\\xFF\"}"},
  };
  // The enumeration's type name (its typedef, or the tagless enum) is the type printer's affair.
  auto endsWith = [](const std::string& text, const std::string& end) {
    // The size is compared first, since the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  for (int n = 0; n < 6; ++n) {
    auto [shown, member] = Child(shape, n);
    EXPECT_TRUE(n == 0 ? endsWith(shown, members[n].shown) : shown == members[n].shown) << n << shown;
    EXPECT_EQ(member.expression, members[n].expression) << n;
    EXPECT_TRUE(n == 0 ? endsWith(member.line, members[n].line) : member.line == members[n].line) << n << member.line;
  }
  char line[kCaptureBufferSize];
  ValueRecord r = shape.info.record;
  // Members count from 0, so 6 is the first index without one.
  FormatMemberLine(kAggregateStructure, r, line, 6);
  EXPECT_STREQ(line, "");  // past the last member

  // The nested array of structures, an element, its member.
  Inspected corner = Child(shape, 1).second;
  EXPECT_EQ(corner.info.kind, kAggregateArray);
  // Two points of 4 bytes each: 8 / 4 = 2.
  EXPECT_EQ(corner.info.totalSize / corner.info.elementSize, 2u);
  auto [cornerLine, point] = Child(corner, 1);
  // The second element lies 4 bytes after the array's start: 10037C + 4 = 100380.
  EXPECT_EQ(cornerLine, "  [1] = @00100380 {x=FFFD,y=FFFC}");
  // The parent contains a dot, so it is put in parentheses before the subscript.
  EXPECT_EQ(point.expression, "(shapes[1].corner)[1]");
  auto [yLine, y] = Child(point, 1);
  EXPECT_EQ(yLine, "\n  (short )y = -4 (0xFFFC)");
  // A parenthesised text with a subscript takes the member name directly, without another pair of
  // parentheses.
  EXPECT_EQ(y.line, " (short )(shapes[1].corner)[1].y = -4 (0xFFFC)");

  // The union's members overlay.
  Inspected tag = Child(shape, 5).second;
  EXPECT_EQ(Child(tag, 0).first, "\n  (int )i = -1 (0xFFFFFFFF)");
  // Both members show the same four bytes at 10038C, once as an int and once as characters.
  EXPECT_EQ(Child(tag, 1).second.line, " (uchar [4])shapes[1].tag.b = @0010038C \"\\xFF\\xFF\\xFF\\xFF\"");

  // The string a char pointer member points to, element by element.
  Inspected name = Child(shape, 4).second;
  EXPECT_EQ(name.info.kind, kAggregatePointer);
  EXPECT_EQ(name.info.count, 7);  // "second" and its NUL
  auto [first, firstChar] = Child(name, 0);
  EXPECT_EQ(first, "  [0] = 's'    115 (0x73)");
  // Index 0 gives a plain dereference; the other elements need the sum, as in +2 below.
  EXPECT_EQ(firstChar.expression, "*(shapes[1].name)");
  auto [third, thirdChar] = Child(name, 2);
  EXPECT_EQ(third, "  [2] = 'c'     99 (0x63)");
  EXPECT_EQ(thirdChar.expression, "*(shapes[1].name+2)");
  EXPECT_EQ(thirdChar.line, " (char )*(shapes[1].name+2) = 'c'     99 (0x63)");
}

TEST_F(InspectLines, APointerToAStructure) {
  Inspected pointer = Open("&shapes[2]");
  // A structure takes 0x18 bytes, so the third lies at 100378 + 18 = 100390.
  EXPECT_EQ(pointer.line, " (struct shape *)&shapes[2] = *00100390");
  EXPECT_EQ(pointer.info.kind, kAggregatePointer);
  // Apart from strings there is no known length behind a pointer, so it offers the one object it
  // points to.
  EXPECT_EQ(pointer.info.count, 1);
  auto [line, shape] = Child(pointer, 0);
  EXPECT_EQ(line.substr(0, 44), "  [0] = @00100390 {colour=BLUE,corner= { {x=");
  // The address operator does not count as a simple name, so the parent is parenthesised before
  // the star.
  EXPECT_EQ(shape.expression, "*(&shapes[2])");
  EXPECT_EQ(shape.info.kind, kAggregateStructure);
  // A member through the pointer: the arrow.
  auto [layerLine, layer] = Child(shape, 3);
  EXPECT_EQ(layerLine, "\n  (uint )layer = 0 (0x0)");
  // The star of the parent "*(&shapes[2])" is dropped and the arrow takes its place.
  EXPECT_EQ(layer.expression, "(&shapes[2])->layer");
  EXPECT_EQ(Child(shape, 0).second.expression, "(&shapes[2])->colour");
}

TEST_F(InspectLines, TheLineModelFormIndentsTheElementText) {
  Inspected matrix = Open("matrix");
  ASSERT_EQ(matrix.info.kind, kAggregateArray);
  char line[kCaptureBufferSize];
  ValueRecord r = matrix.info.record;
  // One word carries three things: the form, the nesting depth in units of kLineDepthUnit, and the
  // kind.
  const uint16_t flags = kLineModelForm | 2 * kLineDepthUnit | kAggregateArray;
  FormatArrayElementLine(flags, r, line, 1, matrix.info.elementSize);
  std::string expression = "matrix";
  BuildElementExpression(flags, r, line, expression, 1);
  // Depth 2 puts eight blanks in front of the element.
  EXPECT_STREQ(line, "        [1] = @00100350 {4,5,6}");
  // The same text without the indentation is left in a global for the caller.
  EXPECT_STREQ(gElementText, "[1] = @00100350 {4,5,6}");
  EXPECT_EQ(expression, "matrix[1]");
  EXPECT_EQ(gAggregateInfo.kind, kAggregateArray);  // the child's, for its own expansion
}

TEST_F(InspectLines, ACapturedLineStopsAtTheCaptureLimit) {
  char line[kCaptureBufferSize + 1];
  // A guard byte just past the capture buffer; it must survive both calls.
  line[kCaptureBufferSize] = '#';
  ValueRecord r;
  FormatExpressionLine(0, r, line, "shapes");
  // The text fills the buffer up to its last byte, which holds the NUL.
  EXPECT_EQ(std::strlen(line), kCaptureBufferSize - 1);
  EXPECT_EQ(line[kCaptureBufferSize], '#');
  EXPECT_EQ(gAggregateInfo.kind, kAggregateArray);

  // A structure counts every member, also those the line has no room for.
  std::string longText = std::string(60, '(') + "shapes[1]" + std::string(60, ')');
  FormatExpressionLine(0, r, line, longText.c_str());
  EXPECT_EQ(std::strlen(line), kCaptureBufferSize - 1);
  EXPECT_EQ(gAggregateInfo.kind, kAggregateStructure);
  EXPECT_EQ(gAggregateInfo.count, 6);
}

TEST(ChildExpressions, Classification) {
  // 0 is a name, possibly parenthesised or subscripted, that takes a suffix as it stands; 1 starts
  // with a star; 2 is all the rest, including unbalanced brackets and the empty text, and needs
  // parentheses.
  struct {
    const char* text;
    int expected;
  } cases[] = {
      {"a", 0},           {"a[3]", 0},         {"a[i[2]][1]", 0},  {"(p+1)[2]", 0}, {"*p", 1},
      {"**pp", 1},        {"*(p+2)", 1},       {"*p[3]", 1},       {"s.m", 2},      {"p->m", 2},
      {"&s", 2},          {"a[3", 2},          {"(a", 2},          {"a+1", 2},      {"", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyExpressionText(c.text), c.expected) << c.text;
  // The result points just behind the bracket that matches the first one; the inner pair is
  // skipped.
  EXPECT_STREQ(FindClosingBracket("(a(b)c)d", '(', ')'), "d");
  // One bracket stays open, so there is no end to point to.
  EXPECT_EQ(FindClosingBracket("(a(b)", '(', ')'), nullptr);
}

TEST(ChildExpressions, BuiltFromTheParentsForm) {
  // The parent is wrapped where C's precedence asks for it: "*p[3]" would subscript p first, hence
  // "(*p)[3]". Index 0 of a pointer drops the sum, and a negative index becomes a subtraction. For
  // a member of "**pp" one star turns into the arrow and the rest is wrapped, "(*pp)->m". A base
  // class tag in the line is left out of the expression.
  struct {
    uint16_t kind;
    const char* parent;
    const char* line;
    int32_t index;
    const char* expected;
  } cases[] = {
      {kAggregateArray, "a", "  [3] = 1", 3, "a[3]"},
      {kAggregateArray, "*p", "  [3] = 1", 3, "(*p)[3]"},
      {kAggregateArray, "s.a", "  [0] = 1", 0, "(s.a)[0]"},
      {kAggregatePointer, "p", "  [0] = 1", 0, "*p"},
      {kAggregatePointer, "p", "  [2] = 1", 2, "*(p+2)"},
      {kAggregatePointer, "p", "  [-2] = 1", -2, "*(p-2)"},
      {kAggregatePointer, "s.p", "  [0] = 1", 0, "*(s.p)"},
      {kAggregatePointer, "*pp", "  [0] = 1", 0, "**pp"},
      {kAggregateStructure, "s", "\n  (int )m = 1", 0, "s.m"},
      {kAggregateStructure, "*p", "\n  (int )m = 1", 0, "p->m"},
      {kAggregateStructure, "**pp", "\n  (int )m = 1", 0, "(*pp)->m"},
      {kAggregateStructure, "*(p+1)", "\n  (struct s *)m = *0", 0, "(p+1)->m"},
      {kAggregateStructure, "d", "\n  (int )Base::m = 1", 0, "d.m"},
  };
  for (const auto& c : cases) {
    char line[kCaptureBufferSize];
    // The line is rewritten in place, so it needs a writable buffer of full capture size and not
    // the literal.
    std::strcpy(line, c.line);
    std::string expression = c.parent;
    ValueRecord r;
    // The same int record serves all cases, even the one whose line shows a pointer, so the
    // member's name has to come from the line.
    r.type = kTypeInt;
    r.classWord = kClassInteger;
    if (c.kind == kAggregateStructure) BuildMemberExpression(c.kind, r, line, expression);
    else BuildElementExpression(c.kind, r, line, expression, c.index);
    EXPECT_EQ(expression, c.expected) << c.parent << " " << c.line;
  }
  // The line-model text of a member is its name and value.
  char line[kCaptureBufferSize] = "\n  (int )Base::m = 1 (0x1)";
  std::string expression = "d";
  ValueRecord r;
  BuildMemberExpression(kLineModelForm | kAggregateStructure, r, line, expression);
  EXPECT_STREQ(gElementText, "m = 1 (0x1)");
  EXPECT_STREQ(line, "    m = 1 (0x1)");
}

TEST_F(InspectLines, TheDialogsValueChecks) {
  // Single values can be edited, enumerations and members included; a whole structure cannot, and
  // an unknown name counts as read-only too.
  struct {
    const char* text;
    int readOnly;
  } edits[] = {
      {"counter", 0}, {"sc", 0},        {"ratio", 0},         {"precise", 0},      {"counter_ptr", 0},
      {"shapes[1].layer", 0}, {"shapes[1]", 1}, {"greeting", 1}, {"shapes[0].colour", 0}, {"nosuch", 1},
  };
  for (const auto& e : edits) EXPECT_EQ(IsReadOnlyExpression(e.text), e.readOnly) << e.text;

  const uint32_t shape1 = 0x00100378;
  EXPECT_EQ(EvaluateAssignment("(shapes[1].corner[0].y)=-7"), 1);
  // The corner array starts at offset 4 and y is 2 bytes into its first point, hence 6; -7 is
  // FFF9, stored low byte first.
  EXPECT_EQ(PeekBytes(shape1 + 6, 2), (std::vector<uint8_t>{0xF9, 0xFF}));
  EXPECT_EQ(EvaluateAssignment("(shapes[1].layer)=9"), 1);
  EXPECT_EQ(Run("? shapes[1].layer"), "\n(uint ) 9 (0x9)\n");
  // An enumeration accepts the name of one of its values.
  EXPECT_EQ(EvaluateAssignment("(shapes[0].colour)=BLUE"), 1);
  EXPECT_EQ(Run("? shapes[0].colour"), "\n(enum  ) BLUE  (6)\n");
  // Cleared so that the code checked below can only come from this call.
  gStatusCode = 0;
  EXPECT_EQ(EvaluateAssignment("(nosuch)=1"), 0);
  EXPECT_EQ(gStatusCode, MSG_DATA_ERROR + 1);
  // The failure shows in the return value and the status code; the error flag must be clear
  // afterwards.
  EXPECT_EQ(gErrorFlag, 0);

  // Of two bounds the second is returned one past the end, so "10,20" gives 10 and 21, and "3,3"
  // gives 3 and 4. A single index comes back twice, "15" as 15 and 15, which tells it from a range
  // of one. Reversed bounds, fractions and unknown names are refused.
  struct {
    const char* text;
    int ok;
    int32_t first, second;
  } ranges[] = {
      {"10,20", 1, 10, 21}, {"15", 1, 15, 15}, {"3,3", 1, 3, 4}, {"sc+10,ss", 0, 0, 0},
      {"20,10", 0, 0, 0},   {"x", 0, 0, 0},    {"1.5", 0, 0, 0}, {"counter,counter+2", 1, 0, 3},
  };
  for (const auto& c : ranges) {
    // No case expects -99, so a bound that was left unset shows up.
    int32_t range[2] = {-99, -99};
    gStatusCode = 0;
    EXPECT_EQ(ParseIndexRange(c.text, range), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(range[0], c.first) << c.text;
      EXPECT_EQ(range[1], c.second) << c.text;
    } else {
      EXPECT_EQ(gStatusCode, MSG_DATA_ERROR + 1) << c.text;
    }
  }
}

}  // namespace

namespace c_program {
namespace {

using InspectMembers = CProgramTest;

// A class whose base class holds a member: the base's members come after its own, named with the
// base's tag; the child expression names the member alone.
TEST_F(InspectMembers, BaseClassMembersFollowTheirOwn) {
  using namespace store_fixture;
  uint32_t base = StructType("Base", 4, {{"b", kTypeInt, 0}}, true);
  std::vector<uint8_t> s{kTypeClass};
  uint8_t size[8];
  // 8 bytes: the base's int at offset 0 and the class's own int after it.
  s.insert(s.end(), size, size + EncodeSizeLeaf(size, 8));
  s.push_back(2);  // the member and the base-class entry
  // Names are stored as a length byte and then the characters, without a NUL.
  s.push_back(kLeafName);
  s.push_back(1);
  s.push_back('D');
  for (auto [leaf, type] : {std::pair{kLeafType, kTypeInt}, std::pair{kLeafBaseClass, base}}) {
    s.push_back(leaf);
    // Type numbers are stored as four bytes, lowest first.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(type >> (8 * i)));
  }
  // The member's name, followed by its offset 4, behind the base part.
  s.insert(s.end(), {kLeafName, 1, 'd', 4});
  ValueRecord r;
  r.classWord = kStorageGlobal;
  r.location = kArray;  // 1, 2, 3
  r.type = store_fixture::AddType(s);

  MemberEntry m{};
  const uint8_t* className = nullptr;
  // Seeking changes the record it is given, so each call works on its own copy of r.
  ValueRecord member = r;
  // Index 0 is the class's own d, so index 1 reaches b in the base.
  ASSERT_EQ(SeekMemberEntry(member, 1, &m, &className), 1);
  ASSERT_NE(className, nullptr);
  // The first byte is the length: 4, then "Base".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(className + 1), className[0]), "Base");
  ValueRecord none = r;
  // Two members in all, so index 2 is past the end; the outputs may be null.
  EXPECT_EQ(SeekMemberEntry(none, 2, nullptr, nullptr), 0);

  char line[kCaptureBufferSize];
  ValueRecord own = r;
  FormatMemberLine(kAggregateStructure, own, line, 0);
  // d lies at offset 4 and reads the second array element, 2, while b at offset 0 reads the first,
  // 1.
  EXPECT_STREQ(line, "\n  (int )d = 2 (0x2)");
  ValueRecord inherited = r;
  FormatMemberLine(kAggregateStructure, inherited, line, 1);
  EXPECT_STREQ(line, "\n  (int )Base::b = 1 (0x1)");
  std::string expression = "obj";
  // Needs the record and line that FormatMemberLine has just left for the same member.
  BuildMemberExpression(kAggregateStructure, inherited, line, expression);
  EXPECT_EQ(expression, "obj.b");
  EXPECT_STREQ(line, " (int )obj.b = 1 (0x1)");
}

}  // namespace
}  // namespace c_program
