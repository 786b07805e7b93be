// State of the simulated probe shared by the library's modules.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/probe/qmx.h"
#include "platform/probe/qmx_test_control.h"
#include "platform/v850sim/machine.h"

namespace qmx_impl {

struct CallFault {
  uint32_t code = 0;
  uint32_t times = 0;
};

struct Probe {
  std::unique_ptr<v850sim::Machine> machine;

  uint32_t interface_number = 0;
  uint32_t probe_interfaces = 1;
  bool open = false;
  uint32_t handle = 0;
  uint32_t next_handle = 0x51A00001;

  bool running = false;
  bool first_run_slice = false;  // the next slice starts a run: its first breakpoint is not tested
  uint64_t run_budget = 10000;
  uint64_t poll_budget = 100000;

  std::array<CallFault, static_cast<size_t>(qmx_test::Call::kCount)> call_faults{};
  std::map<uint32_t, CallFault> kind_faults;  // QmxGetDataEx and QmxSetDataEx by data kind
  bool link_lost = false;
  bool power_fault = false;
  bool ignore_break = false;

  // Records kept as the debugger last set them.
  std::array<uint8_t, QMX_ENV_SETTINGS_SIZE> env{};
  std::array<uint8_t, QMX_TRIGGER_SIZE> trigger{};
  std::array<uint8_t, QMX_ACCESS_BREAK_SIZE> access_break{};
  std::array<uint8_t, QMX_TRACE_MODE_SIZE> trace_mode{};
  std::array<uint8_t, QMX_EVENT_POINTS_SIZE> event_points{};
  std::array<uint8_t, QMX_EVENT_ACTIONS_SIZE> event_actions{};
  std::array<uint8_t, QMX_FLASH_AREAS_SIZE> flash_areas{};
  std::array<std::array<uint8_t, QMX_EMULATION_ROM_SIZE>, 8> emulation_rom{};
  std::array<uint8_t, QMX_BUS_TRACE_SIZE> bus_trace{};
  bool has_bus_trace = true;  // the feature bit of kind 62

  // Trace reading.
  bool trace_open = false;
  size_t trace_cursor = 0;
  uint16_t trace_mode_read = QMX_TRACE_PLAIN;

  // Kept only for tests (ResetProbe turns it on): the program polls for ever.
  bool journal_on = false;
  std::vector<qmx_test::JournalEntry> journal;

  explicit Probe(const v850sim::BoardConfig& config);
};

Probe& probe();
void ReplaceProbe(const v850sim::BoardConfig& config);

// Entry and exit of every library function: the fault injections, the handle check and
// the journal.
class CallScope {
 public:
  CallScope(qmx_test::Call call, uint32_t handle, bool needs_handle = true);
  // Non-zero: the call must return this code without doing anything.
  uint32_t refusal() const { return refusal_; }
  void Note(uint32_t address, uint32_t size, uint32_t kind) {
    address_ = address;
    size_ = size;
    kind_ = kind;
  }
  // The bytes the call was given, for the journal.
  void NoteData(const uint8_t* data, size_t size) {
    if (data) data_.assign(data, data + size);
  }
  uint32_t Done(uint32_t result);

 private:
  qmx_test::Call call_;
  uint32_t refusal_ = 0;
  uint32_t address_ = 0, size_ = 0, kind_ = 0;
  std::vector<uint8_t> data_;
};

// Executes while the target runs, at most `budget` instructions.
void Advance(uint64_t budget);
// The bus trace records while kind 58 enables it on a probe that has it.
void ApplyBusTrace();
// Stops a run at once (breaks, init, reset).
void StopRun();
// Stops a run, ends recording and empties the trace (init, reset).
void StopAndClearTrace();

}  // namespace qmx_impl
