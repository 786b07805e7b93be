// The engine's side of the key hand-over: the status word it yields with, the current key, the
// queued typed-ahead text, the key polls that turn keys into key actions, and the ten key
// strings typed by Shift+Ctrl+F1-F10.
#pragma once
#include <cstdint>

struct KeyEvent {
  uint8_t shift;          // bit 0 Shift, bit 4 Ctrl
  uint8_t code;           // key code, 0 for a character
  uint8_t character;
  uint8_t commandLetter;  // editor command injected by a key action
};

constexpr uint8_t kShiftBit = 0x01;
constexpr uint8_t kCtrlBit = 0x10;

// Key codes of the front end.
enum KeyCode : uint8_t {
  KEY_PAGE_DOWN = 54, KEY_PAGE_UP = 55, KEY_INSERT = 56, KEY_DELETE = 57, KEY_UP = 58,
  KEY_LEFT = 59, KEY_RIGHT = 60, KEY_DOWN = 61, KEY_HOME = 62, KEY_END = 63,
  KEY_F1 = 98, KEY_F10 = 107,
};

extern KeyEvent gKeyEvent;
extern const char* gQueuedInput;  // delivered as typed keys before any real key; nullptr none
constexpr int kQueueBufferSize = 1024;
extern char gQueueBuffer[kQueueBufferSize];  // receives the key strings
extern uint16_t gKeyMode;         // 1 while the line editor waits for a line
extern uint16_t gPollNesting;
extern uint16_t gKeyPrefix;       // 2 after Ctrl-Q; the next key action sees 3
extern uint16_t gKeyHint;         // legend last posted: 0 plain, 10 Ctrl, 20 Shift, 0x8000 both

// Leaves status in gInterpreterStatus, yields, and takes the key the front end left. An idle
// wait (status 1) first lets go of the source files and has the History view rebuilt after a
// run. Returns 1 when a character, a key code or an event came.
int KeyHandOver(uint16_t status);
// After a yield: the front end's quit, when it came, ends the engine here (saving its settings),
// whatever the engine waited on; a wait that dropped the event would lose them.
void TakeQuitEvent();
// Start-up: nothing queued, no prefix or legend, key strings empty, key mode 0.
void ResetKeyInput();
void ResetKeyPollTimer();
int TimedKeyCheck();
// A key for loops that watch for Esc or Ctrl-C while they work; 0 when none.
uint8_t ReadKey();
uint8_t PollKeyOnce();
// The one key poll: a character (27 with gKeyEvent.commandLetter set when a key action asks the
// line editor for one of its commands) or 0.
uint8_t PollKey();
// 1-10 for PgDn ... End, 11-20 for F1-F10, 0 for any other code.
int GetFunctionKeyNumber(uint8_t code);

// Key strings 0-9 (typed by Shift+Ctrl+F1 ... F10). A text longer than the queue buffer is cut
// at a character boundary.
constexpr int kKeyStringCount = 10;
const char* KeyStringText(int index);
void SetKeyString(int index, const char* text);
void ClearKeyStrings();
// Types key string index as if typed; nothing for an empty string.
void QueueKeyString(int index);

// Status-bar legend of the function keys for the held shift keys.
void PostStatusHint();
