// What the trace records (data kind 17: the TRC command and its dialog) and, on probes with bus
// trace, the bus trace mode (data kind 58: BTRC).
#pragma once
#include <cstdint>

class DialogControls;

// Modes: 3 the console tail at gLexPos; 4 the dialog; 5 print. 1 done, 0 after a probe error,
// a parse error, or a No to the question about partial trace conditions.
int TraceModeSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
int BusTraceSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
