/*
 * Cuts text out of the row under the code view's cursor. For a source line, SelectWordAtCursor
 * turns the screen column into a text position, then either lets ExpressionAround grow a C
 * expression to the left from there or takes the text between matching brackets. For a disassembly
 * row, GetCursorInstructionText rebuilds the instruction without its display extras. A result that
 * does not fit the caller's buffer is refused, not shortened.
 */
#include "debuginfo/navigation/cursor_word.h"

#include <cstring>
#include <string>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/code_view_scroll.h"
#include "debuginfo/store/source_files.h"
#include "engine/host_services.h"
#include "engine/text_page.h"

namespace {

constexpr int kTokenLength = 0x000F;
constexpr int kConstantSubscript = 0x8000;
constexpr int kClosingBracket = 0x4000;
constexpr int kOpeningBracket = 0x2000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "[" at text: an optional sign, decimal digits or "0x" and hex digits, then "]".
bool ConstantSubscriptAt(const char* text) {
  // "[0x1F]" and "[-3]" pass. "[+]" fails for want of digits, and "[0x]" fails because the decimal
  // branch stops at the x.
  const char* p = text + 1;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) {
    p += 2;
    while (IsHexDigit(*p)) ++p;
  } else {
    while (IsDigit(*p)) ++p;
  }
  return p != digits && *p == ']';
}

// From an opening bracket at `at`, the position of its match; -1 none.
int MatchForward(const std::string& s, int at, char open, char close) {
  // The bracket at the start position raises the depth to 1, so the first return to 0 is its own
  // partner and nested pairs are passed over.
  int depth = 0;
  for (int i = at; i < static_cast<int>(s.size()); ++i) {
    if (s[i] == open) ++depth;
    if (s[i] == close && --depth == 0) return i;
  }
  return -1;
}

int MatchBackward(const std::string& s, int at, char open, char close) {
  int depth = 0;
  for (int i = at; i >= 0; --i) {
    if (s[i] == close) ++depth;
    if (s[i] == open && --depth == 0) return i;
  }
  return -1;
}

// The expression around position p, which stands on an identifier character (or a "[" or "]"
// in kWordExpression): [*begin, *end).
bool ExpressionAround(const std::string& s, int p, int* begin, int* end) {
  // Starting one past a "]" lets the loop meet that bracket itself and raise the depth, so its
  // whole subscript is scanned.
  int start = s[p] == ']' ? p + 1 : p;
  int depth = 0;
  bool constantTaken = false;
  // Walks left one token at a time. In "a->b[3].c" with the cursor on c it takes ".", then "]"
  // (depth 1), "3", "[" (depth 0), "b", "->" and "a", which gives the whole text. Members to the
  // right of the cursor are left out.
  while (start > 0) {
    const int q = start - 1;
    if (IsIdentifierChar(s[q])) {
      start = q;
      continue;
    }
    // The depth decides what "[" means: inside a subscript it closes the nesting, outside it
    // counts only before a constant. So the cursor on i in "a[i]" gives "i", but on 1 in "a[12]"
    // gives "a[12]".
    const int token = ClassifyAccessToken(s.c_str(), q, depth);
    if (token & kClosingBracket) {
      ++depth;
      start = q;
    } else if (token & kOpeningBracket) {
      --depth;
      start = q;
    } else if (token & kConstantSubscript) {
      if (constantTaken) break;
      constantTaken = true;
      start = q;
    } else if (token != 0) {
      // The position is that of the token's last character, so for "->" the start moves back to
      // the "-".
      start = q - (token & kTokenLength) + 1;
    } else if (depth > 0) {
      start = q;  // the text of a subscript: "a[i + 1].b"
    } else {
      break;
    }
  }
  // A "]" whose "[" was not found before the line's start leaves the depth above 0, and there is
  // no expression.
  if (depth != 0) return false;
  int stop = p;
  if (s[p] == '[') {
    stop = MatchForward(s, p, '[', ']');
    if (stop < 0) return false;
    ++stop;
  } else if (s[p] == ']') {
    stop = p + 1;
  } else {
    while (stop < static_cast<int>(s.size()) && IsIdentifierChar(s[stop])) ++stop;
    // The constant subscript the cursor stands in is taken whole.
    if (constantTaken && stop < static_cast<int>(s.size()) && s[stop] == ']') ++stop;
  }
  *begin = start;
  *end = stop;
  return true;
}

bool CopyOut(const std::string& s, int begin, int end, char* out, size_t size) {
  const size_t n = static_cast<size_t>(end - begin);
  // Equal to size is refused too, as the terminator needs the last byte.
  if (n == 0 || n >= size) return false;
  std::memcpy(out, s.data() + begin, n);
  out[n] = 0;
  return true;
}

}  // namespace

bool IsIdentifierChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

int ClassifyAccessToken(const char* text, int position, int depth) {
  const char c = text[position];
  if (c == '.') return 1;
  if (c == '>' && position > 0 && text[position - 1] == '-') return 2;
  if (c == '[') {
    if (depth > 0) return kOpeningBracket | 1;
    return ConstantSubscriptAt(text + position) ? kConstantSubscript | 1 : 0;
  }
  if (c == ']') return kClosingBracket | 1;
  return 0;
}

int SelectWordAtCursor(char* out, size_t size, int mode) {
  if (size) out[0] = 0;
  if (gCodeViewMode != kCodeViewSource) return 0;
  const CodeRow row = GetCodeRow(CodeViewFirstRow() + CodeCursorRow());
  if (row.value == 0) return 0;
  const std::string s = ShownLineCells(row.value);
  // The cursor column counts from the screen's left edge, so the mark columns come off and the
  // scrolled-out columns are added. With no scrolling, the column just after the marks is position
  // 0.
  const int p = CodeCursorColumn() - kMarkColumns + gCodeViewScrollColumn;
  if (p < 0 || p >= static_cast<int>(s.size())) return 0;
  const char c = s[p];
  int begin = p, end = p;
  if (IsIdentifierChar(c) || (mode == kWordExpression && (c == '[' || c == ']'))) {
    if (!ExpressionAround(s, p, &begin, &end)) return 0;
  } else if (c == '(' || c == '[') {
    end = MatchForward(s, p, c, c == '(' ? ')' : ']');
    if (end < 0) return 0;
    ++end;
  } else if (c == ')' || c == ']') {
    begin = MatchBackward(s, p, c == ')' ? '(' : '[', c);
    if (begin < 0) return 0;
    end = p + 1;
  } else {
    return 0;
  }
  return CopyOut(s, begin, end, out, size) ? 1 : 0;
}

int GetCursorInstructionText(char* out, size_t size) {
  if (size) out[0] = 0;
  const CodeRow row = GetCodeRow(CodeViewFirstRow() + CodeCursorRow());
  std::string text;
  if (gCodeViewMode == kCodeViewDisassembly && row.kind == kRowInstruction) DisassembleTargetAt(row.value, text);
  if (text.empty() || text[0] == '?') {
    Beep();
    return 0;
  }
  std::string result;
  size_t at = 0;
  while (at < text.size() && text[at] != ' ' && text[at] != '\t') result += text[at++];
  std::string operands;
  bool inAttributeRun = false;
  for (; at < text.size() && text[at] != ';'; ++at) {
    // Unsigned, because a signed char would never equal 0xFF or 0xFE below.
    const uint8_t c = static_cast<uint8_t>(text[at]);
    // The order of these three tests keeps both markers out of the operands: 0xFF sets the flag
    // before the copy, 0xFE clears it only after. "MOV  R1, R2 ;x" becomes "MOV R1,R2".
    if (c == 0xFF) inAttributeRun = true;
    if (!inAttributeRun && c != ' ' && c != '\t') operands += static_cast<char>(c);
    if (c == 0xFE) inAttributeRun = false;
  }
  if (!operands.empty()) result += ' ' + operands;
  if (result.size() >= size) return 0;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 1;
}
