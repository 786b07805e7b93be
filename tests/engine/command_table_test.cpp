// Built-in names, the handler table and dispatch, typed at the console.
#include "engine/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/macro_table.h"
#include "tests/drive/engine_session.h"

namespace {

// What the handler saw, copied while it ran: the engine's globals change again afterwards, as
// gActivity does, which is back at 0 once the command is done.
struct Seen {
  std::string line;
  std::string at;
  uint16_t activity = 0;
  uint16_t help = 0;
  int calls = 0;
} gSeen;

void RecordHandler() {
  gSeen.line = gDispatchLine;
  gSeen.at = gLexPos;
  gSeen.activity = gActivity;
  gSeen.help = gHelpContext;
  ++gSeen.calls;
}

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = {};
    SetCommandHandler(CMD_D, RecordHandler);
    session_.Start();
    session_.ClearTranscript();
  }
  void TearDown() override {
    // Handlers and seams are global and would otherwise stay in place for the tests that follow.
    SetCommandHandler(CMD_D, nullptr);
    gEngineSeams = EngineSeams{};
  }
  std::string Type(const std::string& line) {
    session_.ClearTranscript();
    session_.TypeLine(line);
    return session_.TranscriptUtf8();
  }
  EngineSession session_;
};

TEST_F(Dispatch, EveryBuiltinNameIsInTheNameTable) {
  std::set<std::string> names;
  for (size_t i = 0; i < kBuiltinDefinitionCount; ++i) {
    const BuiltinDefinition& d = kBuiltinDefinitions[i];
    // The set drops a repeated name, so comparing its size with the table's count below proves the
    // names unique.
    names.insert(d.name);
    MacroMatch m;
    ASSERT_TRUE(FindMacroPrefix(d.name, &m)) << d.name;
    // The search accepts a prefix, so a shorter name could have matched; comparing the names rules
    // that out.
    EXPECT_STREQ(m.name, d.name);
    // A built-in is either a macro, stored as its text with a closing CR, or a command, stored as
    // its code in the first byte.
    if (d.macroBody)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.body)), std::string(d.macroBody) + "\r");
    else
      EXPECT_EQ(m.body[0], d.code) << d.name;
  }
  EXPECT_EQ(kBuiltinDefinitionCount, 129u);
  EXPECT_EQ(names.size(), kBuiltinDefinitionCount);
  EXPECT_EQ(MacroNameCount(), 129);
}

TEST_F(Dispatch, HandlerSeesTheRebuiltLinePastTheName) {
  EXPECT_EQ(Type("db 100 , 200"), "db 100 , 200\n>");
  EXPECT_EQ(gSeen.calls, 1);
  // The line is rebuilt in upper case without the blanks around the comma. The lexer stands
  // directly behind the name, so the blank after DB is still ahead of it.
  EXPECT_EQ(gSeen.line, "DB 100,200");
  EXPECT_EQ(gSeen.at, " 100,200");
  EXPECT_EQ(gSeen.activity, 1);
  EXPECT_EQ(gSeen.help, CMD_D - 0x80);
  EXPECT_EQ(gActivity, 0);
}

TEST_F(Dispatch, LongestNameWins) {
  // D and DB lead to the same handler. "DB100" matches DB and leaves "100"; "DUMP" matches no name
  // longer than D and leaves "UMP".
  Type("DB100");
  EXPECT_EQ(gSeen.line, "DB100");
  EXPECT_EQ(gSeen.at, "100");
  Type("DUMP");
  EXPECT_EQ(gSeen.line, "DUMP");
  EXPECT_EQ(gSeen.at, "UMP");
}

TEST_F(Dispatch, CommandsWithoutHandlersAndUnknownNamesAreCommandErrors) {
  for (const char* line : {"FS", "TASK", "!", "PROF", "ZZZ", ".", "  ,x"})
    EXPECT_EQ(Type(line), std::string(line) + "\n コマンド エラー\n>") << line;
  EXPECT_EQ(gSeen.calls, 0);
}

TEST_F(Dispatch, CodesWithoutACommandAndTheEmptyLine) {
  static int afterDispatch = 0;
  gEngineSeams.afterDispatch = [] { ++afterDispatch; };
  SetCommandHandler(CMD_D, [] {
    // The dispatch line still holds the typed D here, so each of the four codes reports an error.
    // Once the line is emptied, the same 0xF4 stays silent.
    for (uint8_t code : {uint8_t{0xF4}, uint8_t{0xFF}, uint8_t{0xB7}, uint8_t{0x81}}) DispatchCommand(code);
    gDispatchLine[0] = 0;
    DispatchCommand(0xF4);  // an empty dispatch line runs nothing and reports nothing
  });
  afterDispatch = 0;
  EXPECT_EQ(Type("D"), "D\n コマンド エラー\n コマンド エラー\n コマンド エラー\n コマンド エラー\n>");
  EXPECT_EQ(afterDispatch, 6);  // four codes, the empty line, and D itself
  EXPECT_EQ(Type(""), "\n>");
  EXPECT_EQ(Type("   "), "   \n>");
}

TEST_F(Dispatch, TheMacroQRunsExitAndABlockEndWithoutABlockIsAnError) {
  EXPECT_EQ(Type("}"), "}\n コマンド エラー\n>");
  EXPECT_EQ(Type("{D"), "{D\n マクロ名が内部コマンドと重複しています\n>");
  // Q's body is EXIT %0. Without an argument %0 is empty, which leaves the blank after EXIT, and
  // no prompt follows.
  EXPECT_EQ(Type("Q"), "Q\n>EXIT \r");  // the program ends
}

TEST_F(Dispatch, HandlersAreInstalledAsRows) {
  static const CommandHandlerRow kRows[] = {{CMD_FS, RecordHandler}, {CMD_TASK, RecordHandler}};
  InstallCommandHandlers(kRows);
  Type("FS 1");
  Type("TASK 2");
  EXPECT_EQ(gSeen.calls, 2);
  EXPECT_EQ(gSeen.line, "TASK 2");
  // SetCommandHandler returns the handler it replaces, so this both proves the row was installed
  // and removes it.
  EXPECT_EQ(SetCommandHandler(CMD_FS, nullptr), RecordHandler);
  // TearDown clears CMD_D alone; the two rows added here have to be taken out by the test.
  SetCommandHandler(CMD_TASK, nullptr);
}

}  // namespace
