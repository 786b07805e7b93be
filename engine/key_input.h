// The engine's side of the key hand-over: the status word it yields with, the current key, the
// queued typed-ahead text, and the key polls.
#pragma once
#include <cstdint>

struct KeyEvent {
  uint8_t shift;          // bit 0 Shift, bit 4 Ctrl
  uint8_t code;           // key code, 0 for a character
  uint8_t character;
  uint8_t commandLetter;  // editor command injected by a key action
};

extern KeyEvent gKeyEvent;
extern const char* gQueuedInput;  // delivered as typed keys before any real key; nullptr none
extern uint16_t gKeyMode;         // 1 while the line editor waits for a line
extern uint16_t gPollNesting;

// Leaves status in gInterpreterStatus, yields, and takes the key the front end left.
// Returns 1 when a character, a key code or an event came.
int KeyHandOver(uint16_t status);
void ResetKeyPollTimer();
int TimedKeyCheck();
// A key for loops that watch for Esc or Ctrl-C while they work; 0 when none.
uint8_t ReadKey();
uint8_t PollKeyOnce();
uint8_t PollKey();
