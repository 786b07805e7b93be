/*
 * Keeps a set of owner bits for each armed probe address, so the probe is called only for an
 * address's first owner and after its last one leaves.
 */
#include "target/probe/probe_breaks.h"

#include <algorithm>
#include <vector>

#include "engine/engine_state.h"
#include "target/probe/probe_run.h"

namespace {

struct OwnedBreak {
  uint32_t address;
  uint8_t owners;
};

std::vector<OwnedBreak> gOwned;

std::vector<OwnedBreak>::iterator Find(uint32_t address) {
  return std::find_if(gOwned.begin(), gOwned.end(), [&](const OwnedBreak& b) { return b.address == address; });
}

}  // namespace

bool AcquireProbeBreak(uint32_t address, BreakOwner owner) {
  auto it = Find(address);
  if (it != gOwned.end()) {
    // Owners are bits, not counts: acquiring twice for one owner needs a single release. Owners 1
    // and 4 give 5; releasing 4 leaves 1 and the break stays armed.
    it->owners |= owner;
    return true;
  }
  SetEmuBreakPoint(address);
  // SetEmuBreakPoint overwrites gErrorFlag with its own result, so an older error is not taken for
  // a refusal.
  if (gErrorFlag) return false;
  gOwned.push_back({address, owner});
  return true;
}

void ReleaseProbeBreak(uint32_t address, BreakOwner owner) {
  auto it = Find(address);
  if (it == gOwned.end() || !(it->owners & owner)) return;
  it->owners &= static_cast<uint8_t>(~owner);
  if (it->owners != 0) return;
  gOwned.erase(it);
  int16_t pending = gErrorFlag;
  RemoveEmuBreakPoint(address);
  // A failed removal is reported on the status bar; it is no error of the command under way.
  gErrorFlag = pending;
}

bool ProbeBreakOwnedBy(uint32_t address, BreakOwner owner) {
  auto it = Find(address);
  return it != gOwned.end() && (it->owners & owner);
}

void ForgetProbeBreaks() { gOwned.clear(); }
