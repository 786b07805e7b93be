// The CPU environment of the probe (QmxGetEnv/QmxSetEnv: the ENV command and its dialog) and the
// emulation ROM areas (data kind 55: ROM).
#pragma once
#include <cstdint>

class DialogControls;

// Modes: 3 the console tail at gLexPos; 4 the dialog; 5 print. 1 done, 0 after a probe error or
// a parse error (ROM: also an area number outside 1..8).
int CpuEnvironmentSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int EmulationRomSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
