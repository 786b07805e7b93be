/*
 * Reads operands and splits command lines. Most readers share the position gLexPos: ScanArgument
 * skips blanks, finds where an operand ends by tracking quotes, brackets and angle groups, hands a
 * copy of it to EvaluateNumber and moves gLexPos by what the evaluator consumed. Failures while
 * reading set gErrorFlag, and ScanArgument then returns 0 until it is cleared, so a caller can
 * read several operands and test once. SplitArguments works apart from this: it takes the whole of
 * gCommandLine and copies its arguments into a static buffer.
 */
#include "engine/command_lexer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/console_output.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/sjis.h"
#include "engine/text_routines.h"

// The pointers lead into gSplitBuffer or gCommandLine, so the texts last only until the next split
// or the next line.
const char* gArgPtrs[kMaxArguments + 1];
uint8_t gArgCount = 0;
uint16_t gColonEndsOperand = 0;
uint16_t gNumberTooWide = 0;

namespace {

// Top bit: inside single quotes; low bits: open parentheses and square brackets.
uint16_t gQuoteState = 0;
constexpr uint16_t kInQuotes = 0x8000;

// Argument texts of the current line, one after the other.
char gSplitBuffer[kLineSize + kMaxArguments + 8];

// NUL is left out, so that loops skipping blanks stop at the end of the text.
bool IsBlank(uint8_t c) { return c >= 1 && c <= 32; }

// Quote and bracket tracking of one character; a backslash inside quotes takes the next
// character with it. Returns the position of the next character to look at.
const char* TrackNesting(const char* p) {
  uint8_t c = static_cast<uint8_t>(*p);
  // The second byte of a double-byte character may look like "\", "[" or "]".
  if (IsSjisLeadByte(c) && p[1]) return p + 2;
  // Brackets inside quotes are not counted; only the closing quote ends this state.
  if (gQuoteState & kInQuotes) {
    if (c == '\\' && p[1]) return p + 2;
    if (c == '\'') gQuoteState &= ~kInQuotes;
    return p + 1;
  }
  if (c == '\'') gQuoteState |= kInQuotes;
  else if (c == '(' || c == '[') ++gQuoteState;
  else if ((c == ')' || c == ']') && (gQuoteState & 0x7FFF) > 0) --gQuoteState;
  return p + 1;
}

// Where a "<" group that holds no blank, control byte or byte from 0x80 closes, or nullptr.
const char* AngleGroupEnd(const char* p) {
  // Inner groups are counted: in "<a<b>>" the second ">" closes. An unclosed "<", as in "1<2",
  // gives nullptr and the caller takes it as an ordinary character.
  int depth = 0;
  for (; static_cast<uint8_t>(*p) >= 0x21 && static_cast<uint8_t>(*p) <= 0x7F; ++p) {
    if (*p == '<') ++depth;
    else if (*p == '>' && --depth == 0) return p;
  }
  return nullptr;
}

// A slash ends the operand only before a single format letter that is followed by the end or a
// comma: "10/D" stops at the slash, while "10/D2" goes on as one expression.
bool EndsOperand(const char* p) {
  char c = *p;
  if (c == 0 || c == ' ' || c == '\t' || c == ',' || c == ';') return true;
  if (c == '/') {
    char s = static_cast<char>(UpperAscii(static_cast<uint8_t>(p[1])));
    if ((s == 'N' || s == 'H' || s == 'O' || s == 'D') && (p[2] == 0 || p[2] == ',')) return true;
  }
  return c == ':' && gColonEndsOperand;
}

// Letters count up to 35 whatever the radix, so the caller must compare with its radix: "G" gives
// 16, which ends a hexadecimal number.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = UpperAscii(c);
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// The half-filled argument list is emptied before the abort, so that nothing later takes it for a
// complete split.
[[noreturn]] void SplitError() {
  gArgCount = 0;
  gArgPtrs[0] = nullptr;
  gErrorFlag = 1;
  AbortCommand(MSG_COMMAND_FORMAT);
}

struct Splitter {
  const char* r;  // read position in gCommandLine
  char* w;        // write position in gSplitBuffer
  char* limit = gSplitBuffer + sizeof gSplitBuffer - 1;

  void Put(char c) {
    if (w < limit) *w++ = c;
  }
  // Copies a quoted run from the opening quote up to and including the closing one. A backslash
  // or the first byte of a double-byte character takes the next byte with it.
  void CopyQuoted() {
    Put(*r++);
    for (;;) {
      if (*r == 0) SplitError();
      if ((IsSjisLeadByte(static_cast<uint8_t>(*r)) || *r == '\\') && r[1]) {
        Put(*r++);
        Put(*r++);
        continue;
      }
      char c = *r++;
      Put(c);
      if (c == '\'') return;
    }
  }
  // Copies a bracket group from "[" up to and including its matching "]".
  void CopyBracketed() {
    int depth = 0;
    for (;;) {
      uint8_t c = static_cast<uint8_t>(*r);
      if (c == 0) SplitError();
      if (IsSjisLeadByte(c) && r[1]) {
        Put(*r++);
        Put(*r++);
        continue;
      }
      Put(*r++);
      if (c == '[') ++depth;
      else if (c == ']' && --depth == 0) return;
    }
  }
};

}  // namespace

void SkipBlanks() { gLexPos = SkipBlanksFrom(gLexPos); }

const char* SkipBlanksFrom(const char* text) {
  while (text && IsBlank(static_cast<uint8_t>(*text))) ++text;
  return text;
}

// A text shorter than the keyword fails at its own NUL, so nothing behind it is read.
const char* MatchPrefix(const char* keyword, const char* text) {
  if (!keyword || !text) return nullptr;
  bool trail = false;  // the second byte of a double-byte character is no letter
  for (; *keyword; ++keyword, ++text) {
    uint8_t c = static_cast<uint8_t>(*text);
    if ((trail ? c : UpperAscii(c)) != static_cast<uint8_t>(*keyword)) return nullptr;
    trail = !trail && IsSjisLeadByte(c);
  }
  return text;
}

// 0 stands for no match, but an empty keyword gives 0 as well.
int MatchPrefixLength(const char* keyword, const char* text) {
  const char* end = MatchPrefix(keyword, text);
  return end ? static_cast<int>(end - text) : 0;
}

// On a mismatch gLexPos stays where it was, so keywords can be tried one after another.
int MatchKeyword(const char* keyword) {
  const char* end = MatchPrefix(keyword, gLexPos);
  if (!end) return 1;
  gLexPos = end;
  return 0;
}

int AtEndOrDot() { return *gLexPos == '.' || *gLexPos == 0; }
int AtArgumentsEnd() { return AtEndOrDot(); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Without a type letter the size falls back to 'B' and gLexPos does not move.
void ParseTypeSuffix() {
  uint8_t c = UpperAscii(static_cast<uint8_t>(*gLexPos));
  if (c == 'B' || c == 'D' || c == 'L' || c == 'S' || c == 'W') {
    gTypeLetter = c;
    ++gLexPos;
  } else {
    gTypeLetter = 'B';
  }
}

void ResetQuoteState() { gQuoteState = 0; }

uint32_t ScanArgument() {
  if (gErrorFlag) return 0;
  gNumberTooWide = 0;
  SkipBlanks();
  const char* start = gLexPos;
  ResetQuoteState();
  const char* p = start;
  for (;;) {
    // A separator counts only outside quotes and brackets: "(1,2),3" yields the operand "(1,2)".
    // Reaching the NUL while still nested is an error.
    bool nested = gQuoteState != 0;
    if (*p == 0 && nested) {
      gErrorFlag = 1;
      gLexPos = p;
      return 0;
    }
    if (!nested && EndsOperand(p)) break;
    if (*p == '<' && !(gQuoteState & kInQuotes)) {
      if (const char* close = AngleGroupEnd(p)) {
        // The whole group is stepped over, so a comma inside "<a,b>" does not end the operand.
        p = close + 1;
        continue;
      }
    }
    p = TrackNesting(p);
  }
  // The evaluator sees the operand alone, as if its end were a NUL.
  std::string operand(start, p);
  const char* text = operand.c_str();
  uint32_t value = EvaluateNumber(&text);
  // The evaluator stopped somewhere in the copy; the same offset is applied to the real line. This
  // may lie before the operand's end if the evaluator did not take all of it.
  gLexPos = start + (text - operand.c_str());
  return value;
}

uint32_t GetArgument() { return ScanArgument(); }
uint32_t EvaluateArgument() { return ScanArgument(); }
uint32_t GetArgumentAlt() { return ScanArgument(); }

uint32_t GetNextArgument() {
  if (*gLexPos == ',') ++gLexPos;
  return ScanArgument();
}
uint32_t GetNextArgumentAlt() { return GetNextArgument(); }

uint32_t GetDecimalArgument() {
  const char* p = SkipBlanksFrom(gLexPos);
  // The scope must live until ScanArgument has returned. With gRadix 16, "10" is read as 10, but
  // "$10" as 16.
  RadixScope radix(*p != '!' && *p != '$' && *p != '@' ? 10 : gRadix);
  return ScanArgument();
}

void RequireFieldEnd() {
  if (gErrorFlag) return;
  SkipBlanks();
  if (*gLexPos) gErrorFlag = 1;
}

void ParseFloatArgument(double* result) {
  if (gErrorFlag) return;
  SkipBlanks();
  if (*gLexPos == '+') ++gLexPos;
  const char* p = gLexPos;
  std::string literal;
  for (; *p && *p != '\t' && *p != ' ' && *p != ')' && *p != ','; ++p) {
    char c = *p;
    // This filter also keeps out forms that strtod itself would accept, such as "inf", "nan" and
    // hexadecimal floats.
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      gErrorFlag = 1;
      return;
    }
    literal += c;
  }
  char* end = nullptr;
  double v = std::strtod(literal.c_str(), &end);
  // strtod must use up the whole literal, so "1-2" or "1e" is an error; *result then keeps its old
  // value.
  if (literal.empty() || *end != 0) {
    gErrorFlag = 1;
    return;
  }
  *result = v;
  gLexPos = p;
}

void SplitArguments() {
  gArgCount = 0;
  Splitter s{gCommandLine, gSplitBuffer};
  s.r = SkipBlanksFrom(s.r);
  // These two lines are passed on whole, pointing into gCommandLine, and gArgCount stays 0
  // although gArgPtrs[0] is set. Split normally, a lone "," would abort as a line ending in a
  // comma.
  if (*s.r == '*' || (s.r[0] == ',' && s.r[1] == 0)) {
    gArgPtrs[0] = s.r;
    gArgPtrs[1] = nullptr;
    return;
  }
  for (int i = 0; i < kMaxArguments; ++i) {
    if (*s.r == 0) {
      gArgPtrs[i] = nullptr;
      return;
    }
    char* start = s.w;
    gArgPtrs[i] = start;
    enum { AtEnd, AtComma, AfterGroup } ended = AtEnd;
    for (;;) {
      uint8_t c = static_cast<uint8_t>(*s.r);
      if (c == 0) break;
      if (c == ',') {
        ++s.r;
        ended = AtComma;
        break;
      }
      if (c == '\'') {
        s.CopyQuoted();
        continue;
      }
      // In the first argument a group may stand anywhere and text may follow it. Later arguments
      // treat "[" as a group only at their start: "x,[1,2]" gives "x" and "[1,2]", but "x,a[1,2]"
      // gives "x", "a[1" and "2]".
      if (c == '[' && (i == 0 || s.w == start)) {
        s.CopyBracketed();
        if (i > 0) {
          s.r = SkipBlanksFrom(s.r);
          ended = AfterGroup;
          break;
        }
        continue;
      }
      if (IsSjisLeadByte(c) && s.r[1]) s.Put(*s.r++);
      s.Put(*s.r++);
    }
    ++gArgCount;
    while (s.w > start && IsBlank(static_cast<uint8_t>(s.w[-1]))) --s.w;
    *s.w++ = 0;
    if (ended == AfterGroup) {
      if (*s.r == ',') {
        ++s.r;
        ended = AtComma;
      } else if (*s.r != 0) {
        // After a group that ended an argument only a comma or the end of the line may follow, so
        // "x,[1]b" aborts.
        SplitError();
      }
    }
    if (ended == AtComma) {
      s.r = SkipBlanksFrom(s.r);
      // A comma needs something after it: "a," aborts, while "a,,b" gives three arguments with an
      // empty one in the middle.
      if (*s.r == 0) SplitError();
    }
  }
  gArgPtrs[kMaxArguments] = nullptr;
}

uint32_t EvaluateNumber(const char** text) {
  // The seam is looked up on each call, so an evaluator installed later takes effect at once.
  auto evaluate = gEngineSeams.evaluateNumeric ? gEngineSeams.evaluateNumeric : ParsePlainNumber;
  return evaluate(text);
}

uint32_t ParsePlainNumber(const char** text) {
  const char* p = *text;
  unsigned radix = gRadix;
  if (*p == '$') radix = 16, ++p;
  else if (*p == '@') radix = 2, ++p;
  else if (*p == '\\') radix = 8, ++p;
  else if (*p == '_' && IsDigit(p[1])) radix = 10, ++p;
  else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) radix = 16, p += 2;
  uint32_t value = 0;
  int digits = 0;
  for (;;) {
    int d = DigitValue(static_cast<uint8_t>(*p));
    if (d < 0 || d >= static_cast<int>(radix)) break;
    // Tests before multiplying whether the next digit still fits. In radix 16 the value may be at
    // most 0x0FFFFFFF here; "123456789" sets the flag at the "9" and leaves 0x23456789.
    if (value > (0xFFFFFFFFu - static_cast<uint32_t>(d)) / radix) gNumberTooWide = 1;
    value = value * radix + static_cast<uint32_t>(d);
    ++digits;
    ++p;
    if ((radix == 2 || radix == 16) && *p == '_') ++p;
  }
  if (digits && (*p == 'l' || *p == 'L')) ++p;
  // The number must reach the NUL, which is why ScanArgument passes the operand as a string of its
  // own.
  if (digits == 0 || *p != 0) gErrorFlag = 1;
  *text = p;
  return value;
}
