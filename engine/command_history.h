// The command history: a ring of whole NUL-terminated lines. A line that does not fit pushes out
// the oldest lines, never a part of one.
#pragma once
#include <cstdint>

constexpr int kHistoryRingSize = 1400;

struct HistoryRing {
  int16_t write;     // next free byte
  int16_t oldest;    // start of the oldest line
  int16_t browse;    // start of the line last recalled
  int16_t nonEmpty;  // the ring holds lines
  uint8_t bytes[kHistoryRingSize];
};
extern HistoryRing gHistory;

void HistoryClear();
// Appends a non-empty line (at most 1023 bytes are kept) unless it equals the newest line.
void HistoryAdd(const char* line);
// direction 1 older, 0 newer: the next line from the browse position that begins with prefix is
// copied to destination (1024 bytes) and becomes the browse position. 0 when there is none.
int HistoryRecall(const char* prefix, char* destination, int direction);
// The browse position goes to the write position (a new run of recalls starts there).
void HistoryBrowseFromNewest();
bool HistoryBrowsingAtNewest();
// The newest line, or nullptr when the ring is empty (copied into destination, 1024 bytes).
bool HistoryNewest(char* destination);

// Checks positions and lines of a ring read from a file: positions inside the ring, and, when it
// holds lines, every line from the oldest position to the write position non-empty, ended by
// its NUL and at most 1023 bytes long.
bool HistoryRingIsSound(const HistoryRing& ring);
