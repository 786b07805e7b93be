// Primary operands of the expression evaluator: registers, the engine's words, numbers in their
// radixes, character constants, frame words, source positions and identifiers resolved through
// the symbol store.
#pragma once
#include <cstdint>

#include "debuginfo/expressions/expression_evaluator.h"

// Reads the operand at gEvalCursor into r.
void ReadPrimaryOperand(ValueRecord& r);

// The address of the local or static variable of that name in the scope of the code address;
// register variables have none. 1 found.
int LookupVariableAddress(const char* name, uint32_t* address, uint32_t scope);

// A static of the -XN dialect relative to a register: its location becomes that register's value
// plus its offset. Other records stay as they are.
void PlaceRegisterRelativeStatic(ValueRecord& r);

// A variable whose place changes with the program counter (a location list) is placed where it
// lives at pc: r's storage class, location and base register change. False when no entry of its
// list covers pc (the variable is not available there); r is then unchanged. A parameter at
// the first instruction of the selected frame's function is in its argument register.
bool PlaceVariableAt(ValueRecord& r, uint32_t scopeRecord, uint32_t pc);
