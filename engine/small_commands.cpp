/*
 * Implements small built-in commands and registers them with the command table through one array
 * of code and handler pairs. Handlers that take an argument read it at the shared lexer position
 * gLexPos. Those that need the front end store a request code, and any argument, in the engine's
 * globals and then call YieldToGui, so the request must be complete before the yield.
 */
#include "engine/small_commands.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "engine/text_page.h"

BannerTexts gBannerTexts = {};

namespace {

constexpr int kFlushAfterCommand = 2;

void PromptCommand() {
  SkipBlanks();
  auto c = static_cast<uint8_t>(*gLexPos);
  // A blank, a control byte or the end of the line leaves the prompt as it was.
  if (c > ' ') gPromptChar = c;
}

void RadixCommand() {
  SkipBlanks();
  if (MatchKeyword("16") == 0) gRadix = 16;
  else if (MatchKeyword("10") == 0) gRadix = 10;
  else AbortCommand(MSG_DATA_ERROR);
  RequestRefresh();
  PostStatusHint();
}

void VersionCommand() { PrintBanner(); }

void TimeCommand() {
  SkipBlanks();
  PrintTimeOfDay(MatchKeyword("CLR") == 0);
}

// The help topic of a command is its code less 0x80; a user macro and no name give the contents.
void HelpCommand() {
  SkipBlanks();
  uint16_t context = 0;
  MacroMatch match;
  // Only a name whose body is a built-in one changes the topic: a first body byte of 0x85 gives
  // topic 5, and topic 0 stands for the contents.
  if (*gLexPos != '\0' && FindMacroPrefix(gLexPos, &match) && IsBuiltinBody(match.body))
    context = static_cast<uint16_t>(match.body[0] - 0x80);
  gRequestCode = REQ_HELP;
  gRequestArg1 = context;
  YieldToGui();
}

void MemCommand() {}

constexpr CommandHandlerRow kSmallCommands[] = {
    {CMD_PRMPT, PromptCommand}, {CMD_N, RadixCommand},   {CMD_VER, VersionCommand}, {CMD_EXIT, ExitCommand},
    {CMD_TIME, TimeCommand},    {CMD_HELP, HelpCommand}, {CMD_MEM, MemCommand},
};

}  // namespace

void PrintBanner() {
  if (gBannerTexts.product[0]) {
    // The version is printed only after a product name, on the same line.
    ConsolePrintf("\n%s", gBannerTexts.product);
    if (gBannerTexts.version[0]) ConsolePrintf("  Version %s", gBannerTexts.version);
  }
  if (gBannerTexts.copyright[0]) ConsolePrintf("\n%s", gBannerTexts.copyright);
  ConsolePutChar('\n');
  if (gEngineSeams.printProbeBanner) gEngineSeams.printProbeBanner();
}

void ExitCommand() {
  // The flush comes before the quit request, because the front end may end the program once it has
  // control. The hook is optional.
  if (gEngineSeams.flushFlash) gEngineSeams.flushFlash(kFlushAfterCommand);
  gRequestCode = REQ_QUIT;
  YieldToGui();
}

void InstallSmallCommands() { InstallCommandHandlers(kSmallCommands); }
