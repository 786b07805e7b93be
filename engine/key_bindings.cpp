#include "engine/key_bindings.h"

#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/messages.h"
#include "engine/scroll_back_ring.h"
#include "engine/startup_options.h"

KeyActionSeams gKeyActionSeams;

namespace {

// Actions of the key codes: index n - 1 for function-key number n.
struct KeyCodeRow {
  uint8_t plain, ctrl, shift;
};
constexpr KeyCodeRow kKeyCodeActions[20] = {
    {17, 0, 68},  {16, 0, 69},  {1, 71, 70},  {2, 2, 2},    {18, 35, 3},   // PgDn PgUp Ins Del Up
    {23, 36, 7},  {24, 37, 6},  {25, 58, 4},  {29, 30, 30}, {34, 34, 34},  // Left Right Down Home End
    {38, 59, 63}, {13, 21, 64}, {40, 31, 9},  {41, 32, 8},  {42, 60, 5},   // F1-F5
    {11, 11, 67}, {43, 27, 65}, {44, 26, 66}, {45, 22, 48}, {46, 33, 47},  // F6-F10
};

// Ctrl-A ... Ctrl-Z; 0: the character itself is delivered.
constexpr uint8_t kControlActions[26] = {
    10, 21, 17, 24, 18, 19, 22, 0, 11, 12, 0, 20, 0,  // A-M
    0,  13, 14, 15, 16, 23, 0,  65, 26, 27, 25, 0, 28,  // N-Z
};
// With -TVEXO, Ctrl-E and Ctrl-X move through the history like the cursor keys.
constexpr uint8_t kTvexoCtrlE = 62, kTvexoCtrlX = 61;

constexpr uint8_t kCtrlDigitActions[10] = {50, 51, 52, 53, 39, 54, 55, 56, 57, 0};

// What an action does, as flags of its row.
enum : uint16_t {
  kView = 1 << 0,            // offered to the views first (KeyActionSeams::viewAction)
  kLetterNeedsChar = 1 << 1, // the letter only for a key that came with a character, else beep
  kNoLetterWithPrefix = 1 << 2,
  kRequestNeedsPrefix = 1 << 3,
  kRefusedWhileRunning = 1 << 4,
  kSetsPrefix = 1 << 5,
  kCannotInspect = 1 << 6,   // status "cannot inspect" when no view takes it
  kRun = 1 << 7,             // ExecuteRunRequest with the row's argument
  kBeepOtherwise = 1 << 8,
  kScrolls = 1 << 9,         // without the code view's cursor bar: browses the command window
};

struct KeyActionRow {
  char letter;       // editor command letter, 0 none
  uint16_t flags;
  uint16_t request;  // REQ_..., 0 none
  int16_t argument;  // of the request or the run
};

constexpr KeyActionRow kNothing = {0, 0, REQ_NONE, 0};
constexpr KeyActionRow L(char letter) { return {letter, 0, REQ_NONE, 0}; }
constexpr KeyActionRow V(char letter = 0, uint16_t flags = 0) { return {letter, static_cast<uint16_t>(kView | flags), REQ_NONE, 0}; }
constexpr KeyActionRow Q(RequestCode r, int16_t arg = 0, uint16_t flags = 0) { return {0, flags, r, arg}; }
constexpr KeyActionRow Run(int16_t kind) { return {0, kRun, REQ_NONE, kind}; }

const KeyActionRow kKeyActions[kKeyActionCount] = {
    kNothing,                                      // 0
    L('i'), L('d'), L('u'), L('n'), L('f'),        // 1-5
    L('r'), L('l'), L('a'), L('c'),                // 6-9
    V('a'),                                        // 10 word left in the source view
    V(0, kCannotInspect),                          // 11 inspect the word at the cursor
    Q(REQ_RELOAD_LAYOUT, 0, kRequestNeedsPrefix),  // 12
    Q(REQ_CYCLE_WINDOW, 0),                        // 13
    Q(REQ_SCROLL_TO_PC, 0, kRequestNeedsPrefix),   // 14
    {0, kSetsPrefix, REQ_NONE, 0},                 // 15 Ctrl-Q
    V(0, kScrolls), V(0, kScrolls), V(0, kScrolls),// 16 page up, 17 page down, 18 line up
    V('f'),                                        // 19 search back / word right / column
    V(),                                           // 20 search forwards
    Q(REQ_CYCLE_WINDOW, 1),                        // 21
    V('d', kLetterNeedsChar),                      // 22 the cursor word as typed input
    V('l'), V('r'),                                // 23, 24 source cursor left, right
    V(0, kScrolls),                                // 25 line down
    V('i', kLetterNeedsChar | kRefusedWhileRunning),  // 26 inspect in view mode
    V('u', kLetterNeedsChar | kNoLetterWithPrefix),// 27 watch the word at the cursor
    kNothing,                                      // 28
    V(), V(),                                      // 29 cursor bar, 30 next module
    V(0, kBeepOtherwise),                          // 31 source/disassembly at the cursor
    V(),                                           // 32 search again
    V(0, kBeepOtherwise),                          // 33 copy the word at the cursor
    Q(REQ_HELP, 0, kRefusedWhileRunning),          // 34
    kNothing, kNothing, kNothing,                  // 35-37
    V(),                                           // 38 module list
    kNothing,                                      // 39
    V(0, kBeepOtherwise),                          // 40 source/disassembly at the PC
    V(),                                           // 41 search backwards
    Run(0), Run(2), Run(3),                        // 42 go, 43 to the cursor line, 44 step
    V(),                                           // 45 breakpoint at the cursor line
    Run(4),                                        // 46 step over
    Q(REQ_OPTION_DIALOG),                          // 47
    kNothing, kNothing,                            // 48, 49
    V(),                                           // 50 end a running multi-step
    kNothing, kNothing, kNothing, kNothing,        // 51-54
    kNothing, kNothing, kNothing, kNothing,        // 55-58
    Q(REQ_TOGGLE_MAXIMIZE),                        // 59
    Run(1),                                        // 60 go to the return address
    V('n'), V('u'),                                // 61, 62 line down/up with the cursor bar
    L('1'), L('h'), L('C'), L('A'), L('H'),        // 63-67
    V(0, kBeepOtherwise), V(0, kBeepOtherwise),    // 68, 69 jump history
    Q(REQ_PASTE), Q(REQ_PAGE_COPY),                // 70, 71
};

uint8_t InjectLetter(char letter) {
  gKeyEvent.commandLetter = static_cast<uint8_t>(letter);
  return 27;
}

// The command window's browsing keys; the prefix goes to the start or the end.
struct ScrollRow {
  int action;
  void (*scroll)(bool prefix);
};
const ScrollRow kScrollRows[] = {
    {16, [](bool prefix) { ScrollViewPageUp(prefix); }},
    {17, [](bool prefix) { ScrollViewPageDown(prefix); }},
    {18, [](bool) { ScrollViewLineUp(); }},
    {25, [](bool) { ScrollViewLineDown(); }},
};

bool CodeCursorBarOn() { return gKeyActionSeams.codeCursorBarOn && gKeyActionSeams.codeCursorBarOn(); }
bool RefusedWhileRunning() { return gKeyActionSeams.refuseWhileRunning && gKeyActionSeams.refuseWhileRunning(); }

void PostRequest(uint16_t request, intptr_t argument) {
  gRequestCode = request;
  gRequestArg1 = argument;
  YieldToGui();
}

}  // namespace

int KeyCodeAction(int n, uint8_t shift) {
  if (n < 1 || n > 20) return 0;
  const KeyCodeRow& row = kKeyCodeActions[n - 1];
  if (shift & kCtrlBit) return row.ctrl;
  if (shift & kShiftBit) return row.shift;
  return row.plain;
}

int ControlCharacterAction(uint8_t c) {
  if (c >= '0' && c <= '9') return kCtrlDigitActions[c - '0'];
  if (c < 1 || c > 26) return 0;
  if (gTvexoKeys && c == 'E' - 64) return kTvexoCtrlE;
  if (gTvexoKeys && c == 'X' - 64) return kTvexoCtrlX;
  return kControlActions[c - 1];
}

uint8_t RunKeyAction(int n, bool withCharacter) {
  if (n <= 0 || n >= kKeyActionCount) return 0;
  const KeyActionRow& row = kKeyActions[n];
  bool prefix = gKeyPrefix == 3;
  if (row.flags & kSetsPrefix) {
    gKeyPrefix = 2;
    return 0;
  }
  if (row.flags & kRun) {
    WriteBesideEditedLine([&] { ExecuteRunRequest(row.argument); });
    return 0;
  }
  if (row.request != REQ_NONE) {
    if ((row.flags & kRequestNeedsPrefix) && !prefix) return 0;
    if ((row.flags & kRefusedWhileRunning) && RefusedWhileRunning()) return 0;
    PostRequest(row.request, row.request == REQ_HELP ? gHelpContext : row.argument);
    return 0;
  }
  if ((row.flags & kScrolls) && !CodeCursorBarOn()) {
    for (const ScrollRow& r : kScrollRows)
      if (r.action == n) r.scroll(prefix);
    return 0;
  }
  if ((row.flags & kView) && gKeyActionSeams.viewAction) {
    int key = gKeyActionSeams.viewAction(n, prefix, withCharacter);
    if (key >= 0) return static_cast<uint8_t>(key);
  }
  if (row.flags & kCannotInspect) {
    ReportStatus(2, 1);
    return 0;
  }
  if (row.letter) {
    if ((row.flags & kLetterNeedsChar) && !withCharacter) {
      Beep();
      return 0;
    }
    if ((row.flags & kNoLetterWithPrefix) && prefix) return 0;
    if ((row.flags & kRefusedWhileRunning) && RefusedWhileRunning()) return 0;
    return InjectLetter(row.letter);
  }
  if (row.flags & kBeepOtherwise) Beep();
  return 0;
}

void ExecuteRunRequest(int kind) {
  if (!gKeyActionSeams.runRequest) {
    Beep();
    return;
  }
  if (RefusedWhileRunning()) return;
  const uint16_t keyMode = gKeyMode;
  gUseMessageBox = 1;
  gKeyMode = 0;
  // The run commands read their operands at gLexPos: a key's run has none.
  gDispatchLine[0] = 0;
  gLexPos = gDispatchLine;
  gStatusHeld = 0;
  gKeyActionSeams.runRequest(kind);
  gUseMessageBox = 0;
  gKeyMode = keyMode;
}
