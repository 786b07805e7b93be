#include "engine/gui_events.h"

#include "engine/console_main.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/scroll_back_ring.h"
#include "engine/settings_file.h"

namespace {

// The front end quits: what the user built up is kept, then the engine ends for good.
[[noreturn]] void QuitEngine() {
  gKeyCode = 0;
  SaveSettingsFile();
  CloseKeyRecording();
  ConsoleFinished();
}

// Window kinds from here up are the code windows.
constexpr uint16_t kFirstCodeWindowKind = 12;

struct GuiEventRow {
  uint16_t code;
  bool scrolls;  // a scroll-bar action: it acts on the command window only
  void (*handler)();
};
const GuiEventRow kGuiEvents[] = {
    {GEV_PAGE_DOWN, true, [] { ScrollViewPageDown(0); }},
    {GEV_LINE_DOWN, true, ScrollViewLineDown},
    {GEV_PAGE_UP, true, [] { ScrollViewPageUp(0); }},
    {GEV_LINE_UP, true, ScrollViewLineUp},
    {GEV_TOP, true, [] { ScrollViewPageUp(1); }},
    {GEV_BOTTOM, true, [] { ScrollViewPageDown(1); }},
    {GEV_QUIT, false, QuitEngine},
};

}  // namespace

void HandleGuiEvent() {
  uint16_t code = gKeyCode;
  gKeyCode = 0;
  for (const GuiEventRow& row : kGuiEvents) {
    if (row.code == code) {
      if (row.scrolls && gGuiEventKind >= kFirstCodeWindowKind) return;
      row.handler();
      return;
    }
  }
}
