/*
 * Keeps recent entry texts in vectors, newest first, cutting each text before it is compared or
 * stored.
 */
#include "frontend/combo_history.h"

#include <algorithm>

#include "engine/text_routines.h"

ComboHistory gComboHistories[kComboHistoryCount];

void ResetComboHistories() {
  for (ComboHistory& h : gComboHistories) h = {};
}

std::string PushComboHistory(ComboHistory& history, const std::string& text) {
  char cut[kComboTextSize];
  CopyWholeCharacters(cut, sizeof cut, text.c_str());
  std::vector<std::string>& e = history.entries;
  e.erase(std::remove(e.begin(), e.end(), std::string(cut)), e.end());
  // Cutting to 29 entries first keeps the insert within 30.
  if (e.size() >= kComboHistoryEntries) e.resize(kComboHistoryEntries - 1);
  e.insert(e.begin(), cut);
  history.current = cut;
  return cut;
}
