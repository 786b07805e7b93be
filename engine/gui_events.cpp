#include "engine/gui_events.h"

#include "engine/console_main.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/settings_file.h"

namespace {

// The front end quits: what the user built up is kept, then the engine ends for good.
[[noreturn]] void QuitEngine() {
  gKeyCode = 0;
  SaveSettingsFile();
  CloseKeyRecording();
  ConsoleFinished();
}

struct GuiEventRow {
  uint16_t code;
  void (*handler)();
};
const GuiEventRow kGuiEvents[] = {
    {GEV_QUIT, QuitEngine},
};

}  // namespace

void HandleGuiEvent() {
  uint16_t code = gKeyCode;
  gKeyCode = 0;
  for (const GuiEventRow& row : kGuiEvents) {
    if (row.code == code) {
      row.handler();
      return;
    }
  }
}
