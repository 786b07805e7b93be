/*
 * Turns typed text into a source file and a line number. ParseSourcePosition splits the text at
 * its first single ':' into file and line; without one it takes a line of the current module, a
 * symbol or, when the name is empty, the PC, and then applies a signed offset. The file goes into
 * the shared gCurrentSourceFile, which a failed parse may already have changed.
 * LineOfSourcePosition wraps this for text that starts with '.' and asks LineToAddress for a line
 * with code.
 */
#include "debuginfo/expressions/source_position.h"

#include <cstring>
#include <string>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/sjis.h"
#include "target/probe/registers.h"

char gCurrentSourceFile[kPathSize];

namespace {

constexpr char kNameDelimiters[] = "+-*/&|!^<>=:().[],% \t";
constexpr uint32_t kFunctionSearchLines = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Decimal digits at *p; false when there are none.
bool ReadDecimal(const char*& p, uint32_t* value) {
  if (!IsDigit(*p)) return false;
  uint32_t v = 0;
  while (IsDigit(*p)) v = v * 10 + static_cast<uint32_t>(*p++ - '0');
  *value = v;
  return true;
}

// Module names separate their folders by '\'; a name typed with '/' means the same module.
bool CopyFileName(const char* start, const char* end) {
  size_t length = static_cast<size_t>(end - start);
  // The terminating NUL needs room too, so a length of kPathSize is refused and gCurrentSourceFile
  // keeps its former content.
  if (length >= kPathSize) return false;
  std::memcpy(gCurrentSourceFile, start, length);
  gCurrentSourceFile[length] = 0;
  for (size_t i = 0; i < length; ++i) {
    if (IsSjisLeadByte(static_cast<uint8_t>(gCurrentSourceFile[i])) && i + 1 < length) ++i;
    else if (gCurrentSourceFile[i] == '/') gCurrentSourceFile[i] = '\\';
  }
  return true;
}

// A word of the line is the function's name followed, after optional blanks, by "(".
bool LineDeclaresFunction(const char* line, const std::string& name) {
  const char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '*') ++p;
    if (!*p) break;
    // A token that starts below 'A', such as a digit, '(' or '#', is skipped up to the next blank:
    // in "foo(bar (x))" foo is tested but bar is not. The cast keeps bytes from 0x80 up out of
    // this branch.
    if (static_cast<uint8_t>(*p) < 'A') {
      while (*p && *p != ' ' && *p != '\t') ++p;
      continue;
    }
    const char* word = p;
    while (IsNameChar(*p)) ++p;
    if (p == word) {
      ++p;
      continue;
    }
    if (static_cast<size_t>(p - word) == name.size() && std::memcmp(word, name.data(), name.size()) == 0) {
      const char* q = p;
      while (*q == ' ' || *q == '\t') ++q;
      if (*q == '(') return true;
    }
  }
  return false;
}

// The function's first line in its source: searched backwards from the line entry nearest above
// its address, which the last address-to-line lookup left behind.
bool FindFunctionInSource(const std::string& name, uint32_t* line) {
  ModuleRecord* module = gNextEntryModule != 0xFFFF ? GetModuleRecord(gNextEntryModule) : nullptr;
  const LineEntry* entry = module && gNextEntry != kNoAddress ? GetLineEntry(gNextEntry) : nullptr;
  if (!entry) return false;
  uint32_t from = entry->line;
  GetModuleName(module, gCurrentSourceFile, kPathSize);
  uint16_t savedMode = gSourceReadMode;
  // ReadSourceLine leaves its text in gDispatchLine, which also holds the command line, so the
  // line and the read mode are put back before returning.
  std::string savedLine(gDispatchLine, sizeof gDispatchLine);
  gSourceReadMode = 2;
  bool found = false;
  for (uint32_t l = from; l >= 1 && from - l < kFunctionSearchLines && !found; --l) {
    if (ReadSourceLine(gCurrentSourceFile, l) && LineDeclaresFunction(gDispatchLine, name)) {
      *line = l;
      found = true;
    }
  }
  gSourceReadMode = savedMode;
  std::memcpy(gDispatchLine, savedLine.data(), sizeof gDispatchLine);
  return found;
}

}  // namespace

int ParseSourcePosition(const char** text, int16_t* lineOut) {
  const char* start = *text;
  const char* p = start;
  if (*p == ':') return 1;
  for (;;) {
    char c = *p;
    // A double colon stays inside the name, so "A::f" is looked up as one symbol and is not split
    // into file and line.
    if (c == ':' && p[1] == ':') {
      p += 2;
    } else if (c == ':') {
      // "file:line"
      if (!CopyFileName(start, p)) {
        *text = p;
        return 1;
      }
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
      uint32_t line = 0;
      ReadDecimal(p, &line);
      *text = p;
      *lineOut = static_cast<int16_t>(line);
      // The end of the text is tested first because strchr would also find a NUL, in the delimiter
      // string's own terminator.
      return 0;
    } else if (c == 0 || (c != '.' && c != '/' && std::strchr(kNameDelimiters, c))) {
      // '.' and '/' belong to a file's name: no operator may stand before the ':' of a position.
      break;
    } else {
      // The second byte of a double-byte character can equal a delimiter such as '|' or '[';
      // stepping over both keeps the name whole.
      p += IsSjisLeadByte(static_cast<uint8_t>(c)) && p[1] ? 2 : 1;
    }
  }
  std::string name(start, p);
  *text = p;
  uint32_t line = 0;
  // An empty name reads as NUL here and so takes the other branch, where the address stays that of
  // the PC.
  if (IsDigit(name[0])) {
    const char* digits = name.c_str();
    if (!gCurrentModuleFile[0] || !ReadDecimal(digits, &line) || *digits) return 1;
    std::memcpy(gCurrentSourceFile, gCurrentModuleFile, kPathSize);
  } else {
    uint32_t address = gTargetRegs[kRowPc];
    if (!name.empty() && !LookupSymbolAddress(name.c_str(), &address)) return 1;
    // This lookup must come right before FindFunctionInSource, which starts from the neighbouring
    // entry it leaves behind when the address has no line.
    const char* file = AddressToLine(address, &line);
    if (file) {
      if (!CopyFileName(file, file + std::strlen(file))) return 1;
    } else if (name.empty() || !FindFunctionInSource(name, &line)) {
      return 1;
    }
  }
  // The sign must follow the name directly; a blank or another operator there is an error.
  if (*p == '+' || *p == '-') {
    bool down = *p == '-';
    ++p;
    uint32_t offset = 0;
    if (!ReadDecimal(p, &offset)) {
      *text = p;
      return 1;
    }
    line = down ? line - offset : line + offset;
  } else if (*p != 0) {
    return 1;
  }
  *text = p;
  *lineOut = static_cast<int16_t>(line);
  return 0;
}

int32_t LineOfSourcePosition(const std::string& text) {
  if (text.size() < 2 || text[0] != '.') return 0;
  const char* p = text.c_str() + 1;
  int16_t line = 0;
  // The file:line form returns success with text still unread, so the end is checked here as well.
  if (ParseSourcePosition(&p, &line) != 0 || *p != 0) return 0;
  uint32_t address = 0;
  const int32_t found = LineToAddress(gCurrentSourceFile, line == 0 ? 1 : static_cast<uint16_t>(line), &address);
  return found <= 0 || found == 0xFFFF ? 0 : found;
}
