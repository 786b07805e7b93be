/*
 * Shows target memory as rows of equal units, with a cursor on one unit, and lets the user change
 * the unit type, the radix and the address or write new values. The layout lives in dump_:
 * LayOutUnits derives gap and split from it, GetLine formats a row through it, and the column
 * arithmetic of drawing, clicks and search rests on the same numbers. Changes to the layout
 * therefore go through LayOutUnits, then UpdateView, then AdjustColumns. GetLine also stores the
 * cursor unit's text, which DrawLine and CursorAddress read later.
 */
#include "frontend/memory_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/run_state.h"
#include "frontend/frame.h"
#include "frontend/project_file.h"
#include "target/memory/memory_values.h"

namespace {

// Larger than a real unit index, so the comparisons with split_ in ShiftColumns and CursorColumn
// never add the middle blank.
constexpr uint16_t kNoSplit = 0xFFFF;
constexpr uint32_t kMaxAsciiUnits = 128, kMaxIntegerUnits = 32;

bool Executing() { return (gRunState & kRunRunning) != 0; }

// Flips the 24 colour bits and drops the top byte: 0x0000FF becomes 0xFFFF00.
int32_t Complement(int32_t color) { return (~color) & 0xFFFFFF; }

// The memory-map range holding address; an empty map is the whole address space.
bool RangeOf(uint32_t address, MemoryMapEntry* range) {
  if (gMemoryMap[0].first == 0 && gMemoryMap[0].last == 0) {
    *range = {0, 0xFFFFFFFF};
    return true;
  }
  // When no range holds the address, *range keeps what the caller put there; the constructor
  // relies on this with its whole-space default.
  const MemoryMapEntry* r = FindMapRange(address);
  if (r) *range = *r;
  return r != nullptr;
}

// The last address belongs to the range, hence the 1 added: 0 to 0xFF in rows of 16 bytes is 255 /
// 16 + 1 = 16 lines. rowBytes must not be 0.
uint32_t LineCountOf(const MemoryMapEntry& range, uint32_t rowBytes) { return (range.last - range.first) / rowBytes + 1; }

struct UnitCommand {
  uint16_t id;
  uint32_t type;
};
constexpr UnitCommand kUnitCommands[] = {
    {430, kViewByte}, {431, kViewWord}, {432, kViewDword}, {433, kViewFloat}, {434, kViewDouble}, {436, kViewAscii},
};

// One action for a set of characters; EvChar takes the first entry whose string holds the key, so
// a character should stand in one entry.
struct CharAction {
  const char* characters;
  void (*action)(TMemoryWindow* view);
};
const CharAction kCharActions[] = {
    {"Bb", [](TMemoryWindow* v) { v->SetUnit(kViewByte); }},
    {"Ww", [](TMemoryWindow* v) { v->SetUnit(kViewWord); }},
    {"Dd", [](TMemoryWindow* v) { v->SetUnit(kViewDword); }},
    {"SsFf", [](TMemoryWindow* v) { v->SetUnit(kViewFloat); }},
    {"Ll", [](TMemoryWindow* v) { v->SetUnit(kViewDouble); }},
    {"Cc", [](TMemoryWindow* v) { v->SetUnit(kViewAscii); }},
    {"6Hh", [](TMemoryWindow* v) { v->SetRadix(kRadixHex); }},
    {"1", [](TMemoryWindow* v) { v->SetRadix(kRadixDecimal); }},
    {"Aa", [](TMemoryWindow* v) { v->AddressDialog(); }},
    {"Ee", [](TMemoryWindow* v) { v->EnterDataDialog(); }},
};

}  // namespace

TMemoryWindow::TMemoryWindow(gui::UMDIClient* client, uint16_t kind, const char* title) : TSubWindow(client, kind, title) {
  setObjectName("MemoryWindow");
  MemoryMapEntry range{0, 0xFFFFFFFF};
  RangeOf(gMemoryMap[0].first, &range);
  dump_.start = range.first;
  // Must come before the line count: the units per row, which the division needs, are settled
  // here.
  LayOutUnits();
  lineCount_ = LineCountOf(range, dump_.units * dump_.unitSize);

  gui::ResponseTable& c = Commands();
  for (const UnitCommand& u : kUnitCommands) {
    const uint32_t type = u.type;
    c.On(u.id, [this, type] { SetUnit(type); }, [this, type](gui::CommandEnabler& ce) {
      ce.Enable(!Executing());
      ce.SetCheck(dump_.type == type);
    });
  }
  for (DumpRadix radix : {kRadixHex, kRadixDecimal}) {
    c.On(radix == kRadixHex ? 437 : 438, [this, radix] { SetRadix(radix); }, [this, radix](gui::CommandEnabler& ce) {
      // The radix applies to the types up to kViewDword, so both commands are greyed for the
      // others.
      ce.Enable(dump_.type <= kViewDword && !Executing());
      ce.SetCheck(dump_.radix == radix);
    });
  }
  c.On(439, [this] { AddressDialog(); },
       [](gui::CommandEnabler& ce) { ce.Enable(gWindowHooks.runMemoryAddressDialog && !Executing()); });
  c.On(440, [this] { EnterDataDialog(); }, [this](gui::CommandEnabler& ce) {
    ce.Enable(gWindowHooks.runMemoryEnterDialog && !Executing() && !Ascii());
  });
}

void TMemoryWindow::LayOutUnits() {
  // Called without a buffer for the layout alone; the lines below and the callers' divisions use
  // the units, unit size and column width found in dump_ afterwards.
  GetMemoryWindowLine(nullptr, 0, 0, dump_);
  subColumns_ = static_cast<uint16_t>(dump_.units);
  gap_ = Ascii() ? 0 : 1;
  // An even number of units gets one extra blank in the middle: with 16 units the split is 8, so
  // unit 8 begins one column further right.
  split_ = !Ascii() && dump_.units % 2 == 0 ? static_cast<uint16_t>(dump_.units / 2) : kNoSplit;
}

// Counts the columns of the units scrolled off to the left. With two-character units and a gap of
// 1, first unit 3 gives 9; with the split at 8, first unit 8 gives 8 * 3 + 1 = 25, because the
// middle blank has gone too.
int TMemoryWindow::ShiftColumns() const {
  if (firstSubColumn_ == 0) return 0;
  return firstSubColumn_ * (gap_ + static_cast<int>(dump_.columnWidth)) + (split_ <= firstSubColumn_ ? 1 : 0);
}

int TMemoryWindow::CursorColumn() const {
  int column = (subColumn_ - firstSubColumn_) * (gap_ + static_cast<int>(dump_.columnWidth)) + margin_;
  // The middle blank counts only while it is on screen to the left of the cursor; once the first
  // shown unit has reached the split, ShiftColumns has already removed it.
  if (subColumn_ >= split_ && firstSubColumn_ < split_) ++column;
  // A float's text follows its raw bytes and the number field's blanks.
  if (dump_.type == kViewFloat || dump_.type == kViewDouble || dump_.type == kViewTen)
    column += static_cast<int>(dump_.unitSize) * 3 + 4;
  return column;
}

// ---- Lines ----

int TMemoryWindow::GetLine(uint16_t row, uint32_t line, std::string& text) {
  if (TSubWindow::GetLine(row, line, text)) return kLineNormal;
  // The flag says the layout may differ from the one gap_ and split_ were derived from, so they
  // are renewed before the row is formatted.
  if (dump_.changed) LayOutUnits();
  char buffer[kViewLineMax];
  GetMemoryWindowLine(buffer, sizeof buffer, line, dump_);
  if (TSubWindow::GetLine(row, line, text)) return kLineNormal;  // a message the read raised
  text = buffer;
  // A search gets the row unshifted, so match columns count from the full line; DrawLine takes the
  // shift off again.
  if (row == kSearchRow) return 0;
  if (const int shift = ShiftColumns(); shift > 0 && text.size() > margin_)
    text = text.substr(0, margin_) + (static_cast<size_t>(margin_ + shift) < text.size() ? text.substr(margin_ + static_cast<size_t>(shift)) : "");
  if (row != CursorRow()) return kLineNormal;
  const int column = CursorColumn();
  // Kept for DrawLine and CursorAddress, which therefore show the unit as it was last formatted;
  // empty when the unit lies past the end of the text.
  editCell_ = column < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(column), dump_.columnWidth) : "";
  return kLineCursor;
}

// The numbers besides the row's text that decide where DrawLine puts the cursor cell and a match.
std::array<int32_t, 4> TMemoryWindow::OwnDrawState() const {
  return {CursorColumn(), ShiftColumns(), margin_, static_cast<int32_t>(dump_.columnWidth)};
}

void TMemoryWindow::DrawLine(gui::UDC& dc, int row, const std::string& text, int attribute) {
  const int32_t* c = Layout().colors;
  DrawRowText(dc, row, text, c[0], c[1]);
  if (attribute != kLineNormal) {
    const int column = CursorColumn();
    if (active_ && column < Columns()) {
      std::string cell = editCell_;
      // Padded to the full width so that the inverted cell has the same size when its text is
      // short or empty.
      cell.resize(dump_.columnWidth, ' ');
      dc.SetBkColor(Complement(c[0]));
      dc.SetTextColor(Complement(c[1]));
      dc.TextCells(column * CharWidth(), row * LineHeight(), cell.data(), std::min<int>(static_cast<int>(cell.size()), Columns() - column));
    }
  }
  // Match lines count from 1 and rows from 0, hence the 1 added.
  if (MatchLine() == 0 || static_cast<uint32_t>(MatchLine()) != top_ + static_cast<uint32_t>(row) + 1) return;
  int column = MatchColumn();
  // The address field does not scroll sideways, so a match inside it keeps its column.
  if (column >= margin_) column -= ShiftColumns();
  DrawHit(dc, row, text, column);
}

std::string TMemoryWindow::CopyRowText(int row, std::vector<uint8_t>* attrs) {
  std::string text = TSubWindow::CopyRowText(row, attrs);
  // GetLine marks the whole cursor row with one attribute; here that mark is narrowed to the
  // columns of the cursor unit.
  if (attrs && row == CursorRow() && !attrs->empty() && (*attrs)[0] == kLineCursor) {
    // A selection or a copy shows the unit, not the row.
    std::fill(attrs->begin(), attrs->end(), kLineNormal);
    const int column = CursorColumn();
    for (int i = column; i < column + static_cast<int>(dump_.columnWidth) && i < static_cast<int>(attrs->size()); ++i)
      (*attrs)[static_cast<size_t>(i)] = kLineCursor;
  }
  return text;
}

// ---- Columns ----

bool TMemoryWindow::AdjustColumns(bool force) {
  const int unitWidth = gap_ + static_cast<int>(dump_.columnWidth);
  if (force)
    visibleUnits_ = static_cast<uint16_t>(std::clamp<int>((Columns() - margin_ - 1) / unitWidth, 1, std::max<int>(1, dump_.units)));
  // Scrolls by a third of the visible units, so the cursor's neighbours stay in view: 16 visible
  // units move by 5. At least 1, or the loops below would not end.
  const int step = std::max(visibleUnits_ / 3, 1);
  const uint16_t before = firstSubColumn_;
  while (subColumn_ < firstSubColumn_) firstSubColumn_ = static_cast<uint16_t>(firstSubColumn_ > step ? firstSubColumn_ - step : 0);
  while (subColumn_ >= firstSubColumn_ + visibleUnits_) firstSubColumn_ = static_cast<uint16_t>(firstSubColumn_ + step);
  if (firstSubColumn_ == before) return false;
  // With force the redraw is not made here; the return value tells whether the first shown unit
  // moved.
  if (!force) UpdateView(false);
  return true;
}

void TMemoryWindow::GotoLine() {
  // Turns the match column into a unit. With a unit width of 3 and a gap of 1, a match 5 columns
  // past the margin gives (5 + 1) / 3 = unit 2; a match in the address field gives unit 0.
  const int unitWidth = gap_ + static_cast<int>(dump_.columnWidth);
  subColumn_ = 0;
  if (MatchColumn() > margin_)
    subColumn_ = static_cast<uint16_t>(std::min<int>((MatchColumn() - margin_ + gap_) / unitWidth, std::max<int>(subColumns_ - 1, 0)));
  AdjustColumns(false);
  TSubWindow::GotoLine();
}

// ---- Mouse and keys ----

void TMemoryWindow::EvLButtonUp(QPoint p) {
  // Handled before the base call, since TOVWindow's handler sets the mouse state to idle. A drag
  // that became a selection is no longer kMouseHeld and leaves the cursor unit alone.
  if (MouseState() == kMouseHeld && subColumns_) {
    // A click on the address field counts as one on the first shown unit.
    const int column = std::max(p.x() / std::max(1, CharWidth()), static_cast<int>(margin_));
    const int unit = (column - margin_) / (gap_ + static_cast<int>(dump_.columnWidth)) + firstSubColumn_;
    subColumn_ = static_cast<uint16_t>(std::min(unit, subColumns_ - 1));
    // On the cursor's own row just the unit changes, so redrawing that row is enough.
    if (p.y() / std::max(1, LineHeight()) == CursorRow()) DrawRow(CursorRow());
  }
  TSubWindow::EvLButtonUp(p);
}

void TMemoryWindow::SelectRow(uint16_t flags, QPoint p) {
  TSubWindow::SelectRow(flags, p);
  EnterDataDialog();
}

void TMemoryWindow::EvChar(int c) {
  if (Selecting()) return;
  for (const CharAction& a : kCharActions)
    if (c > 0 && c < 0x80 && std::strchr(a.characters, c)) {
      a.action(this);
      return;
    }
  TSubWindow::EvChar(c);
}

// ---- Type, radix, address ----

void TMemoryWindow::ChangeLayout(uint32_t type, DumpRadix radix) {
  // The keys get here without passing the command enablers, so the stopped target is checked
  // again.
  if (!RequireTargetStopped()) return;
  if (type == dump_.type && radix == dump_.radix) return;
  const uint32_t kept = top_ * dump_.units * dump_.unitSize + dump_.start;
  dump_.type = type;
  dump_.radix = radix;
  // Drops the old count so that LayOutUnits settles the units for the new type; the division below
  // needs it to be nonzero by then.
  dump_.units = 0;
  dump_.changed = 2;
  LayOutUnits();
  const uint32_t rowBytes = dump_.units * dump_.unitSize;
  top_ = savedTop_ = (kept - dump_.start) / rowBytes;
  MemoryMapEntry range;
  if (RangeOf(kept, &range)) {
    lineCount_ = LineCountOf(range, rowBytes);
  } else {
    lineCount_ = 0;
    ReportStatus(MSG_BUS_ERROR, 0);
  }
  subColumn_ = firstSubColumn_ = 0;
  UpdateView(false);
  AdjustColumns(true);
}

void TMemoryWindow::SetUnit(uint32_t type) { ChangeLayout(type, dump_.radix); }
void TMemoryWindow::SetRadix(DumpRadix radix) { ChangeLayout(dump_.type, radix); }

bool TMemoryWindow::SetAddress(uint32_t address, uint32_t units) {
  MemoryMapEntry range;
  // Address and unit count are both checked before dump_ is touched, so a refusal leaves the view
  // as it was.
  if (!RangeOf(address, &range)) {
    ReportStatus(MSG_BUS_ERROR, 0);
    return false;
  }
  if (units) {
    const uint32_t most = Ascii() ? kMaxAsciiUnits : dump_.type <= kViewDword ? kMaxIntegerUnits : 1;
    if (units > most) {
      ReportStatus(MSG_DATA_ERROR, 0);
      return false;
    }
    dump_.units = units;
  }
  const uint32_t rowBytes = static_cast<uint16_t>(dump_.units * dump_.unitSize);
  dump_.start = range.first + address % rowBytes;
  lineCount_ = LineCountOf(range, rowBytes);
  savedTop_ = (address - range.first) / rowBytes;
  savedCursorRow_ = 0;
  // Near the end of the region the line stays on screen, lower down.
  const uint32_t room = lineCount_ - static_cast<uint32_t>(std::max(0, Rows()));
  if (room < savedTop_) {
    savedCursorRow_ = static_cast<uint16_t>(savedTop_ - room);
    savedTop_ = room;
  }
  subColumn_ = firstSubColumn_ = 0;
  dump_.changed = 1;
  LayOutUnits();
  UpdateView(false);
  AdjustColumns(true);
  return true;
}

void TMemoryWindow::CursorAddress(std::string* address, std::string* data) {
  if (data) *data = editCell_.substr(0, dump_.columnWidth);
  const uint32_t line = BarRow() >= 0 ? top_ + static_cast<uint32_t>(BarRow()) : 0;
  cursorAddress_ = line * dump_.units * dump_.unitSize + subColumn_ * dump_.unitSize + dump_.start;
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(cursorAddress_));
  if (address) *address = text;
}

int TMemoryWindow::WriteData(uint32_t address, const char* entered, std::string* addressText, std::string* data) {
  // The operation takes its address, number base and type from these globals, so they are set just
  // before the call.
  gRequestArg1 = static_cast<intptr_t>(address);
  gRequestArg2 = dump_.radix == kRadixDecimal ? 10 : 16;
  gRequestArg3 = kMemoryViewTypes[dump_.type];
  if (ExecuteGuiCommand(entered, GOP_ENTER_VALUES) != 0) return 1;
  const uint32_t written = static_cast<uint32_t>(gRequestResult);
  // Nothing written counts as a failure too, and the dialog's entry stays.
  if (written == 0) return 1;
  RefreshViewsAfterWrite(kMemoryKind);
  // An address typed over the cursor's own moves the view there first, so that the steps below
  // start at the written unit.
  if (address != cursorAddress_ && !SetAddress(address, 0)) return 1;
  // The result counts bytes: 6 bytes written as 2-byte units step the cursor 3 times, and a
  // partial unit still steps once.
  for (uint32_t i = 0, steps = std::max<uint32_t>(written / dump_.unitSize, 1); i < steps; ++i) MoveRight();
  CursorAddress(addressText, data);
  return 0;
}

void TMemoryWindow::AddressDialog() {
  if (!RequireTargetStopped() || !gWindowHooks.runMemoryAddressDialog) return;
  gWindowHooks.runMemoryAddressDialog(this);
}

void TMemoryWindow::EnterDataDialog() {
  if (!RequireTargetStopped() || Ascii() || !gWindowHooks.runMemoryEnterDialog) return;
  // Fills the current texts of both histories from the cursor unit before the dialog runs.
  CursorAddress(&addressHistory_.current, &dataHistory_.current);
  gWindowHooks.runMemoryEnterDialog(this);
}

// Null when the table has no Memory window, so callers must test it.
TMemoryWindow* MemoryView() { return dynamic_cast<TMemoryWindow*>(gWindowTable[kMemoryKind]); }

void InstallMemoryView() {
  gWindowFactories[kMemoryKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* {
    return new TMemoryWindow(c, k, t);
  };
}
