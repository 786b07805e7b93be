#include "engine/console_main.h"

#include <cfenv>
#include <cstring>

#include "engine/command_files.h"
#include "engine/command_history.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/key_input.h"
#include "engine/line_executor.h"
#include "engine/macro_statements.h"
#include "engine/macro_table.h"
#include "engine/messages.h"
#include "engine/settings_file.h"
#include "engine/small_commands.h"
#include "engine/startup_options.h"

namespace {

void ShowPrompt() {
  if (gLastCharWritten != '\n') ConsolePutChar('\n');
  LocateCursor(0, ConsoleLastRow());
  ConsolePutChar(gPromptChar);
}

void StartUp() {
  // Defaults, then the options.
  gErrorFlag = 0;
  gStatusHeld = 0;
  gRadix = 16;
  SetTimeoutInterval(1000);
  gLanguage = 1;
  gDispatchLine[0] = 0;
  gLexPos = gDispatchLine;
  gOutputOn = 1;
  gLastCharWritten = 0;
  ResetViewports();
  SetConsoleGeometry(0);
  gPromptChar = '>';
  ResetStartupSettings();
  static char options[kStartupOptionsSize];
  std::memcpy(options, gStartupOptions, sizeof options);
  options[kStartupOptionsSize - 1] = 0;
  gStartupOptions[0] = 0;
  ScanStartupOptions(options);
  // The target: probe start-up, configuration file, flash buffers, initial PC and SP.
  if (gEngineSeams.startUpTarget) gEngineSeams.startUpTarget(0);
  // The macro area, with the feed of the built-in names.
  InstallMacroStatements();
  InstallSmallCommands();
  AllocMacroArea();
  // A floating-point fault gives its special value, never a trap.
  fedisableexcept(FE_ALL_EXCEPT);
  // The text page and the store of debug symbols.
  AllocTextPage();
  if (gEngineSeams.createSymbolStore) gEngineSeams.createSymbolStore();
  // Key files; nothing queued as typed input.
  ResetKeyInput();
  ArmInitMacro();
  OpenKeyFiles();
  // A clear page, the prompt at column 0 of the last row.
  ClearTextRows(gConsoleRows + 1);
  SetCommandRegionTop(gConsoleRows * 10 / 13);
  LocateCursor(0, ConsoleLastRow());
  // The status bar's hint, the banner (product, version and copyright, then the probe's) and
  // the code view, through output that the built-in definitions' feed left off.
  gOutputOn = 1;
  PostStatusHint();
  PrintBanner();
  if (gEngineSeams.showCodeViewAtStart) gEngineSeams.showCodeViewAtStart();
  gOutputOn = 0;
  // What the last run kept.
  HistoryClear();
  ClearDefineTexts();
  LoadSettingsFile();
}

}  // namespace

void ConsoleMain() {
  bool started = false;
  try {
    StartUp();
    started = true;
  } catch (const AbortSignal&) {
    // No recovery point exists yet: the engine cannot go on.
  }
  if (!started) {
    gFatalExit |= 1;
    ConsoleFinished();
  }
  CommandLoop();
}

void CommandLoop() {
  for (;;) {
    try {
      if (gEngineSeams.finishTargetStop) gEngineSeams.finishTargetStop();
      ResetPerCommandState();
      bool promptShown = gLastCharWritten == gPromptChar && gCursorX == 1 && gCursorY == ConsoleLastRow();
      if (!promptShown) ShowPrompt();
      for (;;) {
        ReadCommandLine();
        gRecoveryArmed = 1;
        RunLine();
        ShowPrompt();
      }
    } catch (const AbortSignal&) {
    }
  }
}

void ConsoleFinished() {
  for (;;) {
    gRequestCode = REQ_QUIT;
    gInterpreterStatus = kStatusEnded;
    YieldToGui();
  }
}

void CreateConsole() {
  // A new engine has not run yet: what an earlier one ended with does not hold for it.
  gInterpreterStatus = 0;
  CreateConsoleCoroutine(ConsoleMain);
}
