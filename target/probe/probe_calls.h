// One wrapper per probe library call. Each passes gEmuHandle and the arguments unchanged,
// brackets the call with EnterGuiStack/LeaveGuiStack and returns the library's result. A
// wrapper neither checks nor reports; its callers do (CheckEmuResult, ReportEmuError).
#pragma once
#include <cstdint>

#include "platform/probe/byte_codec.h"
#include "platform/probe/qmx.h"

extern uint32_t gEmuHandle;  // 0 while no probe is open

uint32_t EmuGetErrorString(uint32_t code, char* buffer, uint32_t size);
uint32_t EmuInit();
uint32_t EmuReset();
uint32_t EmuClose();
uint32_t EmuCommand(uint8_t* buffer, uint32_t mode);
uint32_t EmuReadMemory(const uint8_t* access, uint32_t* count, uint8_t* data);
uint32_t EmuWriteMemory(const uint8_t* access, uint32_t* count, const uint8_t* data);
uint32_t EmuReadRTRM(const uint8_t* access, uint32_t* count, uint8_t* data);
uint32_t EmuFillMemory(const uint8_t* access, uint32_t length, uint32_t patternLength,
                       const uint8_t* pattern);
uint32_t EmuRun();
uint32_t EmuStep();
uint32_t EmuBreak();
uint32_t EmuSetBreakpoint(const uint8_t* spec);
uint32_t EmuRemoveBreakPoint(const uint8_t* spec);
uint32_t EmuGetBreakStatus(uint32_t* status);
uint32_t EmuInfo(uint8_t* info);
uint32_t EmuGetEnv(uint8_t* info, uint8_t* settings);
uint32_t EmuSetEnv(const uint8_t* settings);
uint32_t EmuMapList(uint8_t* entries, uint32_t* count);
uint32_t EmuReadAllReg(uint32_t* cells);
uint32_t EmuGetReg(uint32_t number, uint32_t* value);
uint32_t EmuSetReg(uint32_t number, uint32_t value);
uint32_t EmuGetReg64(uint32_t number, uint32_t* low, uint32_t* high);
uint32_t EmuSetReg64(uint32_t number, uint32_t low, uint32_t high);
uint32_t EmuSetTrigPointEx(const uint8_t* record);
uint32_t EmuGetTrigPointEx(uint8_t* record);
uint32_t EmuTrace(uint32_t on);
uint32_t EmuOpenTraceEx2(const uint8_t* request);
uint32_t EmuReadTraceEx2(uint8_t* frame);
uint32_t EmuGetDataEx(uint32_t kind, uint8_t* buffer, uint32_t size);
uint32_t EmuSetDataEx(uint32_t kind, const uint8_t* buffer, uint32_t size);

// EmuAccess: the memory access descriptor (unit 1, 2, 4 or 8, then the address).
struct EmuAccess {
  uint8_t bytes[QMX_ACCESS_SIZE] = {};
  EmuAccess(uint16_t unit, uint32_t address) {
    qmx::put_u16(bytes, QMX_ACCESS_UNIT, unit);
    qmx::put_u32(bytes, QMX_ACCESS_ADDRESS, address);
  }
};
static_assert(sizeof(EmuAccess) == QMX_ACCESS_SIZE);

// EmuBreakPointSpec: an execution break (kind 0) at an address.
struct EmuBreakPointSpec {
  uint8_t bytes[QMX_BREAKPOINT_SPEC_SIZE] = {};
  explicit EmuBreakPointSpec(uint32_t address) { qmx::put_u32(bytes, QMX_BREAKPOINT_ADDRESS, address); }
};
static_assert(sizeof(EmuBreakPointSpec) == QMX_BREAKPOINT_SPEC_SIZE);
