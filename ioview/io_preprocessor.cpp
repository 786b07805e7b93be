/*
 * Resolves the conditional directives and #define lines of a definition file and writes the result
 * to a scratch file. OpenIoPreprocessor empties the symbol table and opens both files, so calls to
 * DefineIoSymbol belong between it and RunIoPreprocessor. The run takes one input line at a time,
 * lets a stack of condition levels decide its fate, and leaves the scratch file rewound for
 * reading. Each line it handles yields exactly one output line, commented out or blank if need be,
 * so line numbers in the output match the source. Input, output and symbols are globals shared by
 * these steps.
 */
#include "ioview/io_preprocessor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "ioview/io_condition.h"
#include "ioview/io_error.h"
#include "ioview/io_file_reader.h"

host::FileHandle gIoTempFile = host::kNoFile;

namespace {

constexpr uint32_t kReadBufferSize = 16384;
// Must stay below 65536, because FlushOutput passes the byte count as 16 bits.
constexpr uint32_t kWriteBufferSize = 16384;
constexpr uint32_t kLineSize = 1024;  // a longer line is an error
constexpr uint32_t kMaxSymbols = 100;
constexpr uint32_t kSymbolTextSize = 8192;
// Two entries are taken before the first #if, so conditionals nest 98 deep at most.
constexpr uint32_t kLevels = 100;
constexpr uint8_t kCtrlZ = 26;

// Condition level flags.
constexpr uint8_t kActive = 0x01;
constexpr uint8_t kTaken = 0x02;     // a branch of this #if group was active
constexpr uint8_t kUndecided = 0x80; // its condition failed to evaluate: lines pass through
bool IsLive(uint8_t level) { return level & (kActive | kUndecided); }

// The name is kept as an offset into gSymbolText, where names lie one after another, each with its
// NUL.
struct Symbol {
  uint32_t nameOffset;
  uint32_t value;
};

struct Input {
  host::FileHandle file = host::kNoFile;
  IoFileReader<kReadBufferSize> reader;
  // Set when a CR has just ended a line, so that the LF of a CR LF pair is not taken for another,
  // empty line. It is kept between calls because ReadLine returns at the CR.
  bool afterCr = false;
  char line[kLineSize];
  bool lineTooLong = false;
  uint32_t lineNumber = 0;
};
Input gIn;

struct Output {
  char buffer[kWriteBufferSize];
  uint32_t fill = 0;
  // Stays set until the next open; RunIoPreprocessor looks at it once, after the last flush.
  bool failed = false;
};
Output gOut;

Symbol gSymbols[kMaxSymbols];
uint32_t gSymbolCount = 0;
char gSymbolText[kSymbolTextSize];
uint32_t gSymbolTextFill = 0;

// Blanks of the directives: every byte but NUL up to 32, and (as signed bytes) 128-255 too.
bool IsPpBlank(char c) { return c != 0 && static_cast<int8_t>(c) <= 32; }
// Stops at the NUL, which IsPpBlank does not count as a blank.
const char* SkipPpBlanks(const char* p) {
  while (IsPpBlank(*p)) ++p;
  return p;
}

// ---- Input lines ----

// The next line into gIn.line without its line end: CR, CR LF or LF end a line, Ctrl-Z ends the
// input; the last line counts also without a line end. False at the end of the input. A line
// that does not fit is marked, not cut.
bool ReadLine() {
  uint32_t n = 0;
  gIn.lineTooLong = false;
  // Tells a last line without a line end from the plain end of the input: "A", CR, LF, CR, LF, "B"
  // gives the three lines "A", "" and "B", then false.
  bool any = false;
  uint8_t c;
  while (gIn.reader.Peek(gIn.file, &c)) {
    if (c == '\n' && gIn.afterCr) {
      gIn.afterCr = false;
      gIn.reader.Take();
      continue;
    }
    gIn.afterCr = false;
    if (c == kCtrlZ) {
      gIn.reader.End();
      break;
    }
    gIn.reader.Take();
    any = true;
    if (c == '\r' || c == '\n') {
      gIn.afterCr = c == '\r';
      gIn.line[n] = 0;
      ++gIn.lineNumber;
      return true;
    }
    // One place is kept for the NUL, so 1023 characters fit. The rest of a longer line is still
    // consumed, which keeps the line count right for the error.
    if (n + 1 < kLineSize) gIn.line[n++] = static_cast<char>(c);
    else gIn.lineTooLong = true;
  }
  if (!any) return false;
  gIn.line[n] = 0;
  ++gIn.lineNumber;
  return true;
}

// ---- Output lines ----

void FlushOutput() {
  if (gOut.fill && WriteFileBytes(gIoTempFile, gOut.buffer, static_cast<uint16_t>(gOut.fill)) != static_cast<int32_t>(gOut.fill))
    gOut.failed = true;
  // Emptied even after a failed write; otherwise Emit would find no room and loop forever.
  gOut.fill = 0;
}

void Emit(const char* text, size_t length) {
  while (length) {
    if (gOut.fill == kWriteBufferSize) FlushOutput();
    // Text may straddle a flush: with 16380 bytes filled, 10 new ones go in as 4, a flush, then 6.
    size_t n = std::min<size_t>(length, kWriteBufferSize - gOut.fill);
    std::memcpy(gOut.buffer + gOut.fill, text, n);
    gOut.fill += static_cast<uint32_t>(n);
    text += n;
    length -= n;
  }
}

void WritePreprocessedLine(const char* text) {
  Emit(text, std::strlen(text));
  Emit("\r\n", 2);
}

void WriteCommentedLine(const char* text) {
  Emit("// ", 3);
  WritePreprocessedLine(text);
}

// An "@#" line passes on without its at sign: a literal '#' line for the parser.
void WriteCopiedLine(const char* text) { WritePreprocessedLine(text[0] == '@' && text[1] == '#' ? text + 1 : text); }

// ---- Names ----

// The operand up to a comment ("/*" or "//"); with stopAtBlank also up to the first blank.
std::string OperandText(const char* p, bool stopAtBlank) {
  const char* end = p;
  while (*end && !(end[0] == '/' && (end[1] == '*' || end[1] == '/')) && !(stopAtBlank && IsPpBlank(*end))) ++end;
  return std::string(p, end);
}

// "NAME value": false when the table is full.
bool DefineFromText(const char* text) {
  const char* name = SkipPpBlanks(text);
  const char* end = name;
  while (*end && !IsPpBlank(*end)) ++end;
  // "#define X" ending right after the name defines nothing, while a blank after the name is
  // enough to define X as 0.
  if (*end == 0) return true;  // no value part at all: nothing is defined
  std::string valueText = OperandText(SkipPpBlanks(end + 1), false);
  // The value is worked out once, here, and stored as a number; defining other names later does
  // not change it.
  uint32_t value = valueText.empty() ? 0 : EvaluateIoCondition(valueText.c_str());
  size_t length = static_cast<size_t>(end - name);
  if (gSymbolCount >= kMaxSymbols || gSymbolTextFill + length + 1 > kSymbolTextSize) return false;
  std::memcpy(gSymbolText + gSymbolTextFill, name, length);
  gSymbolText[gSymbolTextFill + length] = 0;
  // A name defined again gets a second entry and uses up table space; LookupIoSymbol searches from
  // the newest, so the later value wins.
  gSymbols[gSymbolCount++] = {gSymbolTextFill, value};
  gSymbolTextFill += static_cast<uint32_t>(length + 1);
  return true;
}

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A condition that failed to evaluate passes on with the defined names replaced by their values.
void WriteWithNamesReplaced(const char* line, const char* operand) {
  std::string out(line, operand);
  const char* p = operand;
  while (*p) {
    if (p[0] == '/' && (p[1] == '*' || p[1] == '/')) {
      out += p;
      break;
    }
    if (!IsNameStart(*p)) {
      out += *p++;
      continue;
    }
    // The scan must move past at least this first character, so IsIoNameDelimiter may not count
    // letters or the underscore as delimiters, or the outer loop would never end.
    const char* start = p;
    while (*p && !IsIoNameDelimiter(static_cast<uint8_t>(*p))) ++p;
    std::string name(start, p);
    bool defined = false;
    uint32_t value = LookupIoSymbol(name.c_str(), &defined);
    if (defined) {
      // The value is cut to 16 bits, so at most five digits and the NUL are written: 0x12345 comes
      // out as 9029.
      char digits[8];
      FormatToBuffer(digits, sizeof digits, "%u", value & 0xFFFF);
      out += digits;
    } else {
      out += name;
    }
  }
  WritePreprocessedLine(out.c_str());
}

// ---- Directives ----

enum class Directive { If, Ifdef, Ifndef, Elif, Else, Endif, Define, Other };

const struct {
  const char* word;
  Directive directive;
} kDirectives[] = {
    {"if", Directive::If},       {"ifdef", Directive::Ifdef}, {"ifndef", Directive::Ifndef},
    {"elif", Directive::Elif},   {"else", Directive::Else},   {"endif", Directive::Endif},
    {"define", Directive::Define},
};

// Lengths are compared first, so "if" does not match "ifdef". Case matters, and a word ends only
// at a blank, so "#if(X)" is Other.
Directive DirectiveOf(const char* word, size_t length) {
  for (const auto& row : kDirectives)
    if (std::strlen(row.word) == length && std::memcmp(row.word, word, length) == 0) return row.directive;
  return Directive::Other;
}

class Preprocessor {
 public:
  Preprocessor() {
    // Level 1 is the file outside any #if, and level 0 stands in as its enclosing level, because
    // DeadLine reads the entry below the current one.
    levels_[0] = levels_[1] = kActive;
  }
  // False when the run must stop (the error is recorded).
  bool Line(const char* line);

 private:
  bool Push(uint8_t level) {
    if (depth_ + 1 >= kLevels) {
      SetIoErrorAtLine(kIoNestingTooDeep, 0, gIn.lineNumber);
      return false;
    }
    levels_[++depth_] = level;
    return true;
  }
  void Pop() {
    // An #endif without an #if leaves the outermost level in place.
    if (depth_ > 1) --depth_;
  }
  // The level of a condition: active when nonzero, undecided when it could not be evaluated.
  static uint8_t ConditionLevel(const std::string& operand, bool* failed) {
    uint32_t v = EvaluateIoCondition(operand.c_str());
    *failed = gIoConditionError != 0;
    return *failed ? kUndecided : v ? kActive : 0;
  }
  bool LiveLine(Directive d, const char* line, const char* operand);
  bool DeadLine(Directive d, const char* line, const char* operand);

  uint8_t levels_[kLevels];
  uint32_t depth_ = 1;
};

bool Preprocessor::Line(const char* line) {
  const char* p = SkipPpBlanks(line);
  if (*p != '#') {
    // A skipped line still writes an empty one, to keep the line numbers in step.
    if (IsLive(levels_[depth_]))
      WriteCopiedLine(line);
    else
      WritePreprocessedLine("");
    return true;
  }
  const char* word = SkipPpBlanks(p + 1);
  const char* end = word;
  while (*end && !IsPpBlank(*end)) ++end;
  Directive d = DirectiveOf(word, static_cast<size_t>(end - word));
  const char* operand = *end ? end + 1 : end;
  return IsLive(levels_[depth_]) ? LiveLine(d, line, operand) : DeadLine(d, line, operand);
}

bool Preprocessor::LiveLine(Directive d, const char* line, const char* operand) {
  // Taken before the switch, since #endif pops the level whose state decides how its own line is
  // written.
  const bool undecided = levels_[depth_] & kUndecided;
  bool failed = false;
  switch (d) {
    case Directive::If:
      if (!Push(ConditionLevel(OperandText(operand, false), &failed))) return false;
      break;
    case Directive::Ifdef:
    case Directive::Ifndef: {
      bool defined = false;
      LookupIoSymbol(OperandText(operand, true).c_str(), &defined);
      // Active when the two truths agree: for #ifndef with a defined name, true against false
      // gives 0.
      if (!Push(defined == (d == Directive::Ifdef) ? kActive : 0)) return false;
      break;
    }
    case Directive::Elif:
      // The branch above was live, so kTaken stops DeadLine from reopening the group: in #if 1,
      // #elif 1, #else, the level goes from kActive to kTaken and the #else leaves it there.
      levels_[depth_] = kTaken | (ConditionLevel(OperandText(operand, false), &failed) & kUndecided);
      break;
    // Only kActive is cleared, so an undecided group stays live and both its branches reach the
    // output.
    case Directive::Else: levels_[depth_] &= ~kActive; break;
    case Directive::Endif: Pop(); break;
    case Directive::Define:
      if (!DefineFromText(operand)) {
        SetIoErrorAtLine(kIoSymbolAreaFull, 0, gIn.lineNumber);
        return false;
      }
      break;
    case Directive::Other: break;
  }
  // A condition that was evaluated is commented out. Under an undecided level, #else, #endif and
  // #define pass on as written, because the #if they belong to went to the output too, though they
  // still take effect here.
  const bool conditional = d == Directive::If || d == Directive::Elif || d == Directive::Ifdef || d == Directive::Ifndef;
  if (failed)
    WriteWithNamesReplaced(line, operand);
  else if (conditional || (d != Directive::Other && !undecided))
    WriteCommentedLine(line);
  else
    WritePreprocessedLine(line);
  return true;
}

bool Preprocessor::DeadLine(Directive d, const char* line, const char* operand) {
  uint8_t& level = levels_[depth_];
  const uint8_t enclosing = levels_[depth_ - 1];
  switch (d) {
    case Directive::If:
    case Directive::Ifdef:
    case Directive::Ifndef:
      // A conditional inside skipped text is pushed without evaluation, only so that its #endif
      // pops the right level.
      if (!Push(0)) return false;
      break;
    case Directive::Elif:
      if (level & kTaken) break;
      level = enclosing & ~kUndecided;
      if (level & kActive) {
        bool failed = false;
        level = ConditionLevel(OperandText(operand, false), &failed);
        if (failed)
          WriteWithNamesReplaced(line, operand);
        else
          WriteCommentedLine(line);
        return true;
      }
      break;
    case Directive::Else:
      if (level & kTaken) break;
      // The #else of a false #if is live when the enclosing level is; an undecided one (0x80)
      // counts as live, and the branch itself becomes plain kActive. Under a dead level it stays
      // dead.
      level = (enclosing & kUndecided) ? kActive : enclosing & ~kUndecided;
      break;
    case Directive::Endif: Pop(); break;
    case Directive::Define:
    case Directive::Other: break;
  }
  // Read afresh, since Push and Pop move depth_ and the reference above still names the old level.
  // An #endif that returns to live text is thus commented out, not blanked.
  if (IsLive(levels_[depth_]))
    WriteCommentedLine(line);
  else
    WritePreprocessedLine("");
  return true;
}

}  // namespace

host::FileHandle OpenIoPreprocessor(const char* fileName) {
  gSymbolCount = 0;
  gSymbolTextFill = 0;
  gIn.lineNumber = 0;
  gIn.reader.Restart();
  gIn.afterCr = false;
  gOut.fill = 0;
  gOut.failed = false;
  CloseIoTempFile();
  gIn.file = OpenFileHandle(IoDefinitionPath(fileName).c_str(), 0);
  if (gIn.file == host::kFileError) {
    gIn.file = host::kNoFile;
    SetIoErrorAtLine(kIoFileMissing, 0, 0);
    return host::kFileError;
  }
  gIoTempFile = host::CreateScratchFile();
  if (gIoTempFile == host::kFileError) {
    gIoTempFile = host::kNoFile;
    SetIoErrorAtLine(kIoScratchFailed, 0, 0);
    // Without a scratch file there will be no run to close the input, so it is closed here.
    CloseFileHandle(gIn.file);
    gIn.file = host::kNoFile;
    return host::kFileError;
  }
  return gIoTempFile;
}

// The two parts are joined with nothing between them, so the directory must already end in its
// separator.
std::string IoDefinitionPath(const char* fileName) { return std::string(gExeDirectory) + fileName; }

bool DefineIoSymbol(const char* text) { return DefineFromText(text); }

bool RunIoPreprocessor() {
  Preprocessor run;
  bool ok = true;
  while (ok && ReadLine()) {
    if (gIn.lineTooLong) {
      SetIoErrorAtLine(kIoLineTooLong, 0, gIn.lineNumber);
      ok = false;
      break;
    }
    ok = run.Line(gIn.line);
  }
  // Writes out the last, partly filled buffer, also after an error; only then is gOut.failed
  // final.
  FlushOutput();
  // A write failure is recorded only when the run had no error of its own.
  if (ok && gOut.failed) {
    SetIoErrorAtLine(kIoScratchFailed, 0, 0);
    ok = false;
  }
  CloseFileHandle(gIn.file);
  gIn.file = host::kNoFile;
  SeekFileHandle(gIoTempFile, 0, 0);
  return ok;
}

// OpenIoPreprocessor calls this as well, so a new load drops the scratch file of the one before.
void CloseIoTempFile() {
  if (gIoTempFile > 0) CloseFileHandle(gIoTempFile);
  gIoTempFile = host::kNoFile;
}

// An unknown name gives 0, just like one defined as 0; only *defined tells them apart. It may be
// null when the caller does not care.
uint32_t LookupIoSymbol(const char* name, bool* defined) {
  for (uint32_t i = gSymbolCount; i-- > 0;) {
    if (std::strcmp(gSymbolText + gSymbols[i].nameOffset, name) == 0) {
      if (defined) *defined = true;
      return gSymbols[i].value;
    }
  }
  if (defined) *defined = false;
  return 0;
}
