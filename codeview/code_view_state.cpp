/*
 * Saves and restores the code view's state through one record, names the module or function at the
 * cursor, redraws the view, and hands out its text line by line. A restore only sets the shared
 * view globals and draws no rows; the jump bar it brings back waits in gRestoredJumpBar until the
 * next RedrawTextPage call consumes it. Lookups that may change gCurrentModule run inside a
 * CurrentModuleScope, which puts the old value back on exit.
 */
#include "codeview/code_view_state.h"

#include "codeview/code_listing.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/coroutine.h"
#include "engine/scroll_back_ring.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/probe/registers.h"

namespace {

// A jump bar that a restored state brings back at the next redraw.
struct JumpMark {
  // Counted from the view's first row; -1 means there is no bar to put back.
  int offset = -1;
  uint32_t value = 0;
};
JumpMark gRestoredJumpBar;

// The row's value is kept beside its offset so that PutJumpBar can tell whether the same content
// still stands there.
JumpMark CurrentJumpBar() {
  int row = CodeJumpBarRow();
  if (row < CodeViewFirstRow() || row >= CodeViewEndRow()) return {};
  return {row - CodeViewFirstRow(), GetCodeRow(row).value};
}

void PutJumpBar(const JumpMark& mark) {
  if (mark.offset < 0) return;
  int row = CodeViewFirstRow() + mark.offset;
  // With offset 4 and value 120, a row that now holds 118 gets no bar, so the bar cannot land on
  // other content.
  if (row < CodeViewEndRow() && GetCodeRow(row).value == mark.value) SetRowBar(row, kJumpBarAttribute);
}

// Store lookups make a module current; the source reader's current module stays as it was.
class CurrentModuleScope {
 public:
  CurrentModuleScope() : saved_(gCurrentModule) {}
  ~CurrentModuleScope() { gCurrentModule = saved_; }
  CurrentModuleScope(const CurrentModuleScope&) = delete;
  CurrentModuleScope& operator=(const CurrentModuleScope&) = delete;

 private:
  uint16_t saved_;
};

bool CursorAddress(uint32_t* address) { return CodeRowAddress(CodeViewFirstRow() + CodeCursorRow(), address); }

// In source mode the shown file alone picks the module, so this works even when the cursor row has
// no address.
bool ModuleLocation(uint32_t address, bool haveAddress, LocationText& out) {
  ModuleRecord* m = nullptr;
  if (gCodeViewMode == kCodeViewSource) {
    m = FindModuleByName(ShownSourceFile());
  } else if (haveAddress) {
    uint32_t line = 0;
    if (const char* file = AddressToContainingLine(address, &line)) m = FindModuleByName(file);
  }
  if (!m || m->lineCount == 0) return false;
  out.start = m->lowestAddress;
  // The span is one less than the size: a span of 0x1F gives 0x20.
  out.size = m->span + 1;
  GetModuleName(m, out.text, sizeof out.text);
  return true;
}

// Climbs from the innermost scope to the outermost one, whose record gives the start and size.
// Scope numbers start at 1 and 0 means none, hence the index block - 1.
bool FunctionLocation(uint32_t address, LocationText& out) {
  uint32_t block = FindInnermostScope(address);
  if (block == 0) return false;
  while (uint32_t outer = FindEnclosingScope(block)) block = outer;
  const ScopeRecord* body = GetScopeRecord(block - 1);
  out.start = body->value;
  out.size = body->size;
  out.text[0] = 0;
  if (uint32_t p = FindSymbolByAddress(body->value)) {
    const SymbolRecord* s = GetSymbolAtRank(p - 1);
    // A symbol that does not start exactly at the body's address is not taken as its name.
    if (s && s->address == body->value) GetSymbolName(s, out.text, sizeof out.text);
  }
  // The fallback name comes from the record just before the body; block 1 has none, and the index
  // would wrap.
  if (!out.text[0] && block >= 2) GetScopeName(GetScopeRecord(block - 2), out.text, sizeof out.text);
  return out.text[0] != 0;
}

}  // namespace

void TransferCodeViewState(CodeViewState& record, bool restore) {
  if (!restore) {
    record.mode = gCodeViewMode;
    record.kind = gCodeViewKind;
    record.address = gCodeViewAddress;
    record.topLine = gSourceTopLine;
    record.scrollColumn = gCodeViewScrollColumn;
    CopyString(record.currentModuleFile, sizeof record.currentModuleFile, gCurrentModuleFile);
    CopyString(record.file, sizeof record.file, ShownSourceFile());
    record.module = ShownSourceModule();
    record.cursorRow = CodeCursorRow();
    record.cursorColumn = CodeCursorColumn();
    record.kindBeforeTop = CodeKindBeforeTop();
    JumpMark bar = CurrentJumpBar();
    record.jumpBarOffset = bar.offset;
    record.jumpBarValue = bar.value;
    return;
  }
  // Leaving source mode keeps the shown file's place in its module, as showing another file does.
  SetCodeViewMode(kCodeViewDisassembly);
  gCodeViewMode = record.mode;
  gCodeViewKind = record.kind;
  gCodeViewSourceMode = record.mode == kCodeViewSource ? 1 : 0;
  gCodeViewAddress = record.address;
  gSourceTopLine = record.topLine;
  gCodeViewScrollColumn = record.scrollColumn;
  CopyString(gCurrentModuleFile, sizeof gCurrentModuleFile, record.currentModuleFile);
  SetShownSource(record.file, record.module);
  SetCodeCursorRow(record.cursorRow);
  SetCodeCursorColumn(record.cursorColumn);
  SetCodeKindBeforeTop(record.kindBeforeTop);
  ForgetCodeBars();
  // The target may have moved on while the twin showed the view.
  gPcLine = record.mode == kCodeViewSource ? PcLineIn(record.file) : kPcLineElsewhere;
  // Parked rather than drawn, because PutJumpBar compares against row values that only the redraw
  // fills in.
  gRestoredJumpBar = {record.jumpBarOffset, record.jumpBarValue};
}

// On false, out.text is empty, though start and size may already be set for a function without a
// name.
bool GetLocationText(LocationVariant variant, LocationText& out) {
  out = {};
  if (gCodeViewMode == kCodeViewNone) return false;
  CurrentModuleScope keep;
  uint32_t address = 0;
  bool haveAddress = CursorAddress(&address);
  if (variant == LocationVariant::kModule) return ModuleLocation(address, haveAddress, out);
  return haveAddress && FunctionLocation(address, out);
}

void RedrawTextPage() {
  // Read before the refresh; a restored bar takes precedence over the one now on screen.
  JumpMark bar = gRestoredJumpBar.offset >= 0 ? gRestoredJumpBar : CurrentJumpBar();
  gRestoredJumpBar = {};
  if (gCodeViewMode == kCodeViewNone) {
    ClearCodeRows();
    return;
  }
  if (gCodeViewRedrawLock) return;
  SetCodeCursorRow(CodeCursorRow());  // pulled inside the view's rows
  RefreshCodeView();
  PutJumpBar(bar);
}

uint16_t GetViewLineText(char* buffer, int line) {
  buffer[0] = 0;
  if (gCodeViewMode != kCodeViewSource)
    return GetScrollBackLine(line, buffer, kViewLineSize) < 0 ? kNoViewLine : 0;
  // Stays false if the guarded region aborts, so an abort counts as a failed read.
  bool read = false;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    CurrentModuleScope keep;
    read = line >= 1 && CopyShownSourceLine(static_cast<uint32_t>(line), buffer, kViewLineSize);
  });
  if (read) return 0;
  // Emptied again, since a failed read may have left part of a line behind.
  buffer[0] = 0;
  return kNoViewLine;
}

int ViewLineCount() {
  if (gCodeViewMode != kCodeViewSource) return ScrollBackLineCount() + 1;
  // Remains 0 when the count aborts.
  uint32_t lines = 0;
  RunGuardedRegion(AfterAbort::Skip, [&] {
    CurrentModuleScope keep;
    lines = SourceLineCount(ShownSourceFile());
  });
  return static_cast<int>(lines);
}
