// Operand text as the console reads it: operands split at commas and delimited by the lexer
// (quotes, brackets, "<...>" groups), each evaluated in the console's radix. The evaluator's
// C-expression modes wait for the symbol store and are not fed: no command opens them yet.
#include <string>

#include "engine/command_lexer.h"
#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"

namespace {
constexpr int kMaxOperands = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunSession();  // the console's state the lexer and evaluator read
  std::string text(reinterpret_cast<const char*>(data), size);
  const char* line = text.c_str();
  for (uint16_t radix : {16, 10}) {
    gRadix = radix;
    gErrorFlag = 0;
    gLexPos = line;
    for (int i = 0; i < kMaxOperands && !gErrorFlag; ++i) {
      GetNextArgument();
      if (*gLexPos != ',') break;
    }
  }
  gRadix = 16;
  gErrorFlag = 0;
  return 0;
}
