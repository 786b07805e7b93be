// Entry points of target modules that are built apart from the probe connection and memory
// layers (registers, option tables, event settings, run control, flash, system calls) and of
// other subsystems. The module that owns one fills it in; an unset seam is skipped.
#pragma once
#include <cstdint>

struct TargetSeams {
  // Registers: transfers of the host register copy (row -1 all rows, else one row of the
  // register table: 1 r1, 2 r2, 32 PC). Each returns 0 or the library result.
  uint32_t (*readRegisters)(int row) = nullptr;
  uint32_t (*writeBackRegisters)(int row) = nullptr;
  // Registers: a row's value in the host copy, read and set.
  uint32_t (*registerValue)(int row) = nullptr;
  void (*setRegisterValue)(int row, uint32_t value) = nullptr;
  // Option tables: the probe unit ("-QMX n") from gStartupOptions into gInterfaceNumber; the
  // connection opens before the engine reads its options.
  void (*readUnitNumberOption)() = nullptr;
  // Event settings: the probe's count of execution and access points.
  void (*queryEventResources)() = nullptr;
  // Plug-in: a change of the target's state (4 started, 104 stopped).
  void (*notifyPluginStatus)(int status) = nullptr;

  // Flash areas: a FLASH_MEM or FLASH_MEM2 value of the configuration file, with the lexer
  // on it. 0 accepted, 1 refused (a format error). Unset, the lines are accepted and ignored.
  int (*parseFlashMem)() = nullptr;
  int (*parseFlashMem2)() = nullptr;
  // Flash start-up: reset 0 builds the write-back buffers from the areas, 1 invalidates their
  // sectors; then the area table goes to the probe (a failure clears buffers and areas).
  void (*startUpFlash)(int reset) = nullptr;
  // Flash write-back buffer. flashSpan: how many of the length bytes from address lie on one
  // side of every flash-area boundary, *inArea set when they lie inside an area. Unset, no
  // address lies in a flash area.
  uint32_t (*flashSpan)(uint32_t address, uint32_t length, int* inArea) = nullptr;
  // A piece inside one area. Reads answer modified sectors from the buffer and the rest from
  // the probe; writes go into the buffer. 0, or non-zero with the error word set.
  int (*readFlash)(uint8_t* out, uint32_t address, uint32_t length) = nullptr;
  int (*writeFlash)(const uint8_t* data, uint32_t address, uint32_t length) = nullptr;
  // Non-zero after a failed flash operation.
  int (*flashStatus)() = nullptr;
  // Writes modified buffers back to the flash (flag 1 before a run, 2 after M and F).
  void (*flushFlash)(int flag) = nullptr;
  // Progress window: the user cancelled the long operation under way.
  int (*progressCancelled)() = nullptr;
  // Symbol store: drop all debug information (the settings file and peripheral store stay).
  void (*dropDebugInformation)() = nullptr;
  // System-call service: close the host files the target opened; switch the hook off.
  void (*closeSysCallFiles)() = nullptr;
  void (*sysCallHookOff)() = nullptr;
  // Trace: arm the trace-stop watch and have the history view refreshed at the next run.
  void (*armTraceStopWatch)() = nullptr;
  // Code view: its address and the A address move to pc; with showExecutionPoint the view
  // shows disassembly at the execution point.
  void (*setCodeAddress)(uint32_t pc, int showExecutionPoint) = nullptr;
  // Breakpoints: empty the table. Watches: delete them all.
  void (*clearBreakpoints)() = nullptr;
  void (*deleteAllWatches)() = nullptr;
};

extern TargetSeams gTargetSeams;

// Register table rows the probe connection names.
constexpr int kRowAllRegisters = -1;
constexpr int kRowR1 = 1;
constexpr int kRowR2 = 2;
constexpr int kRowSp = 3;
constexpr int kRowPc = 32;
