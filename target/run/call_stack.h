// The call-stack walk: from the registers, each caller's return address, stack pointer and saved
// registers, read from the functions' prologues (and epilogues) in target memory; the K command
// and the back-trace lines built on it.
#pragma once
#include <cstdint>

struct StackWalkState {
    uint32_t framePc = 0;
    uint32_t frameSp = 0;
    uint32_t frameFp = 0;
    uint32_t frameBase = 0;      // base of the frame's locals and saved-register slots
    uint16_t returnAdjust = 4;
    uint16_t walkEnded = 0;
    uint16_t atEntry = 0;        // the frame PC was its function's first instruction
    uint16_t argumentWords = 0;
    uint32_t functionStart = 0;
    uint32_t functionType = 0;
};
extern StackWalkState gStackWalk;

// The registers as they are in the frame being examined, and where its callee saved each one
// (0: not saved, the value is the register's own).
struct CallerRegisters {
    uint32_t value[32];
    uint32_t slot[32];
};
extern CallerRegisters gCallerRegisters;

enum UnwindMode : uint16_t {
    kUnwindEntry = 1,       // function entry display after a step
    kUnwindReturn = 2,      // return address for the run command
    kUnwindBackTrace = 4,   // back-trace line
    kUnwindFrameSearch = 5, // frame search for locals
    kUnwindWithPosition = 0x1000,
};

void BeginStackWalk();
// 0 when the frame PC lies in no known function; otherwise 1 (mode 2: argument words + 1). The
// state then describes the caller's frame.
int UnwindStackFrame(uint16_t mode);
uint32_t GetFramePC();
// The word at frame SP + 4n.
uint32_t ReadFrameSlot(uint32_t n);
// One frame from the current registers: the return address is left in the frame PC.
void FindReturnAddress();
// At a function's first instruction: an indented line with its name and arguments; false (and
// nothing printed) elsewhere.
bool ShowCallAtEntry();
// The current function's return address and its caller's SP; false when the walk finds none.
bool CurrentReturnAddress(uint32_t* address, uint32_t* callerSp);

// Selects the newest frame of the function holding address for the evaluator's locals: the
// 1-based record of the innermost scope there, 0 when no frame runs that function; *framePc is
// the PC the frame's variables are read at (an outer frame's return address - 1). Where no walk
// is possible (target running, plain -X) the innermost frame's scope of the address itself.
uint32_t FindFrameOfFunction(uint32_t address, uint32_t* framePc);
// The innermost frame again (after every command: a selection lasts one command).
void ResetFrameSelection();
// Makes the walker the owner of the evaluator's frame selection and of run control's return
// address and function-entry line.
void InstallCallStackLinks();

// The function holding address: its start and procedure type (0 none); false when there is none.
bool LookupFunctionFrameInfo(uint32_t address, uint32_t* start, uint32_t* type);
// "name" or "name+offset" of the function holding address, as its frame is named (in the
// shared dispatch line, valid until the next symbol text); nullptr when no function holds it.
const char* FunctionTextAt(uint32_t address);

constexpr int kBackTraceLines = 159;
constexpr int kBackTraceLineSize = 200;
// The back-trace of the stopped target, innermost frame first; the number of lines.
int BuildBackTrace();
// Line n as plain text (an empty text at or past the count); buffer holds kBackTraceLineSize.
void GetBackTraceLine(char* buffer, int n);
// K: the back-trace on the console, outermost frame first.
void CallStackCommand();

// Stack view flags: the address of each word, the symbol of the word.
constexpr uint16_t kStackShowSymbol = 1;
constexpr uint16_t kStackShowAddress = 2;
// Line n of the Stack view (the word at SP + 4n, question marks where the map has none) into
// buffer (kBackTraceLineSize bytes); nothing while a message waits for the front end.
void GetStackWindowCell(char* buffer, int n, uint16_t flags);
