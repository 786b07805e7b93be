// Keys, ticks and front-end events as they reach a running engine, with key recording (-LOG) or
// key playback (-KEY) on. The input: a mode byte (bit 0: playback), a record count, that many
// 3-byte records, then text: in playback the key file, in recording typed before the records.
// A record is a key with a character, a key with a key code, front-end ticks, or a front-end
// event (quit among them), so events also arrive while playback waits out its delays. At the
// end the front end quits, unless EXIT closed the program: the engine must end and leave its
// settings file, and a recording is whole records.
#include <filesystem>

#include "engine/engine_state.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kKeyFile[] = "keys.txt";
constexpr char kRecording[] = "rec.bin";
constexpr uint16_t kEvents[] = {GEV_QUIT, GEV_PAGE_DOWN, GEV_LINE_DOWN, GEV_PAGE_UP,
                                GEV_LINE_UP, GEV_TOP, GEV_BOTTOM};
constexpr uint16_t kModifierBits = 0x19;  // Shift, Alt, Ctrl

void Deliver(EngineSession& session, const uint8_t* record) {
  const uint8_t a = record[1], b = record[2];
  switch (record[0] % 4) {
    case 0: session.TypeKeyEvent(a, 0, b & kModifierBits); break;
    case 1: session.TypeKeyEvent(0, a, b & kModifierBits); break;
    case 2: session.Tick(a % 8 + 1); break;
    default: session.TypeKeyEvent(0, kEvents[a % (sizeof kEvents / sizeof kEvents[0])], 0); break;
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
