// What the fuzz targets share: a private temporary directory that is the current directory for
// the whole run, boxes answered without a window, and the input written as a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/host_clock.h"

// Makes the private directory the current one (the first call) and empties it, so that each
// input starts from the same files.
void EnterCleanDirectory();
void WriteInputFile(const char* name, const uint8_t* data, size_t size);
std::string ReadWholeFile(const char* name);
// The input as a NUL-terminated text (a NUL byte inside ends it early, as it would for the reader).
std::string InputText(const uint8_t* data, size_t size);
// Boxes are answered with their default button and not shown.
void AnswerBoxesQuietly();

// A user who waits a while, then presses Esc: every look at the clock moves it 150 ms, and after
// `patience` looks Esc is pressed again and again. Long commands (dumps of the whole address
// space, endless macro loops, WAIT) end as they would for a user, instead of timing out.
class ImpatientClock : public host::FakeClock {
 public:
  explicit ImpatientClock(uint32_t patience) : patience_(patience) {}
  uint32_t Ticks() override;
  void Restart() { looks_ = 0; }

 private:
  uint32_t patience_;
  uint32_t looks_ = 0;
};
