/*
 * Stores lines in a ring of N bytes, each closed by a NUL, and recalls them by prefix. No index of
 * lines is kept: ListLines rebuilds the start positions from oldest to write for each lookup and
 * checks the ring as it goes. HistoryAdd overwrites whole lines from the oldest end when space
 * runs out. A browse position equal to write stands for the live end, past the newest line.
 */
#include "engine/command_history.h"

#include <cstring>

#include "engine/engine_state.h"

HistoryRing gHistory;

namespace {

constexpr int N = kHistoryRingSize;
constexpr int kMaxLines = N / 2;  // every line takes at least one byte and its NUL
constexpr int kMaxLineLength = kLineSize - 1;

// The second % is needed because C++ keeps the sign: -1 becomes N - 1.
int16_t Wrap(int position) { return static_cast<int16_t>(((position % N) + N) % N); }

// Start positions of the lines from the oldest to the newest; false when the ring is not sound.
bool ListLines(const HistoryRing& ring, int16_t* starts, int* count) {
  *count = 0;
  if (!ring.nonEmpty) return true;
  int used = Wrap(ring.write - ring.oldest);
  // Equal positions in a ring that is not empty mean it is full.
  if (used == 0) used = N;
  int lineStart = ring.oldest, lineLength = 0;
  for (int i = 0; i < used; ++i) {
    int position = Wrap(ring.oldest + i);
    if (ring.bytes[position] != 0) {
      ++lineLength;
      continue;
    }
    // An empty line, an overlong one or one too many marks the ring as unsound; the count test
    // also keeps starts within its kMaxLines entries.
    if (lineLength == 0 || lineLength > kMaxLineLength || *count >= kMaxLines) return false;
    starts[(*count)++] = static_cast<int16_t>(lineStart);
    lineStart = Wrap(position + 1);
    lineLength = 0;
  }
  return lineLength == 0;
}

// The NUL that ends a stored line differs from any prefix character, so the comparison cannot run
// into the next line. An empty prefix matches every line.
bool LineHasPrefix(int start, const char* prefix) {
  for (int i = 0; prefix[i]; ++i)
    if (gHistory.bytes[Wrap(start + i)] != static_cast<uint8_t>(prefix[i])) return false;
  return true;
}

// The destination must hold kLineSize bytes, the NUL included.
void CopyLine(int start, char* destination) {
  int i = 0;
  for (; i < kMaxLineLength; ++i) {
    uint8_t c = gHistory.bytes[Wrap(start + i)];
    if (c == 0) break;
    destination[i] = static_cast<char>(c);
  }
  destination[i] = 0;
}

bool LineEquals(int start, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (gHistory.bytes[Wrap(start + static_cast<int>(i))] != static_cast<uint8_t>(text[i])) return false;
  // Without this test "ab" would count as equal to a stored "abc".
  return gHistory.bytes[Wrap(start + static_cast<int>(length))] == 0;
}

void DropOldestLine() {
  // The bound ends the loop even if the ring holds no NUL.
  for (int i = 0; i < N; ++i) {
    bool end = gHistory.bytes[gHistory.oldest] == 0;
    gHistory.oldest = Wrap(gHistory.oldest + 1);
    if (end) return;
  }
}

// Index of the line that starts at the browse position; count when it is no line start.
int BrowseIndex(const int16_t* starts, int count) {
  if (gHistory.browse == gHistory.write) return count;
  for (int i = 0; i < count; ++i)
    if (starts[i] == gHistory.browse) return i;
  return count;
}

}  // namespace

void HistoryClear() {
  gHistory.write = gHistory.oldest = gHistory.browse = gHistory.nonEmpty = 0;
}

void HistoryAdd(const char* line) {
  if (!line || !*line) return;
  size_t length = std::strlen(line);
  if (length > static_cast<size_t>(kMaxLineLength)) length = kMaxLineLength;
  int16_t starts[kMaxLines];
  int count = 0;
  // A repeat of the newest line is not stored again; an overlong line is compared in its shortened
  // form.
  if (ListLines(gHistory, starts, &count) && count > 0 && LineEquals(starts[count - 1], line, length)) return;
  for (size_t i = 0; i <= length; ++i) {
    // The write position has caught up with the oldest line, which is dropped whole so that oldest
    // stays at a line start. In an empty ring the two are equal as well, hence the nonEmpty test.
    if (gHistory.nonEmpty && gHistory.write == gHistory.oldest) DropOldestLine();
    gHistory.bytes[gHistory.write] = i < length ? static_cast<uint8_t>(line[i]) : 0;
    gHistory.write = Wrap(gHistory.write + 1);
  }
  gHistory.nonEmpty = 1;
}

int HistoryRecall(const char* prefix, char* destination, int direction) {
  int16_t starts[kMaxLines];
  int count = 0;
  if (!ListLines(gHistory, starts, &count) || count == 0) return 0;
  int at = BrowseIndex(starts, count);
  // Older (1): from the oldest line the search goes round to the newest. Newer: from the live
  // end it begins at the oldest.
  int step = direction == 1 ? -1 : 1;
  int first = direction == 1 ? ((at == 0 || at == count) ? count : at) - 1 : (at == count ? 0 : at + 1);
  for (int i = first; i >= 0 && i < count; i += step) {
    if (LineHasPrefix(starts[i], prefix)) {
      gHistory.browse = starts[i];
      CopyLine(starts[i], destination);
      return 1;
    }
  }
  return 0;
}

void HistoryBrowseFromNewest() { gHistory.browse = gHistory.write; }

bool HistoryBrowsingAtNewest() { return gHistory.browse == gHistory.write; }

bool HistoryNewest(char* destination) {
  int16_t starts[kMaxLines];
  int count = 0;
  if (!ListLines(gHistory, starts, &count) || count == 0) return false;
  CopyLine(starts[count - 1], destination);
  return true;
}

bool HistoryRingIsSound(const HistoryRing& ring) {
  // The positions are checked first because ListLines uses them as they are. Browse is not
  // checked: BrowseIndex treats a position that starts no line as the live end.
  if (ring.write < 0 || ring.write >= N || ring.oldest < 0 || ring.oldest >= N) return false;
  int16_t starts[kMaxLines];
  int count = 0;
  return ListLines(ring, starts, &count);
}
