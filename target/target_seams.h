// Entry points of modules that are not built yet, which the target modules call: each names the
// one owner that will fill it. An unset seam is skipped. The flash seams also serve the memory
// layers' tests as doubles.
#pragma once
#include <cstdint>

struct TargetSeams {
  // Owner: the plug-in interface. A change of the target's state (4 started, 104 stopped).
  void (*notifyPluginStatus)(int status) = nullptr;

  // Owner: the flash areas. A FLASH_MEM or FLASH_MEM2 value of the configuration file, with the
  // lexer on it. 0 accepted, 1 refused (a format error). Unset, the lines are accepted and
  // ignored.
  int (*parseFlashMem)() = nullptr;
  int (*parseFlashMem2)() = nullptr;
  // Owner, for the rest of the flash seams: the flash write-back buffer.
  // Start-up: reset 0 builds the write-back buffers from the areas, 1 invalidates their sectors;
  // then the area table goes to the probe (a failure clears buffers and areas).
  void (*startUpFlash)(int reset) = nullptr;
  // How many of the length bytes from address lie on one side of every flash-area boundary,
  // *inArea set when they lie inside an area. Unset, no address lies in a flash area.
  uint32_t (*flashSpan)(uint32_t address, uint32_t length, int* inArea) = nullptr;
  // A piece inside one area. Reads answer modified sectors from the buffer and the rest from
  // the probe; writes go into the buffer. 0, or non-zero with the error word set.
  int (*readFlash)(uint8_t* out, uint32_t address, uint32_t length) = nullptr;
  int (*writeFlash)(const uint8_t* data, uint32_t address, uint32_t length) = nullptr;
  // Non-zero after a failed flash operation.
  int (*flashStatus)() = nullptr;
  // Writes modified buffers back to the flash (flag 1 before a run, 2 after M and F).
  void (*flushFlash)(int flag) = nullptr;
  // Owner: the symbol store. Drop all debug information (the settings file and peripheral
  // store stay).
  void (*dropDebugInformation)() = nullptr;
  // Owner: the trace readout. Have the history view refreshed at the next run.
  void (*refreshHistoryAtNextRun)() = nullptr;
  // Owner: the watch table. Delete every watch.
  void (*deleteAllWatches)() = nullptr;
};

extern TargetSeams gTargetSeams;
