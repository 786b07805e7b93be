// The Memory view: a dump of one region of the memory map, the cursor on one unit. Keys switch
// the unit type and radix; the address and data-entry dialogs move the view and write through
// the engine's operation for entered values.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/combo_history.h"
#include "frontend/sub_window.h"
#include "target/memory/memory_dump.h"

class TMemoryWindow : public TSubWindow {
 public:
  TMemoryWindow(gui::UMDIClient* client, uint16_t kind, const char* title);

  int GetLine(uint16_t screenRow, uint32_t line, std::string& text) override;
  std::string CopyRowText(int row, std::vector<uint8_t>* attrs = nullptr) override;
  void DrawLine(gui::UDC& dc, int row, const std::string& text, int attribute) override;
  std::array<int32_t, 4> OwnDrawState() const override;
  bool AdjustColumns(bool force) override;
  void GotoLine() override;
  void EvLButtonUp(QPoint p) override;
  void SelectRow(uint16_t flags, QPoint p) override;
  void KeyF6() override { EnterDataDialog(); }
  void KeyF7() override { AddressDialog(); }
  void EvChar(int c) override;

  // Unit type (an index of kMemoryViewTypes) and radix; the top line keeps its address.
  void SetUnit(uint32_t type);
  void SetRadix(DumpRadix radix);
  // The view shows address as the first unit of a line; units per line when not 0. False, with
  // the status message, for an address outside the memory map or too many units.
  bool SetAddress(uint32_t address, uint32_t units);
  // The cursor unit's address ("%08lX") and its text as drawn last.
  void CursorAddress(std::string* address, std::string* data);
  // Values entered for address (in the view's type and radix) are written; the cursor steps past
  // them and the two texts are those of the next unit. 0 done; 1 the entry stays as it was.
  int WriteData(uint32_t address, const char* entered, std::string* addressText, std::string* data);
  void AddressDialog();
  void EnterDataDialog();
  // The address and data histories of the view's two dialogs.
  ComboHistory& AddressHistory() { return addressHistory_; }
  ComboHistory& DataHistory() { return dataHistory_; }

  const MemoryViewDump& Dump() const { return dump_; }
  uint16_t FirstShownUnit() const { return firstSubColumn_; }
  uint16_t VisibleUnits() const { return visibleUnits_; }
  // The text column where the cursor unit begins.
  int CursorColumn() const;

 private:
  // Units per line, gap and split after a change of the dump's layout.
  void LayOutUnits();
  void ChangeLayout(uint32_t type, DumpRadix radix);
  // Text columns from the line's start to where the row shows it, past the address field.
  int ShiftColumns() const;
  bool Ascii() const { return dump_.type == kViewAscii; }

  uint16_t margin_ = kMemoryViewMargin;
  uint16_t visibleUnits_ = 1;
  uint16_t gap_ = 1;
  uint16_t split_ = 0xFFFF;
  MemoryViewDump dump_;
  std::string editCell_;
  uint32_t cursorAddress_ = 0;
  ComboHistory addressHistory_, dataHistory_;
};

// The Memory view for the window table; REQ_ACTIVATE_WINDOW's address goes to SetAddress.
void InstallMemoryView();
TMemoryWindow* MemoryView();
