// Operands typed at the console reach the evaluator through the engine's lexer. A stand-in
// command prints its two operands, as the commands that take numbers will use them.
#include <gtest/gtest.h>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "tests/drive/engine_session.h"

namespace {

class NumericOperandAtTheConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCommandHandler(CMD_FS, [] {
      uint32_t first = GetNextArgument();
      uint32_t second = GetNextArgument();
      if (gErrorFlag) ReportError(MSG_DATA_ERROR);
      else ConsolePrintf("\n%lx %lx", first, second);
    });
    session_.Start();
  }
  void TearDown() override { SetCommandHandler(CMD_FS, nullptr); }

  std::string Run(const std::string& line) {
    session_.ClearTranscript();
    session_.TypeLine(line);
    return session_.TranscriptUtf8();
  }
  EngineSession session_;
};

TEST_F(NumericOperandAtTheConsole, ExpressionsAsOperands) {
  EXPECT_EQ(Run("FS (1+2)*3, 'AB'|$10"), "FS (1+2)*3, 'AB'|$10\n9 4152\n>");
  EXPECT_EQ(Run("FS 10-4-3,_10<<1"), "FS 10-4-3,_10<<1\n9 14\n>");
}

TEST_F(NumericOperandAtTheConsole, BadOperandIsReportedAndSeenByTheNextLine) {
  EXPECT_EQ(Run("FS (1+2,3"), "FS (1+2,3\n データ指定が誤りです\n>");
  EXPECT_EQ(Run("FS __ERR__,__ERR__"), "FS __ERR__,__ERR__\n1 1\n>");
  EXPECT_EQ(Run("FS __ERR__,0"), "FS __ERR__,0\n0 0\n>");
}

}  // namespace
