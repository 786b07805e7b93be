// The histories of the dialogs' entry fields: each keeps at most 30 texts, newest first, and the
// text its field shows when a dialog opens. One history serves every dialog of its kind.
#pragma once
#include <string>
#include <vector>

struct ComboHistory {
  std::vector<std::string> entries;
  std::string current;
};

constexpr int kComboHistoryEntries = 30;
constexpr int kComboTextSize = 30;  // a field holds 29 bytes

// The six shared histories; the fifth has no dialog of its own.
enum ComboHistoryIndex { kChangeHistory = 0, kRangeHistory = 1, kExpressionHistory = 2, kBreakHistory = 3,
                         kFindHistory = 5, kComboHistoryCount = 6 };
extern ComboHistory gComboHistories[kComboHistoryCount];

// The frame's first paint: every history starts empty.
void ResetComboHistories();
// text (at most 29 bytes, whole characters) at the top of history, an equal entry removed, the
// 31st dropped; it becomes the current text. Returns the text as kept.
std::string PushComboHistory(ComboHistory& history, const std::string& text);
