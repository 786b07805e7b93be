#include "debuginfo/debuginfo_seams.h"

#include "debuginfo/expression_evaluator.h"
#include "debuginfo/source_files.h"
#include "debuginfo/store_dump_command.h"
#include "debuginfo/symbol_store.h"
#include "engine/engine_seams.h"

void InstallDebugInfoSeams() {
  gEngineSeams.evaluateNumeric = EvaluateNumeric;
  InstallSymbolStoreSeams();
  InstallSourceFileSeams();
  InstallStoreDumpCommand();
}
