/*
 * Connects the debug information code to the engine by filling slots of gEngineSeams and
 * installing command handlers, so that the engine reaches it through InstallDebugInfoSeams's
 * registrations.
 */
#include "debuginfo/debuginfo_seams.h"

#include "debuginfo/expression_evaluator.h"
#include "debuginfo/program_loading.h"
#include "debuginfo/source_files.h"
#include "debuginfo/store_dump_command.h"
#include "debuginfo/symbol_store.h"
#include "engine/command_table.h"
#include "engine/engine_seams.h"

namespace {

constexpr CommandHandlerRow kDebugInfoHandlers[] = {
    {CMD_L, LoadProgramCommand},
};

// The engine's start-up: the store, then a loader that knows no program yet.
void StartUpDebugInformation() {
  CreateSymbolStore();
  ResetProgramLoading();
}

}  // namespace

void InstallDebugInfoSeams() {
  gEngineSeams.evaluateNumeric = EvaluateNumeric;
  // Only the function's address is stored here; the store is created when this slot is called.
  gEngineSeams.createSymbolStore = StartUpDebugInformation;
  InstallSymbolStoreSeams();
  InstallSourceFileSeams();
  InstallStoreDumpCommand();
  InstallCommandHandlers(kDebugInfoHandlers);
}
