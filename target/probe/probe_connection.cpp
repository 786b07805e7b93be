/*
 * Opens the probe, passes its handle to the call wrappers through gEmuHandle, and turns library
 * result codes into engine state. OpenEmulator has to succeed before InitEmulator or ResetEmulator
 * is of use, and CloseEmulator ends that span. CheckEmuResult builds on ReportEmuError and adds
 * the error word, so callers choose between them by whether a failure should count against the
 * current command.
 */
#include "target/probe/probe_connection.h"

#include <cstring>

#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/formatter.h"
#include "engine/startup_options.h"
#include "platform/host/host_services.h"
#include "target/events/event_resources.h"
#include "target/probe/probe_calls.h"
#include "target/probe/probe_options.h"
#include "target/probe/probe_run.h"
#include "target/probe/target_seams.h"

uint8_t gEmuCommandBuffer[QMX_CMD_BUF_SIZE];
char gProbeBanner[kProbeBannerSize];
uint16_t gEmuLinkLost = 0;
uint8_t* gTraceCache = nullptr;
uint16_t gTargetTypeCode = 0;
uint16_t gProbeVariant = 0;
uint16_t gTraceHardware = 0;
uint16_t gProbeIoFlags = 0;
uint16_t gProbeFeature = 0;

namespace {

constexpr uint32_t kOpenErrorTextSize = 100;

bool IsLinkLost(uint32_t code) { return code == QMX_ERR_LINK_LOST || code == QMX_ERR_LINK_LOST_2; }

}  // namespace

int OpenEmulator() {
  uint8_t record[QMX_OPEN_RECORD_SIZE] = {};
  qmx::put_u32(record, QMX_OPEN_SELECTOR, 1);
  // The engine has not read its options yet: the unit comes from the option text itself.
  gInterfaceNumber = 0;
  ReadUnitNumberOption();
  if (gInterfaceNumber > 3) gInterfaceNumber = 0;
  QmxSetIFNo(gInterfaceNumber);
  gEmuHandle = QmxOpen(record);
  if (gEmuHandle == 0) {
    char text[kOpenErrorTextSize + 16];
    // QmxOpen returns the handle, so its error code comes back in the record instead.
    EmuGetErrorString(qmx::get_u16(record, QMX_OPEN_ERROR), text, kOpenErrorTextSize);
    std::strcat(text, "\nExit ORVENTA");
    ShowMessageBox(text, "ORVENTA ERROR", host::kBoxIconStop);
    return 1;
  }
  gEmuCommandBuffer[0] = QMX_CMD_BANNER;
  EmuCommand(gEmuCommandBuffer, 1);
  // The reply is read from the buffer that carried the command. At most 131 characters are copied,
  // which leaves room for the final 0.
  int n = 0;
  // A control character or any byte from 0x80 up ends the banner.
  while (n < kProbeBannerSize - 1 && static_cast<int8_t>(gEmuCommandBuffer[n]) >= 0x20) {
    gProbeBanner[n] = static_cast<char>(gEmuCommandBuffer[n]);
    ++n;
  }
  gProbeBanner[n] = 0;
  return 0;
}

int InitEmulator(int reinit) {
  if (reinit) CheckEmuResult(EmuInit());
  ReadTargetRegisters();
  InitEventCapabilities();
  // A re-initialisation never allocates, and a cache that already exists is kept.
  if (!reinit && !gTraceCache) gTraceCache = static_cast<uint8_t*>(AllocBlock(kTraceCacheBytes));
  return 0;
}

void ResetEmulator() { CheckEmuResult(EmuReset()); }

void CloseEmulator() {
  // The close comes first because the wrapper passes gEmuHandle to the library.
  EmuClose();
  gEmuHandle = 0;
}

void ShutDownEmulator() { CloseEmulator(); }

uint32_t CheckEmuResult(uint32_t code) {
  // Success leaves gErrorFlag as it was, so an earlier error survives. Code 101 stores 101, while
  // 116 stores 0 and is still returned.
  if (ReportEmuError(code) != QMX_OK) gErrorFlag = code == QMX_NOTICE ? 0 : static_cast<int16_t>(code);
  return code;
}

// Text and status bar of a failed call; the error word is the caller's business.
uint32_t ReportEmuError(uint32_t code) {
  if (code == QMX_OK) {
    gEmuLinkLost = 0;
    return 0;
  }
  gEmuErrorFlag = 1;
  // The result of this call is dropped; reporting it from here would recurse on failure.
  EmuGetErrorString(code, gCustomMessage, kCustomMessageSize);
  if (IsLinkLost(code)) gEmuLinkLost = 1;
  ReportStatus(0x1000, 4);
  return code;
}

void PrintProbeBanner() { ConsolePrintf("%s\n", gProbeBanner); }
