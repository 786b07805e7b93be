// A byte reader over a file handle through a buffer of its own, for the preprocessor's input and
// the lexer's scratch file.
#pragma once
#include <cstdint>

#include "engine/host_services.h"

template <uint32_t kBufferSize>
class IoFileReader {
 public:
  // Reading starts over from the file's current position.
  void Restart() {
    count_ = 0;
    ended_ = false;
  }
  // The next byte without taking it; false at the end (a read that yields nothing ends it).
  bool Peek(host::FileHandle file, uint8_t* b) {
    if (count_ == 0) {
      const int32_t n = ended_ ? 0 : ReadFileBytes(file, buffer_, kBufferSize);
      if (n <= 0) {
        ended_ = true;
        return false;
      }
      count_ = static_cast<uint32_t>(n);
      pos_ = 0;
    }
    *b = buffer_[pos_];
    return true;
  }
  void Take() {
    ++pos_;
    --count_;
  }
  // Ends the input here: nothing more is read until Restart.
  void End() {
    ended_ = true;
    count_ = 0;
  }

 private:
  uint8_t buffer_[kBufferSize];
  uint32_t count_ = 0, pos_ = 0;
  bool ended_ = false;
};
