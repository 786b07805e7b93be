/*
 * Hooks target start-up, emulator reset and the INIT, RESET and MAP commands into the engine.
 */
#include "target/target_install.h"

#include "engine/command_table.h"
#include "engine/engine_seams.h"
#include "target/probe_connection.h"
#include "target/target_startup.h"

namespace {

// Keeps a lost link from one command out of the next.
void AfterDispatch() { gEmuLinkLost = 0; }

constexpr CommandHandlerRow kTargetHandlers[] = {
    {CMD_INIT, InitCommand},
    {CMD_RESET, ResetCommand},
    {CMD_MAP, MapCommand},
};

}  // namespace

void InstallTargetSeams() {
  gEngineSeams.startUpTarget = StartUpTarget;
  gEngineSeams.afterDispatch = AfterDispatch;
  gEngineSeams.resetEmulator = ResetEmulator;
  InstallCommandHandlers(kTargetHandlers);
}
