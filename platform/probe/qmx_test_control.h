// Test control of the simulated probe: not one of the probe's functions. Tests use it to
// set up the board, load and inspect memory without side effects, set the run budgets,
// inject faults and read the journal of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/v850sim/board.h"
#include "platform/v850sim/machine.h"

namespace qmx_test {

enum class Call {
  kSetIFNo, kOpen, kGetErrorString, kInit, kReset, kClose, kCommand,
  kReadMemory, kWriteMemory, kReadRTRM, kFillMemory,
  kRun, kStep, kBreak, kSetBreakpoint, kRemoveBreakPoint, kGetBreakStatus, kInfo,
  kGetEnv, kSetEnv, kMapList, kReadAllReg, kGetReg, kSetReg, kGetReg64, kSetReg64,
  kSetTrigPointEx, kGetTrigPointEx, kTrace, kOpenTraceEx2, kReadTraceEx2,
  kGetDataEx, kSetDataEx,
  kCount
};

// The function's name as the library exports it ("QmxRun").
const char* CallName(Call call);

// One call: address and size for memory calls and breakpoints, kind for data kinds and
// register numbers; data the record a settings call sent (QmxSetDataEx, QmxSetEnv,
// QmxSetTrigPointEx) or the text of a QmxCommand request, as it was handed over.
struct JournalEntry {
  Call call;
  uint32_t address;
  uint32_t size;
  uint32_t kind;
  uint32_t result;
  std::vector<uint8_t> data;
};

// A fresh probe and target on the given board: closed, no faults, an empty journal that
// records every call from now on (without ResetProbe nothing is journaled).
void ResetProbe(const v850sim::BoardConfig& board = v850sim::DefaultBoard());
// The simulated microcontroller behind the probe.
v850sim::Machine& Target();

// Byte copies into or out of any region (flash and ROM included), without breaks,
// trace or checks beyond the address range. False when the range is not all memory.
bool LoadBytes(uint32_t address, const uint8_t* data, size_t count);
bool Peek(uint32_t address, uint8_t* out, size_t count);
uint32_t PeekWord(uint32_t address);

// Instructions executed by QmxRun, and by each QmxInfo/QmxGetBreakStatus while running.
void SetRunBudgets(uint64_t run, uint64_t poll);
// Interfaces (bit n = interface n) with a probe attached; interface 0 alone by default.
void SetProbeInterfaces(uint32_t mask);

// A probe with (the default) or without bus trace: the feature bit of data kind 62. Without it
// no bus frame is recorded, whatever kind 58 asks.
void SetBusTraceFeature(bool present);

// Times the external-output event (TOUT) has fired since the probe was made.
uint32_t ExternalOutputs();

// Faults. A failed call returns the code and has no effect.
void FailCall(Call call, uint32_t code, uint32_t times = 1);
void SetLinkLost(bool lost);        // every call but QmxGetErrorString gives 101
void SetPowerFault(bool fault);     // the CPU stops, QmxInfo shows the probe fault
void SetIgnoreBreak(bool ignore);   // QmxBreak does not stop the target
void FailNextErase();               // the next erase ends with a device error
// QmxGetDataEx and QmxSetDataEx of this data kind (only) fail with code.
void FailDataKind(uint32_t kind, uint32_t code, uint32_t times = 1);
void ClearFaults();

const std::vector<JournalEntry>& Journal();
void ClearJournal();
// The record the journal's last call of that function sent (for QmxSetDataEx: of that data
// kind); empty when there was none.
std::vector<uint8_t> LastSentRecord(Call call, uint32_t kind = 0);

}  // namespace qmx_test
