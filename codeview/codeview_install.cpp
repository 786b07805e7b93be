/*
 * Connects the code view to the rest of the program in one call: a table pairing command codes
 * with their handlers goes to the engine, then the seams for the view, its scrolling and the GUI
 * operations are installed.
 */
#include "codeview/codeview_install.h"

#include "codeview/code_address_stack.h"
#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/code_view_scroll.h"
#include "codeview/gui_operations.h"
#include "codeview/line_assembler.h"
#include "engine/command_table.h"

namespace {

constexpr CommandHandlerRow kCodeViewHandlers[] = {
    {CMD_A, AssembleCommand},
    {CMD_U, ListCodeCommand},
    {CMD_V, ShowSourceCommand},
    {CMD_UPUSH, PushCodeAddressCommand},
    {CMD_UPOP, PopCodeAddressCommand},
    {CMD_UEND, ShowStackedAddressCommand},
};

}  // namespace

void InstallCodeView()
{
    InstallCommandHandlers(kCodeViewHandlers);
    InstallCodeViewSeams();
    InstallCodeViewScrollSeams();
    InstallGuiOperations();
}
