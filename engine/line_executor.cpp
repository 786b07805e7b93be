/*
 * Turns input lines into actions. NextInputLine fills gCommandLine from the built-in feed, a break
 * command, the running macro body or the keyboard, in that order. RunLine splits it into gArgPtrs,
 * and ExecuteLine and RunNamedCommand choose between definitions, assignments, statements,
 * built-ins and user macros. Running a macro or loop comes back into RunLine, so nested lines
 * share the command line, the arguments and gErrorFlag, and an outer line cannot count on finding
 * its own values there afterwards.
 */
#include "engine/line_executor.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/macro_calls.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "engine/text_routines.h"

uint8_t gMacroDepth = 0;
uint8_t gIfLevel = 0;
uint8_t gTakenLevel = 0;
uint8_t gMacroBreak = 0;
uint8_t gEchoMacroLines = 1;
uint8_t gBlockInput = 0;
int16_t gPreviousLineError = 0;
uint8_t gSuppressEchoReturn = 0;

namespace {

bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// name=value (a single "=", blanks allowed before it), unless the line begins with VAL. The name
// G alone is the go command's: "G =main" runs from main.
bool IsAssignmentLine(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  if (MatchPrefix("VAL", line)) return false;
  if (!IsIdentifierStart(*line)) return false;
  const char* name = line;
  while (IsIdentifierChar(*line)) ++line;
  if (line - name == 1 && (*name == 'G' || *name == 'g')) return false;
  while (*line == ' ' || *line == '\t') ++line;
  return line[0] == '=' && line[1] != '=';
}

// A statement of the macro language; one whose handler is not there is a command error.
void RunStatement(uint8_t code) {
  CommandHandler handler = GetCommandHandler(code);
  if (handler)
    handler();
  else
    gErrorFlag = 1;
  // Statements may report failure just by setting gErrorFlag; here it becomes an abort, so a
  // handler that wants another message has to call AbortCommand itself.
  if (gErrorFlag) AbortCommand(MSG_COMMAND_ERROR);
}

// gCommandLine becomes the name, the rest of the first argument and every further argument
// after a comma: the text the handler parses.
void RebuildCommandLine(const MacroMatch& m) {
  // The text is assembled apart, and gCommandLine is overwritten only after the last argument has
  // been read. Name "D" of length 1 with arguments "D100" and "20" gives "D100,20".
  char line[kLineSize];
  CopyString(line, sizeof line, m.name);
  AppendString(line, sizeof line, gArgPtrs[0] + m.length);
  for (int i = 1; i < gArgCount && gArgPtrs[i]; ++i) {
    AppendString(line, sizeof line, ",");
    AppendString(line, sizeof line, gArgPtrs[i]);
  }
  CopyString(gCommandLine, sizeof gCommandLine, line);
}

// A line "}": the end of the innermost IF{ block.
void EndIfBlock() {
  if (gArgCount <= 1 && gIfLevel > 0) {
    --gIfLevel;
    // Equal levels let the enclosing IF still meet its own }ELSE: closing level 2 leaves both at
    // 1, which ElseStatement accepts.
    gTakenLevel = gIfLevel;
    return;
  }
  ReportCommandError();
}

bool BeginsWithKeyin(const char* line) { return MatchPrefix("KEYIN", SkipBlanksFrom(line)) != nullptr; }

// A body line of the running macro; 0 when none comes.
int NextMacroLine() {
  if (gMacroBreak) return 0;
  uint8_t key = ReadKey();
  if (key == 27) {
    gMacroBreak = 2;
    return 0;
  }
  // Key 19 holds the macro before its next line until PollKeyOnce reports something.
  if (key == 19) {
    while (!PollKeyOnce()) {
    }
  }
  if (!ExpandParameters()) return 0;
  // While a block is being read, a KEYIN line is just text of that block and must not stop for
  // typing.
  if (!gBlockInput && BeginsWithKeyin(gCommandLine)) {
    // The line editor has shown the line as it was typed.
    ReadCommandLineEdit(gCommandLine);
    return 1;
  }
  EchoMacroLine();
  return 1;
}

}  // namespace

void RunLine() {
  gHelpContext = 0;
  gErrorFlag = 0;
  gDumpContinuation = 0;
  if (gEngineSeams.beforeLine) gEngineSeams.beforeLine();
  gArgPtrs[0] = nullptr;
  gArgCount = 0;
  if (*SkipBlanksFrom(gCommandLine)) SplitArguments();
  if (gArgPtrs[0]) ExecuteLine();
  if (gErrorFlag) gQueuedInput = nullptr;
  // The flag is cleared for whoever called RunLine, running macro bodies included;
  // gPreviousLineError keeps the result.
  gPreviousLineError = gErrorFlag;
  gErrorFlag = 0;
}

void ExecuteLine() {
  if (gEngineSeams.checkTargetStop) gEngineSeams.checkTargetStop();
  if (gErrorFlag) return;
  const char* first = gArgPtrs[0];
  if (*first == '&') {
    if (gEngineSeams.passThroughCommand)
      gEngineSeams.passThroughCommand();
    else
      CallBuiltin(CMD_NONE, 0);
    return;
  }
  if (*first == '{') {
    if (gMacroDepth > 0) AbortCommand(MSG_DEFINE_IN_MACRO);
    DefineMacro(first);
    return;
  }
  if (std::strcmp(first, "}") == 0) {
    EndIfBlock();
    return;
  }
  if (IsAssignmentLine(gCommandLine)) {
    if (gEngineSeams.assignRegister && gEngineSeams.assignRegister()) return;
    // An attempt that assigned no register may have left an error set, which RunStatement would
    // turn into an abort.
    gErrorFlag = 0;
    RunStatement(STMT_SYMBOL);
    return;
  }
  RunNamedCommand();
}

void RunNamedCommand() {
  const char* first = gArgPtrs[0];
  if (*first == 0 || std::strcmp(first, ".") == 0) {
    CallBuiltin(CMD_NONE, 0);
    return;
  }
  MacroMatch m;
  if (!FindMacroPrefix(first, &m)) {
    CallBuiltin(CMD_NONE, 0);
    return;
  }
  uint8_t body = m.body[0];
  gHelpContext = static_cast<uint16_t>(body - 0x80);
  // The first body byte tells the kinds apart: 0x81 and 0xA0 upward are built-ins, which parse the
  // rebuilt text; 0x82 to 0x9F are statements, which use the split arguments; other values belong
  // to user macros.
  if (body == 0x81 || body >= 0xA0) {
    RebuildCommandLine(m);
    CallBuiltin(body, m.length);
  } else if (body >= 0x82 && body <= 0x9F) {
    // Both are set past the name, because handlers read either the argument or, through
    // GetDecimalArgument, the text at gLexPos.
    gArgPtrs[0] = first + m.length;
    gLexPos = gArgPtrs[0];
    RunStatement(body);
  } else {
    CallMacro(m);
  }
}

void CallBuiltin(uint8_t code, int nameLength) {
  std::memcpy(gDispatchLine, gCommandLine, sizeof gDispatchLine);
  int length = static_cast<int>(std::strlen(gDispatchLine));
  // A name length beyond the text is held at the terminating zero.
  gLexPos = gDispatchLine + (nameLength < length ? nameLength : length);
  DispatchCommand(code);
  if (gEngineSeams.afterBuiltin) gEngineSeams.afterBuiltin();
}

int NextInputLine() {
  // ReadBlockLine leaves a "?" prompt; an ordinary line that follows directly backs over it.
  if (gLastCharWritten == '?' && !gBlockInput) ConsolePutChar('\b');
  if (BuiltinFeedActive()) {
    if (NextFeedLine(gCommandLine, kLineSize)) return 1;
    gOutputOn = 1;
    gHelpContext = 0;
    ConsolePutChar(gPromptChar);
    return 0;
  }
  if (gEngineSeams.takeBreakCommand) {
    if (const char* command = gEngineSeams.takeBreakCommand()) {
      CopyString(gCommandLine, sizeof gCommandLine, command);
      ConsolePutString(gCommandLine);
      return 1;
    }
  }
  if (gMacroDepth > 0) return NextMacroLine();
  // After Esc the keys still waiting are dropped, so they do not become the next command.
  if (gMacroBreak == 2) DiscardPendingKeys();
  gMacroBreak = 0;
  ReadCommandLineEdit(gCommandLine);
  return 1;
}

void DiscardPendingKeys() {
  // A front-end event is no typed key: it stays for the next key poll.
  while (KeyHandOver(kStatusBusyPoll) && (gKeyCode & 0xFF00) == 0) {
  }
}

void EchoMacroLine() {
  if (!gEchoMacroLines) return;
  ConsolePutString(gCommandLine);
  if (gSuppressEchoReturn)
    gSuppressEchoReturn = 0;
  else
    ConsolePutChar('\r');
}

void EchoMacroChar(uint8_t c) {
  if (gEchoMacroLines) ConsolePutChar(c);
}

int ReadBlockLine() {
  if (gMacroDepth == 0 || gEchoMacroLines) {
    ConsolePutChar('\n');
    ConsolePutChar('?');
  }
  gBlockInput = 1;
  int got = NextInputLine();
  gBlockInput = 0;
  return got;
}

void ResetPerCommandState() {
  UndoUnfinishedDefinition();
  gMacroDepth = 0;
  gIfLevel = 0;
  gTakenLevel = 0;
  gMacroBreak = 0;
  gSuppressEchoReturn = 0;
  ChangeActivity(kActivityIdle);
  if (OutputCaptureActive()) EndOutputCapture();
  if (gLineCapture) EndLineCapture();
  gLastCharWritten = gPromptChar;
}
