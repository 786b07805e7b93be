// Key playback (-KEY) and recording (-LOG) files.
//
// A playback file is text: each line is typed as it stands and ended with Enter, except
//   *TM_MAX n      the delay before each line, in front-end ticks
//   *TM_KEY n      the delay before each further character of a line, in ticks
//   *CODE a b c    one key: shift state a, key code b, character c (decimal, blank-separated)
// Lines end at CR, at CR LF or at a lone LF; a line is cut to kPlaybackLineSize - 1 bytes.
// A recording file is a sequence of 3-byte records (shift state, key code, character).
#pragma once
#include <cstdint>

#include "platform/host/host_files.h"

constexpr int kPlaybackLineSize = 130;

// Changed by the front end at every tick; playback counts its delays by it.
extern uint8_t gTickMarker;
extern host::FileHandle gPlaybackHandle;   // 0 when no playback
extern host::FileHandle gRecordingHandle;  // 0 when no recording
extern int16_t gPlaybackDelay;             // ticks counted towards the next key

// Start-up: creates the recording file or opens the playback file named by the options; a file
// that cannot be had turns its mode off.
void OpenKeyFiles();
void CloseKeyRecording();
void CloseKeyPlayback();
// The next key from the playback file or the front end, recorded when recording is on.
// 1 when gKeyEvent holds a key.
int ReadKeyFile();
// One wait step of the playback delay: yields with status and counts a tick when the marker
// changed meanwhile.
void WaitPlaybackTick(uint16_t status);
