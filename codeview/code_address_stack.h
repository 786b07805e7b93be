// UPUSH, UPOP and UEND: an eight-entry stack of code-view addresses in disassembly mode.
#pragma once

void PushCodeAddressCommand();
void PopCodeAddressCommand();
void ShowStackedAddressCommand();
