/*
 * Keeps the macros in two blocks: a table of pointers sorted in descending byte order, and an area
 * where a name, a zero byte, its body and another zero byte follow one another. DefineMacro and
 * CollectMacroBody append at gFreePosition, lookups scan the table, and RemoveUserMacro closes the
 * gap it makes. AllocMacroArea has to come first; it ends in ResetMacros, which starts the feed
 * from which NextFeedLine hands out the built-in names as ordinary definition lines.
 */
#include "engine/macro_table.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "engine/startup_options.h"
#include "engine/text_routines.h"

namespace {

char** gMacroNames = nullptr;  // pointers into the body area
int gNameCapacity = 0;
int gNameCount = 0;
char* gMacroBodies = nullptr;
uint32_t gBodySize = 0;
char* gFreePosition = nullptr;

// Filled before DefineMacro changes the table and cleared once the body is complete; an abort in
// between leaves it active for UndoUnfinishedDefinition.
struct UndoRecord {
  bool active = false;
  int index = 0;
  bool inserted = false;   // the name went in as a new entry
  char* replaced = nullptr;  // the entry it replaced otherwise
  int countBefore = 0;
  char* freeBefore = nullptr;
} gUndo;

// Feed of the built-in definitions: the entry being fed and its line (0 "{name", 1 body, 2 "}").
int gFeedIndex = -1;
int gFeedLine = 0;

// Bytes compare unsigned, so CP932 lead bytes sort above ASCII. The closing zero is the lowest
// value: DO against DOX gives -1, which puts DOX first in the descending table.
int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = static_cast<uint8_t>(*a), y = static_cast<uint8_t>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// Index of the user macro named exactly name, or -1.
int FindUserMacroIndex(const char* name) {
  for (int i = 0; i < gNameCount; ++i) {
    if (CompareNames(gMacroNames[i], name) != 0) continue;
    // A built-in counts as not found, so RemoveUserMacro cannot take it out.
    return IsBuiltinBody(reinterpret_cast<const uint8_t*>(MacroBodyOf(gMacroNames[i]))) ? -1 : i;
  }
  return -1;
}

}  // namespace

bool IsBlockOpeningLine(const char* line) {
  static const char* const kOpeners[] = {"WHILE{", "DO{", "IF{", "}ELSEIF{", "FOR{", "}ELSE{", "REPEAT{"};
  line = SkipBlanksFrom(line);
  if (*line == '{') return true;
  for (const char* k : kOpeners)
    if (MatchPrefix(k, line)) return true;
  return false;
}

int BlockNestingChange(const char* line) {
  line = SkipBlanksFrom(line);
  return (IsBlockOpeningLine(line) ? 1 : 0) - (*line == '}' ? 1 : 0);
}

const char* CollectMacroBody() {
  char* body = gFreePosition;
  char* areaEnd = gMacroBodies + gBodySize;
  // Starts at 1 for the line that opened the block. IF{ then gives 2, }ELSE{ leaves 2, the first }
  // gives 1 and the next gives 0, which ends the body.
  int nesting = 1;
  for (;;) {
    if (!ReadBlockLine()) AbortCommand(MSG_MACRO_NOT_CLOSED);
    SplitArguments();
    const char* line = SkipBlanksFrom(gCommandLine);
    nesting += BlockNestingChange(line);
    if (nesting == 0) break;
    size_t n = std::strlen(gCommandLine);
    // The line, its CR and 80 spare bytes must fit, so the zero after the last line has room too.
    if (gFreePosition + n + 1 + 80 >= areaEnd) AbortCommand(MSG_MACRO_BUFFER_FULL);
    std::memcpy(gFreePosition, gCommandLine, n);
    gFreePosition += n;
    *gFreePosition++ = '\r';
    gErrorFlag = 0;
  }
  *gFreePosition++ = 0;
  return body;
}

// Only the free position is put back, not the name table, so a mark suits collected blocks and not
// definitions.
MacroAreaMark::MacroAreaMark() : free_(gFreePosition) {}
MacroAreaMark::~MacroAreaMark() { gFreePosition = free_; }

void AllocMacroArea() {
  FreeBlock(gMacroNames);
  FreeBlock(gMacroBodies);
  uint32_t bytes = gMacroAreaSetting * 16;
  // A setting of 4096 gives 65536 bytes: 1124 names, and 65536 - 4 * 1124 = 61040 bytes for the
  // bodies.
  gNameCapacity = static_cast<int>(bytes / 64 + 100);
  gMacroNames = static_cast<char**>(AllocBlock(static_cast<uint32_t>(gNameCapacity * sizeof(char*))));
  gBodySize = bytes - static_cast<uint32_t>(gNameCapacity) * 4;
  gMacroBodies = static_cast<char*>(AllocBlock(gBodySize));
  ResetMacros();
}

void ResetMacros() {
  std::memset(gMacroNames, 0, gNameCapacity * sizeof(char*));
  std::memset(gMacroBodies, 0, gBodySize);
  gFreePosition = gMacroBodies;
  gNameCount = 0;
  // The old record points into the text just wiped.
  gUndo = {};
  gEchoMacroLines = 1;
  gOutputOn = 0;
  gFeedIndex = 0;
  gFeedLine = 0;
}

bool FindMacroPrefix(const char* text, MacroMatch* match) {
  for (int i = 0; i < gNameCount; ++i) {
    int n = MatchPrefixLength(gMacroNames[i], text);
    // Thanks to the table's order the first hit is the longest name: with AB and A defined, ABC
    // finds AB.
    if (n > 0) {
      match->name = gMacroNames[i];
      match->body = reinterpret_cast<const uint8_t*>(gMacroNames[i] + n + 1);
      match->length = n;
      return true;
    }
  }
  return false;
}

int MacroNameCount() { return gNameCount; }

const char* FindUserMacro(const char* name) {
  int i = FindUserMacroIndex(name);
  return i < 0 ? nullptr : MacroBodyOf(gMacroNames[i]);
}

bool RemoveUserMacro(const char* name) {
  int index = FindUserMacroIndex(name);
  if (index < 0) return false;
  char* start = gMacroNames[index];
  char* end = start + std::strlen(start) + 1;
  end += std::strlen(end) + 1;
  // Name, body and both zeros: AB with the body "X" and CR takes 3 + 3 = 6 bytes. Names stored
  // behind it move down by 6, and the last loop lowers their pointers to match; pointers fetched
  // earlier by callers are not adjusted.
  size_t removed = static_cast<size_t>(end - start);
  std::memmove(start, end, static_cast<size_t>(gFreePosition - end));
  gFreePosition -= removed;
  std::memmove(&gMacroNames[index], &gMacroNames[index + 1], (gNameCount - index - 1) * sizeof(char*));
  gMacroNames[--gNameCount] = nullptr;
  for (int i = 0; i < gNameCount; ++i)
    if (gMacroNames[i] > start) gMacroNames[i] -= removed;
  return true;
}
const char* MacroNameAt(int index) { return index >= 0 && index < gNameCount ? gMacroNames[index] : nullptr; }

void DefineMacro(const char* line) {
  const char* p = line + 1;  // after "{"
  const char* nameEnd = p;
  while (static_cast<uint8_t>(*nameEnd) > ' ') ++nameEnd;
  if (nameEnd == p) {
    gErrorFlag = 1;
    return;
  }
  size_t length = static_cast<size_t>(nameEnd - p);
  if (gFreePosition + length + 1 + 80 >= gMacroBodies + gBodySize) AbortCommand(MSG_MACRO_BUFFER_FULL);

  gUndo = {};
  gUndo.active = true;
  gUndo.countBefore = gNameCount;
  gUndo.freeBefore = gFreePosition;
  char* name = gFreePosition;
  std::memcpy(name, p, length);
  name[length] = 0;
  UpperCaseText(name, length);
  gFreePosition += length + 1;

  // Stops at the same name or at the place that keeps the descending order.
  int index = 0;
  while (index < gNameCount && CompareNames(gMacroNames[index], name) > 0) ++index;
  if (index < gNameCount && CompareNames(gMacroNames[index], name) == 0) {
    const char* oldName = gMacroNames[index];
    // Equal names have equal lengths, so this is the first byte of the old body. Neither replaced
    // nor inserted is set yet, so an undo gives back only the appended name.
    if (static_cast<uint8_t>(oldName[length + 1]) & 0x80) AbortCommand(MSG_MACRO_NAME_BUILTIN);
    gUndo.index = index;
    // The old text stays in the area, which lets an undo bring it back by its pointer alone.
    gUndo.replaced = gMacroNames[index];
    gMacroNames[index] = name;
  } else {
    if (gNameCount + 1 >= gNameCapacity - 1) AbortCommand(MSG_MACRO_BUFFER_FULL);
    std::memmove(&gMacroNames[index + 1], &gMacroNames[index], (gNameCount - index) * sizeof(char*));
    gMacroNames[index] = name;
    gUndo.index = index;
    gUndo.inserted = true;
    ++gNameCount;
  }
  // The free position is just behind the name, where MacroBodyOf looks for the body, so the result
  // is not needed.
  CollectMacroBody();
  gUndo = {};
}

void UndoUnfinishedDefinition() {
  if (!gUndo.active) return;
  if (gUndo.inserted && gNameCount > gUndo.countBefore) {
    std::memmove(&gMacroNames[gUndo.index], &gMacroNames[gUndo.index + 1],
                 (gNameCount - gUndo.index - 1) * sizeof(char*));
    gMacroNames[gNameCount - 1] = nullptr;
  } else if (gUndo.replaced) {
    gMacroNames[gUndo.index] = gUndo.replaced;
  }
  gNameCount = gUndo.countBefore;
  gFreePosition = gUndo.freeBefore;
  gUndo = {};
}

bool BuiltinFeedActive() { return gFeedIndex >= 0; }

bool NextFeedLine(char* line, int size) {
  if (gFeedIndex < 0) return false;
  // The feed ends on the call after the last "}", so BuiltinFeedActive still answers true until
  // then.
  if (gFeedIndex >= static_cast<int>(kBuiltinDefinitionCount)) {
    gFeedIndex = -1;
    return false;
  }
  const BuiltinDefinition& d = kBuiltinDefinitions[gFeedIndex];
  switch (gFeedLine) {
    case 0: FormatToBuffer(line, size, "{%s", d.name); break;
    case 1:
      if (d.macroBody)
        FormatToBuffer(line, size, "%s", d.macroBody);
      else
        FormatToBuffer(line, size, "%c", d.code);
      break;
    default:
      FormatToBuffer(line, size, "}");
      ++gFeedIndex;
      gFeedLine = 0;
      return true;
  }
  ++gFeedLine;
  return true;
}
