// Command files ("<"), logs (">", ">>") and the macro listing of MLIST >file, end to end at the
// console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <initializer_list>

#include "platform/host/host_text.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

// SetUp has the session at its first prompt, so the text returned by Type begins with the echo of
// the typed line and ends with the next prompt.
class CommandFiles : public ::testing::Test {
 protected:
  void SetUp() override { session_.Start(); }

  std::string Type(std::initializer_list<std::string> lines) { return session_.TypeLinesUtf8(lines); }
  std::string Type(const std::string& line) { return Type({line}); }

  EngineSession session_;
};

TEST_F(CommandFiles, LinesRunAsIfTypedWhateverTheirLineEnds) {
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    WriteTestFile("cmd.txt", std::string("PF 'one'") + lineEnd + "PF 'two'" + lineEnd);
    // Adding 0 turns the char into an int, so a failure prints 13 or 10 and not a raw control
    // character.
    EXPECT_EQ(Type("<cmd.txt"), "<cmd.txt\n>PF 'one'\none\n>PF 'two'\ntwo\n>") << "line end " << lineEnd[0] + 0;
  }
}

TEST_F(CommandFiles, ALastLineWithoutLineEndWaitsForEnter) {
  // Ctrl-Z ends the command text, so 'never' is not typed. That leaves PF 'two' without a line
  // end: it is echoed but not run.
  WriteTestFile("cmd.txt", "PF 'one'\nPF 'two'\x1A" "PF 'never'");
  EXPECT_EQ(Type("<cmd.txt"), "<cmd.txt\n>PF 'one'\none\n>PF 'two'");
  // The empty line supplies the missing Enter, which is why the output starts with a line end.
  EXPECT_EQ(Type(""), "\ntwo\n>");
}

TEST_F(CommandFiles, AMissingFileIsReported) {
  EXPECT_EQ(Type("<nothing.txt"), "<nothing.txt\n 指定ファイルがありません\n>");
  EXPECT_EQ(Type("<"), "<\n>");
  // Only regular files: a FIFO would block the open, a device never ends.
  ASSERT_EQ(mkfifo("fifo.txt", 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero.txt"), 0);
  ASSERT_EQ(mkdir("dir.txt", 0700), 0);
  for (const std::string name : {"fifo.txt", "zero.txt", "dir.txt"})
    EXPECT_EQ(Type("<" + name), "<" + name + "\n 指定ファイルがありません\n>");
}

TEST_F(CommandFiles, ALineOfNulBytesEndsAtTheLineLimit) {
  // The 1023 NUL bytes fill one line to its limit. It counts as an empty line, giving a bare
  // prompt, and the text behind it starts a line of its own.
  WriteTestFile("cmd.txt", std::string(1023, '\0') + "PF 'one'\n");
  EXPECT_EQ(Type("<cmd.txt"), "<cmd.txt\n>\n>PF 'one'\none\n>");
}

TEST_F(CommandFiles, MacroFileWithLfLineEndsDefinesItsMacros) {
  WriteTestFile("add.mcr", "{ADD\nPF '&d',%0+%1\n}\n");
  Type("<add.mcr");
  // %0 and %1 become 9 and 9, so the line that runs is PF '&d',9+9 and prints 18. The echo of an
  // expanded line ends in CR LF, unlike that of a typed one.
  EXPECT_EQ(Type("ADD 9,9"), "ADD 9,9\n>PF '&d',9+9\r\n18\n>");
}

TEST_F(CommandFiles, ALogKeepsTheConsoleTextInCrLfLines) {
  // The octal escapes stand for the bytes FF 03 and FE. The log keeps them as typed in the echo
  // but drops the bytes themselves from the output, leaving "cd". Logging begins after the opening
  // command, so the file starts with that command's line end.
  Type({">log.txt", "PF 'x'", "PF 'ＡＢ\\377\\003c\\376d'", ">"});
  EXPECT_EQ(ReadTestFile("log.txt"),
            host::Utf8ToCp932("\r\n>PF 'x'\r\nx\r\n>PF 'ＡＢ\\377\\003c\\376d'\r\nＡＢcd\r\n>>\x1A"));
  // Without a log, ">" alone changes nothing.
  EXPECT_EQ(Type(">"), ">\n>");
}

TEST_F(CommandFiles, AppendingOverwritesOnlyAClosingCtrlZ) {
  Type({">log.txt", "PF 'a'", ">"});
  Type({">>log.txt", "PF 'b'", ">"});
  // The first close wrote ">" and Ctrl-Z. Appending replaces the Ctrl-Z, so the second part
  // follows ">" directly and one Ctrl-Z is left at the end.
  EXPECT_EQ(ReadTestFile("log.txt"), "\r\n>PF 'a'\r\na\r\n>>\r\n>PF 'b'\r\nb\r\n>>\x1A");
  WriteTestFile("plain.txt", "kept text");
  Type({">>plain.txt", ">"});
  // The last byte here is not a Ctrl-Z, so nothing of the old text is overwritten.
  EXPECT_EQ(ReadTestFile("plain.txt"), "kept text\r\n>>\x1A");
  Type({">>new.txt", ">"});
  EXPECT_EQ(ReadTestFile("new.txt"), "\r\n>>\x1A");
}

TEST_F(CommandFiles, ALogThatCannotBeCreatedIsReported) {
  EXPECT_EQ(Type(">no/such/dir/log.txt"), ">no/such/dir/log.txt\n ファイルがクリエートできません\n>");
}

TEST_F(CommandFiles, ABackspaceTypedWhileLoggingTakesTheByteBack) {
  Type(">log.txt");
  // The keys go in singly without Enter, so the line is still being edited when the backspace
  // comes. The quote typed next completes PF 'ab', and the log shows no trace of the c.
  for (char c : std::string("PF 'abc")) session_.TypeKey(static_cast<uint8_t>(c));
  session_.TypeKey('\b');
  session_.TypeLine("'");
  Type(">");
  EXPECT_EQ(ReadTestFile("log.txt"), "\r\n>PF 'ab'\r\nab\r\n>>\x1A");
}

TEST_F(CommandFiles, AListingWhileLoggingKeepsItsLinesAndDoesNotPause) {
  session_.SetWindowRows(4, 3);  // a window that would pause after two lines
  // The macros are defined before the log opens, which keeps their definitions out of the expected
  // log text.
  Type({"{J1", "* one", "}", "{J2", "* two", "}", "{J3", "* three", "}"});
  Type(">x.log");
  EXPECT_EQ(Type("MLIST"), "MLIST\nJ1\nJ2\nJ3\nQ\n>");
  Type(">");
  EXPECT_EQ(ReadTestFile("x.log"), "\r\n>MLIST\r\nJ1\r\nJ2\r\nJ3\r\nQ\r\n>>\x1A");
}

TEST_F(CommandFiles, MacroListingIsACommandFileThatDefinesTheMacrosAgain) {
  Type({"{ADD", "PF '&d',%0+%1", "}", "{TWICE", "ADD %0,%0", "}"});
  EXPECT_EQ(Type("MLIST >macros.mcr"), "MLIST >macros.mcr\n>");
  // Q was not typed above: it is a built-in macro, and the listing writes it out in name order
  // with the others.
  EXPECT_EQ(ReadTestFile("macros.mcr"),
            "* loading macros.mcr\r\nnlist\r\n"
            "{ADD\r\nPF '&d',%0+%1\r\n}\r\n{Q\r\nEXIT %0\r\n}\r\n{TWICE\r\nADD %0,%0\r\n}\r\n"
            "list\r\n* load end\r\n");
  // Clears the typed macros, so that TWICE can work below only if the file has defined it again.
  Type("KILL *");
  // Read back with output off between nlist and list.
  EXPECT_EQ(Type("<macros.mcr"), "<macros.mcr\n>* loading macros.mcr\n>nlist\n>* load end\n>");
  EXPECT_EQ(Type("SALL"), "SALL\n>");
  // TWICE 4 becomes ADD 4,4 and then PF '&d',4+4. After SALL the expanded lines are not shown, so
  // the result 8 stands right behind the echoed "TWICE 4".
  EXPECT_EQ(Type("TWICE 4"), "TWICE 48\n>");
}

TEST(InitMacro, RunsOnceAtTheFirstKeyPoll) {
  // The file has to exist before the session starts, because start-up itself runs it.
  WriteTestFile("init.mcr", "PF 'init ran'\n");
  EngineSession session;
  session.Start();
  EXPECT_EQ(session.TranscriptUtf8(), "><init.mcr\n>PF 'init ran'\ninit ran\n>");
  session.ClearTranscript();
  // Several more lines, KILL * among them, must not make the file run a second time.
  for (const char* line : {"PF 'x'", "KILL *", "PF 'y'"}) session.TypeLine(line);
  EXPECT_EQ(session.TranscriptUtf8(), "PF 'x'\nx\n>KILL *\n>PF 'y'\ny\n>");
}

TEST(InitMacro, NothingRunsWithoutTheFile) {
  EngineSession session;
  session.Start();
  EXPECT_EQ(session.TranscriptUtf8(), ">");
}

}  // namespace
