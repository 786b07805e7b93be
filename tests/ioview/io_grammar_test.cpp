// The definition grammar: what the tree pass builds, what the detail pass stores, and the errors
// with their lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ioview/io_error.h"
#include "ioview/io_put_format.h"
#include "target/session/config_file.h"
#include "tests/ioview/io_test_support.h"

namespace {

// Stored strings are CP932; they are turned into UTF-8 to compare with the literals here.
std::string Text(uint32_t handle) { return host::Cp932ToUtf8(IoStringText(handle)); }

// What a load of the lines must report. The value is the character that was expected for
// kIoCharMissing and 0 for the other codes; lines count from 1, and 0 goes with a file that
// defines nothing.
struct ErrorCase {
  std::vector<std::string> lines;
  uint16_t code, value;
  uint32_t line;
};

TEST(IoGrammar, ErrorsWithTheirLines) {
  // One more than the 128 characters a string may have; AcceptedForms loads one of exactly 128.
  const std::string longText(129, 'x');
  std::vector<std::string> farDown(70000, "");
  farDown.push_back("R:\"r\"={ size dword; },{ };");
  // 101 groups, each on its own line, one in the other.
  std::vector<std::string> deep(101, "$G:\"g\"={");
  deep.push_back("R:\"r\"={ },{ };");
  const ErrorCase cases[] = {
      {{}, kIoNothingDefined, 0, 0},
      {{"// only comments", "#define X 1", "/* and", "more */"}, kIoNothingDefined, 0, 0},
      {{"$G:\"g\"={", "};"}, kIoSyntaxError, 0, 2},  // an empty group
      {{"R:\"r\"={ size byte }", ",{ };"}, kIoCharMissing, ';', 1},
      {{"R:\"r\"={ size dword; },{ };"}, kIoSyntaxError, 0, 1},
      {{"R:\"r\"={ },{ };", "%T:\"t\"={ };"}, kIoSyntaxError, 0, 2},  // a text record after a register
      {{"$G:\"g\"={ R:\"r\"={ },{ };", "%T:\"t\"={ }; };"}, kIoSyntaxError, 0, 2},
      {{"R:\"r\"={ valid 1:X,1; },{ };"}, kIoSyntaxError, 0, 1},
      {{"R:\"r\"={ },{", "flag:T (0) \"f\"=0:\"a\"; };"}, kIoSyntaxError, 0, 2},
      {{"R:\"r\"={ },{", "help=\"h\";", "flag (0) \"f\"=0:\"a\"; };"}, kIoSyntaxError, 0, 2},
      {{"R:\"r\"={ },{ flag (0 \"f\"=0:\"a\"; };"}, kIoCharMissing, ')', 1},
      {{"R:\"r\"={ },{ flag (-1) \"f\"=0:\"a\"; };"}, kIoSyntaxError, 0, 1},
      {{"R:\"r\"={ },{ flag (0) \"f\"=title:\"t\",; };"}, kIoSyntaxError, 0, 1},  // no choice
      {{"R:\"r\"={ },{ value (0) \"v\"=; };"}, kIoSyntaxError, 0, 1},
      {{"R:\"r\"={ address 0x; },{ };"}, kIoSyntaxError, 0, 1},
      {{"R:\"r\"={ },{ };", "x"}, kIoCharMissing, ':', 2},  // the end of the file follows line 2
      {{"R:\"r\"={ },{ };", "  /"}, kIoSyntaxError, 0, 2},
      {{"R:\"r\"={ },{ };", "/* never closed", ""}, kIoSyntaxError, 0, 4},
      {{"%T:\"t\"={ \"a\" CR", "str(1,2)"}, kIoSyntaxError, 0, 3},
      {{"R:\"" + longText + "\"={ },{ };"}, kIoStringTooLong, 0, 1},
      {{"R:\"r\"={ },{", "value (0) \"v\"=put:[abc", "", ""}, kIoSyntaxError, 0, 5},
      // Found by looking ahead: the line of the token at fault.
      {{"R:\"r\"={ size byte", "},{ };"}, kIoCharMissing, ';', 1},
      {deep, kIoNestingTooDeep, 0, 101},
      // Line numbers past 65535.
      {farDown, kIoSyntaxError, 0, 70001},
      // A line that does not fit is not cut: its definition would be lost.
      {{"R:\"r\"={ },{ };", std::string(1100, ' ') + "S:\"s\"={ },{ };", "T:\"t\"={ },{ };"}, kIoLineTooLong, 0, 2},
      {{"R:\"r\"={ },{ };", "S:\"" + std::string(1020, 's') + "\"={ },{ };"}, kIoLineTooLong, 0, 2},
      // A field beyond its register's size, at the field's line.
      {{"OUT:\"o\"={ size byte; address 0xFFFFF340; },{", "value (8-15) \"HI\"=put:[%02x];", "value (0-7) \"LO\"=put:[%02x]; };"},
       kIoFieldOutsideSize, 0, 2},
      {{"W:\"w\"={ size word; },{ value (0-15) \"V\"=put:[%x];", "flag (3,", "16) \"F\"=0:\"a\"; };"}, kIoFieldOutsideSize, 0, 2},
  };
  for (const ErrorCase& c : cases) {
    std::string where = c.lines.empty() ? "(empty)" : c.lines[0];
    // A load is all or nothing: even where a good definition comes before the error, it returns 0
    // and the tree has no lines.
    EXPECT_EQ(LoadDefinitionLines(c.lines), 0) << where;
    uint16_t value;
    uint32_t line;
    EXPECT_EQ(IoGetLastError(&value, &line), c.code) << where;
    EXPECT_EQ(value, c.value) << where;
    EXPECT_EQ(line, c.line) << where;
    EXPECT_EQ(IoCountLines(), 0) << where;
  }
}

TEST(IoGrammar, ErrorText) {
  LoadDefinitionLines({"R:\"r\"={", "size byte }", ",{ };"});
  char text[200];
  FormatIoErrorText("QOVNB85E.IO", "/dir/QOVNB85E.IO", text, sizeof text);
  EXPECT_EQ(host::Cp932ToUtf8(text), "QOVNB85E.IO:2: ';' がありません");
  LoadDefinitionLines({});
  FormatIoErrorText("QOVNB85E.IO", "/dir/QOVNB85E.IO", text, sizeof text);
  // With nothing defined there is no line to point at, so the message comes without file name and
  // number.
  EXPECT_EQ(host::Cp932ToUtf8(text), "対応するI/Oウインドウがありません");
}

TEST(IoGrammar, AcceptedForms) {
  const std::string text128(128, 'x');
  // The number returned counts visible lines, and groups start collapsed: two registers give 2,
  // while a register inside a group adds nothing. A // within a name belongs to the name and
  // starts no comment.
  EXPECT_EQ(LoadDefinitionLines({"NOSIZE:\"" + text128 + "\"={ },{ };", "FOO//comment:\"f\"={ },{ };"}), 2);
  // A register without a size clause is stored with size 0.
  EXPECT_EQ(IoGetNode(1)->size, 0);
  EXPECT_EQ(Text(IoGetNode(1)->title), text128);
  EXPECT_EQ(NodeName(2), "FOO//comment");
  // Escapes; a group that the file ends in needs no closing.
  EXPECT_EQ(LoadDefinitionLines({"$G:\"a\\\"b\\x41\\101\\t\\q\\x\"={", "R:\"r\"={ },{ };"}), 1);
  // \x41 and \101 are both 'A', in hexadecimal and octal. An unknown escape such as \q leaves its
  // letter, and so does \x with no digits after it.
  EXPECT_EQ(Text(IoGetNode(1)->title), "a\"bAA\tqx");
  // Fields up to the size's top bit; a register without a size holds any.
  EXPECT_EQ(LoadDefinitionLines({"L:\"l\"={ size long; },{ value (31) \"V\"=put:[%x]; };",
                                 "N:\"n\"={ },{ value (8-15) \"V\"=put:[%x]; };"}),
            2);
}

TEST(IoGrammar, TreeLinksAndAttributes) {
  const ConfigValue savedBase = gPeripheralBase;
  // Offsets are added to this base: 0x10 becomes 0xFFFFF010 and 3 becomes 0xFFFFF003. The second
  // number of R1's offset clause is not moved and stays 0x2000.
  gPeripheralBase = {0xFFFFF000, 1};
  ASSERT_EQ(LoadDefinitionLines({
                "$G:\"グループ\"={",
                "  R1:\"レジスタ1\"={ size word; offset 0x10, 0x2000; valid 0xFF0F:n,0x00FF; default 0x1234; read; write; },{ };",
                "  help=\"レジスタ1の説明\";",
                "  $H:\"内側\"={ R2:\"r2\"={ size long; address 0x100; },{ }; };",
                "};",
                "R3:\"r3\"={ size byte; offset 3; },{ };",
            }),
            2);
  // The base is needed only while the load turns offsets into addresses, so it can be put back
  // before the nodes are checked.
  gPeripheralBase = savedBase;
  // Nodes are numbered from 1 in the order of the file, through all levels: the outer group is 1,
  // R1 is 2, the inner group 3, R2 4 and R3 5.
  const IoNode* g = IoGetNode(1);
  const IoNode* r1 = IoGetNode(2);
  EXPECT_EQ(g->flags, kIoGroup);
  EXPECT_EQ(g->firstChild, 2);
  // next links siblings, so the group's link passes over everything inside it to R3.
  EXPECT_EQ(g->next, 5);
  EXPECT_EQ(g->collapsed, 1);
  // The value still counts as unknown although the default clause has already stored 0x1234.
  EXPECT_EQ(r1->flags, kIoHasSecondAddress | kIoNotReadable | kIoValueUnknown);
  EXPECT_EQ(r1->address, 0xFFFFF010u);
  EXPECT_EQ(r1->secondAddress, 0x2000u);
  EXPECT_EQ(r1->value, 0x1234u);
  EXPECT_EQ(r1->size, 2);
  // The first number of the valid clause gives the readable bits, the second the writable ones.
  EXPECT_EQ(r1->readableBits, 0xFF0Fu);
  EXPECT_EQ(r1->writableBits, 0x00FFu);
  EXPECT_EQ(r1->depth, 1);
  EXPECT_EQ(r1->back, 1);
  EXPECT_EQ(r1->next, 3);
  EXPECT_EQ(r1->helpLines, 1);
  EXPECT_EQ(r1->helpRow, 3);
  EXPECT_EQ(IoGetNode(3)->back, 2);  // the previous sibling
  EXPECT_EQ(IoGetNode(4)->back, 3);  // the parent of a first child
  EXPECT_EQ(IoGetNode(4)->depth, 2);
  EXPECT_EQ(IoGetNode(4)->size, 4);
  EXPECT_EQ(IoGetNode(5)->back, 1);
  EXPECT_EQ(IoGetNode(5)->address, 0xFFFFF003u);
  // Help is fetched by position: IoSeekHelp goes to the first string, then every IoReadHelpText
  // call gives the next one. It returns 1 with the last string and 0 while more follow.
  IoSeekHelp(r1->helpPosition);
  char help[200];
  EXPECT_EQ(IoReadHelpText(help, sizeof help), 1);
  EXPECT_EQ(host::Cp932ToUtf8(help), "レジスタ1の説明");
}

TEST(IoGrammar, DetailOfARegister) {
  ASSERT_EQ(LoadDefinitionLines({
                "R:\"r\"={ size long; address 0x100; },{",
                "  flag:S (0-1) \"MODE\"=title:\"動作\", \"モード\",",
                "      0:\"停止\",1:\"単発\",",
                "      2:\"連続\";",
                "  help=\"モードの説明\",\"二行目\";",
                "  flag (7-4) \"LONG_FIELD_NAME_XYZ\"=0:\"A\",15:\"B\";",
                "  value (0, 3) \"V\"=put:[%4x],get:[D:8-15];",
                "  value (4-7,31-33) \"W\"=get:[H:0-3],put:[ANI%d];",
                "};",
            }),
            1);
  // Loading made only the node. Selecting the register fills the items and values that IoGetItem
  // and IoGetValue return, so it has to come before them.
  ASSERT_EQ(IoSelectRegister(1, false), 0);
  const IoNode* node = IoGetNode(1);
  EXPECT_EQ(node->itemCount, 4);
  // The longest name, LONG_FIELD_NAME_XYZ, has 19 characters, 4 more than the 15 that need no
  // extra width.
  EXPECT_EQ(node->extraNameWidth, 4);
  const IoItem* mode = IoGetItem(0);
  EXPECT_EQ(mode->kind, kIoFlagSelect);
  EXPECT_EQ(mode->mask, 3u);
  EXPECT_EQ(Text(mode->name), "MODE");
  // The two titles take rows 4 and 5, which puts the choices on row 6.
  EXPECT_EQ(mode->firstTitleRow, 4);
  // The titles share one string, each after a byte with its length: 4 bytes for the first, 6 for
  // the second.
  EXPECT_EQ(std::string(IoStringText(mode->titles)), "\x04" + host::Utf8ToCp932("動作") + "\x06" + host::Utf8ToCp932("モード"));
  EXPECT_EQ(mode->row, 6);
  // Choices of all fields lie in one table, and endChoice is one past the last: this field has 0
  // to 2 and the next one 3 and 4.
  EXPECT_EQ(mode->firstChoice, 0);
  EXPECT_EQ(mode->currentChoice, 0);
  EXPECT_EQ(mode->endChoice, 3);
  EXPECT_EQ(mode->helpColumn, 6);
  EXPECT_EQ(mode->helpRow, 7);
  // The width of the widest help line in bytes: six two-byte characters make 12, the second line
  // only 6.
  EXPECT_EQ(mode->helpWidth, 12);
  EXPECT_EQ(mode->helpLines, 2);
  // Each text is 4 bytes wide and 2 columns from the next, so they start at 0, 6 and 12. The last
  // link is 0.
  const uint16_t offsets[] = {0, 6, 12}, links[] = {1, 2, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(IoGetValue(i)->value, i);
    // Line breaks in the file do not count: the third choice is on a line of its own there but on
    // the same row here.
    EXPECT_EQ(IoGetValue(i)->row, 6);
    EXPECT_EQ(IoGetValue(i)->textOffset, offsets[i]);
    EXPECT_EQ(IoGetValue(i)->next, links[i]);
  }
  EXPECT_EQ(Text(IoGetValue(2)->text), "連続");
  const IoItem* flag = IoGetItem(1);
  EXPECT_EQ(flag->kind, kIoFlagField);
  EXPECT_EQ(flag->mask, 0xF0u);
  EXPECT_EQ(flag->row, 7);
  EXPECT_EQ(flag->firstChoice, 3);
  EXPECT_EQ(flag->endChoice, 5);
  EXPECT_EQ(flag->titles, kIoNoString);
  const IoItem* v = IoGetItem(2);
  EXPECT_EQ(v->kind, kIoValueField);
  // A comma lists single bits, so (0, 3) is bits 0 and 3, not the range between them.
  EXPECT_EQ(v->mask, 0x09u);
  EXPECT_EQ(v->row, 8);
  // The put format is stored in the form KeepPutFormat gives it, with a long argument and capital
  // hex digits.
  EXPECT_EQ(Text(v->putFormat), "%4lX");
  EXPECT_EQ(Text(v->getFormat), "D:8-15");
  const IoItem* w = IoGetItem(3);
  EXPECT_EQ(w->mask, 0x800000F3u);  // 4-7, and 31-33 taken modulo 32: 31, 0 and 1
  EXPECT_EQ(Text(w->putFormat), "ANI%ld");

  IoSeekHelp(mode->helpPosition);
  char help[200];
  EXPECT_EQ(IoReadHelpText(help, sizeof help), 0);
  EXPECT_EQ(host::Cp932ToUtf8(help), "モードの説明");
  // Five bytes hold two two-byte characters and the terminator. The rest of the string is dropped,
  // and the 1 still says that it was the last.
  EXPECT_EQ(IoReadHelpText(help, 5), 1);
  EXPECT_EQ(host::Cp932ToUtf8(help), "二行");  // cut to the buffer
}

// Bit numbers count modulo 32; a range may run either way and end at the largest number.
TEST(IoGrammar, BitLists) {
  // 40 is 8 modulo 32, so it gives 0x100, and 0xFFFFFFFF gives bit 31. A range longer than 32
  // numbers, such as 4294967295-0, sets every bit; a counter that passes the largest number wraps
  // to 0, so the end of a range cannot be found by a plain "not greater" test.
  const struct {
    const char* list;
    uint32_t mask;
  } cases[] = {
      {"(7-4)", 0xF0},
      {"(4-7)", 0xF0},
      {"(0, 3)", 0x09},
      {"(31-33)", 0x80000003},
      {"(0-31)", 0xFFFFFFFF},
      {"(40)", 0x100},
      {"(0xFFFFFFFF)", 0x80000000},
      {"(4294967294-4294967295)", 0xC0000000},
      {"(4294967295-4294967264)", 0xFFFFFFFF},
      {"(4294967295-0)", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(LoadDefinitionLines({std::string("R:\"r\"={ size long; },{ flag ") + c.list + " \"f\"=0:\"a\",1:\"b\"; };"}), 1)
        << c.list;
    ASSERT_EQ(IoSelectRegister(1, true), 0) << c.list;
    EXPECT_EQ(IoGetItem(0)->mask, c.mask) << c.list;
  }
}

TEST(IoGrammar, DetailOfATextRecord) {
  ASSERT_EQ(LoadDefinitionLines({"%T:\"テキスト\"={ \"Name: \" str(1,8), CR \"Code \" strd(2,4) \"!\", ; };"}), 1);
  EXPECT_EQ(IoGetNode(1)->flags, kIoTextRecord);
  ASSERT_EQ(IoSelectRegister(1, true), 0);
  // Columns count from 1 and rows from 0. "Name: " takes columns 1 to 6, so the field after it
  // starts at 7; CR goes back to column 1 of the next row, where 5 characters and a field of 4 put
  // "!" at column 10. In str(1,8), 1 is the field's number and 8 its width.
  struct Expected {
    uint16_t kind, column, row, width, number;
    const char* text;
  } items[] = {
      {kIoLiteralText, 1, 0, 6, 0, "Name: "},
      {kIoTextField, 7, 0, 8, 1, ""},
      {kIoLiteralText, 1, 1, 5, 0, "Code "},
      {kIoTextFieldD, 6, 1, 4, 2, ""},
      {kIoLiteralText, 10, 1, 1, 0, "!"},
  };
  EXPECT_EQ(IoGetNode(1)->itemCount, 5);
  EXPECT_EQ(IoGetNode(1)->firstTextItem, 1);
  for (uint32_t i = 0; i < 5; ++i) {
    const IoItem* item = IoGetItem(i);
    EXPECT_EQ(item->kind, items[i].kind) << i;
    EXPECT_EQ(item->column, items[i].column) << i;
    EXPECT_EQ(item->row, items[i].row) << i;
    EXPECT_EQ(item->width, items[i].width) << i;
    EXPECT_EQ(item->textFieldNumber, items[i].number) << i;
    EXPECT_EQ(Text(item->name), items[i].text) << i;
  }
}

// A full store is named, at the line of what does not fit; what a register's detail needs is
// checked as the file loads, so that selecting it cannot fail later.
TEST(IoGrammar, FullStoresAreNamedAtTheirLine) {
  uint16_t value;
  uint32_t line;
  // Node 0 stands for no node, so one less than kIoMaxNodes can be defined. With one record on
  // each line, the first that does not fit is on line kIoMaxNodes.
  std::vector<std::string> lines(kIoMaxNodes - 1, "R:\"\"={ },{ };");
  EXPECT_EQ(LoadDefinitionLines(lines), static_cast<int>(kIoMaxNodes - 1));
  lines.push_back("LAST:\"\"={ },{ };");
  EXPECT_EQ(LoadDefinitionLines(lines), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoTooManyNodes);
  EXPECT_EQ(line, kIoMaxNodes);
  char text[200];
  FormatIoErrorText("QOVNB85E.IO", "", text, sizeof text);
  EXPECT_EQ(host::Cp932ToUtf8(text), "QOVNB85E.IO:8192: 定義が多過ぎます");

  // 16 pages of strings.
  std::vector<std::string> titles(4400, "R:\"" + std::string(120, 't') + "\"={ },{ };");
  EXPECT_EQ(LoadDefinitionLines(titles), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoTooManyStrings);
  // Only a lower bound is checked: more than 4000 titles of this length must fit.
  EXPECT_GT(line, 4000);

  // The choices of one register.
  std::vector<std::string> choices = {"R:\"r\"={ },{ flag (0) \"f\"="};
  choices.insert(choices.end(), kIoMaxValues, "0:\"\",");
  choices.push_back("1:\"\"; };");
  EXPECT_EQ(LoadDefinitionLines(choices), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoTooManyChoices);
  // The opening line and kIoMaxValues choices come first, so the choice too many is on line
  // kIoMaxValues + 2.
  EXPECT_EQ(line, kIoMaxValues + 2);

  // The fields of one register.
  std::vector<std::string> fields = {"R:\"r\"={ },{"};
  fields.insert(fields.end(), kIoMaxItems, "value (0) \"v\"=get:[H:0-0];");
  fields.push_back("};");
  // Exactly kIoMaxItems fields are accepted. The one added before the closing line then stands on
  // line kIoMaxItems + 2.
  EXPECT_EQ(LoadDefinitionLines(fields), 1);
  fields.insert(fields.end() - 1, "value (1) \"w\"=get:[H:0-0];");
  EXPECT_EQ(LoadDefinitionLines(fields), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoTooManyFields);
  EXPECT_EQ(line, kIoMaxItems + 2);

  // The texts of one register's fields, where the tree leaves too little of the pool for them.
  std::vector<std::string> big = {"BIG:\"b\"={ },{"};
  big.insert(big.end(), 500, "value (0) \"" + std::string(120, 'v') + "\"=put:[%x];");
  big.push_back("};");
  big.insert(big.end(), 3900, "R:\"" + std::string(120, 't') + "\"={ },{ };");
  EXPECT_EQ(LoadDefinitionLines(big), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoTooManyStrings);
  // The shortage is reported at the register whose detail does not fit, not at one of its fields
  // or at the last title.
  EXPECT_EQ(line, 1);
  // Entries 1 to 500 are the fields and 501 is the closing line. Removing 250 to 500 leaves 249
  // fields and the closing line.
  big.erase(big.begin() + 250, big.begin() + 501);
  ASSERT_EQ(LoadDefinitionLines(big), 3901);
  EXPECT_EQ(IoSelectRegister(1, true), 0);
  EXPECT_EQ(IoGetNode(1)->itemCount, 249);
}

TEST(IoGrammar, SelectingAGroupIsAnInternalError) {
  ASSERT_EQ(LoadDefinitionLines({"$G:\"g\"={ R:\"r\"={ },{ }; };"}), 1);
  EXPECT_EQ(IoSelectRegister(1, false), -1);
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoInternalError);
  // The failed selection also empties the tree, so nothing of the loaded definitions can be used
  // afterwards.
  EXPECT_EQ(IoCountLines(), 0);
}

TEST(IoPutFormat, KeptFormAndValues) {
  // A format is changed once for storing and later used to show a value. The first conversion gets
  // an l unless it has one, and x becomes X: "%4x" is kept as "%4lX" and shows 0x1F as "  1F". A
  // kept format with %s, %n, a * width or a second conversion is shown as plain text, so printf
  // never looks for an argument that was not passed.
  struct Case {
    const char* file;
    const char* kept;
    uint32_t value;
    const char* shown;
  } cases[] = {
      {"%4x", "%4lX", 0x1F, "  1F"},
      {"%d", "%ld", 0xFFFFFFFF, "-1"},
      {"%04x", "%04lX", 0xAB, "00AB"},
      {"%-4u|", "%-4lu|", 7, "7   |"},
      {"ANI%d", "ANI%ld", 3, "ANI3"},
      {"%lx", "%lX", 0x2A, "2A"},
      {"%% %o", "%% %lo", 8, "% 10"},
      {"no value", "no value", 5, "no value"},
      {"%s", "%ls", 5, "%ls"},
      {"%d and %d", "%ld and %d", 5, "%ld and %d"},
      {"%*d", "%l*d", 5, "%l*d"},
      {"%n", "%ln", 5, "%ln"},
      {"%c", "%lc", 0x141, "A"},
      {"[%3c]", "[%3lc]", 0x7A, "[  z]"},
      {"%c", "%lc", 0x0A, "."},
      {"%+d", "%+ld", 5, "+5"},
      {"%+05d", "%+05ld", 0xFFFFFFFB, "-0005"},
      {"%#x", "%#lX", 0x1F, "0X1F"},
      {"%#06x", "%#06lX", 0x1F, "0X001F"},
      {"%#o", "%#lo", 8, "010"},
  };
  for (const Case& c : cases) {
    std::string kept = KeepPutFormat(c.file);
    EXPECT_EQ(kept, c.kept) << c.file;
    char shown[64];
    // Values are 32 bits wide even where long is wider: 0xFFFFFFFB under %+05ld is -5, shown as
    // "-0005". %c takes the low byte, so 0x141 is 'A', and an unprintable byte such as 0x0A
    // becomes a dot.
    FormatIoPutValue(kept.c_str(), c.value, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown) << c.file;
  }
  char shown[64];
  FormatIoPutValue("%%%lu%%", 5, shown, sizeof shown);
  EXPECT_STREQ(shown, "%5%");
}

}  // namespace
