/*
 * Fills the function slots through which the engine, the disassembler and the GUI events call into
 * the debug information, and registers its commands. InstallDebugInfoSeams does no start-up work
 * itself: the state is created when the engine calls the createSymbolStore slot, which runs
 * StartUpDebugInformation. The lookups here turn store records into plain names for the
 * disassembler.
 */
#include "debuginfo/navigation/debuginfo_seams.h"

#include "codeview/disassembler_links.h"
#include "debuginfo/store/case_option_command.h"
#include "debuginfo/expressions/define_texts.h"
#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/images/image_files.h"
#include "debuginfo/lines/inspect_lines.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/navigation/source_navigation.h"
#include "debuginfo/store/store_dump_command.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/command_table.h"
#include "debuginfo/expressions/value_command.h"
#include "debuginfo/lines/watch_lines.h"
#include "debuginfo/lines/watch_table.h"
#include "engine/engine_seams.h"
#include "engine/gui_events.h"
#include "target/probe/target_seams.h"

namespace {

std::string ScopeName(uint32_t record) {
  char name[256];
  GetScopeName(GetScopeRecord(record), name, sizeof name);
  return name;
}

// For an operand at address in the code at pc: the global symbol, the unit's static or label
// and the enclosing blocks' label nearest below it.
void NearestSymbols(uint32_t pc, uint32_t address, std::vector<SymbolCandidate>& out) {
  // The result is a rank plus one, so that 0 can mean none; hence the p - 1.
  if (uint32_t p = FindSymbolByAddress(address)) {
    const SymbolRecord* r = GetSymbolAtRank(p - 1);
    char name[256];
    GetSymbolName(r, name, sizeof name);
    out.push_back({r->address, name});
  }
  // FindNearestStatic's result is used as the record number as it stands, while FindLocalSymbol's
  // is one too high and is lowered before use. Mixing the two up would name the neighbouring
  // record.
  if (uint32_t r = FindNearestStatic(pc, address)) out.push_back({GetScopeRecord(r)->value, ScopeName(r)});
  if (uint32_t r = FindLocalSymbol(pc, address, 129)) out.push_back({GetScopeRecord(r - 1)->value, ScopeName(r - 1)});
}

std::string RegisterVariable(uint32_t pc, unsigned n) {
  // The mask keeps the number at 127 or below, so a register can never turn into the 129 with
  // which NearestSymbols asks for labels.
  uint32_t r = FindLocalSymbol(pc, 0, n & 0x7F);
  return r ? ScopeName(r - 1) : std::string();
}

constexpr CommandHandlerRow kDebugInfoHandlers[] = {
    {CMD_L, LoadProgramCommand},
    {CMD_RD, ReadImageCommand},
    {CMD_WR, WriteImageCommand},
    {CMD_VAL, PrintValueCommand},
    {CMD_OPTION, CaseOptionCommand},
    {CMD_DEF, DefineCommand},
    {CMD_W, WatchCommand},
    {CMD_Y, DeleteWatchCommand},
};

// The engine's start-up: the store, then a loader that knows no program yet.
void StartUpDebugInformation() {
  // The store is created before anything else is reset. The watches go before the line models,
  // since deleting them still works on the watch model.
  CreateSymbolStore();
  ResetProgramLoading();
  DeleteAllWatches();
  ResetLineModels();
}

}  // namespace

void InstallDebugInfoSeams() {
  gEngineSeams.evaluateNumeric = EvaluateNumeric;
  gEngineSeams.createSymbolStore = StartUpDebugInformation;
  InstallSymbolStoreSeams();
  InstallSourceFileSeams();
  InstallStoreDumpCommand();
  gGuiEventSeams.inspectAt = InspectTextAtPc;
  gDisassemblerLinks.nearestSymbols = NearestSymbols;
  gDisassemblerLinks.registerVariable = RegisterVariable;
  gTargetSeams.deleteAllWatches = DeleteAllWatches;
  // AddWatch returns 0 for success, the seam expects true, so the result is turned round.
  gGuiEventSeams.addWatch = [](const char* text) { return AddWatch(kWatchFromText, text) == 0; };
  InstallCommandHandlers(kDebugInfoHandlers);
  InstallSourceNavigation();
}
