/*
 * Prints a variable, element or member as one line of text and works out the C expression that
 * names it. A Format function captures the child's line and turns the caller's record into the
 * child; the matching Build function then reads the name or subscript back out of that line,
 * extends the parent's expression and overwrites the line. In the line-model form the text passes
 * between these steps in gElementText. Expressions are evaluated in gCurrentScope, which must be
 * set beforehand; OpenInspectRequest sets it itself. Aborts inside a capture or EvaluateInScope
 * are caught there, so callers see a short line or a failure result.
 */
#include "debuginfo/lines/inspect_lines.h"

#include <cstring>

#include "codeview/code_view.h"
#include "debuginfo/expressions/expression_lexer.h"
#include "debuginfo/expressions/object_pieces.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_command.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/probe/registers.h"

char gElementText[200];
uint32_t gCurrentScope = 0;

namespace {

constexpr uint16_t kScratchAttribute = 7;

// Child lines are printed as if into the scratch viewport (a member's line break stays a plain
// line feed there).
class ScratchViewport {
 public:
  ScratchViewport() { SwitchViewport(kScratchAttribute, 0); }
  ~ScratchViewport() { SwitchViewport(0, 1); }
  // A copy's destructor would switch the viewport back a second time.
  ScratchViewport(const ScratchViewport&) = delete;
  ScratchViewport& operator=(const ScratchViewport&) = delete;
};

// Captures what work prints into line under a recovery point of its own: an abort keeps what
// was captured so far. Nothing is printed while a message waits for the front end.
template <class Work>
void CaptureLine(char* line, Work&& work) {
  BeginOutputCapture(line);
  // The guarded region returns even after an abort, so the capture begun above is closed on every
  // path.
  if (!gPendingMessage) RunGuardedRegion(AfterAbort::Skip, work);
  EndOutputCapture();
}

const char* SkipLineStart(const char* text) {
  while (*text == '\n' || *text == '\r' || *text == ' ') ++text;
  return text;
}

void SaveElementText(const char* text) { CopyString(gElementText, sizeof gElementText, text); }

// Evaluates text in gCurrentScope into r; the error word is left clear. False on failure.
bool EvaluateInScope(ValueRecord& r, const char* text, int assignment) {
  gErrorFlag = 0;
  int16_t status = kEvalError;
  bool completed = RunGuardedRegion(AfterAbort::Skip, [&] { status = EvaluateExpression(r, gCurrentScope, text, assignment); });
  gErrorFlag = 0;
  // An abort may have left its message pending, and CaptureLine prints nothing while one is.
  if (!completed) gPendingMessage = 0;  // the caller reports its own message
  return completed && status == kEvalOk;
}

// The value of an object result fetched too.
bool EvaluateValue(ValueRecord& r, const char* text) {
  // Only a failed evaluation gives false. If fetching the value aborts, the result is still true
  // and r may lack a value class, so callers test the record before using its value.
  if (!EvaluateInScope(r, text, 0)) return false;
  if (!HasValueClass(r) && IsObject(r)) {
    if (!RunGuardedRegion(AfterAbort::Skip, [&] { FetchOperandValue(r); })) gPendingMessage = 0;
  }
  gErrorFlag = 0;
  return true;
}

bool EvaluateInteger(const char* text, int32_t* value) {
  ValueRecord r;
  // On failure *value is left untouched.
  if (!EvaluateValue(r, text) || !HoldsInteger(r)) return false;
  *value = static_cast<int32_t>(r.value);
  return true;
}

}  // namespace

void BeginOutputCapture(char* buffer) {
  StartOutputCapture(buffer);
  // The state of the previous value is cleared, so that a kind found in gAggregateInfo after the
  // capture belongs to this line and not to an earlier one.
  gErrorFlag = 0;
  gAggregateInfo.kind = kAggregateNone;
  gValueSource.state = kValueSourcePending;
}

void FormatExpressionLine(uint16_t flags, ValueRecord& r, char* line, const char* text) {
  if (flags & kLineModelForm) {
    // Depth sits in the top four bits: flags 0x2083 give depth 2 and 4 + 2 * 2 = 8 blanks.
    size_t indent = 4 + 2 * (flags / kLineDepthUnit);
    std::memset(line, ' ', indent);
    CopyString(line + indent, kCaptureBufferSize - indent, gElementText);
    return;
  }
  if (flags == 0) {
    // A separate record takes the result, so a failed evaluation cannot spoil r.
    ValueRecord evaluated;
    if (EvaluateInScope(evaluated, text, 0)) r = evaluated;
  }
  if (r.type == kTypeUntyped) r.type = kTypeInt;
  CaptureLine(line, [&] {
    ConsolePutChar(' ');
    PrintTypeName(r);
    ConsolePrintf("%s = ", text);
    FormatTypedValue(r, kFormatFull);
  });
}

void FormatArrayElementLine(uint16_t flags, ValueRecord& r, char* line, int32_t index, uint32_t elementSize) {
  ScratchViewport scratch;
  CaptureLine(line, [&] {
    // A pointer is followed first, and the size of what it points to replaces the elementSize
    // passed in. This happens inside the capture, so an abort here merely ends the line.
    if ((flags & kLineKindMask) == kAggregatePointer) {
      DereferenceValue(r, 0);
      elementSize = GetTypeSize(r.type);
    }
    // Unsigned wrap-around makes negative indexes work: index -1 with size 4 adds 0xFFFFFFFC,
    // which moves the location back by 4.
    r.location += static_cast<uint32_t>(index) * elementSize;
    SettlePieces(r);
    ConsolePrintf("  [%ld] = ", index);
    FormatTypedValue(r, kFormatFull);
  });
}

int SeekMemberEntry(ValueRecord& r, uint32_t member, MemberEntry* entry, const uint8_t** className) {
  uint32_t n = 0;
  int walked = WalkMembers(r, [&](const MemberEntry& m, ValueRecord& v, const uint8_t* prefix) {
    // Members are counted from 0 as they are visited; true goes on to the next one, false stops
    // the walk with r already replaced.
    if (n++ != member) return true;
    r = v;
    if (entry) *entry = m;
    if (className) *className = prefix;
    return false;
  });
  return walked == 1 ? 1 : walked;
}

void FormatMemberLine(uint16_t, ValueRecord& r, char* line, uint32_t member) {
  ScratchViewport scratch;
  CaptureLine(line, [&] {
    MemberEntry m{};
    const uint8_t* className = nullptr;
    if (SeekMemberEntry(r, member, &m, &className) != 1) return;
    ConsolePutString("\n  ");
    PrintTypeName(r);
    // Names are counted strings: the first byte is the length and the characters follow it, with
    // the length passed as the precision.
    if (className) ConsolePrintf("%.*s::", className[0], className + 1);
    ConsolePrintf("%.*s = ", m.name[0], m.name + 1);
    FormatTypedValue(r, kFormatFull);
  });
}

void BuildElementExpression(uint16_t flags, ValueRecord& r, char* line, std::string& expression, int32_t index) {
  const char* text = SkipLineStart(line);
  // Saved now because formatting the child overwrites line, which text points into.
  if (flags & kLineModelForm) SaveElementText(text);
  const int parentClass = ClassifyExpressionText(expression.c_str());
  if ((flags & kLineKindMask) == kAggregateArray) {
    const char* close = std::strchr(text, ']');
    std::string subscript = close ? std::string(text, close + 1) : "[" + std::to_string(index) + "]";
    // Subscripts bind tighter than "*", so element 3 of "*p" must be "(*p)[3]"; a plain "a"
    // becomes "a[3]".
    if (parentClass != 0) expression = "(" + expression + ")";
    expression += subscript;
  } else if ((flags & kLineKindMask) == kAggregatePointer) {
    // Element 0 of "p" is "*p", but of "p+1" it is "*(p+1)". Other indexes give "*(p+2)" or
    // "*(p-1)", where the number brings its own minus sign.
    if (index == 0) {
      expression = parentClass == 2 ? "*(" + expression + ")" : "*" + expression;
    } else {
      expression = "*(" + expression + (index < 0 ? "" : "+") + std::to_string(index) + ")";
    }
  }
  FormatExpressionLine(flags, r, line, expression.c_str());
}

void BuildMemberExpression(uint16_t flags, ValueRecord& r, char* line, std::string& expression) {
  const char* text = SkipLineStart(line);
  if (!*text) return;
  // Steps over the type in front of the name; matching brackets by depth copes with types that
  // contain parentheses themselves.
  if (*text == '(') {
    if (const char* afterType = FindClosingBracket(text, '(', ')')) text = afterType;
  }
  const char* end = std::strstr(text, " =");
  if (!end) end = text + std::strlen(text);
  // A base class's member: the name alone names it.
  for (const char* p = text; p + 1 < end; ++p)
    if (p[0] == ':' && p[1] == ':') text = p + 2;
  // Type and base class are already cut off here, so "(int)Base::x = 5" is saved as "x = 5".
  if (flags & kLineModelForm) SaveElementText(text);
  std::string name(text, end);
  // A leading "*" is traded for an arrow: "*p" gives "p->x" and "**p" gives "(*p)->x". Other
  // parents take a dot, as in "s.x".
  if (ClassifyExpressionText(expression.c_str()) == 1) {
    std::string pointer = expression.substr(1);
    if (pointer[0] == '*') pointer = "(" + pointer + ")";
    expression = pointer + "->" + name;
  } else {
    expression += "." + name;
  }
  FormatExpressionLine(flags, r, line, expression.c_str());
}

// Only the one kind of bracket is counted, wherever it stands in the text: for "(a(b))c" the
// result points at "c".
const char* FindClosingBracket(const char* text, char open, char close) {
  int depth = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == open) ++depth;
    else if (*p == close && --depth == 0) return p + 1;
  }
  return nullptr;
}

int ClassifyExpressionText(const char* text) {
  int result = 0;
  const char* p = text;
  while (*p == '*') {
    ++p;
    result = 1;
  }
  if (*p == '(') {
    p = FindClosingBracket(p, '(', ')');
  } else {
    const char* end = FindIdentifierEnd(p);
    p = end == p ? nullptr : end;
  }
  while (p && *p == '[') p = FindClosingBracket(p, '[', ']');
  // Text left over after the subscripts, or a missing name or bracket, gives 2: "a[1][2]" is 0,
  // "*p" is 1, "s.x" and "*p+1" are 2.
  return p && *p == 0 ? result : 2;
}

bool OpenInspectRequest(const char* text, uint32_t scope) {
  // The front end reads both while it serves the request.
  static char line[kCaptureBufferSize];
  static char expression[kExpressionTextSize];
  // A cut text would name another object.
  if (std::strlen(text) >= sizeof expression) return false;
  CopyString(expression, sizeof expression, text);
  gCurrentScope = scope;
  gErrorFlag = 0;
  // Cleared before evaluating, so that a highest of 0 afterwards means this text set no range;
  // such text is refused.
  gEvalValidRange = {};
  ValueRecord r;
  if (EvaluateExpression(r, scope, expression, 0) != kEvalOk || gEvalValidRange.highest == 0) {
    gErrorFlag = 0;
    return false;
  }
  FormatExpressionLine(0, r, line, expression);
  if (gKeyCode != GEV_INSPECT_AT) {
    gRequestArg1 = CodeCursorColumn();
    gRequestArg2 = CodeCursorRow();
  }
  // Both pointers refer to the static buffers, which outlive this call but are overwritten by the
  // next request. All request fields are filled in before the yield hands control over.
  gRequestArg3 = reinterpret_cast<intptr_t>(line);
  gRequestResult = reinterpret_cast<intptr_t>(expression);
  gRequestCode = REQ_OPEN_INSPECT;
  YieldToGui();
  return true;
}

void InspectTextAtPc(const char* text) {
  if (!OpenInspectRequest(text, gTargetRegs[kRowPc])) ReportStatus(2, 1);
}

int IsReadOnlyExpression(const char* text) {
  ValueRecord r;
  // A constant, a computed value or a variable in pieces has no one place to be changed at.
  if (!EvaluateValue(r, text) || !IsObject(r) || InPieces(r)) return 1;
  // A record with a value class can be edited when its kind is nonzero and has no bit of 0x7F00
  // set; one without can be edited only as a floating-point value.
  if (HasValueClass(r)) {
    uint16_t kind = StoredArithmeticKind(r);
    return kind != 0 && (kind & 0x7F00) == 0 ? 0 : 1;
  }
  return GetFloatKind(r) != 0 ? 0 : 1;
}

int EvaluateAssignment(const char* text) {
  ValueRecord r;
  if (EvaluateInScope(r, text, 1)) return 1;
  ReportStatus(MSG_DATA_ERROR, 0);
  return 0;
}

int ParseIndexRange(const char* text, int32_t range[2]) {
  char first[kLineSize];
  // Works on a copy, since the comma is overwritten with a NUL to split the two expressions.
  CopyString(first, sizeof first, text);
  char* comma = FindScopeComma(first);
  if (comma) *comma = 0;
  int32_t last = 0;
  bool ok = EvaluateInteger(first, &range[0]) && (!comma || EvaluateInteger(comma + 1, &last));
  if (ok && comma && last < range[0]) ok = false;
  if (!ok) {
    ReportStatus(MSG_DATA_ERROR, 0);
    return 0;
  }
  // The end is exclusive: "2,5" gives 2 and 6, "4,4" gives 4 and 5, while "3" alone gives 3 and 3.
  // A refused "5,2" has already stored 5 in range[0], so the range counts only when 1 is returned.
  range[1] = comma ? last + 1 : range[0];
  return 1;
}
