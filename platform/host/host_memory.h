// Movable global memory blocks, kept locked for their whole life: the caller only ever sees the
// pointer. Blocks are zero-filled.
#pragma once
#include <cstddef>

namespace host {

void* AllocGlobalBlock(size_t bytes);  // nullptr on failure
// Frees a block returned by AllocGlobalBlock; false for a pointer that is not one.
bool FreeGlobalBlock(void* block);
size_t GlobalBlockCount();

}  // namespace host
