#include "engine/key_files.h"

#include <cstring>

#include "engine/async_requests.h"
#include "engine/command_lexer.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/startup_options.h"

uint8_t gTickMarker = 0;
host::FileHandle gPlaybackHandle = 0;
host::FileHandle gRecordingHandle = 0;
int16_t gPlaybackDelay = 0;

namespace {

int16_t gLineDelay = 0;       // *TM_MAX
int16_t gCharacterDelay = 0;  // *TM_KEY
uint8_t gMarkerSeen = 0;
char gPlaybackLine[kPlaybackLineSize];
const char* gTypingPos = nullptr;  // next character of the line being typed
uint8_t gPreviousByte = 0;         // to take the LF of CR LF as part of the line end

// The next line of the playback file into gPlaybackLine; false at the end of the file.
bool ReadPlaybackLine() {
  int length = 0;
  bool any = false;
  for (;;) {
    uint8_t c;
    if (ReadFileBytes(gPlaybackHandle, &c, 1) != 1) break;
    uint8_t previous = gPreviousByte;
    gPreviousByte = c;
    if (c == '\n' && previous == '\r') continue;
    any = true;
    if (c == '\r' || c == '\n') break;
    // A longer line is cut; its rest is skipped up to the line end.
    if (length < kPlaybackLineSize - 1) gPlaybackLine[length++] = static_cast<char>(c);
  }
  gPlaybackLine[length] = 0;
  return any;
}

int16_t ClampDelay(int32_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

// Reads decimal operands from text through the console's operand reader, leaving the
// console's own input position and error word as they were.
bool ReadDecimals(const char* text, uint32_t* values, int count) {
  const char* savedPos = gLexPos;
  int16_t savedError = gErrorFlag;
  gLexPos = text;
  gErrorFlag = 0;
  for (int i = 0; i < count; ++i) values[i] = GetDecimalArgument();
  RequireFieldEnd();
  bool ok = gErrorFlag == 0;
  gLexPos = savedPos;
  gErrorFlag = savedError;
  return ok;
}

void DeliverCharacter(uint8_t c) { gKeyEvent = {0, 0, c, 0}; }

// One step of playback: 1 a key, 0 no key yet, -1 playback has ended (or a front-end event
// waits, which is taken first).
int NextPlaybackKey() {
  if (gPlaybackDelay < gLineDelay) {
    if (gKeyCode & 0x8000) return -1;
    WaitPlaybackTick(kStatusIdle);
    return 0;
  }
  if (gTypingPos) {
    uint8_t c = static_cast<uint8_t>(*gTypingPos);
    if (c) {
      ++gTypingPos;
      DeliverCharacter(c);
      gPlaybackDelay = ClampDelay(int32_t{gPlaybackDelay} - gCharacterDelay);
      return 1;
    }
    gTypingPos = nullptr;
    DeliverCharacter('\r');
    gPlaybackDelay = 0;
    return 1;
  }
  if (!ReadPlaybackLine()) {
    CloseKeyPlayback();
    return -1;
  }
  uint32_t v[3];
  static const struct {
    const char* keyword;
    int16_t* delay;
  } kDelays[] = {{"*TM_MAX", &gLineDelay}, {"*TM_KEY", &gCharacterDelay}};
  for (const auto& d : kDelays) {
    if (const char* rest = MatchPrefix(d.keyword, gPlaybackLine)) {
      if (ReadDecimals(rest, v, 1)) *d.delay = ClampDelay(v[0]);
      return 0;
    }
  }
  if (const char* rest = MatchPrefix("*CODE ", gPlaybackLine)) {
    if (!ReadDecimals(rest, v, 3)) return 0;
    gKeyEvent = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]), 0};
    return 1;
  }
  // Any other line is typed, starting at once.
  gTypingPos = gPlaybackLine;
  return NextPlaybackKey();
}

void RecordKey() {
  uint8_t record[3] = {gKeyEvent.shift, gKeyEvent.code, gKeyEvent.character};
  if (WriteFileBytes(gRecordingHandle, record, sizeof record) != static_cast<int32_t>(sizeof record))
    CloseKeyRecording();
}

}  // namespace

void OpenKeyFiles() {
  if (gKeyRecording) {
    gRecordingHandle = gKeyFileName[0] ? CreateFileHandle(gKeyFileName) : host::kFileError;
    if (gRecordingHandle < 0) {
      gRecordingHandle = 0;
      gKeyRecording = 0;
    }
  }
  if (gKeyPlayback) {
    gPlaybackHandle = OpenFileHandle(gKeyFileName, 0);
    if (gPlaybackHandle < 0) {
      gPlaybackHandle = 0;
      gKeyPlayback = 0;
    }
  }
  gLineDelay = gCharacterDelay = 0;
  gPlaybackDelay = 0;
  gTypingPos = nullptr;
  gPreviousByte = 0;
  gMarkerSeen = gTickMarker;
}

void CloseKeyRecording() {
  if (gRecordingHandle) CloseFileHandle(gRecordingHandle);
  gRecordingHandle = 0;
}

void CloseKeyPlayback() {
  if (gPlaybackHandle) CloseFileHandle(gPlaybackHandle);
  gPlaybackHandle = 0;
  gTypingPos = nullptr;
}

void WaitPlaybackTick(uint16_t status) {
  gInterpreterStatus = status;
  YieldToGui();
  gInterpreterStatus = kStatusRunning;
  TakeQuitEvent();
  // A key poll like KeyHandOver's: the plug-in's requests are served while keys are played.
  ExecuteAsyncRequest();
  if (gTickMarker != gMarkerSeen) {
    gMarkerSeen = gTickMarker;
    if (gPlaybackDelay < INT16_MAX) ++gPlaybackDelay;
  }
}

int ReadKeyFile() {
  if (gPlaybackHandle) {
    int got = NextPlaybackKey();
    if (got >= 0) return got;
  }
  if (!KeyHandOver(kStatusIdle)) return 0;
  if (gRecordingHandle && (gKeyCode & 0x8000) == 0) RecordKey();
  return 1;
}
