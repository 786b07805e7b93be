// Small lookups around the probe: the probe unit named in the start-up options, and the default
// peripheral definition file of a CPU.
#pragma once
#include <cstdint>

// Re-reads "-QMX<n>" from the saved option text into gInterfaceNumber (a unit above 3 is 0),
// before the probe is opened. Returns gErrorFlag: set when a "-Q" option is not "-QMX<n>".
int16_t ReadUnitNumberOption();

// The peripheral definition file for a target type code (QOVNB85E.IO for an unknown one).
const char* GetDefaultIoFileName(uint16_t cpuCode);
