/*
 * Computes the value of a C-like condition by precedence climbing. EvaluateIoCondition resets the
 * error, the nesting count and the read position gPos, then Evaluate reads an operand and combines
 * it with the operators that follow. Operand calls Evaluate again for prefixes and parentheses,
 * and all of them move the one shared gPos forward. Fail sets gIoConditionError, which ends the
 * loop of Evaluate at every level. This state is global, so one evaluation must finish before
 * another starts.
 */
#include "ioview/io_condition.h"

#include <cstring>
#include <string>

#include "ioview/io_preprocessor.h"

uint16_t gIoConditionError = 0;

namespace {

// Precedences; an operator binds its right operand at its own precedence.
constexpr int kTopLevel = 0;
// Below every operator's precedence (the lowest is 20), so a whole expression fits between
// parentheses.
constexpr int kParenthesis = 10;
// Above every operator, so a prefix takes one operand: -2+3 is (-2)+3, giving 1.
constexpr int kPrefix = 120;
// Nested parentheses and prefixes beyond this are refused (each costs stack frames).
constexpr int kMaxNesting = 100;

enum class Op { OrElse, AndAlso, Or, Xor, And, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
                ShiftLeft, ShiftRight, Add, Subtract, Multiply, Divide, Remainder };

struct OperatorRow {
  const char* text;
  int precedence;
  Op op;
};

// Longer spellings first, so that "<<" is found before "<".
const OperatorRow kOperators[] = {
    {"||", 20, Op::OrElse},      {"&&", 30, Op::AndAlso},    {"==", 70, Op::Equal},
    {"!=", 70, Op::NotEqual},    {"<<", 90, Op::ShiftLeft},  {">>", 90, Op::ShiftRight},
    {"<=", 80, Op::LessEqual},   {">=", 80, Op::GreaterEqual}, {"|", 40, Op::Or},
    {"^", 50, Op::Xor},          {"&", 60, Op::And},         {"<", 80, Op::Less},
    {">", 80, Op::Greater},      {"+", 100, Op::Add},        {"-", 100, Op::Subtract},
    {"*", 110, Op::Multiply},    {"/", 110, Op::Divide},     {"%", 110, Op::Remainder},
};

const char* gPos = "";
int gNesting = 0;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
void SkipBlanks() {
  while (IsBlank(*gPos)) ++gPos;
}
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint32_t Fail() {
  gIoConditionError = 1;
  return 0;
}

uint32_t Evaluate(int precedence);

// 'c', with the escapes of C; the quote is already passed.
uint32_t CharacterConstant() {
  if (*gPos == 0) return Fail();
  uint32_t value = 0;
  while (*gPos && *gPos != '\'') {
    uint32_t c = static_cast<uint8_t>(*gPos++);
    if (c == '\\' && *gPos) {
      c = static_cast<uint8_t>(*gPos++);
      // The letters stand in the order of the codes 7 to 13: n has index 3, which gives 10.
      static const char kLetters[] = "abtnvfr";
      if (const char* at = c ? std::strchr(kLetters, static_cast<int>(c)) : nullptr) {
        c = static_cast<uint32_t>(7 + (at - kLetters));
      } else if (IsOctal(static_cast<char>(c))) {
        c -= '0';
        while (IsOctal(*gPos)) c = c * 8 + static_cast<uint32_t>(*gPos++ - '0');
      } else if (c == 'x' || c == 'X') {
        c = 0;
        while (HexDigit(*gPos) >= 0) c = c * 16 + static_cast<uint32_t>(HexDigit(*gPos++));
      }
    }
    // Several characters pack with the first one highest: 'ab' gives 0x6162. Beyond four, the
    // first ones are shifted out.
    value = (value << 8) + c;
  }
  if (*gPos == '\'') ++gPos;
  return value;
}

// A leading 0 means octal, so 010 is 8; in 09 the scan stops at the 9, where Evaluate finds no
// operator and fails. Values wrap at 32 bits.
uint32_t Number() {
  uint32_t value = 0;
  if (gPos[0] == '0' && (gPos[1] == 'x' || gPos[1] == 'X')) {
    gPos += 2;
    if (HexDigit(*gPos) < 0) return Fail();
    while (HexDigit(*gPos) >= 0) value = value * 16 + static_cast<uint32_t>(HexDigit(*gPos++));
  } else if (*gPos == '0') {
    while (IsOctal(*gPos)) value = value * 8 + static_cast<uint32_t>(*gPos++ - '0');
  } else {
    while (*gPos >= '0' && *gPos <= '9') value = value * 10 + static_cast<uint32_t>(*gPos++ - '0');
  }
  return value;
}

uint32_t Name() {
  const char* start = gPos;
  while (*gPos && !IsIoNameDelimiter(static_cast<uint8_t>(*gPos))) ++gPos;
  std::string name(start, gPos);
  return LookupIoSymbol(name.c_str(), nullptr);
}

uint32_t Operand() {
  SkipBlanks();
  char c = *gPos;
  if (c == '!' || c == '-' || c == '+' || c == '~' || c == '(') {
    if (++gNesting > kMaxNesting) return Fail();
    ++gPos;
    uint32_t v = Evaluate(c == '(' ? kParenthesis : kPrefix);
    --gNesting;
    switch (c) {
      case '!': return v == 0;
      case '-': return 0u - v;
      case '~': return ~v;
      default: return v;
    }
  }
  if (c && std::strchr("\"#%&)*,", c)) return Fail();
  if (c == '\'') {
    ++gPos;
    return CharacterConstant();
  }
  if (c >= '0' && c <= '9') return Number();
  return Name();
}

// A division by zero is an evaluation error, which leaves left as it was.
void Apply(Op op, uint32_t& left, uint32_t right) {
  switch (op) {
    // Both sides are already evaluated here, so 0 && 1/0 is an error: && and || do not skip their
    // right side.
    case Op::OrElse: left = left || right; break;
    case Op::AndAlso: left = left && right; break;
    case Op::Or: left |= right; break;
    case Op::Xor: left ^= right; break;
    case Op::And: left &= right; break;
    case Op::Equal: left = left == right; break;
    case Op::NotEqual: left = left != right; break;
    case Op::Less: left = left < right; break;
    case Op::LessEqual: left = left <= right; break;
    case Op::Greater: left = left > right; break;
    case Op::GreaterEqual: left = left >= right; break;
    // The count is taken modulo 32, as C++ leaves a shift by 32 or more undefined; 1 << 33 gives
    // 2.
    case Op::ShiftLeft: left <<= right % 32; break;
    case Op::ShiftRight: left >>= right % 32; break;
    case Op::Add: left += right; break;
    case Op::Subtract: left -= right; break;
    case Op::Multiply: left *= right; break;
    case Op::Divide:
    case Op::Remainder:
      if (right == 0) {
        Fail();
        return;
      }
      left = op == Op::Divide ? left / right : left % right;
      break;
  }
}

// Takes the operators that bind tighter than precedence and leaves the rest to the caller. In
// 1+2*3 the call for + takes 2*3 first, giving 7; in 8-4-2 it stops at the second minus, so the
// result is 2.
uint32_t Evaluate(int precedence) {
  uint32_t value = Operand();
  while (!gIoConditionError) {
    SkipBlanks();
    if (*gPos == 0) {
      // Inside parentheses the text must not end before the ')'.
      if (precedence >= 1 && precedence <= kParenthesis) Fail();
      break;
    }
    if (*gPos == ')') {
      if (precedence == kParenthesis) ++gPos;
      break;
    }
    const OperatorRow* row = nullptr;
    for (const OperatorRow& r : kOperators)
      if (std::strncmp(gPos, r.text, std::strlen(r.text)) == 0) {
        row = &r;
        break;
      }
    if (!row) {
      Fail();
      break;
    }
    if (row->precedence <= precedence) break;
    gPos += std::strlen(row->text);
    uint32_t right = Evaluate(row->precedence);
    if (gIoConditionError) break;
    Apply(row->op, value, right);
  }
  return value;
}

}  // namespace

// strchr also finds the terminating NUL, so zero is ruled out first; Name tests for the end of the
// text itself.
bool IsIoNameDelimiter(uint8_t c) { return c && std::strchr("+-*/&|!^<>=:().[],% \t", c); }

uint32_t EvaluateIoCondition(const char* text) {
  gIoConditionError = 0;
  gNesting = 0;
  gPos = text ? text : "";
  return Evaluate(kTopLevel);
}
