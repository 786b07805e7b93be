/*
 * Hands out zeroed heap blocks and records their addresses in one set, so that an unknown pointer
 * is turned down before it reaches std::free.
 */
#include "platform/host/host_memory.h"

#include <cstdlib>
#include <unordered_set>

namespace host {
namespace {
std::unordered_set<void*>& Blocks() {
  static std::unordered_set<void*> blocks;
  return blocks;
}
}  // namespace

void* AllocGlobalBlock(size_t bytes) {
  // Zero bytes become one, so nullptr means failure alone.
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (p) Blocks().insert(p);
  return p;
}

bool FreeGlobalBlock(void* block) {
  if (!block || Blocks().erase(block) == 0) return false;
  std::free(block);
  return true;
}

size_t GlobalBlockCount() { return Blocks().size(); }

}  // namespace host
