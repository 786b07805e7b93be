// Execution breaks in the probe, shared by their owners: a user breakpoint, the temporary break
// of G, the break a step over a call runs to, and the system-call hook may all want the same
// address. The probe keeps one uncounted break per address; this table counts the owners, so
// that releasing one never disarms an address another still needs.
#pragma once
#include <cstdint>

enum BreakOwner : uint8_t {
  kOwnerUser = 1,
  kOwnerTemporary = 2,
  kOwnerStepOver = 4,
  kOwnerSysCallHook = 8,
};

// Arms the probe break when the address had no owner yet. False (the error word set, nothing
// recorded) when the probe refused it.
bool AcquireProbeBreak(uint32_t address, BreakOwner owner);
// The one release path: the probe break goes when its last owner leaves.
void ReleaseProbeBreak(uint32_t address, BreakOwner owner);
bool ProbeBreakOwnedBy(uint32_t address, BreakOwner owner);
// The probe was re-initialised with its breaks cleared elsewhere: forget every owner.
void ForgetProbeBreaks();
