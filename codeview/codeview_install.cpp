#include "codeview/codeview_install.h"

#include <cstdlib>

#include "codeview/code_listing.h"
#include "codeview/disassembler_links.h"
#include "codeview/line_assembler.h"
#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "target/memory_access.h"
#include "target/registers.h"
#include "target/target_seams.h"

namespace {

constexpr CommandHandlerRow kCodeViewHandlers[] = {
    {CMD_A, AssembleCommand},
    {CMD_U, ListCodeCommand},
};

// System registers are kept by table row; their number is the row's alias.
uint32_t SystemRegisterByNumber(unsigned number)
{
    for (int row = kGeneralRegisterCount; row < kRegisterCount; ++row) {
        const char* alias = gRegisterTable[row].alias;
        if (*alias && static_cast<unsigned>(std::atoi(alias)) == number) return *gRegisterTable[row].value;
    }
    return 0;
}

}  // namespace

void InstallCodeView()
{
    InstallCommandHandlers(kCodeViewHandlers);
    gTargetSeams.setCodeAddress = SetCodeAddress;
    gDisassemblerLinks.targetStopped = [] { return gRunState == kRunStopped; };
    gDisassemblerLinks.readTargetWord = [](uint32_t address) {
        uint16_t pending = gMemoryAccessError;
        uint16_t word = ReadTargetWord(address);
        gMemoryAccessError = pending;
        return word;
    };
    gDisassemblerLinks.generalRegister = [](unsigned n) { return gTargetRegs[n & 31]; };
    gDisassemblerLinks.systemRegister = SystemRegisterByNumber;
}
