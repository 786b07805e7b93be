// The front end's direct entries into the engine: numbered operations on a text, run from the
// GUI side under a recovery point of their own while the engine waits at a yield; typed input
// queued from a text; and the target's re-initialisation after a system error.
#pragma once
#include <cstdint>

enum GuiOperation : int {
  GOP_BREAK_POINT = 0,       // BP on the text
  GOP_HARDWARE_BREAK = 1,    // BH on the text
  GOP_LOAD = 2,              // "L file" or "LP file"
  GOP_WATCH = 3,             // Y on the text
  GOP_ADDRESS_COUNT = 4,     // "address[,decimal]" into gRequestArg1 and gRequestArg2
  GOP_ENTER_VALUES = 5,      // values written at gRequestArg1, see GuiOperationSeams
  GOP_NONE = 6,
  GOP_SHOW_PC = 7,           // the code view to the execution point
  GOP_GO_TO = 8,             // a line of the shown file, or a top address
  GOP_LOAD_BREAKS = 9,       // replay the saved breakpoint text
  GOP_SAVE_BREAKS = 10,      // save the breakpoint table as text, quietly
  GOP_REDRAW_PAGE = 11,      // re-lay the page after a size or window change
  GOP_TRIGGER = 12,          // TRG on the text
  GOP_TRACE_RECORDING = 13,  // TS when the trace can be read, else TG
  GOP_NONE_TOO = 14,
  GOP_NUMBER = 15,           // one number into gRequestArg1
  GOP_REAL_TIME = 16,        // RTM on the text
  GOP_TRACE = 17,            // TRC on the text
};
constexpr int kGuiOperationCount = 18;

// 1 while ExecuteGuiCommand works: symbol texts then carry their attribute escapes, as they do
// inside the engine, so that what it draws looks the same.
extern uint32_t gGuiCommandFlag;

// The operations that act on subsystems the engine does not know, and the plug-in's requests
// that do. Owner: codeview/gui_operations.cpp; traceReadable belongs to the trace readout once
// it is built (unset: the trace cannot be read).
struct GuiOperationSeams {
  // Operation 5: gRequestArg1 the address, gRequestArg2 the radix (10 or 16), gRequestArg3 the
  // unit's type letter (B W D S L); the values at gLexPos are written with verify and
  // gRequestResult receives the bytes written.
  void (*enterValues)() = nullptr;
  void (*showExecutionPoint)() = nullptr;   // operation 7
  void (*goToLine)() = nullptr;             // operation 8, the text at gLexPos
  void (*loadBreakPoints)() = nullptr;      // operation 9
  void (*saveBreakPoints)() = nullptr;      // operation 10
  void (*redrawTextPage)() = nullptr;       // operation 11
  bool (*traceReadable)() = nullptr;        // operation 13
  // Plug-in requests: the jump bar on a line of a file or on an address (the view moved there
  // when it is not on screen), breakpoints, a stop, and the code view redrawn.
  void (*markSourceLine)(const char* file, uint32_t line) = nullptr;
  void (*markAddress)(uint32_t address) = nullptr;
  bool (*addBreakPoint)(uint32_t address) = nullptr;  // false: not set (table full, probe refused)
  void (*removeBreakPoint)(uint32_t address) = nullptr;
  void (*requestStop)() = nullptr;
  void (*redrawCodeView)() = nullptr;
  // A step of the plug-in steps instructions: a source view goes to disassembly first.
  void (*leaveSourceView)() = nullptr;
};
extern GuiOperationSeams gGuiOperationSeams;

// Runs operation (0-17) on text (nullptr: none) from the GUI side. 0 done; 1 failed, the
// failure then shown as a status. The engine's input position, error word, radix and request
// code are what they were.
int ExecuteGuiCommand(const char* text, int operation);

// Copies text (at most 1023 bytes, whole characters) into the queue buffer; with queue set it
// becomes the typed input the line editor reads next. Returns the bytes copied.
int QueueCommandText(const char* text, int queue);

// The front end's answer to a system error: the target is stopped and started up again in its
// re-initialising form, under a recovery point of its own and a 1000 ms time-out.
void ReinitialiseTargetGuarded();
