/*
 * Passes the engine's calls for memory, files, time and directories on to the host layer, adding a
 * policy of its own in a few places: a failed allocation ends the process, and a file mode outside
 * 0 to 2 fails without reaching the host. The lap base, the exit flag and the trace state are held
 * here and change only through the functions below. The memory-map lookups work directly on
 * gMemoryMap.
 */
#include "engine/host_services.h"

#include <cstdlib>

#include "engine/coroutine.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_environment.h"
#include "platform/host/host_memory.h"
#include "platform/host/host_services.h"

namespace {
uint32_t gLapBase = 0;  // milliseconds since midnight
// Kept apart from gLapBase because 0 is a valid base, namely midnight.
bool gLapBaseSet = false;
uint16_t gRunSetupAtExit = 0;
uint16_t gHistoryTraceState = kHistoryTraceIdle;
}  // namespace

void SetRunSetupAtExit(uint16_t on) { gRunSetupAtExit = on; }
uint16_t RunSetupAtExit() { return gRunSetupAtExit; }

uint16_t HistoryTraceState() { return gHistoryTraceState; }
void SetHistoryTraceState(uint16_t state) { gHistoryTraceState = state; }

// Never returns null, so callers need no check of their own.
void* AllocBlock(uint32_t bytes) {
  void* block = host::AllocGlobalBlock(bytes);
  if (!block) {
    ShowErrorBox(0, "WINDOWS ERROR Memory full");
    // Nothing in the engine can go on without its areas.
    std::exit(EXIT_FAILURE);
  }
  return block;
}

void FreeBlock(void* block) { host::FreeGlobalBlock(block); }

host::FileHandle OpenFileHandle(const char* name, int mode) {
  switch (mode) {
    case 0: return host::OpenFile(name, host::FileAccess::Read, host::FileShare::Read);
    case 1: return host::OpenFile(name, host::FileAccess::Write, host::FileShare::Exclusive);
    case 2: return host::OpenFile(name, host::FileAccess::ReadWrite, host::FileShare::Exclusive);
    default: return host::kFileError;
  }
}

host::FileHandle CreateFileHandle(const char* name) { return host::CreateFile(name, host::FileShare::Read); }
int CloseFileHandle(host::FileHandle h) { return host::CloseFile(h); }
int RemoveFileName(const char* name) { return host::RemoveFile(name); }
int32_t ReadFileBytes(host::FileHandle h, void* buffer, uint32_t count) { return host::ReadFile(h, buffer, count); }
// The 16-bit count limits one call to 65535 bytes; longer data has to be written in pieces.
int32_t WriteFileBytes(host::FileHandle h, const void* buffer, uint16_t count) {
  return host::WriteFile(h, buffer, count);
}
int32_t SeekFileHandle(host::FileHandle h, int32_t distance, int origin) {
  return host::SeekFile(h, distance, origin);
}

void SleepMilliseconds(uint16_t milliseconds) { host::Sleep(milliseconds); }
uint32_t GetTicks() { return host::TickCount(); }

void PrintTimeOfDay(bool clear) {
  host::LocalTime t = host::Now();
  ConsolePrintf("\n%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
  // 01:02:03.004 gives 3723004.
  uint32_t now = ((static_cast<uint32_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  // The base is set before the subtraction, so a clear or a first call prints a lap of 0.000.
  if (clear || !gLapBaseSet) {
    gLapBase = now;
    gLapBaseSet = true;
  }
  // A lap that crosses midnight counts on into the next day.
  uint32_t lap = now >= gLapBase ? now - gLapBase : now + host::kDayMs - gLapBase;
  // A lap of 3045 ms prints as 3.045; the padding keeps the zero.
  ConsolePrintf("  (LapTime= %d.%03d sec)", lap / 1000, lap % 1000);
}

bool SetCurrentDir(const char* path) { return host::SetCurrentDir(path); }
void GetCurrentDir(char buffer[256]) { host::GetCurrentDir(buffer, 256); }
const char* GetEnvironmentBlock() { return host::EnvironmentBlock(); }

void Beep() {
  EnterGuiStack();
  host::Beep();
  LeaveGuiStack();
}

int RequireTargetStopped() {
  // Only bit 0 counts as running; other bits of gRunState do not refuse the action.
  if ((gRunState & 1) == 0) return 1;
  ReportStatus(7, 1);
  return 0;
}

const MemoryMapEntry* FindMapRange(uint32_t address) {
  // Both ends of a range are inclusive, and the first match wins where ranges overlap. A 0, 0 pair
  // ends the table early.
  for (const MemoryMapEntry& e : gMemoryMap) {
    if (e.first == 0 && e.last == 0) break;
    if (e.first <= address && address <= e.last) return &e;
  }
  return nullptr;
}

const MemoryMapEntry* FindMapTable() {
  // FindMapRange does not fill in this default: on an empty table it finds nothing until this has
  // run.
  if (gMemoryMap[0].first == 0 && gMemoryMap[0].last == 0) gMemoryMap[0] = {0, 0xFFFFFFFF};
  return gMemoryMap;
}
