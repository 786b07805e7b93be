// The connection to the probe: opening, (re-)initialisation, reset, closing, the banner, and
// the turning of library results into the error word and the status bar.
#pragma once
#include <cstdint>

#include "platform/probe/qmx.h"

constexpr int kProbeBannerSize = 132;
constexpr uint32_t kTraceCacheBytes = 32000;  // 400 raw frames of 80 bytes

extern uint8_t gEmuCommandBuffer[QMX_CMD_BUF_SIZE];
extern char gProbeBanner[kProbeBannerSize];
// 1 after a result that says the link is lost; 0 after any successful checked call and after
// every command dispatch.
extern uint16_t gEmuLinkLost;
extern uint8_t* gTraceCache;  // allocated at the first start-up, owned by the trace readout

// Probe flags, taken from the probe's environment when the configuration file is read.
extern uint16_t gTargetTypeCode;  // CPU code, selects the default peripheral definition file
extern uint16_t gProbeVariant;    // 2 QMX-2000-LX, 1 QMX-1000-LX, 0 the older type
extern uint16_t gTraceHardware;   // bit 0: the probe has trace hardware
extern uint16_t gProbeIoFlags;
extern uint16_t gProbeFeature;    // bit 0: bus trace

// 0 success; 1 failure, after the box "<library text>\nExit ORVENTA" (the caller ends start-up).
int OpenEmulator();
// reinit 1: QmxInit first. Reads the registers and the event resources; the first start
// allocates the trace cache. Returns 0.
int InitEmulator(int reinit);
void ResetEmulator();
void CloseEmulator();
void ShutDownEmulator();

// Code 0 clears gEmuLinkLost. Otherwise: text into gCustomMessage, status bar, gErrorFlag set
// to the code (not for 116), gEmuLinkLost for 101 and 117. Returns the code.
uint32_t CheckEmuResult(uint32_t code);
// The same without touching gErrorFlag.
uint32_t ReportEmuError(uint32_t code);

void PrintProbeBanner();
