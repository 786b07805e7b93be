// The lines of an object and its parts, one per line: the object itself, an array's or a
// pointer's elements, a structure's members (base classes' included), each captured as text, and
// the C expression that names each child so that it can be inspected, watched or expanded in
// turn. Also the value checks of the Inspect view's dialogs. Everything here runs on the GUI side
// with a recovery point of its own: an error while reading the target ends the line.
#pragma once
#include <cstdint>
#include <string>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/expressions/object_access.h"

// The line flags word of the producers: the low nibble is the parent's AggregateKind, 0x80 asks
// for the line-model form (indented shared element text, nothing evaluated), the top nibble is
// the nesting depth.
constexpr uint16_t kLineKindMask = 0x000F;
constexpr uint16_t kLineModelForm = 0x0080;
constexpr uint16_t kLineDepthUnit = 0x1000;

// Output buffers of the producers hold kCaptureBufferSize bytes (engine/console_output.h).
// An expression that names a line's object, with its NUL, is at most this long.
constexpr size_t kExpressionTextSize = 256;
// The last child line's text without its leading line breaks and blanks (line-model form).
extern char gElementText[200];
// The code address whose scope the Inspect view's expressions are evaluated in.
extern uint32_t gCurrentScope;

// Console output goes into buffer from here on, with the error word, the aggregate kind and the
// value source made ready for one printed value. EndOutputCapture (console_output.h) ends it.
void BeginOutputCapture(char* buffer);

// " (type)text = value". With flags 0 the text is evaluated first in gCurrentScope (r keeps
// what it held when that fails); with other flags r is printed as it is. In the line-model form
// the line is four blanks, two more for each depth level, and gElementText.
void FormatExpressionLine(uint16_t flags, ValueRecord& r, char* line, const char* text);
// "  [index] = value" of element index; r is the parent's element record (an array's) or the
// pointer itself, and becomes the element.
void FormatArrayElementLine(uint16_t flags, ValueRecord& r, char* line, int32_t index, uint32_t elementSize);
// "\n  (type)[Base::]name = value" of member n (numbered as WalkMembers visits them); r is the
// structure and becomes the member. An empty line when there is no member n.
void FormatMemberLine(uint16_t flags, ValueRecord& r, char* line, uint32_t member);
// Member n of the structure r: 1 found (r becomes the member, *entry and *className, the base's
// counted tag name or nullptr, describe it), 0 not found, -1 a malformed type string.
int SeekMemberEntry(ValueRecord& r, uint32_t member, MemberEntry* entry, const uint8_t** className);

// The engine's request for an Inspect view of text, evaluated in the scope: when it names a
// variable, its value line goes with the text to the front end (REQ_OPEN_INSPECT; with the caret
// cell unless the request answers GEV_INSPECT_AT) and the engine yields. False otherwise.
bool OpenInspectRequest(const char* text, uint32_t scope);
// GEV_INSPECT_AT: text in the PC's scope; status 2 of class 1 when it names nothing to inspect.
void InspectTextAtPc(const char* text);

// Extend the parent's expression into the child's from the child's line (as the producers above
// made it, with r the child), then format the child with FormatExpressionLine into line.
void BuildElementExpression(uint16_t flags, ValueRecord& r, char* line, std::string& expression, int32_t index);
void BuildMemberExpression(uint16_t flags, ValueRecord& r, char* line, std::string& expression);

// 0 a name (or a parenthesised text) with subscripts, 1 the same after one or more "*", 2
// anything else.
int ClassifyExpressionText(const char* text);
// text begins with open: the position after its matching close, or nullptr.
const char* FindClosingBracket(const char* text, char open, char close);

// 0 when the value of the expression can be edited (an integer, pointer, float or double), 1
// otherwise.
int IsReadOnlyExpression(const char* text);
// Evaluates an assignment in gCurrentScope. 1 done; 0 refused, with message 1 in the status bar.
int EvaluateAssignment(const char* text);
// "first" or "first,last", each a C expression with an integer value: range[0] first, range[1]
// last + 1 (first again without a last). 1 done; 0 refused, with message 1 in the status bar.
int ParseIndexRange(const char* text, int32_t range[2]);
