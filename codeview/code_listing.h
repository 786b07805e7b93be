// Listing of target code as the console and the code view print it: the instruction fetch, the
// listing line, label lines, the mixed listing of UX and the bodies of U and V.
#pragma once

#include <cstdint>
#include <string>

// The code view's top address in disassembly mode, and the listing address: each listing line
// advances it by the length of its instruction.
extern uint32_t gCodeViewAddress;

// The halfwords at address .. address + 6 into gInstruction. A memory access error of these
// reads is added to the one pending before.
void FetchInstructionWords(uint32_t address);
// The instruction text at address and its length in halfwords; "???" and 1 when the link is lost
// or its halfwords cannot be read (that access error is then cleared).
int DisassembleTargetAt(uint32_t address, std::string& text);

// Listing line: address (8 hex digits), a blank, first and second halfword (or 4 blanks), 4
// blanks (".." in columns 17-18 for longer instructions), from column 21 the instruction.
constexpr int kListingTextColumn = 21;
// Formats the line at gCodeViewAddress into line, advances the address past the instruction and
// prints the line on a new console line unless quiet. Returns the length in halfwords.
int FormatListingLine(bool quiet, std::string& line);
// A new line with "name:" when a symbol starts at address (with allowOffset also "name+off:" for
// the nearest symbol below it); false when nothing was printed.
bool PrintLabelLine(uint32_t address, bool allowOffset);
// The source line that starts at address, as the source reader prints it; false when none.
bool PrintSourceLineText(uint32_t address);

enum CodeViewCommand { kShowU = 0, kShowUPop = 1, kShowV = 4 };
// U and UPOP move the code view to an address, V [.][file:line] shows a source file at a line
// (a file that is no module yet becomes one); operands at gLexPos.
void ShowCodeView(int mode);
// The code view in disassembly mode with address in its top row (an unmapped one aborts).
void MoveCodeViewTo(uint32_t address);
// UX [start | .][, end]: the mixed listing on the console.
void ListMixedCode();

// Command handlers of U and UX, and of V.
void ListCodeCommand();
void ShowSourceCommand();

// The code-view address and the A address go to pc (start-up, reset, a new PC); the view then
// shows the execution point when asked to.
void SetCodeAddress(uint32_t pc, int showExecutionPoint);
