// The Inspect view: one evaluated expression on its header row and, for a pointer, an array or a
// structure, its elements or members below, each of which can be inspected in turn (a chain of
// views, each opened from the one before), watched, viewed or changed; an array's or a pointer's
// shown index range can be chosen.
#pragma once
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <string>

#include "debuginfo/expressions/value_formatter.h"
#include "frontend/sub_window.h"

// Radix of every Inspect view's values (10 or 16).
extern uint16_t gInspectRadix;
// The last range applied: a new view of the same pointer or array starts with its line count.
extern std::string gLastRangeExpression;
extern uint32_t gLastRangeLineCount;
// At most this many views are open at once.
constexpr size_t kMaxInspectViews = 21;

class TInsWindow : public TSubWindow {
 public:
  // A view of expression, whose value line is header, with gAggregateInfo as it was left by the
  // printing of that line; its top left corner at `at` in the MDI client.
  TInsWindow(gui::UMDIClient* client, const char* title, QPoint at, const std::string& header, const std::string& expression);
  ~TInsWindow() override;

  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyF2() override {}
  void KeyF5() override { ToggleRadix(); }
  void KeyF6() override { Inspect(); }
  void KeyF7() override { Watch(); }
  void KeyF8() override { View(); }
  void KeyF9() override { Range(); }
  void KeyF10() override { Change(); }
  void EvChar(int c) override;
  void EvActivate(bool active) override;
  void EvMinimize() override;
  bool EvClose() override;

  void Inspect();
  void Watch();
  void View();
  void Range();
  void Change();
  void ToggleRadix();
  // The range dialog's text ("first,last" or one index to bring into view); non-zero done.
  int ApplyRange(const char* text);
  // The change dialog's value for the cursor element; non-zero done.
  int AssignValue(const char* text);
  // The cursor element's expression and line text (row 0: the inspected expression itself).
  void ElementText(std::string* expression, std::string* line);
  bool CanChangeElement();
  // Esc and minimise: the window this view was opened from comes to the top.
  void ActivateOwner();

  // The header is formatted anew and every row drawn again.
  void Reformat();
  // Size and place for the line count, the top left corner at `at` (MDI client) or as near as
  // the client area allows.
  void PlaceAt(QPoint at);

  const std::string& Expression() const { return expression_; }
  const AggregateInfo& Snapshot() const { return snapshot_; }
  int32_t FirstIndex() const { return firstIndex_; }

 private:
  // The element or member line of line (1-based below the header) with the child's record.
  std::string ChildLine(uint32_t line, ValueRecord* child);

  QPointer<TOVWindow> owner_;
  AggregateInfo snapshot_;
  std::string header_;  // empty: formatted anew
  std::string expression_;
  int32_t firstIndex_ = 0;
};

// A new view behind the chain, for the line and expression given; a beep when 21 are open.
// Nullptr when none was opened.
TInsWindow* OpenInspectWindow(QPoint at, const std::string& line, const std::string& expression);
// Every view of the chain shows its values anew (a radix or a value changed).
void RedrawInspectWindows();
// REQ_OPEN_INSPECT: the engine's value line and expression (third argument and result word),
// at the caret cell of the first two arguments in the active code window, or, answering
// GEV_INSPECT_AT, at the point its poster left there (MDI client).
void ServeOpenInspectRequest();
// Posts GEV_INSPECT_AT for text (queued), the view to open at `at` in the MDI client.
void PostInspectAt(QPoint at, const char* text);
