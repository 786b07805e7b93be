/*
 * Loads the definition file into a tree of nodes, maps the visible lines of that tree to nodes,
 * and moves register values to and from the target. A load runs the preprocessor into a scratch
 * file and parses that; selecting a register later seeks back into the same file and parses its
 * details, so the scratch file must stay open until IoCloseDefinitions. Work that may abort runs
 * under Guarded, and its result variables are preset to what an abort should report.
 */
#include "ioview/io_library.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/sjis.h"
#include "ioview/io_error.h"
#include "ioview/io_lexer.h"
#include "ioview/io_parser.h"
#include "ioview/io_preprocessor.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_options.h"
#include "target/probe/registers.h"

IoNode CurrentIoRegister = {};

namespace {

constexpr uint16_t kMode256MFlag = 0x80;  // of gProbeIoFlags

// Doubles as the index of the first node, since nodes count from 1; at 0 the walks find nothing.
uint32_t gRoot = 0;  // 1 after a successful load
char gTextField[kIoTextFieldSize + 1] = "12345678";

// The work under a recovery point of its own, the error word saved and cleared around it.
// False when an abort cut it short.
template <class Work>
bool Guarded(Work&& work) {
  // The caller's error flag is put back whether or not the work completed, so code that wants this
  // work's errors must look at gErrorFlag inside the region.
  const int16_t saved = gErrorFlag;
  gErrorFlag = 0;
  const bool completed = RunGuardedRegion(AfterAbort::Skip, work);
  gErrorFlag = saved;
  return completed;
}

// The back link of a node leads to its previous sibling or, for a first child, its parent.
uint32_t ParentOf(uint32_t index) {
  for (;;) {
    const uint32_t back = IoGetNode(index)->back;
    // If the back node's next is this node, it is a previous sibling and the search steps on;
    // otherwise it is the parent. The result is 0 at the top level.
    if (!back || IoGetNode(back)->next != index) return back;
    index = back;
  }
}

// Visits the visible nodes in order with their lines (from 1) until visit returns true; the
// number of lines visited.
template <class Visit>
int WalkVisibleLines(Visit&& visit) {
  int line = 0;
  for (uint32_t index = gRoot; index;) {
    const IoNode* node = IoGetNode(index);
    if (visit(index, ++line)) return line;
    // Only an open group with members is entered; a collapsed one counts as a single line.
    if ((node->flags & kIoGroup) && !node->collapsed && node->firstChild) {
      index = node->firstChild;
      continue;
    }
    while (index && !IoGetNode(index)->next) index = ParentOf(index);
    // The climb above stopped at the nearest node with a next sibling, or at 0 after the last
    // line, which ends the walk.
    if (index) index = IoGetNode(index)->next;
  }
  return line;
}

int CountVisibleLines() {
  return WalkVisibleLines([](uint32_t, int) { return false; });
}

uint32_t NodeIndexAtLine(int line) {
  // Stays 0 when the line lies outside the visible tree.
  uint32_t found = 0;
  WalkVisibleLines([&](uint32_t index, int at) {
    if (at != line) return false;
    found = index;
    return true;
  });
  return found;
}

bool IsTreeNode(uint32_t index) { return gRoot && index >= 1 && index <= gIoNodeCount; }

int LoadIoDefinitions() {
  ClearIoError();
  gIoReportLines = 0;
  // Cleared before anything can fail, so an unsuccessful load leaves an empty tree and not a mix
  // of old and new nodes.
  gRoot = 0;
  ResetIoStrings();
  ResetIoNodes();
  if (OpenIoPreprocessor(IoDefinitionFileName()) == host::kFileError) return 0;
  char cpu[32];
  // The code is padded to four digits: 12 gives "CPUID_0012 1".
  FormatToBuffer(cpu, sizeof cpu, "CPUID_%04u 1", gTargetTypeCode);
  for (const char* name : {"ZO85R 1", static_cast<const char*>(cpu), (gProbeIoFlags & kMode256MFlag) ? "MODE256M 1" : "MODE256M 0"})
    DefineIoSymbol(name);
  if (!RunIoPreprocessor()) return 0;
  // The preprocessor has just written new contents; without this the lexer could go on with
  // buffered bytes of the previous scratch file.
  EmptyIoLexerBuffer();
  if (!ParseIoFile()) return 0;
  gRoot = 1;
  return CountVisibleLines();
}

// The address the register is read from.
uint32_t ReadAddress(const IoNode& r) { return (r.flags & kIoHasSecondAddress) ? r.secondAddress : r.address; }

}  // namespace

int IoLoadDefinitions() {
  int lines = 0;
  Guarded([&] { lines = LoadIoDefinitions(); });
  return lines;
}

void IoCloseDefinitions() {
  CloseIoTempFile();
  gRoot = 0;
}

const char* IoDefinitionFileName() { return GetDefaultIoFileName(gTargetTypeCode); }

int IoCountLines() { return IoErrorRecorded() ? 0 : CountVisibleLines(); }

int IoRevealNode(uint32_t node, int* line) {
  *line = 0;
  if (IoErrorRecorded()) return 0;
  if (IsTreeNode(node)) {
    for (uint32_t left = node, back = IoGetNode(node)->back; back; left = back, back = IoGetNode(back)->back) {
      IoNode* above = IoGetNode(back);
      // A back node whose next is the node we came from is merely a sibling and keeps its state;
      // only true ancestors are opened.
      if (above->next != left) above->collapsed = 0;
    }
    // Has to run after the ancestors are open, since the line number depends on what is visible.
    WalkVisibleLines([&](uint32_t index, int at) {
      if (index != node) return false;
      *line = at;
      return true;
    });
  }
  return CountVisibleLines();
}

int IoExpandNode(int line) {
  if (IoNode* node = IoGetNode(NodeIndexAtLine(line))) node->collapsed = 0;
  return IoCountLines();
}

int IoCollapseNode(int line) {
  if (IoNode* node = IoGetNode(NodeIndexAtLine(line))) node->collapsed = 1;
  return IoCountLines();
}

IoNode* IoNodeAtLine(int line, uint32_t* index) {
  *index = NodeIndexAtLine(line);
  return IoGetNode(*index);
}

int IoSelectRegister(uint32_t lineOrNode, bool byNode) {
  int result = -1;
  Guarded([&] {
    const uint32_t index = byNode ? lineOrNode : NodeIndexAtLine(static_cast<int>(lineOrNode));
    IoNode* node = IsTreeNode(index) ? IoGetNode(index) : nullptr;
    if (!node || (node->flags & kIoGroup)) {
      SetIoErrorAtLine(kIoInternalError, 0, 0);
      return;
    }
    // The lexer must stand at the register's text before StartIoLexer reads the first token.
    // Passing the node's line keeps error lines those of the definition and not counted from 1.
    SeekIoLexer(node->filePosition);
    RewindIoStringsToMark();
    StartIoLexer(node->line);
    if (ParseIoDetail(node)) result = 0;
  });
  return result;
}

void IoSeekHelp(uint32_t position) {
  Guarded([&] {
    SeekIoLexer(position);
    RewindIoStringsToMark();
    // Leaves the first help token in gIoToken, where IoReadHelpText expects it.
    StartIoLexer();
  });
}

// Copies the current string, cut to size - 1 bytes, and moves on to the next. Returns 0 when a
// comma and another string follow, so the caller can call again, and 1 after the last. With size 0
// nothing is copied and the text is only stepped over.
int IoReadHelpText(char* buffer, uint32_t size) {
  int last = 1;
  Guarded([&] {
    if (size) {
      const bool isString = gIoToken.kind == kIoString;
      const uint32_t n = isString ? std::min<uint32_t>(gIoToken.length, size - 1) : 0;
      std::memcpy(buffer, gIoToken.text, n);
      buffer[n] = 0;
      if (!isString) return;
    }
    if (NextIoToken() < 0 || gIoToken.kind != ',') return;
    if (NextIoToken() == 0 && gIoToken.kind == kIoString) last = 0;
  });
  return last;
}

int IoEvaluateValue(const char* text, uint32_t* value, int radix) {
  // Preset to failure, so an abort during evaluation counts as a refused text.
  int failed = 1;
  const std::string copy(text ? text : "");
  // Saved and restored outside the guarded work, so that even after an abort gLexPos does not
  // point into the local copy.
  const char* savedLexPos = gLexPos;
  Guarded([&] {
    gLexPos = copy.c_str();
    if (radix == 16) {
      RadixScope hex(16);
      *value = EvaluateArgument();
    } else {
      *value = GetDecimalArgument();
    }
    RequireFieldEnd();
    failed = gErrorFlag ? 1 : 0;
  });
  gLexPos = savedLexPos;
  return failed;
}

uint32_t IoReadTarget(uint32_t address, uint16_t size, bool* failed) {
  uint32_t value = 0;
  bool refused = false;
  Guarded([&] {
    if (gPendingMessage) return;
    switch (size) {
      case 1: value = PeekTargetByte(address); break;
      case 2: value = PeekTargetWord(address); break;
      case 4: value = PeekTargetDword(address); break;
      default: break;
    }
    // Has to be read here, because Guarded restores the caller's flag as soon as the work ends.
    refused = gErrorFlag != 0;
  });
  if (failed) *failed = refused;
  return refused ? 0 : value;
}

void IoWriteTarget(uint32_t address, uint32_t value, uint16_t size, bool* failed) {
  bool refused = false;
  Guarded([&] {
    if (gPendingMessage) return;
    switch (size) {
      case 1: PokeTargetByte(address, static_cast<uint8_t>(value)); break;
      case 2: PokeTargetWord(address, static_cast<uint16_t>(value)); break;
      case 4: PokeTargetDword(address, value); break;
      default: break;
    }
    refused = gErrorFlag != 0;
  });
  if (failed) *failed = refused;
}

namespace {

// A value the probe would not read is not shown as one.
bool ReadIntoCurrent() {
  IoNode& r = CurrentIoRegister;
  bool failed = false;
  r.value = IoReadTarget(ReadAddress(r), r.size, &failed);
  // The value is 0 after a failed read; this flag tells it apart from a register that really holds
  // 0.
  if (failed) r.flags |= kIoValueUnknown;
  else r.flags &= static_cast<uint16_t>(~kIoValueUnknown);
  return !failed;
}

}  // namespace

bool ReadCurrentIoRegister() {
  const IoNode& r = CurrentIoRegister;
  // Counts as success without touching the target, and the stored value stays as it is.
  if (r.flags & kIoNotReadable) return true;
  return ReadIntoCurrent();
}

// Reads even a register marked kIoNotReadable.
bool ForceReadCurrentIoRegister() { return ReadIntoCurrent(); }

bool WriteCurrentIoRegister() {
  IoNode& r = CurrentIoRegister;
  bool failed = false;
  IoWriteTarget(r.address, r.value, r.size, &failed);
  if (failed) return false;
  // With a second address the value goes to both, the first one first; a failure there stops
  // before the second write. No read-back follows in this case.
  if (r.flags & kIoHasSecondAddress) {
    IoWriteTarget(r.secondAddress, r.value, r.size, &failed);
    return !failed;
  }
  // What a write-only register gives back is not its value.
  return (r.flags & kIoNotReadable) || ReadIntoCurrent();
}

uint16_t IoGetLastError(uint16_t* value, uint32_t* line) {
  *value = gIoError.value;
  *line = gIoError.line;
  return gIoError.code;
}

// The field number is ignored in both functions: there is one shared text.
void IoGetTextField(int, char buffer[kIoTextFieldSize + 1]) { std::memcpy(buffer, gTextField, sizeof gTextField); }

void IoSetTextField(int, const char* text) {
  size_t n = 0;
  while (text[n]) {
    // A double-byte character is kept whole or not at all.
    const size_t width = IsSjisLeadByte(static_cast<uint8_t>(text[n])) && text[n + 1] ? 2 : 1;
    // Stops at the first character that does not fit, which also leaves room for the terminator.
    if (n + width > kIoTextFieldSize) break;
    std::memcpy(gTextField + n, text + n, width);
    n += width;
  }
  gTextField[n] = 0;
}
