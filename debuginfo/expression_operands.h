// Primary operands of the expression evaluator: registers, the engine's words, numbers in their
// radixes, character constants, frame words, source positions and identifiers resolved through
// the symbol store.
#pragma once
#include <cstdint>

#include "debuginfo/expression_evaluator.h"

// Reads the operand at gEvalCursor into r.
void ReadPrimaryOperand(ValueRecord& r);

// The address of the local or static variable of that name in the scope of the code address;
// register variables have none. 1 found.
int LookupVariableAddress(const char* name, uint32_t* address, uint32_t scope);
