// Keys, ticks and front-end events as they reach a running engine, with key recording (-LOG) or
// key playback (-KEY) on. The input: a mode byte (bit 0: playback), a record count, that many
// 3-byte records, then text: in playback the key file, in recording typed before the records.
// A record is a key with a character, a key with a key code, front-end ticks, or a front-end
// event (quit among them) with the window, value, click cell, Break-view selector and text that
// its second byte chooses, so events also arrive while playback waits out its delays. At the
// end the front end quits, unless EXIT closed the program: the engine must end and leave its
// settings file, and a recording is whole records.
#include <cstdio>
#include <filesystem>

#include "engine/engine_state.h"
#include "engine/key_input.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kKeyFile[] = "keys.txt";
constexpr char kRecording[] = "rec.bin";
constexpr uint16_t kEvents[] = {GEV_QUIT, GEV_PAGE_DOWN, GEV_LINE_DOWN, GEV_PAGE_UP, GEV_LINE_UP,
                                GEV_TOP, GEV_BOTTOM, GEV_THUMB_POSITION, GEV_THUMB_TRACK,
                                GEV_PROGRAM_LOADED, GEV_CODE_CLICK, GEV_CODE_DOUBLE_CLICK,
                                GEV_VIEW_VALUE, GEV_SET_MODE, GEV_SET_MODE + 1, GEV_SELECTION_END,
                                GEV_SELECTION_BEGIN, GEV_BREAK_OP, GEV_JUMP_FRAME};
constexpr uint16_t kModifierBits = 0x19;  // Shift, Alt, Ctrl
constexpr const char* kEventTexts[] = {" DBGMAIN.C   :  52 : 001001D8 _main+C8()", " : 00100094 _walk()", "v = 1"};

// The words an event comes with, all from one byte b.
void PostEvent(EngineSession& session, uint8_t a, uint8_t b) {
  gGuiEventKind = b & 0x80 ? 12 : 11;
  gGuiEventValue = static_cast<int16_t>((b & 0x7F) * 9 - 50);  // a little outside 0-1000 too
  // A click's cell (column, row) or the Break view's selector.
  gRequestArg1 = a & 1 ? ((b & 0xE0) << 8) | (b & 0x07) : b & 0x0F;
  gRequestArg2 = b >> 2;
  std::snprintf(gQueueBuffer, kQueueBufferSize, "%s", kEventTexts[b % 3]);
  session.TypeKeyEvent(0, kEvents[a % (sizeof kEvents / sizeof kEvents[0])], 0);
}

void Deliver(EngineSession& session, const uint8_t* record) {
  const uint8_t a = record[1], b = record[2];
  switch (record[0] % 4) {
    case 0: session.TypeKeyEvent(a, 0, b & kModifierBits); break;
    case 1: session.TypeKeyEvent(0, a, b & kModifierBits); break;
    case 2: session.Tick(a % 8 + 1); break;
    default: PostEvent(session, a, b); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || HasPathSeparator(data, size)) return 0;
  const bool playback = data[0] & 1;
  size_t records = data[1];
  if (records > (size - 2) / 3) records = (size - 2) / 3;
  const uint8_t* text = data + 2 + records * 3;
  const size_t textSize = size - 2 - records * 3;
  EnterCleanDirectory();
  if (playback) WriteInputFile(kKeyFile, text, textSize);
  auto session = StartSession(playback ? std::vector<std::string>{"-KEY", kKeyFile}
                                       : std::vector<std::string>{"-LOG", kRecording});
  if (!playback)
    for (size_t i = 0; i < textSize; ++i) session->TypeKey(text[i]);
  for (size_t i = 0; i < records; ++i) Deliver(*session, data + 2 + i * 3);
  // EXIT (or the Q macro) has asked the front end to close the program: no quit event follows.
  if (session->Ended()) return 0;
  session->Quit();
  if (!session->Ended() || !std::filesystem::exists("QOVNB85EX.DAT")) __builtin_trap();
  std::error_code ec;
  if (!playback && std::filesystem::file_size(kRecording, ec) % 3 != 0) __builtin_trap();
  return 0;
}
