// The system-call service: a target program calls a hook routine with a request in r1 and an
// argument in r2; at the stop there the host performs it (console, or one of at most 16 host
// files) and the result goes to r2. SYSC sets or clears the hook.
#pragma once
#include <cstdint>
#include <string>

constexpr int kSysCallFiles = 16;
constexpr uint32_t kTransferBufferSize = 4096;

// 1 when the target is to be resumed, 0 when the stop stands.
int ServiceSystemCall();
// The file requests 3-8 with their parameter block at `block`; the result for r2.
uint32_t ServiceSystemCallFile(int n, uint32_t block);
int CloseSystemCallFiles();
void SysCallHookOff();
// Moves the hook (its probe break with it); false when the address is no hook (its first
// halfword must be a NOP).
bool MoveSysCallHook(uint32_t address);
void SyscCommand();  // SYSC
// After a program load (its progress display closes): the hook moves to the program's
// fenro_syscall when it has one.
void AdoptProgramSysCallHook();
// The host path for a target's file name: '\' as separator, a drive letter and leading
// separators dropped, so that it lies under the working directory; "" when it would leave it.
std::string MapTargetPath(const char* name);
