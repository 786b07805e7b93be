#include "engine/line_editor.h"

#include <cstring>

#include "engine/command_history.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "engine/scroll_back_ring.h"
#include "engine/sjis.h"
#include "engine/text_routines.h"

int16_t gCursorColumn = -1, gCursorRow = -1;
uint16_t gCaretAtLineEnd = 1;
const char* (*gGlobalSymbolName)(int index) = nullptr;

namespace {

constexpr int kMaxLength = kLineSize - 1;
constexpr int kTabWidth = 8;
// Cells of a line whose every byte is a tab.
constexpr int kMaxCells = kMaxLength * kTabWidth;
constexpr uint8_t kHighlightColour = 4;  // colour byte for attribute 0x70

struct EditState {
  char text[kLineSize];
  int cursor = 0, end = 0;
  int maximum = kMaxLength;
  bool insert = true;
  bool browsing = false;
  bool highlighted = false;
  char prefix[kLineSize];  // of a run of recalls
  int startColumn = 0;
  char prompt[kLineSize];  // what the console line held before the edited text
  // What the console shows of the line, from the starting column.
  char shown[kMaxCells];
  int shownLength = 0;
  bool shownHighlighted = false;
};

EditState* gActive = nullptr;
// One entry of a selection list at a time, for the front end's dialog.
char gListEntry[kLineSize];

// The line being edited, for the caret; the previous one comes back when this edit ends.
class ActiveEdit {
 public:
  explicit ActiveEdit(EditState* e) : previous_(gActive) { gActive = e; }
  ~ActiveEdit() { gActive = previous_; }
  ActiveEdit(const ActiveEdit&) = delete;
  ActiveEdit& operator=(const ActiveEdit&) = delete;

 private:
  EditState* previous_;
};

int CharLength(const char* text, int at, int end) {
  return (IsSjisLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < end) ? 2 : 1;
}

int PreviousCharStart(const char* text, int at) {
  int i = 0, previous = 0;
  while (i < at) {
    previous = i;
    i += CharLength(text, i, at);
  }
  return previous;
}

// The cells of text[0, length) from the starting column, tabs expanded; the cells before the
// cursor in *cursorCells.
int Render(const EditState& e, char* out, int* cursorCells) {
  int cells = 0;
  for (int i = 0; i < e.end; ++i) {
    if (i == e.cursor) *cursorCells = cells;
    if (e.text[i] == '\t') {
      do out[cells++] = ' ';
      while ((e.startColumn + cells) % kTabWidth != 0);
    } else {
      out[cells++] = e.text[i];
    }
  }
  if (e.cursor >= e.end) *cursorCells = cells;
  return cells;
}

// Takes the shown line back to cell keep: the console, its scroll-back and the log forget the
// cells one backspace each.
void EraseShownTo(EditState& e, int keep) {
  for (int i = e.shownLength; i > keep; --i) ConsolePutChar('\b');
  e.shownLength = keep;
  int column = e.startColumn + keep;
  if (gCursorX != column) LocateCursor(column, gCursorY);
}

// Shows the line as it now is, rewriting it from the first cell that differs.
void Redraw(EditState& e, bool whole = false) {
  if (!gOutputOn) return;
  HideBlockCursor();
  static char cells[kMaxCells];
  int cursorCells = 0;
  int length = Render(e, cells, &cursorCells);
  int same = 0;
  if (!whole && e.highlighted == e.shownHighlighted && !e.highlighted) {
    int limit = length < e.shownLength ? length : e.shownLength;
    while (same < limit && cells[same] == e.shown[same]) ++same;
    // Never rewrite from the second byte of a double-byte character.
    if (same > 0 && same < length) same = PreviousCharStart(cells, same + 1);
    if (same == length && same == e.shownLength) return;
  }
  EraseShownTo(e, same);
  if (e.highlighted) {
    ConsolePutChar(0xFF);
    ConsolePutChar(kHighlightColour);
  }
  for (int i = same; i < length; ++i) ConsolePutChar(static_cast<uint8_t>(cells[i]));
  if (e.highlighted) ConsolePutChar(0xFE);
  std::memcpy(e.shown + same, cells + same, length - same);
  e.shownLength = length;
  e.shownHighlighted = e.highlighted;
}

void SetText(EditState& e, const char* text) {
  int n = static_cast<int>(std::strlen(text));
  if (n > e.maximum) n = e.maximum;
  std::memcpy(e.text, text, n);
  e.end = e.cursor = n;
}

void ClearText(EditState& e) { e.end = e.cursor = 0; }

void DeleteAt(EditState& e, int at) {
  if (at >= e.end) return;
  int n = CharLength(e.text, at, e.end);
  std::memmove(e.text + at, e.text + at + n, e.end - at - n);
  e.end -= n;
}

// Appends the rest (or the next character) of the newest history line beyond the current text.
void CopyFromPreviousLine(EditState& e, bool whole) {
  if (e.cursor != e.end) return;
  static char newest[kLineSize];
  if (!HistoryNewest(newest)) return;
  int length = static_cast<int>(std::strlen(newest));
  if (length <= e.end) return;
  int take = whole ? length - e.end : CharLength(newest, e.end, length);
  if (take > e.maximum - e.end) take = e.maximum - e.end;
  std::memcpy(e.text + e.end, newest + e.end, take);
  e.end += take;
  e.cursor = e.end;
}

void RecallLine(EditState& e, int direction) {
  if (e.highlighted) ClearText(e);
  bool fromNewest = !e.browsing;
  if (!e.browsing) {
    std::memcpy(e.prefix, e.text, e.end);
    e.prefix[e.end] = 0;
    e.browsing = true;
    HistoryBrowseFromNewest();
  } else {
    fromNewest = HistoryBrowsingAtNewest();
  }
  static char line[kLineSize];
  int found = HistoryRecall(e.prefix, line, direction);
  if (!found && !fromNewest) {
    HistoryBrowseFromNewest();
    found = HistoryRecall(e.prefix, line, direction);
  }
  if (found) SetText(e, line);
}

bool IsSymbolWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '?' || c == '*';
}

// What of a symbol name a pattern is compared with: a leading underscore counts only when the
// pattern begins with one too.
const char* ComparedName(const char* pattern, const char* name) {
  return *name == '_' && *pattern != '_' ? name + 1 : name;
}

// Walks the lines of a selection list: history lines that begin with pattern, oldest first, or
// global symbols that match it. Each entry goes to gListEntry; visit returns false to stop.
template <class Visit>
void ForEachListEntry(bool history, const char* pattern, Visit visit) {
  if (history) {
    HistoryBrowseFromNewest();
    while (HistoryRecall(pattern, gListEntry, 0))
      if (!visit()) return;
    return;
  }
  if (!gGlobalSymbolName) return;
  for (int i = 0; const char* name = gGlobalSymbolName(i); ++i) {
    if (!SymbolNameMatches(pattern, name)) continue;
    name = ComparedName(pattern, name);  // the name as the line can use it
    size_t n = std::strlen(name);
    if (n > kMaxLength) n = kMaxLength;
    std::memcpy(gListEntry, name, n);
    gListEntry[n] = 0;
    if (!visit()) return;
  }
}

// Hands the matching entries to the front end's selection dialog, one per resume. True with
// the chosen text in gListEntry.
bool ChooseFromList(bool history, const char* pattern) {
  int count = 0;
  ForEachListEntry(history, pattern, [&] { return ++count < 0x7FFF; });
  if (count == 0) {
    ReportStatus(1, 1);
    return false;
  }
  HideBlockCursor();
  UpdateCaret();
  gRequestCode = REQ_HISTORY_DIALOG;
  gRequestArg1 = history ? 1 : 0;
  gRequestArg2 = count;
  gRequestArg3 = reinterpret_cast<intptr_t>(gListEntry);
  YieldToGui();
  int delivered = 0;
  ForEachListEntry(history, pattern, [&] {
    YieldToGui();
    return ++delivered < count;
  });
  if (gRequestArg3 == 0) return false;
  gListEntry[kMaxLength] = 0;
  return true;
}

void ListHistory(EditState& e) {
  static char pattern[kLineSize];
  std::memcpy(pattern, e.text, e.end);
  pattern[e.end] = 0;
  if (ChooseFromList(true, pattern)) SetText(e, gListEntry);
}

void CompleteSymbolAtEnd(EditState& e) {
  int start = e.end;
  while (start > 0 && IsSymbolWordChar(e.text[start - 1])) --start;
  while (start < e.end && e.text[start] == '?') ++start;  // the ? command, not a wildcard
  if (start == e.end) {
    ReportStatus(1, 1);
    return;
  }
  static char pattern[kLineSize + 1];
  std::memcpy(pattern, e.text + start, e.end - start);
  std::strcpy(pattern + (e.end - start), "*");
  if (!ChooseFromList(false, pattern)) return;
  int n = static_cast<int>(std::strlen(gListEntry));
  if (n > e.maximum - start) n = e.maximum - start;
  std::memcpy(e.text + start, gListEntry, n);
  e.end = e.cursor = start + n;
}

void RunLetter(EditState& e, char letter) {
  switch (letter) {
    case 'u': RecallLine(e, 1); break;
    case 'n': RecallLine(e, 0); break;
    case 'r':
      if (e.cursor == e.end)
        CopyFromPreviousLine(e, false);
      else
        e.cursor += CharLength(e.text, e.cursor, e.end);
      break;
    case 'l':
      if (e.cursor > 0) e.cursor = PreviousCharStart(e.text, e.cursor);
      break;
    case 'i': e.insert = !e.insert; break;
    case 'f':
      if (e.cursor == e.end)
        CopyFromPreviousLine(e, true);
      else
        e.cursor = e.end;
      break;
    case 'a': e.cursor = 0; break;
    case 'd': DeleteAt(e, e.cursor); break;
    case 'c': CopyFromPreviousLine(e, true); break;
    case '1': CopyFromPreviousLine(e, false); break;
    case 'C': ClearText(e); break;
    case 'A':
      HistoryClear();
      ClearText(e);
      break;
    case 'h':
    case 'H':
      if (e.highlighted) {
        // A starting text offered for editing: the list is not for it, the line is given up.
        std::strcpy(gQueueBuffer, "\x1b");
        gQueuedInput = gQueueBuffer;
        ClearText(e);
      } else if (letter == 'h') {
        ListHistory(e);
      } else {
        CompleteSymbolAtEnd(e);
      }
      break;
    default: break;
  }
  if (e.end > e.maximum) e.end = e.maximum;
  if (e.cursor > e.end) e.cursor = e.end;
}

// Enter on a line "!text" or "!!": the history line it names is shown for editing.
bool RecallByBang(EditState& e) {
  if (e.end < 2 || e.text[0] != '!' || static_cast<uint8_t>(e.text[1]) <= ' ') return false;
  e.browsing = false;
  if (e.end == 2 && e.text[1] == '!') {
    ClearText(e);
    CopyFromPreviousLine(e, true);
    return true;
  }
  static char prefix[kLineSize], line[kLineSize];
  std::memcpy(prefix, e.text + 1, e.end - 1);
  prefix[e.end - 1] = 0;
  HistoryBrowseFromNewest();
  if (HistoryRecall(prefix, line, 1))
    SetText(e, line);
  else
    ReportStatus(1, 1);
  return true;
}

int AcceptLine(EditState& e, char* buffer, bool remember) {
  e.text[e.end] = 0;
  std::memcpy(buffer, e.text, e.end + 1);
  if (remember) HistoryAdd(e.text);
  return 1;
}

// A printable character or tab: appended, inserted or overwriting.
void TypeCharacter(EditState& e, uint8_t c) {
  e.browsing = false;
  if (e.cursor < e.end && !e.insert) DeleteAt(e, e.cursor);
  std::memmove(e.text + e.cursor + 1, e.text + e.cursor, e.end - e.cursor);
  e.text[e.cursor++] = static_cast<char>(c);
  ++e.end;
}

// The line is typed from the cursor, after what the console's live line holds.
void TakeStart(EditState& e) {
  e.startColumn = gCursorX;
  if (GetScrollBackLine(ScrollBackLineCount() + 1, e.prompt, sizeof e.prompt) < 0) e.prompt[0] = 0;
}

}  // namespace

int EditLine(char* buffer, int maximum, int flags) {
  EditState e;
  e.maximum = maximum < 1 ? 1 : (maximum > kMaxLength ? kMaxLength : maximum);
  TakeStart(e);
  if (flags & 1) {
    SetText(e, buffer);
    e.highlighted = true;
  }
  ActiveEdit active(&e);
  bool whole = false;
  for (;;) {
    Redraw(e, whole);
    whole = false;
    uint8_t key = WaitKeyWithCaret();
    bool wasHighlighted = e.highlighted;
    if (key == '\b') {
      if (e.cursor > 0) {
        e.cursor = PreviousCharStart(e.text, e.cursor);
        DeleteAt(e, e.cursor);
      }
    } else if (key == '\r') {
      if (!RecallByBang(e)) {
        e.highlighted = false;
        Redraw(e);
        return AcceptLine(e, buffer, true);
      }
    } else if (key == 27) {
      uint8_t letter = gKeyEvent.commandLetter;
      if (letter) {
        RunLetter(e, static_cast<char>(letter));
      } else if (!(flags & 0x80)) {
        EraseShownTo(e, 0);
        buffer[0] = 0;
        return 0;
      }
    } else if (key == 255) {
      whole = true;
    } else if (key >= 32 || key == '\t') {
      if (wasHighlighted) ClearText(e);
      if (e.end < e.maximum || (!e.insert && e.cursor < e.end)) TypeCharacter(e, key);
      // A line that has reached its maximum is taken at once.
      if (e.end >= e.maximum) {
        e.highlighted = false;
        Redraw(e);
        return AcceptLine(e, buffer, false);
      }
    }
    e.highlighted = false;
  }
}

void ReadCommandLineEdit(char* buffer) {
  gKeyMode = 1;
  while (!EditLine(buffer, kMaxLength, 0x80)) {
  }
  gKeyMode = 0;
  HideBlockCursor();
}

void RestartEditedLine() {
  if (!gActive) return;
  TakeStart(*gActive);
  gActive->shownLength = 0;
  Redraw(*gActive, true);
}

void PromptEditedLineAgain() {
  if (!gActive || gKeyMode != 1) return;
  if (gLastCharWritten != '\n') ConsolePutChar('\n');
  ConsolePutString(gActive->prompt);
  RestartEditedLine();
}

void UpdateCaret() {
  int codeColumn = 0, codeRow = 0;
  if (gEngineSeams.codeCursorCell && gEngineSeams.codeCursorCell(&codeColumn, &codeRow)) {
    HideBlockCursor();
    gCaretAtLineEnd = 1;
    SetCaretPosition(codeColumn, codeRow);
    return;
  }
  if (!gActive) {
    gCaretAtLineEnd = 1;
    SetCaretPosition(gCursorX, gCursorY);
    return;
  }
  static char cells[kMaxCells];
  int cursorCells = 0;
  Render(*gActive, cells, &cursorCells);
  bool shiftHeld = (gKeyEvent.shift & kShiftBit) != 0;
  gCaretAtLineEnd = !shiftHeld && gActive->cursor >= gActive->end;
  int column = gActive->startColumn + cursorCells;
  SetCaretPosition(column, gCursorY);
  // Inside the text (or with Shift held) the character under the cursor is shown as a block.
  if (gCaretAtLineEnd)
    HideBlockCursor();
  else
    ShowBlockCursor(column, gCursorY);
}

void SetCaretPosition(int column, int row) {
  gCursorColumn = static_cast<int16_t>(column);
  gCursorRow = static_cast<int16_t>(row);
  if (gInConsole && gEngineSeams.pollTargetAtCaret) gEngineSeams.pollTargetAtCaret();
}

void ClearCaretPosition() { SetCaretPosition(-1, -1); }

bool SymbolNameMatches(const char* pattern, const char* name) {
  name = ComparedName(pattern, name);
  // Greedy match with one backtrack point for the last "*".
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && UpperAscii(*pattern) == UpperAscii(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}
