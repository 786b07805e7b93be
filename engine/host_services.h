// The engine's services of the host: memory blocks, the file layer, time, directories, the beep
// and the guard against actions while the target runs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/engine_state.h"
#include "platform/host/host_files.h"

// A zero-filled block that lives until FreeBlock; failure is fatal ("WINDOWS ERROR Memory full").
void* AllocBlock(uint32_t bytes);
void FreeBlock(void* block);

// Modes: 0 read-only (others may read), 1 write-only exclusive, 2 read-write exclusive.
host::FileHandle OpenFileHandle(const char* name, int mode);
host::FileHandle CreateFileHandle(const char* name);
int CloseFileHandle(host::FileHandle h);
int RemoveFileName(const char* name);
int32_t ReadFileBytes(host::FileHandle h, void* buffer, uint32_t count);
int32_t WriteFileBytes(host::FileHandle h, const void* buffer, uint16_t count);
int32_t SeekFileHandle(host::FileHandle h, int32_t distance, int origin);

void SleepMilliseconds(uint16_t milliseconds);
uint32_t GetTicks();
// The TIME output: time of day and the lap time since the last TIME CLR (or the first TIME).
void PrintTimeOfDay(bool clear);

bool SetCurrentDir(const char* path);
void GetCurrentDir(char buffer[256]);
const char* GetEnvironmentBlock();

void Beep();
// The start-setup-at-exit flag: when the program ends, the frame starts the setup program.
void SetRunSetupAtExit(uint16_t on);
uint16_t RunSetupAtExit();
// The History view's trace-recording state: a refresh asked for at the next run, or a run that
// has ended since the view was built (it is refreshed once the engine waits for a key).
enum : uint16_t { kHistoryTraceIdle = 0, kHistoryTraceRequested = 1, kHistoryTraceEnded = 2 };
uint16_t HistoryTraceState();
void SetHistoryTraceState(uint16_t state);
// 1 when the target is stopped; otherwise status text 7 ("not available now") and 0.
int RequireTargetStopped();

// The memory-map pair holding address, or nullptr. FindMapTable gives the table itself, first
// making it the whole address space when it is empty.
const MemoryMapEntry* FindMapRange(uint32_t address);
const MemoryMapEntry* FindMapTable();
