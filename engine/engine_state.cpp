/*
 * Defines the storage and the start values of the state shared by the engine, its subsystems and
 * the front end; there is no logic here.
 */
#include "engine/engine_state.h"

// Points at a zeroed buffer from the start, so an operand reader finds a NUL even before the first
// command.
const char* gLexPos = gDispatchLine;
int16_t gErrorFlag = 0;
uint16_t gRadix = 16;
char gCommandLine[kLineSize];
char gDispatchLine[kLineSize];

uint16_t gInterpreterStatus = 0;
uint16_t gRequestCode = REQ_NONE;
intptr_t gRequestArg1 = 0, gRequestArg2 = 0, gRequestArg3 = 0;
intptr_t gRequestResult = 0;
char gMessageText[kMessageTextSize];
char gCustomMessage[kCustomMessageSize];
uint16_t gPendingMessage = 0;
uint16_t gUseMessageBox = 0;
uint16_t gStatusCode = 0;
uint16_t gStatusHeld = 0;
uint16_t gEmuErrorFlag = 0;
uint16_t gFatalExit = 0;
uint16_t gKeyChar = 0, gKeyCode = 0, gKeyModifiers = 0;
uint16_t gGuiEventKind = 0;
int16_t gGuiEventValue = 0;
uint16_t gScrollAnswer = 0;
int16_t gModuleDialogAnswer = 0;

uint16_t gLanguage = 1;
char gExeDirectory[256] = {};
uint8_t gPromptChar = '>';
uint16_t gHelpContext = 0;
uint16_t gDumpContinuation = 0;
uint16_t gWindowsBuilt = 0;

// Zeroed, so it starts with the closing pair: an empty map.
MemoryMapEntry gMemoryMap[kMemoryMapEntries];

#include "engine/engine_seams.h"
EngineSeams gEngineSeams;
