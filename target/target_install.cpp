#include "target/target_install.h"

#include "engine/engine_seams.h"
#include "target/probe_connection.h"

namespace {

void AfterDispatch() { gEmuLinkLost = 0; }

}  // namespace

void InstallTargetSeams() {
  gEngineSeams.afterDispatch = AfterDispatch;
  gEngineSeams.resetEmulator = ResetEmulator;
}
