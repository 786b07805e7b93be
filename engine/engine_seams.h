// Entry points of other subsystems that the engine calls. Each has one owner, which fills it in
// at start-up (InstallSubsystems); the engine skips a seam that is not set.
#pragma once
#include <cstdint>

struct EngineSeams {
  // Probe start-up, configuration file, flash buffers, initial PC and SP (0 start, 1 re-init).
  void (*startUpTarget)(int mode) = nullptr;
  void (*createSymbolStore)() = nullptr;
  // The command loop finishes a pending target stop before every prompt. Owner: run control,
  // as for the three below and the watchdog's stop request and test.
  void (*finishTargetStop)() = nullptr;
  // One check of a running target before every command line.
  void (*checkTargetStop)() = nullptr;
  // While the line editor places its caret: the running target is polled, and its stop aborts
  // to the command loop, which finishes it.
  void (*pollTargetAtCaret)() = nullptr;
  // A breakpoint that carries a command text has stopped the target: that text, once (the
  // pending number is cleared in any case); nullptr when there is none.
  const char* (*takeBreakCommand)() = nullptr;
  // After every built-in command: the one-entry memory cache and the link-lost word.
  void (*afterDispatch)() = nullptr;
  // After a built-in command called by name: the symbol store sorts its address index.
  void (*afterBuiltin)() = nullptr;
  // Before every command line: the read cache. Owner: target/session/target_install.cpp, where the
  // evaluator mode and the source reader's line mode join it.
  void (*beforeLine)() = nullptr;
  // A line name=value: the register one-line form; false when the name is no register.
  bool (*assignRegister)() = nullptr;
  // User symbols of the "." statement in the symbol store: remove one (false when there was
  // none) and add one in place of any of that name (false when the store is full, which keeps
  // the old one).
  bool (*removeUserSymbol)(const char* name) = nullptr;
  bool (*addUserSymbol)(const char* name, uint32_t value) = nullptr;
  // A relative file name of a log becomes one in the working directory, when one is set.
  void (*prefixSourceDirectory)(char* path, unsigned size) = nullptr;
  // Lets go of the source files held open, so that a file edited meanwhile is read afresh.
  // Owner: the source files, as for the one above.
  void (*closeSourceFiles)() = nullptr;
  // A line that begins with "&": a pass-through probe command.
  void (*passThroughCommand)() = nullptr;
  // An engine abort switches the code view's cursor bar off.
  void (*codeCursorBarOff)() = nullptr;
  // The view keys while the code view's cursor bar is on move its cursor and scroll it
  // (gKeyActionSeams.codeCursorBarOn tells). A page move returns 3 when the view already shows
  // its start or end; a line move returns 1 when the view's rows moved. Owner: the code view.
  int (*codeViewPage)(bool down, bool toEdge) = nullptr;
  int (*codeViewLine)(bool down) = nullptr;
  // While the cursor bar is on, the caret stands on the code view's cursor: its page cell.
  // False when the bar is off. Owner: the code view.
  bool (*codeCursorCell)(int* column, int* row) = nullptr;
  // Evaluates a numeric operand at *text and advances *text past what it used; errors go to
  // gErrorFlag. Unset, a plain number is read (ParsePlainNumber).
  uint32_t (*evaluateNumeric)(const char** text) = nullptr;
  // One byte of target memory for the formatter's target strings; -1 when it cannot be read.
  int (*readTargetByte)(uint32_t address) = nullptr;
  // Scrolling down past the console's newest line continues the last listing by one line.
  // Owner: target/session/target_install.cpp, which dispatches to the memory dump or the trace listing.
  void (*continueListing)() = nullptr;
  // Time-out watchdog: ask the target to stop, test whether it has, reset the probe.
  void (*requestTargetStop)() = nullptr;
  bool (*targetStopped)() = nullptr;
  void (*resetEmulator)() = nullptr;
  // Writes every modified flash sector back (flags as the flash buffer takes them).
  // Owner: target/session/target_install.cpp.
  void (*flushFlash)(int flags) = nullptr;
  // The probe's banner line, the last line of the console banner. Owner: target/session/target_install.cpp.
  void (*printProbeBanner)() = nullptr;
  // Start-up: the code view in disassembly mode at the code address, drawn once. Owner: the
  // code view.
  void (*showCodeViewAtStart)() = nullptr;
};

extern EngineSeams gEngineSeams;
