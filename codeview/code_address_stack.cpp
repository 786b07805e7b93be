/*
 * Keeps a bounded stack of disassembly addresses: a push saves the current one before any move of
 * the view, and a pop returns to the newest through the show command.
 */
#include "codeview/code_address_stack.h"

#include <cstdint>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "engine/command_lexer.h"
#include "engine/messages.h"

namespace {

constexpr int kStackDepth = 8;
uint32_t gAddressStack[kStackDepth];
int gStackCount = 0;

void RequireDisassemblyMode() {
  if (gCodeViewMode != kCodeViewDisassembly) AbortCommand(MSG_COMMAND_ERROR);
}

}  // namespace

void PushCodeAddressCommand() {
  RequireDisassemblyMode();
  if (gStackCount == kStackDepth) {
    // Full: the oldest address gives way.
    for (int i = 1; i < kStackDepth; ++i) gAddressStack[i - 1] = gAddressStack[i];
    --gStackCount;
  }
  // Saved first, because ShowCodeView overwrites gCodeViewAddress.
  gAddressStack[gStackCount++] = gCodeViewAddress;
  SkipBlanks();
  if (*gLexPos != '\0') ShowCodeView(kShowU);
}

void ShowStackedAddressCommand() {
  RequireDisassemblyMode();
  if (gStackCount == 0) AbortCommand(MSG_COMMAND_ERROR);
  MoveCodeViewTo(gAddressStack[gStackCount - 1]);
}

void PopCodeAddressCommand() {
  ShowStackedAddressCommand();
  // Dropped last, so an abort on an empty stack or unmapped address leaves the count unchanged.
  --gStackCount;
}
