// The definition preprocessor: its output line for line, its conditions, and its limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host_services.h"
#include "ioview/io_condition.h"
#include "ioview/io_error.h"
#include "tests/ioview/io_test_support.h"

namespace {

// The preprocessed lines of input, with the loader's predefined names.
std::vector<std::string> Preprocess(const std::string& input) {
  SetDefinitionDirectory(std::filesystem::current_path().string());
  WriteTestFile("PP.IO", input);
  // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions that return
  // void.
  EXPECT_NE(OpenIoPreprocessor("PP.IO"), host::kFileError);
  for (const char* name : {"ZO85R 1", "CPUID_0100 1", "MODE256M 0"}) DefineIoSymbol(name);
  ClearIoError();
  RunIoPreprocessor();
  std::string out;
  char buffer[4096];
  // No seek comes first, so the run must leave the file at the start of its output. A count of 0
  // or less ends the loop, and just the n bytes read are appended.
  for (int32_t n; (n = ReadFileBytes(gIoTempFile, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  CloseIoTempFile();
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every output line ends with CR LF";
    // Without this break, npos + 2 would wrap round to 1 and the loop would never end.
    if (end == std::string::npos) break;
    lines.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> PreprocessLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return Preprocess(text);
}

// Each pair is an input line and the one output line it must give, so the line count stays the
// same. A directive that is acted on becomes a // comment, and a skipped line becomes empty. Names
// defined near the top stay in force, so later rows depend on the order. Inside #if 0 the nested
// #if 1 and its #endif come out empty, which shows that nesting is counted there too: the outer
// #endif is the one written as a comment.
TEST(IoPreprocessor, EveryDirectiveLineForLine) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"#define TWO 2", "// #define TWO 2"},
      {"#define EMPTY ", "// #define EMPTY "},
      {"#define NOTHING", "// #define NOTHING"},  // no value part: nothing is defined
      {"#if TWO == 2 // two", "// #if TWO == 2 // two"},
      {"two", "two"},
      {"#elif 1", "// #elif 1"},
      {"not", ""},
      {"#else", ""},
      {"not", ""},
      {"#endif", "// #endif"},
      {"#ifdef EMPTY", "// #ifdef EMPTY"},
      {"empty is defined", "empty is defined"},
      {"#endif", "// #endif"},
      {"#ifdef NOTHING", "// #ifdef NOTHING"},
      {"not", ""},
      {"#endif", "// #endif"},
      {"#ifdef  TWO", "// #ifdef  TWO"},  // two blanks: the empty name
      {"not", ""},
      {"#endif", "// #endif"},
      {"#ifndef NOTHING", "// #ifndef NOTHING"},
      {"nothing is undefined", "nothing is undefined"},
      {"#endif", "// #endif"},
      {"  #  if MODE256M", "//   #  if MODE256M"},
      {"not", ""},
      {"#  else", "// #  else"},
      {"mode 64M", "mode 64M"},
      {"#endif", "// #endif"},
      {"@#define X 1", "#define X 1"},
      // A condition that cannot be evaluated passes through with the known names replaced.
      {"#if defined(TWO) && CPUID_0100 /* TWO */", "#if defined(2) && 1 /* TWO */"},
      {"kept", "kept"},
      {"#else", "#else"},
      {"also kept", "also kept"},
      {"#endif", "#endif"},
      {"#pragma once", "#pragma once"},
      {"#if 0", "// #if 0"},
      {"#if 1", ""},
      {"not", ""},
      {"#endif", ""},
      {"#unknown", ""},
      {"#endif", "// #endif"},
      {"#if CPUID_0100", "// #if CPUID_0100"},
      {"cpu 100", "cpu 100"},
      {"#endif", "// #endif"},
      {"#if X", "// #if X"},  // the "@#define" defined nothing
      {"not", ""},
      {"#endif", "// #endif"},
  };
  std::vector<std::string> input, expected;
  for (const auto& [in, out] : lines) {
    input.push_back(in);
    expected.push_back(out);
  }
  EXPECT_EQ(PreprocessLines(input), expected);
}

// Once a branch has been taken, the next #elif or #else still appears as a comment, but those
// after it come out empty: in the second case the first #elif 1 is commented and the second is
// not. A condition need not be 1 to take a branch, as #elif 2 shows.
TEST(IoPreprocessor, ElifAndElseChains) {
  EXPECT_EQ(PreprocessLines({"#if 0", "A", "#elif 1", "B", "#else", "C", "#endif"}),
            (std::vector<std::string>{"// #if 0", "", "// #elif 1", "B", "// #else", "", "// #endif"}));
  EXPECT_EQ(PreprocessLines({"#if 1", "A", "#elif 1", "B", "#elif 1", "C", "#endif"}),
            (std::vector<std::string>{"// #if 1", "A", "// #elif 1", "", "", "", "// #endif"}));
  EXPECT_EQ(PreprocessLines({"#if 0", "A", "#elif 0", "B", "#elif 2", "C", "#else", "D", "#endif"}),
            (std::vector<std::string>{"// #if 0", "", "// #elif 0", "", "// #elif 2", "C", "// #else", "", "// #endif"}));
}

TEST(IoPreprocessor, LineEnds) {
  struct Case {
    // Raw bytes. Ctrl-Z is written as a literal of its own, because \x1ab would be read as one hex
    // escape.
    std::string input;
    // CR LF, a lone LF and a lone CR each end an input line, while the output uses CR LF
    // throughout. A line of 1023 characters fits; at 1024 the output stops before that line, so
    // the b after it is missing too.
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"a\r\nlast", {"a", "last"}},  // the last line needs no line end
      {"a\r\n\x1a" "b\r\n", {"a"}},  // Ctrl-Z ends the input
      {"a\x1a" "b\r\n", {"a"}},
      {"\r\n\r\n", {"", ""}},
      {std::string(1023, 'x') + "\r\nb\r\n", {std::string(1023, 'x'), "b"}},
      {"a\r\n" + std::string(1024, 'x') + "\r\nb\r\n", {"a"}},  // too long: an error, nothing cut
  };
  for (const Case& c : cases) EXPECT_EQ(Preprocess(c.input), c.lines) << c.input.substr(0, 20);
}

TEST(IoPreprocessor, Conditions) {
  ClearIoError();
  SetDefinitionDirectory(std::filesystem::current_path().string());
  WriteTestFile("PP.IO", "");
  ASSERT_NE(OpenIoPreprocessor("PP.IO"), host::kFileError);
  DefineIoSymbol("A 5");
  DefineIoSymbol("A 7");  // the newest definition counts
  // Arithmetic is unsigned and 32 bits wide: 0xFFFFFFFF + 2 wraps to 1, and 0x10 > 0x80000000 is
  // false. Operators of one level group from the left, so 10 - 3 - 2 is 5 and 100 / 7 % 5 is 14 %
  // 5 = 4. A shift count is taken modulo 32: 7 >> 1 is 3, and 3 << 33 shifts by 1 to give 6.
  struct Case {
    const char* text;
    // Beside an error this is the result so far: 7 / 0 leaves 7. A 0 beside an error means the
    // value is not checked.
    uint32_t value;
    bool error;
  } cases[] = {
      {"2*3<<1", 12, false},
      {"1 + 2 * 3", 7, false},
      {"10 - 3 - 2", 5, false},
      {"0x10 > 0x80000000", 0, false},
      {"0xFFFFFFFF + 2", 1, false},
      {"010", 8, false},
      {"'AB'", 0x4142, false},
      {"'\\n' + '\\x41' + '\\101'", 10 + 0x41 + 0x41, false},
      {"''", 0, false},
      {"'", 0, true},
      {"09", 0, true},
      {"0x", 0, true},
      {"A * 2", 14, false},
      {"UNDEFINED", 0, false},
      {"!0 + !5 + -1 + ~0 + +3", 1 + 0xFFFFFFFF + 0xFFFFFFFF + 3, false},
      {"(1 + 2) * (3 + 4)", 21, false},
      {"1 == 1 && 2 != 3 || 0", 1, false},
      {"1 <= 1 && 2 >= 3", 0, false},
      {"5 & 3 | 8 ^ 1", (5 & 3) | (8 ^ 1), false},
      {"7 >> 1 << 33", 6, false},
      {"1) + 5", 1, false},  // a ')' at the top ends the condition
      {"(1 + 2", 0, true},
      {"defined(A)", 0, true},
      {"1 = 1", 1, true},
      {"1 ! 1", 1, true},
      {"#1", 0, true},
      {"7 / 0", 7, true},
      {"7 % (1 - 1)", 7, true},
      {"100 / 7 % 5", 4, false},
  };
  for (const Case& c : cases) {
    uint32_t value = EvaluateIoCondition(c.text);
    // Error cases stand among good ones, so the evaluator has to clear the flag itself on each
    // call.
    EXPECT_EQ(gIoConditionError != 0, c.error) << c.text;
    if (!c.error || c.value) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EvaluateIoCondition((std::string(100, '(') + "1" + std::string(100, ')')).c_str());
  EXPECT_FALSE(gIoConditionError);
  EvaluateIoCondition((std::string(101, '(') + "1" + std::string(101, ')')).c_str());
  EXPECT_TRUE(gIoConditionError);
  CloseIoTempFile();
}

// A definition file after n leading lines: one register.
std::vector<std::string> WithRegister(std::vector<std::string> lines) {
  // One register gives one visible line, so a good load returns 1. The vector is a copy, and the
  // caller can go on adding to its own.
  lines.push_back("R:\"r\"={ size byte; address 0x100; },{ };");
  return lines;
}

TEST(IoPreprocessor, FullNameTableEndsTheLoad) {
  std::vector<std::string> defines;
  for (int i = 1; i <= 98; ++i) defines.push_back("#define N" + std::to_string(i) + " " + std::to_string(i));
  // The loader's three names and 97 of the file's fill the table.
  defines.pop_back();
  EXPECT_EQ(LoadDefinitionLines(WithRegister(defines)), 1);
  defines.push_back("#define ONE_MORE 1");
  EXPECT_EQ(LoadDefinitionLines(WithRegister(defines)), 0);
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoSymbolAreaFull);
  EXPECT_EQ(line, 98);
  EXPECT_EQ(IoCountLines(), 0);
  char text[200];
  FormatIoErrorText("QOVNB85E.IO", "", text, sizeof text);
  EXPECT_STREQ(text, "QOVNB85E.IO:98: Symbol Area Full");

  // The names' text has its own limit.
  std::vector<std::string> longNames;
  // Nine names are far fewer than the table holds, and a line of 1009 characters is under the 1023
  // limit, so it is the names' text that runs out. Eight names take 7992 characters and fit; the
  // ninth would make 8991.
  for (int i = 0; i < 9; ++i) longNames.push_back("#define " + std::string(999, 'A' + i) + " 1");
  EXPECT_EQ(LoadDefinitionLines(WithRegister(longNames)), 0);
  EXPECT_EQ(IoGetLastError(&value, &line), kIoSymbolAreaFull);
  EXPECT_EQ(line, 9);
  // And a file within the limits loads again.
  EXPECT_EQ(LoadDefinitionLines(WithRegister({})), 1);
}

TEST(IoPreprocessor, NestingHasALimit) {
  // The register sits inside depth nested conditions, one #if per line, so the line number of the
  // error is also the depth that failed.
  auto nested = [](int depth) {
    std::vector<std::string> lines(static_cast<size_t>(depth), "#if 1");
    lines.push_back("R:\"r\"={ size byte; address 0x100; },{ };");
    lines.insert(lines.end(), static_cast<size_t>(depth), "#endif");
    return lines;
  };
  EXPECT_EQ(LoadDefinitionLines(nested(98)), 1);
  EXPECT_EQ(LoadDefinitionLines(nested(99)), 0);
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoNestingTooDeep);
  EXPECT_EQ(line, 99);
  char text[200];
  FormatIoErrorText("QOVNB85E.IO", "/dir/QOVNB85E.IO", text, sizeof text);
  EXPECT_EQ(host::Cp932ToUtf8(text), "QOVNB85E.IO:99: 入れ子が深過ぎます");
}

TEST(IoPreprocessor, ScratchFileIsPrivateAndLeavesNothingBehind) {
  std::filesystem::create_directory("scratch");
  const std::string scratch = std::filesystem::absolute("scratch").string();
  setenv("TMP", scratch.c_str(), 1);
  // A link planted under the old fixed name must not be followed.
  std::filesystem::create_symlink("/nonexistent/target", "scratch/ifdef$.$$$");
  // The link's target cannot be created, so a load that opened its scratch file through the link
  // would fail.
  EXPECT_EQ(LoadDefinitionLines(WithRegister({"#if 1", "#endif"})), 1);
  unsetenv("TMP");
  EXPECT_NE(gIoTempFile, host::kNoFile);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator("scratch")) {
    EXPECT_EQ(entry.path().filename(), "ifdef$.$$$");
    ++entries;
  }
  // The link alone is listed although gIoTempFile is still open, so the scratch file has no name
  // in the directory even while in use.
  EXPECT_EQ(entries, 1);
  IoCloseDefinitions();
  EXPECT_EQ(gIoTempFile, host::kNoFile);
  EXPECT_EQ(IoCountLines(), 0);
}

TEST(IoPreprocessor, MissingFileIsErrorOneWithItsPath) {
  const std::string directory = std::filesystem::current_path().string();
  SetDefinitionDirectory(directory);
  EXPECT_EQ(IoLoadDefinitions(), 0);
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoFileMissing);
  // No line was read, so the line is 0, and the message below gives the full path instead of name
  // and line.
  EXPECT_EQ(line, 0);
  EXPECT_EQ(IoCountLines(), 0);
  char text[200];
  FormatIoErrorText(IoDefinitionFileName(), IoDefinitionPath(IoDefinitionFileName()).c_str(), text, sizeof text);
  EXPECT_EQ(host::Cp932ToUtf8(text), directory + "/" + IoDefinitionFileName() + ": I/O定義ファイルが見つかりません");
}

TEST(IoPreprocessor, AScratchFileThatCannotBeMadeHasItsOwnError) {
  setenv("TMP", "/nonexistent/directory", 1);
  EXPECT_EQ(LoadDefinitionLines(WithRegister({})), 0);
  unsetenv("TMP");
  uint16_t value;
  uint32_t line;
  EXPECT_EQ(IoGetLastError(&value, &line), kIoScratchFailed);
  char text[200];
  FormatIoErrorText(IoDefinitionFileName(), IoDefinitionPath(IoDefinitionFileName()).c_str(), text, sizeof text);
  EXPECT_EQ(host::Cp932ToUtf8(text), "作業ファイルが作成できません");
}

}  // namespace
