/*
 * Edits a table of text replacements and applies it to expression text. DefineCommand parses an
 * operand and lists, clears, deletes or stores entries; SubstituteDefines copies a text and looks
 * up each whole name in the same table. Both rely on the entries being packed from index 0, where
 * the first empty one ends the table. An entry is split at its first blank, so a name cannot
 * contain one.
 */
#include "debuginfo/expressions/define_texts.h"

#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/messages.h"
#include "engine/settings_file.h"
#include "engine/sjis.h"
#include "engine/text_page.h"

namespace {

constexpr size_t kSubstituteSize = 1024;
constexpr size_t kSubstituteLimit = kSubstituteSize - 2;  // characters kept

bool EndsName(uint8_t c) { return c <= ' ' || c == ','; }

bool IsIdentifierByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Length of the name of a table text (up to its blank).
size_t NameLength(const char* entry) {
  const char* blank = std::strchr(entry, ' ');
  return blank ? static_cast<size_t>(blank - entry) : std::strlen(entry);
}

int FindDefinition(const char* name, size_t length) {
  // The search stops at the first empty entry, so a gap would hide the definitions behind it.
  for (int i = 0; i < kDefineTextCount && *DefineText(i); ++i) {
    const char* entry = DefineText(i);
    if (NameLength(entry) == length && std::memcmp(entry, name, length) == 0) return i;
  }
  return -1;
}

int UsedDefinitions() {
  int n = 0;
  while (n < kDefineTextCount && *DefineText(n)) ++n;
  return n;
}

// Moves the later entries down by one, lowest first so that each is copied before it is
// overwritten, then empties the duplicate left at the end.
void DeleteDefinition(int index) {
  const int used = UsedDefinitions();
  for (int i = index; i + 1 < used; ++i) SetDefineText(i, DefineText(i + 1));
  SetDefineText(used - 1, "");
}

}  // namespace

void DefineCommand() {
  SkipBlanks();
  const char* p = gLexPos;
  if (*p == 0) {
    for (int i = 0; i < kDefineTextCount && *DefineText(i); ++i) {
      ConsolePutString("\n#define ");
      ConsolePutString(DefineText(i));
    }
    return;
  }
  if (*p == '*') {
    ClearDefineTexts();
    return;
  }
  const char* name = p;
  while (!EndsName(static_cast<uint8_t>(*p))) ++p;
  const size_t nameLength = static_cast<size_t>(p - name);
  p = SkipBlanksFrom(p);
  // One comma may stand between name and text, so "A,5" and "A 5" both store "A 5".
  if (*p == ',') p = SkipBlanksFrom(p + 1);
  std::string replacement(p);
  if (size_t comment = replacement.find("/*"); comment != std::string::npos) replacement.resize(comment);
  while (!replacement.empty() && (replacement.back() == ' ' || replacement.back() == '\t')) replacement.pop_back();
  int index = FindDefinition(name, nameLength);
  if (replacement.empty()) {
    if (index < 0) AbortCommand(MSG_DATA_ERROR);
    DeleteDefinition(index);
    return;
  }
  // A new name takes the first free entry, or replaces the last one when the table is full.
  if (index < 0) index = std::min(UsedDefinitions(), kDefineTextCount - 1);
  std::string text(name, nameLength);
  text += ' ';
  text += replacement;
  if (text.size() >= static_cast<size_t>(kLineSize)) AbortCommand(MSG_DATA_ERROR);
  SetDefineText(index, text.c_str());
}

const char* SubstituteDefines(const char* text) {
  if (!*DefineText(0) || !text) return text;
  static char buffer[kSubstituteSize];
  size_t out = 0;
  bool overflow = false;
  auto put = [&](const char* from, size_t n) {
    // A piece that does not fit is refused whole, never cut, and the flag ends the scan.
    if (out + n > kSubstituteLimit) {
      overflow = true;
      return;
    }
    std::memcpy(buffer + out, from, n);
    out += n;
  };
  for (const char* p = text; *p && !overflow;) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (!IsIdentifierByte(c) && !IsSjisLeadByte(c)) {
      put(p, 1);
      ++p;
      continue;
    }
    // The run is looked up as a whole, so a definition of AB leaves ABC alone, and one of x leaves
    // 0x1F alone.
    const char* start = p;
    while (*p) {
      const uint8_t b = static_cast<uint8_t>(*p);
      if (IsSjisLeadByte(b) && p[1])
        p += 2;
      else if (IsIdentifierByte(b))
        ++p;
      else
        break;
    }
    const size_t length = static_cast<size_t>(p - start);
    const int index = FindDefinition(start, length);
    if (index < 0) {
      put(start, length);
    } else {
      const char* entry = DefineText(index);
      const size_t nameLength = NameLength(entry);
      // Steps over the separating blank; an entry without one has an empty replacement.
      const char* replacement = entry[nameLength] ? entry + nameLength + 1 : entry + nameLength;
      put(replacement, std::strlen(replacement));
    }
  }
  if (overflow) {
    // Nothing is substituted; the command's own line says that the expansion was refused.
    if (gInConsole && !OutputCaptureActive() && gCurrentViewport == 0) ShowMessage(MSG_DATA_ERROR);
    return text;
  }
  buffer[out] = 0;
  return buffer;
}
