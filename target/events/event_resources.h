// The probe's hardware resources as the settings commands see them: event point counts,
// emulation memory units, the bus trace block and the trace event names, read after every
// probe initialisation.
#pragma once
#include <cstdint>

#include "platform/probe/qmx.h"

// Execution and access event points (kind 20, at most 16 and 8); range pairs are half of each.
extern uint32_t gExecutionEventPoints;
extern uint32_t gAccessEventPoints;
// The host records of hardware breaks that the Break view lists after the software points.
extern uint16_t gHardwareBreakRecords;

// The capability block (kind 54): units of emulation memory (at most 8), each its size in
// Mbytes, and the kind of ROM probe.
extern uint16_t gEmulationUnits;
extern uint16_t gEmulationUnitMbytes[QMX_CAP_UNIT_SLOTS];
extern uint16_t gRomProbeKind;

// The bus trace block (kind 58) as last applied; the trace display reads it.
struct BusTraceBlock {
  uint16_t enabled;
  uint16_t display;  // 0 both, 1 N-Wire only, 2 bus trace only
  uint8_t raw[QMX_BUS_TRACE_SIZE];
};
extern BusTraceBlock gAppliedBusTrace;
enum : uint16_t { kShowBothTraces = 0, kShowInstructionTrace = 1, kShowBusTrace = 2 };
// The probe reports bus trace (feature bit 0 of kind 62).
bool HasBusTrace();
// What the trace display shows: the applied display choice, both on probes without bus trace.
uint16_t ShownTrace();

// The trace event names (kind 61): three blocks of 16 NUL-terminated names.
constexpr int kEventNameBlocks = QMX_EVENT_NAME_BLOCKS;
constexpr int kEventNamesPerBlock = 16;
extern char gTraceEventNames[kEventNameBlocks][kEventNamesPerBlock][QMX_EVENT_NAME_SIZE];

// After every probe initialisation: the host copies of the hardware settings are forgotten, the
// trigger record is taken as applied, and the counts, the capability block and (on probes with
// bus trace) the bus trace block are read.
void InitEventCapabilities();
// On probes with bus trace: the bus trace block and the event names. A name block that cannot be
// read, and every block after it, leaves empty names.
void ReadTraceEventNames();
