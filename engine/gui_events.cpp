#include "engine/gui_events.h"

#include <cstring>

#include "engine/command_files.h"
#include "engine/console_main.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/key_input.h"
#include "engine/line_editor.h"
#include "engine/messages.h"
#include "engine/scroll_back_ring.h"
#include "engine/settings_file.h"
#include "engine/text_page.h"

GuiEventSeams gGuiEventSeams;

namespace {

// Window kinds from here up are the code windows.
constexpr uint16_t kFirstCodeWindowKind = 12;

bool FromCodeWindow() { return gGuiEventKind >= kFirstCodeWindowKind; }

// The front end quits: what the user built up is kept, then the engine ends for good.
[[noreturn]] void QuitEngine() {
  gKeyCode = 0;
  SaveSettingsFile();
  CloseKeyRecording();
  ConsoleFinished();
}

void LineScroll(bool down) {
  if (FromCodeWindow() && gGuiEventSeams.cursorToEdgeRow) gGuiEventSeams.cursorToEdgeRow(down);
  int moved = down ? ScrollViewLineDown() : ScrollViewLineUp();
  gScrollAnswer = static_cast<uint16_t>(moved ? 1 : 0);
}

void ThumbPosition() {
  int value = gGuiEventValue < 0 ? 0 : gGuiEventValue > 1000 ? 1000 : gGuiEventValue;
  if (!FromCodeWindow())
    ScrollViewToPosition(value);
  else if (gGuiEventSeams.thumbPosition)
    gGuiEventSeams.thumbPosition(value);
}

void ProgramLoaded() {
  if (gGuiEventSeams.updateScrollBar) gGuiEventSeams.updateScrollBar();
  RepostCommandScrollBar();
}

// The front end leaves the page cell under the mouse in the first two request arguments.
void Click() {
  if (gGuiEventSeams.click) gGuiEventSeams.click(static_cast<int>(gRequestArg1), static_cast<int>(gRequestArg2));
}

// The Inspect view's value line goes over the row being edited; the edited line follows it on
// a new row.
void ViewValue() {
  gQueueBuffer[kQueueBufferSize - 1] = 0;
  int covered = gCursorX;
  ConsolePutChar('\r');
  ConsolePutString(gQueueBuffer);
  for (int n = static_cast<int>(std::strlen(gQueueBuffer)); n < covered; ++n) ConsolePutChar(' ');
  ConsolePutChar('\n');
  ConsolePutChar(gPromptChar);
  RestartEditedLine();
}

void DoubleClick() {
  if (gGuiEventSeams.doubleClick) gGuiEventSeams.doubleClick(static_cast<int>(gRequestArg1), static_cast<int>(gRequestArg2));
}

void SelectModule() {
  if (gGuiEventSeams.selectModule) gGuiEventSeams.selectModule();
}

void SetMode() {
  if (gGuiEventSeams.setMode) gGuiEventSeams.setMode(gKeyCode - GEV_SET_MODE);
}

void Selection() {
  if (gGuiEventSeams.selection) gGuiEventSeams.selection(gKeyCode == GEV_SELECTION_END);
}

void BreakOperation() {
  if (gGuiEventSeams.breakOperation) gGuiEventSeams.breakOperation(static_cast<uint16_t>(gRequestArg1));
}

void InspectAt() {
  gQueueBuffer[kQueueBufferSize - 1] = 0;
  if (gGuiEventSeams.inspectAt) gGuiEventSeams.inspectAt(gQueueBuffer);
}

// The view left the expression in the shared text buffer.
void AddWatchFromView() {
  gStartupOptions[kStartupOptionsSize - 1] = 0;
  if (!gGuiEventSeams.addWatch || !gGuiEventSeams.addWatch(gStartupOptions)) ReportStatus(4, 1);
}

void JumpToFrame() {
  gQueueBuffer[kQueueBufferSize - 1] = 0;
  if (gGuiEventSeams.jumpToFrame) gGuiEventSeams.jumpToFrame(gQueueBuffer);
}

struct GuiEventRow {
  uint16_t code;
  bool scrolls;  // a scroll-bar action: it acts on the window that posted it
  void (*handler)();
};
const GuiEventRow kGuiEvents[] = {
    {GEV_PAGE_DOWN, true, [] { ScrollViewPageDown(0); }},
    {GEV_LINE_DOWN, true, [] { LineScroll(true); }},
    {GEV_PAGE_UP, true, [] { ScrollViewPageUp(0); }},
    {GEV_LINE_UP, true, [] { LineScroll(false); }},
    {GEV_TOP, true, [] { ScrollViewPageUp(1); }},
    {GEV_BOTTOM, true, [] { ScrollViewPageDown(1); }},
    {GEV_THUMB_POSITION, true, ThumbPosition},
    {GEV_PROGRAM_LOADED, false, ProgramLoaded},
    {GEV_CODE_CLICK, false, Click},
    {GEV_CODE_DOUBLE_CLICK, false, DoubleClick},
    {GEV_INSPECT_AT, false, InspectAt},
    {GEV_ADD_WATCH, false, AddWatchFromView},
    {GEV_VIEW_VALUE, false, ViewValue},
    {GEV_SET_MODE, false, SetMode},
    {GEV_SET_MODE + 1, false, SetMode},
    {GEV_MODULE, false, SelectModule},
    {GEV_SELECTION_END, false, Selection},
    {GEV_SELECTION_BEGIN, false, Selection},
    {GEV_BREAK_OP, false, BreakOperation},
    {GEV_JUMP_FRAME, false, JumpToFrame},
    {GEV_QUIT, false, QuitEngine},
};

// The yields around a scroll let the front end show the hidden cursor mark and the moved rows.
void YieldForScroll() {
  YieldToGui();
  TakeQuitEvent();
}

void RunScrollEvent(const GuiEventRow& row) {
  bool framed = gGuiEventSeams.beginScroll && gGuiEventSeams.endScroll;
  if (framed) gGuiEventSeams.beginScroll(FromCodeWindow());
  YieldForScroll();
  row.handler();
  gKeyCode = 0;
  YieldForScroll();
  if (framed) gGuiEventSeams.endScroll();
}

}  // namespace

void HandleGuiEvent() {
  for (const GuiEventRow& row : kGuiEvents) {
    if (row.code != gKeyCode) continue;
    if (row.scrolls)
      RunScrollEvent(row);
    else
      row.handler();
    break;
  }
  gKeyCode = 0;
}
