// The trace trigger and the two data-trace conditions (the probe's trigger point record): the TRG
// command and its dialog, with the copy the probe last accepted, which every run re-arms.
#pragma once
#include <cstdint>

class DialogControls;

struct TriggerCopy {
  uint32_t valid;  // 1 when the copy holds settings
  uint32_t address, asid, enabled;
  uint32_t dataAddress[2], dataMask[2], dataEnabled[2], dataAsid[2];
  uint16_t dataTraceTriggers;  // bit 0 DTTRG1, bit 1 DTTRG2 (the trace mode block's word)
};

// What the probe last accepted; TRG and its dialog edit a working copy of it.
extern TriggerCopy gAppliedTrigger;

// Modes: 3 the console tail at gLexPos; 4 the dialog; 5 print; 6 re-arms the probe from the
// applied copy. 1 done, 0 after a probe or parse error.
int TraceAddressSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// After a probe initialisation: the trigger record the probe holds becomes the applied copy.
void TakeProbeTrigger();
