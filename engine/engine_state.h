// Shared state of the command engine: the words that the engine, the target, debug-information
// and code-view modules and the front end read and write, the message numbers, the request codes
// and the GUI events. Everything here lives for the whole program.
#pragma once
#include <cstdint>

#include "engine/run_state.h"

// ---- Message numbers: message n shows string n + 1 of the string table. ----
using MessageNumber = int16_t;
constexpr MessageNumber MSG_CUSTOM = -1;  // the text in gCustomMessage
constexpr MessageNumber MSG_ADDRESS_ERROR = 0;
constexpr MessageNumber MSG_DATA_ERROR = 1;
constexpr MessageNumber MSG_COMMAND_FORMAT = 2;
constexpr MessageNumber MSG_DEFINE_IN_MACRO = 4;
constexpr MessageNumber MSG_KILL_IN_MACRO = 5;
constexpr MessageNumber MSG_MACRO_NAME_BUILTIN = 6;
constexpr MessageNumber MSG_MACRO_BUFFER_FULL = 9;
constexpr MessageNumber MSG_MACRO_NOT_CLOSED = 10;
constexpr MessageNumber MSG_MACRO_TOO_DEEP = 11;
constexpr MessageNumber MSG_CANNOT_OPEN_FILE = 12;
constexpr MessageNumber MSG_SYMBOL_REGISTERED = 18;
constexpr MessageNumber MSG_ASK_CONTINUE = 25;
constexpr MessageNumber MSG_COMMAND_ERROR = 34;
constexpr MessageNumber MSG_FILE_NOT_FOUND = 35;
constexpr MessageNumber MSG_FILE_NOT_CREATED = 39;
constexpr MessageNumber MSG_DISK_FULL = 40;
constexpr MessageNumber MSG_DEBUG_AREA_FULL = 45;
constexpr MessageNumber MSG_NOT_REGISTERED = 66;
constexpr MessageNumber MSG_BUS_ERROR = 108;
constexpr MessageNumber MSG_TARGET_RUNNING = 125;
constexpr MessageNumber MSG_INTERNAL_ERROR = 114;

// String numbers used directly (status texts from 700, system messages from 800).
constexpr int STR_COMMAND_UNAVAILABLE = 728;
constexpr int STR_STATUS_TEXT_LOST = 729;
constexpr int STR_TARGET_HUNG = 800;
constexpr int STR_ASK_QUIT = 803;
constexpr int STR_PROGRAM_FAILED = 808;
constexpr int STR_PROGRAM_FAILED_RESET = 809;

// ---- Requests of the engine to the front end (gRequestCode). ----
enum RequestCode : uint16_t {
  REQ_NONE = 0,
  REQ_OPEN_INSPECT = 1,
  REQ_MODULE_DIALOG = 2,
  REQ_FIND_TEXT = 4,
  // Argument 1: 0 the command window, else the active code window; argument 2: the row the
  // pixels come from in its low 16 bits, the row they go to in its high 16 bits; argument 3:
  // the last row that moves.
  REQ_REPAINT_TEXT = 5,
  REQ_REFRESH_VIEWS = 6,
  REQ_REFRESH_BREAKS = 7,
  REQ_SWITCH_CODE_WINDOW = 8,
  REQ_CHECK_CODE_ADDRESS = 9,
  REQ_SHOW_WATCH = 10,
  REQ_MESSAGE_BOX = 11,
  REQ_HISTORY_DIALOG = 12,
  REQ_STATUS_HINT = 13,
  REQ_HELP = 14,
  REQ_PASTE = 15,
  REQ_PAGE_COPY = 16,
  REQ_CYCLE_WINDOW = 17,
  REQ_OPTION_DIALOG = 18,
  REQ_COPY_TEXT = 19,
  REQ_TOGGLE_MAXIMIZE = 20,
  REQ_RESET_CODE_TWIN = 21,
  REQ_SET_SCROLL_POS = 22,
  REQ_LINE_DIALOG = 23,
  REQ_RELOAD_LAYOUT = 24,
  REQ_SCROLL_TO_PC = 26,
  REQ_REFRESH_HISTORY = 27,
  REQ_ACTIVATE_WINDOW = 28,
  // Argument 1: a status for the plug-in, which the front end hands it from its own stack; its
  // answer comes back in gRequestResult.
  REQ_PLUGIN_NOTICE = 29,
  REQ_QUIT = 100,
};

// ---- Input events of the front end for the engine (in gKeyCode, from 0x8000). ----
enum GuiEvent : uint16_t {
  GEV_PAGE_DOWN = 0x8001,
  GEV_LINE_DOWN = 0x8002,
  GEV_PAGE_UP = 0x8003,
  GEV_LINE_UP = 0x8004,
  GEV_TOP = 0x8005,
  GEV_BOTTOM = 0x8006,
  GEV_THUMB_POSITION = 0x8007,
  GEV_THUMB_TRACK = 0x8008,
  GEV_PROGRAM_LOADED = 0x8009,
  GEV_CODE_CLICK = 0x8010,
  GEV_CODE_DOUBLE_CLICK = 0x8011,
  GEV_INSPECT_AT = 0x8100,
  GEV_ADD_WATCH = 0x8101,
  GEV_VIEW_VALUE = 0x8102,
  GEV_SET_MODE = 0x8200,
  GEV_MODULE = 0x8202,
  GEV_SELECTION_END = 0x8203,
  GEV_SELECTION_BEGIN = 0x8204,
  GEV_BREAK_OP = 0x8300,
  GEV_JUMP_FRAME = 0x8400,
  GEV_QUIT = 0xFFFF,
};

// ---- gInterpreterStatus: why the engine yielded. ----
constexpr uint16_t kStatusRunning = 0;
constexpr uint16_t kStatusIdle = 1;    // waiting for a key
constexpr uint16_t kStatusEnded = 5;
constexpr uint16_t kStatusBusyPoll = 9;

constexpr int kLineSize = 1024;          // command lines: at most 1023 characters
constexpr int kMessageTextSize = 1024;
constexpr int kCustomMessageSize = 128;

// Input position and error word of every operand reader.
extern const char* gLexPos;
extern int16_t gErrorFlag;   // 0 ok, 1 error; the evaluator also stores -1, -2, -3
extern uint16_t gRadix;      // default radix of numbers, 16
extern char gCommandLine[kLineSize];   // the line as read
extern char gDispatchLine[kLineSize];  // the copy handlers parse

// Hand-over words between the engine and the front end.
extern uint16_t gInterpreterStatus;
extern uint16_t gRequestCode;
extern intptr_t gRequestArg1, gRequestArg2, gRequestArg3;
extern intptr_t gRequestResult;
extern char gMessageText[kMessageTextSize];
extern char gCustomMessage[kCustomMessageSize];
extern uint16_t gPendingMessage;  // string number waiting for the front end, 0 none
extern uint16_t gUseMessageBox;
extern uint16_t gStatusCode;
extern uint16_t gStatusHeld;  // 1: the status bar keeps its text (where the target stopped) until the next command
extern uint16_t gEmuErrorFlag;
extern uint16_t gFatalExit;  // bit 0 end the program, bit 1 the next box offers to end
extern uint16_t gKeyChar, gKeyCode, gKeyModifiers;
extern uint16_t gGuiEventKind;  // window kind that posted the GUI event in gKeyCode
extern int16_t gGuiEventValue;  // the thumb position (0-1000) of GEV_THUMB_POSITION
// Bit 0 set by GEV_LINE_UP and GEV_LINE_DOWN when the window's rows moved.
extern uint16_t gScrollAnswer;
// REQ_MODULE_DIALOG: gRequestArg1 the count n, gRequestArg2 n 16-bit positions (the list in
// order), gRequestArg3 the 16-bit module numbers; entry i of the list is module
// [positions[i]]. The word holds the entry to select first; the dialog leaves the chosen
// entry there, -1 when cancelled.
extern int16_t gModuleDialogAnswer;

extern uint16_t gLanguage;  // 1 Japanese messages, 0 English
// The program's own directory, with its trailing separator: set by the front end from the
// program's path; the definition files beside the program are found from it.
extern char gExeDirectory[256];
extern uint8_t gPromptChar;
extern uint16_t gHelpContext;  // code of the command last looked up, less 0x80
// Set by a memory dump or TD's listing so that scrolling down continues it (the value says
// which); cleared by every new line and by every key that reaches a caller.
extern uint16_t gDumpContinuation;
constexpr uint16_t kContinueDump = 1, kContinueTrace = 2;
// Set by the front end once its windows exist; "init.mcr" runs at the first key poll after.
extern uint16_t gWindowsBuilt;

// Configured memory map: pairs of first and last address, ended by a pair of zeros.
struct MemoryMapEntry {
  uint32_t first, last;
};
constexpr int kMemoryMapEntries = 20;
extern MemoryMapEntry gMemoryMap[kMemoryMapEntries];
