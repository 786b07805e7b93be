// The command-line lexer over the shared input position gLexPos, and the argument splitter.
#pragma once
#include <cstdint>

#include "engine/engine_state.h"

constexpr int kMaxArguments = 40;
extern const char* gArgPtrs[kMaxArguments + 1];  // ended by nullptr when fewer than 40
extern uint8_t gArgCount;
extern uint16_t gColonEndsOperand;  // set while map lines of the configuration file are read

void SkipBlanks();
const char* SkipBlanksFrom(const char* text);
// Compares an upper-case keyword with the start of text upper-cased; the position after it or
// nullptr.
const char* MatchPrefix(const char* keyword, const char* text);
int MatchPrefixLength(const char* keyword, const char* text);
// 0 and gLexPos past the keyword on a match, 1 otherwise. No word boundary: "ON" matches "ONE".
int MatchKeyword(const char* keyword);
int AtEndOrDot();
int AtArgumentsEnd();
bool IsDigit(int c);
void ParseTypeSuffix();

void ResetQuoteState();
// Delimits the operand at gLexPos and evaluates it; 0 at once while gErrorFlag is set.
uint32_t ScanArgument();
// Set when a number in the operand ScanArgument read last had more digits than 32 bits hold
// (its value keeps the low 32 bits); the number readers set it.
extern uint16_t gNumberTooWide;
uint32_t GetArgument();
uint32_t EvaluateArgument();
uint32_t GetArgumentAlt();
// Steps over one "," first.
uint32_t GetNextArgument();
uint32_t GetNextArgumentAlt();
// Radix 10 unless the operand begins with "!", "$" or "@".
uint32_t GetDecimalArgument();
void ParseFloatArgument(double* result);

// Operands are read in another radix while it lives; the console's radix comes back afterwards,
// also when the reading aborts.
class RadixScope {
 public:
  explicit RadixScope(uint16_t radix) : saved_(gRadix) { gRadix = radix; }
  ~RadixScope() { gRadix = saved_; }
  RadixScope(const RadixScope&) = delete;
  RadixScope& operator=(const RadixScope&) = delete;

 private:
  uint16_t saved_;
};

// After a field's value has been read: text left behind it (other than blanks) sets gErrorFlag.
void RequireFieldEnd();

// Splits gCommandLine into gArgPtrs; a malformed line aborts the command with message 2.
void SplitArguments();

// Evaluates the expression at *text with the installed evaluator, else with ParsePlainNumber;
// *text is left where the reading stopped.
uint32_t EvaluateNumber(const char** text);

// The numeric evaluator used until the expression evaluator is installed: a number in gRadix,
// or with a prefix "$" hexadecimal, "@" binary, "\" octal, "_" decimal, "0x" hexadecimal.
uint32_t ParsePlainNumber(const char** text);
