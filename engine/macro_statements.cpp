/*
 * Carries out the statements of the macro language: loops, IF branches, macro and symbol upkeep,
 * and screen output. InstallMacroStatements registers the handlers, and RunStatement calls them
 * with gArgPtrs[0] just past the statement name, or at the symbol name for a plain assignment;
 * Fail reports an error through gErrorFlag. Loops collect their body first and replay it through
 * RunMacroBlock, whereas IF keeps two level counters and reads past the branches not taken. Since
 * replayed lines overwrite gCommandLine and the arguments, loops copy their conditions and values
 * into strings beforehand.
 */
#include "engine/macro_statements.h"

#include <string>
#include <vector>

#include "engine/command_files.h"
#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/line_executor.h"
#include "engine/macro_calls.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"

namespace {

constexpr int kMaxPrintfValues = 10;

void Fail() { gErrorFlag = 1; }

// The statement's own text: the first argument after the statement name.
const char* StatementText() { return SkipBlanksFrom(gArgPtrs[0]); }

std::string UpperCase(std::string text) {
  UpperCaseText(text.data(), text.size());
  return text;
}

// A bracketed command line of FOR{ without its brackets.
std::string Unbracketed(const char* text) {
  std::string s = SkipBlanksFrom(text);
  // "[D 0,10]" gives "D 0,10"; the size test keeps a lone "[" from counting as both brackets.
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') return s.substr(1, s.size() - 2);
  return s;
}

// A whole text as one numeric expression; an empty text is an error.
uint32_t EvaluateText(const std::string& text) {
  const char* p = SkipBlanksFrom(text.c_str());
  if (*p == 0) {
    Fail();
    return 0;
  }
  return EvaluateNumber(&p);
}

// A loop goes on while its condition holds, nothing broke it and no error came.
bool ConditionHolds(const std::string& condition) {
  // After a break the condition is not evaluated again. When the evaluation itself fails,
  // gErrorFlag stays set, and RunStatement aborts once the loop has returned.
  if (gMacroBreak) return false;
  uint32_t value = EvaluateText(condition);
  return !gErrorFlag && value != 0;
}

// Set while a loop's start or step runs: its assignments confirm nothing, as in a macro body.
bool gInLoopControl = false;

void RunLoopControl(const std::string& text) {
  if (text.empty()) return;
  // Puts the earlier value back on an abort too, and keeps it right when loop controls nest.
  struct Restore {
    bool value;
    ~Restore() { gInLoopControl = value; }
  } restore{gInLoopControl};
  gInLoopControl = true;
  CopyString(gCommandLine, sizeof gCommandLine, text.c_str());
  RunLine();
}

// BREAK leaves the innermost loop only; Esc (2) stops them all.
void EndLoop() {
  if (gMacroBreak != 2) gMacroBreak = 0;
}

void ReportNotRegistered(const std::string& name) {
  ConsolePutChar('\n');
  ConsolePutString(name.c_str());
  ShowMessage(MSG_NOT_REGISTERED);
}

// ---- Loops ----

void WhileStatement() {
  if (gArgCount != 1) return Fail();
  std::string condition = StatementText();
  MacroAreaMark mark;
  // The body is collected before the first test, so a loop that runs zero times still uses up its
  // lines.
  const char* body = CollectMacroBody();
  while (ConditionHolds(condition)) {
    RunMacroBlock(body, nullptr);
    gErrorFlag = 0;
  }
  EndLoop();
}

void ForStatement() {
  if (gArgCount < 2 || gArgCount > 3) return Fail();
  std::string init = Unbracketed(gArgPtrs[0]);
  std::string condition = gArgPtrs[1];
  std::string step = gArgCount > 2 ? Unbracketed(gArgPtrs[2]) : "";
  MacroAreaMark mark;
  const char* body = CollectMacroBody();
  RunLoopControl(init);
  while (ConditionHolds(condition)) {
    RunMacroBlock(body, nullptr);
    gErrorFlag = 0;
    // Tested here as well as in the condition, so that BREAK leaves without running the step.
    if (gMacroBreak) break;
    RunLoopControl(step);
  }
  EndLoop();
}

void DoStatement() {
  if (gArgCount != 1 || *StatementText()) return Fail();
  MacroAreaMark mark;
  const char* body = CollectMacroBody();
  // CollectMacroBody leaves the closing line in gCommandLine; the condition is taken from it now,
  // because the first pass overwrites it.
  const char* closing = MatchPrefix("}WHILE", SkipBlanksFrom(gCommandLine));
  if (!closing) return Fail();
  std::string condition = closing;
  do {
    RunMacroBlock(body, nullptr);
    gErrorFlag = 0;
  } while (ConditionHolds(condition));
  EndLoop();
}

void RepeatStatement() {
  std::vector<std::string> values{StatementText()};
  if (values[0].empty()) return Fail();
  for (int i = 1; i < gArgCount && gArgPtrs[i]; ++i) values.emplace_back(gArgPtrs[i]);
  MacroAreaMark mark;
  const char* body = CollectMacroBody();
  // Each value is %0 for one pass: arguments 1, 2 and 5 run the body three times.
  for (const std::string& value : values) {
    if (gMacroBreak) break;
    RunMacroBlock(body, value.c_str());
    gErrorFlag = 0;
  }
  EndLoop();
}

void BreakStatement() {
  // NextMacroLine then yields no further line, so the body ends; outside a macro there is nothing
  // to leave.
  if (gMacroDepth > 0) gMacroBreak = 1;
}

// ---- IF blocks: no block is collected, the lines run as they come ----

void BeginIf(const std::string& condition);

// Skips lines up to the branch that runs next or to the end of the IF block.
void MacroSkipBlock() {
  // Counts open blocks, starting with the IF's own. Lines read here are compared but not run, and
  // }ELSE lines of nested blocks are passed over because branches are looked at only at nesting 1.
  int nesting = 1;
  for (;;) {
    if (!ReadBlockLine()) {
      if (gMacroBreak) return;
      AbortCommand(MSG_MACRO_NOT_CLOSED);
    }
    const char* line = SkipBlanksFrom(gCommandLine);
    if (nesting == 1 && MatchPrefix("}ELSE", line)) {
      if (gIfLevel != gTakenLevel) continue;  // a branch of this IF already ran
      // gTakenLevel one below gIfLevel marks that this IF has found its branch, so later }ELSE
      // lines are passed over.
      --gTakenLevel;
      if (const char* condition = MatchPrefix("}ELSEIF{", line)) {
        // BeginIf raises the level again, so }ELSEIF{ stays in the same IF. At level 1 a condition
        // of 0 goes through level 0 back to 1 and into another skip.
        --gIfLevel;
        BeginIf(condition);
      }
      return;
    }
    nesting += BlockNestingChange(line);
    if (nesting == 0) {
      --gIfLevel;
      gTakenLevel = gIfLevel;
      return;
    }
  }
}

void BeginIf(const std::string& text) {
  std::string condition = SkipBlanksFrom(text.c_str());
  if (condition.empty()) return Fail();
  uint32_t value = EvaluateText(condition);
  if (gErrorFlag) return;
  // Both counters change after the condition has been evaluated, so one that fails opens no block.
  ++gIfLevel;
  gTakenLevel = gIfLevel;
  if (value == 0) MacroSkipBlock();
}

void IfStatement() { BeginIf(StatementText()); }

// }ELSE{ or }ELSEIF{ at the end of the branch that ran: the rest of the block is skipped.
void ElseStatement() {
  if (gArgCount > 1 || gIfLevel == 0 || gIfLevel != gTakenLevel) return Fail();
  // Lowering gTakenLevel first makes MacroSkipBlock pass each further }ELSE of this IF, so the
  // condition of an }ELSEIF{ met here is not evaluated.
  --gTakenLevel;
  MacroSkipBlock();
}

// ---- Macros and symbols ----

void KillStatement() {
  // Running bodies are read in place through their frames, so no macro is removed while one runs.
  if (gMacroDepth > 0) AbortCommand(MSG_KILL_IN_MACRO);
  const char* text = StatementText();
  if (text[0] == '*' && (text[1] == 0 || text[1] == ' ')) {
    EchoMacroChar('\n');
    ResetMacros();
    // The command loop feeds the built-in names again.
    AbortToRecoveryPoint();
  }
  if (*text == 0) return ShowMessage(MSG_COMMAND_FORMAT);
  std::string name = UpperCase(text);
  if (!RemoveUserMacro(name.c_str())) ReportNotRegistered(name);
}

void ListMacroBody(const char* body) {
  ResetPagedLines();
  while (*body) {
    if (PagedNewline()) return;
    const char* end = body;
    while (*end && *end != '\r') ++end;
    ConsolePutString(std::string(body, end).c_str());
    // Steps past the CR, or stays on the final zero, which ends the loop even when the last line
    // has no CR.
    body = *end ? end + 1 : end;
  }
}

void ListMacroNames() {
  ResetPagedLines();
  for (int i = MacroNameCount() - 1; i >= 0; --i) {
    const char* name = MacroNameAt(i);
    if (IsBuiltinBody(reinterpret_cast<const uint8_t*>(MacroBodyOf(name)))) continue;
    if (PagedNewline()) return;
    ConsolePutString(name);
  }
}

void MlistStatement() {
  const char* text = StatementText();
  if (*text == '>') return WriteMacroListing(text + 1);
  if (*text == 0) return ListMacroNames();
  std::string name = UpperCase(text);
  if (const char* body = FindUserMacro(name.c_str()))
    ListMacroBody(body);
  else
    ReportNotRegistered(name);
}

// ". name=value", ". name=CAN", ". name", and lines "name=value" that name no register.
void SymbolStatement() {
  const char* text = StatementText();
  const char* end = text;
  while (*end && *end != ' ' && *end != '\t' && *end != '=') ++end;
  std::string name(text, end);
  if (name.empty() || !gEngineSeams.addUserSymbol || !gEngineSeams.removeUserSymbol) return Fail();
  const char* rest = SkipBlanksFrom(end);
  std::string value;
  if (*rest != '=') {
    ConsolePutChar('\n');
    char line[kLineSize];
    ReadCommandLineEdit(line);
    value = line;
  } else {
    const char* v = SkipBlanksFrom(rest + 1);
    const char* afterCan = MatchPrefix("CAN", v);
    // "X=CAN" removes X, but "X=CANDY" goes on as an expression.
    if (afterCan && (*afterCan == 0 || *afterCan == ' ')) {
      if (!gEngineSeams.removeUserSymbol(name.c_str())) ShowMessage(MSG_DATA_ERROR);
      return;
    }
    value = v;
  }
  uint32_t number = EvaluateText(value);
  // Aborting here gives the data error message; returning would give RunStatement's command error.
  if (gErrorFlag) AbortCommand(MSG_DATA_ERROR);
  if (!gEngineSeams.addUserSymbol(name.c_str(), number)) AbortCommand(MSG_DEBUG_AREA_FULL);
  if (gMacroDepth == 0 && !gInLoopControl) ShowMessage(MSG_SYMBOL_REGISTERED);
}

// ---- Output ----

// \b \n \r \t, a backslash and octal digits, or a backslash and any other character. A
// double-byte character whose second byte is a backslash stays as it is.
std::string ReplaceEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsSjisLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
      continue;
    }
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    switch (c) {
      case 'b': out += '\b'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default:
        if (c >= '0' && c <= '7') {
          // The digits are taken as one run of any length, and the value is cut to a char: "\101"
          // is 1*64 + 0*8 + 1 = 65, "A".
          unsigned value = 0;
          while (i < text.size() && text[i] >= '0' && text[i] <= '7') value = value * 8 + (text[i++] - '0');
          --i;
          out += static_cast<char>(value);
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The formatter's PRINTF mode, also when an abort leaves the statement.
class TargetStringMode {
 public:
  TargetStringMode() { gTargetStringFormat = 1; }
  ~TargetStringMode() { gTargetStringFormat = 0; }
  TargetStringMode(const TargetStringMode&) = delete;
  TargetStringMode& operator=(const TargetStringMode&) = delete;
};

void PrintfStatement() {
  EchoMacroChar('\n');
  std::string format = StatementText();
  if (format.empty()) return Fail();
  // Unused places stay 0, because all ten are handed to the formatter whatever the number of
  // arguments.
  uint32_t values[kMaxPrintfValues] = {};
  for (int i = 1; i <= kMaxPrintfValues && i < gArgCount && gArgPtrs[i]; ++i) {
    values[i - 1] = EvaluateText(gArgPtrs[i]);
    if (gErrorFlag) return;
  }
  if (format.front() == '\'') format.erase(0, 1);
  if (!format.empty() && format.back() == '\'') format.pop_back();
  // The quotes come off first, so a quote written as an escape at the end, such as "\47" (4*8 + 7
  // = 39), survives.
  format = ReplaceEscapes(format);
  FormatArg args[kMaxPrintfValues] = {values[0], values[1], values[2], values[3], values[4],
                                      values[5], values[6], values[7], values[8], values[9]};
  TargetStringMode mode;
  ConsolePrintfArgs(format.c_str(), args, kMaxPrintfValues);
}

void WaitStatement() {
  // Counted in steps of 100 ms: 20 waits about two seconds, and without an argument 65535 steps
  // make about 109 minutes.
  uint32_t count = *StatementText() ? GetDecimalArgument() : 65535;
  if (gErrorFlag || count == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    SleepMilliseconds(100);
    uint8_t key = ReadKey();
    if (key == 0) continue;
    if (key == 27) {
      gMacroBreak = 2;
      if (gCommandFileHandle != 0) {
        CloseCommandFile();
        gOutputOn = 1;
      }
    }
    // Keys still waiting after the one that ended the wait would otherwise reach the next input.
    DiscardPendingKeys();
    return;
  }
}

uint16_t DecimalOf(const char* text) {
  if (!text || *SkipBlanksFrom(text) == 0) return 0;
  // GetDecimalArgument reads from gLexPos, which must first be moved to this argument.
  gLexPos = text;
  return static_cast<uint16_t>(GetDecimalArgument());
}

void LocateStatement() {
  uint16_t x = DecimalOf(gArgPtrs[0]);
  uint16_t y = DecimalOf(gArgCount > 1 ? gArgPtrs[1] : nullptr);
  if (gErrorFlag) return;
  // Rows count from the top of the view: with gViewTop 2, row 5 becomes row 7.
  LocateCursor(x, gViewTop + y);
  gSuppressEchoReturn = 1;
}

// A comment line still needs a handler, since RunStatement treats a missing one as an error.
void Nothing() {}
void SallStatement() { gEchoMacroLines = 0; }
void LallStatement() { gEchoMacroLines = 1; }
void ListStatement() { gOutputOn = 1; }
void NlistStatement() { gOutputOn = 0; }
void HomeStatement() { LocateCursor(0, gViewTop); }

// }ELSE and }ELSEIF share a handler, because running into either one means that the branch before
// it has just ended.
const CommandHandlerRow kStatements[] = {
    {STMT_WHILE, WhileStatement},   {STMT_DO, DoStatement},         {STMT_REPEAT, RepeatStatement},
    {STMT_IF, IfStatement},         {STMT_ELSE, ElseStatement},     {STMT_ELSEIF, ElseStatement},
    {STMT_FOR, ForStatement},       {STMT_KILL, KillStatement},     {STMT_MLIST, MlistStatement},
    {STMT_BREAK, BreakStatement},   {STMT_SYMBOL, SymbolStatement}, {STMT_WAIT, WaitStatement},
    {STMT_SALL, SallStatement},     {STMT_LALL, LallStatement},     {STMT_PRINTF, PrintfStatement},
    {STMT_COMMENT, Nothing},        {STMT_LIST, ListStatement},     {STMT_NLIST, NlistStatement},
    {STMT_BEL, Beep},               {STMT_HOME, HomeStatement},     {STMT_LOCATE, LocateStatement},
    {STMT_CLS, ClearViewport},      {STMT_LOG_APPEND, LogAppendStatement}, {STMT_LOG, LogStatement},
    {STMT_INPUT_FILE, InputFileStatement},
};

}  // namespace

// Must come before the first line that uses a statement, since RunStatement aborts when a code has
// no handler.
void InstallMacroStatements() { InstallCommandHandlers(kStatements); }
