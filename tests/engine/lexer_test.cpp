/*
 * Checks how a command line is cut into arguments and how operands are read from text. The
 * splitting tests go through Split, which loads the global line buffer and runs the splitter
 * inside a guarded region, so an abort comes back as false. The reader tests point gLexPos at a
 * text, then check the value and where the position stopped. Errors are reported through the
 * global gErrorFlag, so it has to be zero before a read that should succeed.
 */
#include "engine/command_lexer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"

namespace {

// Splits text as a command line; empty result and false when the line is refused.
bool Split(const std::string& text, std::vector<std::string>& args) {
  // strncpy fills the rest of the count with zeros, so no tail of a longer earlier line stays
  // behind the new one.
  std::strncpy(gCommandLine, text.c_str(), kLineSize - 1);
  gErrorFlag = 0;
  gPendingMessage = 0;
  args.clear();
  bool ok = RunGuardedRegion(AfterAbort::Skip, [] { SplitArguments(); });
  // Collects up to the null pointer instead of trusting gArgCount, because an unsplit line has a
  // count of 0 and still one pointer.
  for (int i = 0; ok && i <= kMaxArguments && gArgPtrs[i]; ++i) args.push_back(gArgPtrs[i]);
  return ok;
}

// Only commas outside quotes and brackets separate, and the command name stays in the first
// argument. After the lead byte \x81 the comma is a second byte, so that line stays whole.
TEST(SplitArguments, Lines) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"D 100 , 200", {"D 100", "200"}},
      {"  DB 1,2,3  ", {"DB 1", "2", "3"}},
      {"X [a,b],c", {"X [a,b]", "c"}},
      {"M a,[b,c] ,d", {"M a", "[b,c]", "d"}},
      {"PRINTF 'a,b',1", {"PRINTF 'a,b'", "1"}},
      {"E 'it\\'s,x'", {"E 'it\\'s,x'"}},
      {"E \x81,x", {"E \x81,x"}},
      {"PF '\x83\x5C',1", {"PF '\x83\x5C'", "1"}},  // a second byte like a backslash
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    ASSERT_TRUE(Split(c.line, args)) << c.line;
    EXPECT_EQ(args, c.args) << c.line;
    EXPECT_EQ(gArgCount, c.args.size()) << c.line;
  }
}

TEST(SplitArguments, CommentAndLoneCommaAreNotSplit) {
  struct Case {
    const char* line;
    const char* whole;
  } cases[] = {{"* a, b", "* a, b"}, {" ,", ","}};
  for (const Case& c : cases) {
    std::vector<std::string> args;
    ASSERT_TRUE(Split(c.line, args));
    EXPECT_EQ(gArgCount, 0);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], c.whole);
  }
}

TEST(SplitArguments, MalformedLinesAbortWithMessage2) {
  for (const char* line : {"D 1,", "D 1,  ", "M a,[b,c] x", "E 'abc", "X [a,b"}) {
    std::vector<std::string> args;
    EXPECT_FALSE(Split(line, args)) << line;
    // The pending value is the message number plus one, which leaves 0 to mean that none is
    // pending.
    EXPECT_EQ(gPendingMessage, 3) << line;  // message 2
    EXPECT_EQ(gArgCount, 0) << line;
    EXPECT_EQ(gErrorFlag, 1) << line;
  }
}

TEST(SplitArguments, FortyArgumentsAtMost) {
  std::string line = "F 0";
  for (int i = 1; i < 50; ++i) line += "," + std::to_string(i);
  std::vector<std::string> args;
  ASSERT_TRUE(Split(line, args));
  // The line holds 50 arguments, 0 to 49; those after "39" are dropped without an abort.
  EXPECT_EQ(gArgCount, 40);
  EXPECT_EQ(args.size(), 40u);
  EXPECT_EQ(args[39], "39");
}

TEST(Lexer, MatchKeywordHasNoWordBoundary) {
  gLexPos = "one two";
  // Zero means a match and moves the position past it; a mismatch returns 1 and moves nothing.
  EXPECT_EQ(MatchKeyword("ON"), 0);
  EXPECT_STREQ(gLexPos, "e two");
  EXPECT_EQ(MatchKeyword("OFF"), 1);
  EXPECT_STREQ(gLexPos, "e two");
  EXPECT_EQ(MatchPrefixLength("DB", "db100"), 2);
  EXPECT_EQ(MatchPrefixLength(nullptr, "db"), 0);
}

TEST(Lexer, PlainNumbers) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {{"100", 0x100}, {"$10", 16}, {"@101", 5}, {"\\17", 15}, {"_99", 99},
               {"0x1_F", 31},  {"ffffffff", 0xFFFFFFFF}, {"10L", 0x10}};
  // A prefix overrides radix 16: "_99" is decimal 99, "@101" is binary 5.
  for (const Case& c : cases) {
    gRadix = 16;
    gErrorFlag = 0;
    gLexPos = c.text;
    EXPECT_EQ(GetArgument(), c.value) << c.text;
    EXPECT_EQ(gErrorFlag, 0) << c.text;
  }
  gErrorFlag = 0;
  gLexPos = "12G";
  GetArgument();
  EXPECT_EQ(gErrorFlag, 1);
}

// The evaluator sees exactly one operand; it records what it was given.
std::vector<std::string> gSeen;
// The copy runs to the terminator, so it equals the operand only if the lexer ended the text
// there. Moving the pointer to the end reports everything as consumed.
uint32_t RecordOperand(const char** text) {
  gSeen.push_back(*text);
  *text += std::strlen(*text);
  return 7;
}

TEST(Lexer, OperandBoundaries) {
  gEngineSeams.evaluateNumeric = RecordOperand;
  struct Case {
    const char* text;
    const char* operand;
    const char* rest;
  } cases[] = {
      {"  abc def", "abc", " def"},   {"a,b", "a", ",b"},          {"x;y", "x", ";y"},
      {"100,/D", "100", ",/D"},       {"100/D", "100", "/D"},      {"100/DATA", "100/DATA", ""},
      {"'a b,c' x", "'a b,c'", " x"}, {"f(a, b) z", "f(a, b)", " z"}, {"<int>p q", "<int>p", " q"},
      {"a<b c", "a<b", " c"},         {"'\\'' k", "'\\''", " k"},  {"'\\\\' k", "'\\\\'", " k"},
      {"'\x83\x5C' k", "'\x83\x5C'", " k"}, {"[\x83\x5D,1] k", "[\x83\x5D,1]", " k"},
  };
  // "/D" ends an operand but "/DATA" belongs to it.
  for (const Case& c : cases) {
    gSeen.clear();
    gErrorFlag = 0;
    gLexPos = c.text;
    EXPECT_EQ(ScanArgument(), 7u) << c.text;
    ASSERT_EQ(gSeen.size(), 1u) << c.text;
    EXPECT_EQ(gSeen[0], c.operand) << c.text;
    EXPECT_STREQ(gLexPos, c.rest) << c.text;
  }
  for (const char* unclosed : {"'abc", "f(a b", "[x"}) {
    gSeen.clear();
    gErrorFlag = 0;
    gLexPos = unclosed;
    EXPECT_EQ(ScanArgument(), 0u) << unclosed;
    EXPECT_EQ(gErrorFlag, 1) << unclosed;
    EXPECT_TRUE(gSeen.empty()) << unclosed;
  }
  // Operand readers return 0 while the error word is set.
  gLexPos = "5";
  // The flag is still 1 from the last unclosed text, so "5" is not evaluated.
  EXPECT_EQ(GetNextArgument(), 0u);
  gEngineSeams.evaluateNumeric = nullptr;
  gErrorFlag = 0;
}

TEST(Lexer, NextAndDecimalArguments) {
  gRadix = 16;
  gErrorFlag = 0;
  gLexPos = "10,20 30";
  EXPECT_EQ(GetArgument(), 0x10u);
  EXPECT_EQ(GetNextArgument(), 0x20u);
  // Reads 30 in radix 10 and leaves gRadix at 16; a "$" prefix still wins, giving 31 for "$1F".
  EXPECT_EQ(GetDecimalArgument(), 30u);
  EXPECT_EQ(gRadix, 16);
  gLexPos = "$1F";
  EXPECT_EQ(GetDecimalArgument(), 31u);
}

TEST(Lexer, FloatsAndTypeSuffix) {
  double v = 0;
  gErrorFlag = 0;
  gLexPos = " +1.5e2)";
  ParseFloatArgument(&v);
  EXPECT_EQ(v, 150.0);
  EXPECT_STREQ(gLexPos, ")");
  gLexPos = "1.x";
  ParseFloatArgument(&v);
  EXPECT_EQ(gErrorFlag, 1);
  gErrorFlag = 0;
  gLexPos = "w 100";
  ParseTypeSuffix();
  EXPECT_EQ(gTypeLetter, 'W');
  // Without a type letter the default is B, and even the blank stays unread.
  gLexPos = " 100";
  ParseTypeSuffix();
  EXPECT_EQ(gTypeLetter, 'B');
  EXPECT_STREQ(gLexPos, " 100");
}

}  // namespace
