// The line executor: every command line, typed or read, goes through RunLine; built-in names
// and user macros are looked up in the macro name table.
#pragma once
#include <cstdint>

extern uint8_t gMacroDepth;     // active macro bodies, at most 15
extern uint8_t gIfLevel;        // open IF{ blocks
extern uint8_t gTakenLevel;     // level whose branch runs
extern uint8_t gMacroBreak;     // 1 BREAK, 2 Esc while a macro ran
extern uint8_t gEchoMacroLines; // LALL on, SALL off
extern uint8_t gBlockInput;     // set while ReadBlockLine fetches a line
extern int16_t gPreviousLineError;
extern uint8_t gSuppressEchoReturn;  // LOCATE: the next echoed line ends without its CR

void RunLine();
void ExecuteLine();
void RunNamedCommand();
// Runs a built-in: gCommandLine is copied to gDispatchLine, gLexPos set past the name.
void CallBuiltin(uint8_t code, int nameLength);
// The next line into gCommandLine; 0 when none can be had.
int NextInputLine();
int ReadBlockLine();
// With echo on (LALL): the macro line in gCommandLine and a CR; one character.
void EchoMacroLine();
void EchoMacroChar(uint8_t c);
// Takes every key the front end has waiting and drops it (events stay).
void DiscardPendingKeys();
// What the command loop resets before every prompt after an abort.
void ResetPerCommandState();
