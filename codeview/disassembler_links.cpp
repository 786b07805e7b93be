#include "codeview/disassembler_links.h"

#include <cstdlib>

#include "engine/engine_state.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"

namespace {

// System registers by their number, which the register table keeps as the alias text.
uint32_t SystemRegisterValue(unsigned n) {
  for (int row = kGeneralRegisterCount; row < kRegisterCount; ++row) {
    const char* alias = gRegisterTable[row].alias;
    if (*alias && static_cast<unsigned>(std::atoi(alias)) == n) return gTargetRegs[row];
  }
  return 0;
}

// An annotation outside the map reads all ones and leaves no error for the command under way.
uint16_t TargetWordQuietly(uint32_t address) {
  uint16_t pending = gMemoryAccessError;
  uint16_t value = ReadTargetWord(address);
  gMemoryAccessError = pending;
  return value;
}

}  // namespace

void InstallDisassemblerLinks() {
  gDisassemblerLinks.targetStopped = [] { return gRunState == kRunStopped; };
  gDisassemblerLinks.readTargetWord = TargetWordQuietly;
  gDisassemblerLinks.generalRegister = [](unsigned n) { return n < 32 ? gTargetRegs[n] : 0u; };
  gDisassemblerLinks.systemRegister = SystemRegisterValue;
}
