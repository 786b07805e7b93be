/*
 * Finds out what the connected probe offers in event points, emulation memory and bus trace, and
 * keeps it in globals for the settings commands and the trace display. InitEventCapabilities drops
 * the host's copies of earlier settings and then runs the readers. A failed read falls back to
 * default counts, no units, a zero trace display or empty names, and counts that serve as indexes
 * are cut to the size of their tables.
 */
#include "target/events/event_resources.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/probe/byte_codec.h"
#include "target/events/access_break_settings.h"
#include "target/events/event_settings.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "target/events/trace_address_settings.h"

uint32_t gExecutionEventPoints = 8;
uint32_t gAccessEventPoints = 4;
uint16_t gHardwareBreakRecords = 0;
uint16_t gEmulationUnits = 0;
uint16_t gEmulationUnitMbytes[QMX_CAP_UNIT_SLOTS] = {};
uint16_t gRomProbeKind = 0;
BusTraceBlock gAppliedBusTrace = {};
char gTraceEventNames[kEventNameBlocks][kEventNamesPerBlock][QMX_EVENT_NAME_SIZE] = {};

namespace {

constexpr uint32_t kDefaultExecutionPoints = 8;
constexpr uint32_t kDefaultAccessPoints = 4;
constexpr uint16_t kHostHardwareRecords = 2;

void ReadEventCounts() {
  uint8_t counts[QMX_RESOURCES_SIZE] = {};
  if (ReportEmuError(EmuGetDataEx(QMX_KIND_RESOURCES, counts, 0)) != QMX_OK) {
    gExecutionEventPoints = kDefaultExecutionPoints;
    gAccessEventPoints = kDefaultAccessPoints;
    return;
  }
  // The counts index the event point tables: never more than they hold.
  gExecutionEventPoints = std::min<uint32_t>(qmx::get_u16(counts, 0), QMX_EVP_EXECUTION_SLOTS);
  // With 8 access slots, a probe that reports 12 is taken to have 8.
  gAccessEventPoints = std::min<uint32_t>(qmx::get_u16(counts, 2), QMX_EVP_ACCESS_SLOTS);
}

void ReadCapabilities() {
  uint8_t block[QMX_CAPABILITY_SIZE] = {};
  // Cleared before the call, so a failed read leaves no units instead of those of an earlier
  // probe.
  gEmulationUnits = 0;
  std::fill(std::begin(gEmulationUnitMbytes), std::end(gEmulationUnitMbytes), 0);
  if (ReportEmuError(EmuGetDataEx(QMX_KIND_CAPABILITY, block, 0)) != QMX_OK) return;
  // The count bounds the loop below, which fills gEmulationUnitMbytes by index, so it may not
  // exceed the slots of that array.
  gEmulationUnits = std::min<uint16_t>(qmx::get_u16(block, QMX_CAP_UNITS), QMX_CAP_UNIT_SLOTS);
  gRomProbeKind = qmx::get_u16(block, QMX_CAP_ROM_PROBE);
  for (uint32_t i = 0; i < gEmulationUnits; ++i) gEmulationUnitMbytes[i] = qmx::get_u16(block, QMX_CAP_UNIT_MBYTES + 2 * i);
}

void ReadBusTrace() {
  // Built aside and copied whole. After a failed read enabled and display are 0, and a display of
  // 0 means that both traces are shown.
  BusTraceBlock bus = {};
  if (ReportEmuError(EmuGetDataEx(QMX_KIND_BUS_TRACE, bus.raw, 0)) == QMX_OK) {
    bus.enabled = qmx::get_u16(bus.raw, QMX_BUS_ENABLED);
    bus.display = qmx::get_u16(bus.raw, QMX_BUS_DISPLAY);
  }
  gAppliedBusTrace = bus;
}

}  // namespace

bool HasBusTrace() { return (gProbeFeature & 1) != 0; }

// The applied block is consulted only on a probe with bus trace, so a display choice left from
// another probe has no effect.
uint16_t ShownTrace() { return HasBusTrace() ? gAppliedBusTrace.display : uint16_t{kShowBothTraces}; }

void InitEventCapabilities() {
  gSysCallState = 0;
  ForgetAccessBreaks();
  ForgetEventActions();
  TakeProbeTrigger();
  gHardwareBreakRecords = kHostHardwareRecords;
  ReadEventCounts();
  ReadCapabilities();
  if (HasBusTrace()) ReadBusTrace();
}

void ReadTraceEventNames() {
  if (!HasBusTrace()) return;
  ReadBusTrace();
  std::memset(gTraceEventNames, 0, sizeof gTraceEventNames);
  uint8_t block[QMX_EVENT_NAMES_SIZE];
  for (uint32_t n = 0; n < QMX_EVENT_NAME_BLOCKS; ++n) {
    // The block is both request and answer: its first four bytes carry the block number, and the
    // names are taken from offset 4 on. Clearing it on each round removes the names of the round
    // before.
    std::memset(block, 0, sizeof block);
    qmx::put_u32(block, 0, n);
    if (ReportEmuError(EmuGetDataEx(QMX_KIND_EVENT_NAMES, block, 0)) != QMX_OK) return;
    for (int i = 0; i < kEventNamesPerBlock; ++i) {
      // A name that fills its slot is cut to keep its terminator.
      const char* name = reinterpret_cast<const char*>(block + 4 + i * QMX_EVENT_NAME_SIZE);
      size_t length = strnlen(name, QMX_EVENT_NAME_SIZE - 1);
      std::memcpy(gTraceEventNames[n][i], name, length);
      gTraceEventNames[n][i][length] = 0;
    }
  }
}
