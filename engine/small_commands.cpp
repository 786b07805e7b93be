#include "engine/small_commands.h"

#include "engine/command_table.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"

namespace {

constexpr int kFlushAfterCommand = 2;

constexpr CommandHandlerRow kSmallCommands[] = {
    {CMD_EXIT, ExitCommand},
};

}  // namespace

void ExitCommand() {
  if (gEngineSeams.flushFlash) gEngineSeams.flushFlash(kFlushAfterCommand);
  gRequestCode = REQ_QUIT;
  YieldToGui();
}

void InstallSmallCommands() { InstallCommandHandlers(kSmallCommands); }
