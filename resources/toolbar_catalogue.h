// The buttons the tool bar can hold, in the order the tool-bar editor lists them, and the tool
// bar its Reset gives. Entries are command ids; -1 is a separator, -2 ends a list.
#pragma once
#include <cstdint>

namespace resources {

constexpr int16_t kToolBarSeparator = -1;
constexpr int16_t kToolBarEnd = -2;
// A button's label is string (command id + kToolBarLabelBase); its description string (command id).
constexpr int kToolBarLabelBase = 1000;
// The separator's label and description.
constexpr int kStrSeparatorLabel = 998, kStrSeparatorDescription = 999;

// Ends with kToolBarEnd.
extern const int16_t kToolBarCatalogue[];
extern const int16_t kDefaultToolBar[];
// True for a separator and for every button of the catalogue.
bool IsToolBarEntry(int32_t id);

}  // namespace resources
