// A byte reader over a file handle through a buffer of its own, for the preprocessor's input and
// the lexer's scratch file. It knows which part of the file its buffer holds, so that going back
// to a place inside it reads nothing again.
#pragma once
#include <cstdint>

#include "engine/host_services.h"

template <uint32_t kBufferSize>
class IoFileReader {
 public:
  // Forgets the buffer: reading goes on from the file's position, which is offset.
  void Restart(uint32_t offset = 0) {
    start_ = offset;
    filled_ = count_ = pos_ = 0;
    ended_ = false;
  }
  // Reading goes on at offset: from the buffer when it holds it, else the file is moved there.
  void SeekTo(host::FileHandle file, uint32_t offset) {
    if (offset >= start_ && offset - start_ < filled_) {
      pos_ = offset - start_;
      count_ = filled_ - pos_;
      ended_ = false;
      return;
    }
    SeekFileHandle(file, static_cast<int32_t>(offset), 0);
    Restart(offset);
  }
  // The next byte without taking it; false at the end (a read that yields nothing ends it).
  bool Peek(host::FileHandle file, uint8_t* b) {
    if (count_ == 0) {
      const int32_t n = ended_ ? 0 : ReadFileBytes(file, buffer_, kBufferSize);
      if (n <= 0) {
        ended_ = true;
        return false;
      }
      start_ += filled_;
      filled_ = count_ = static_cast<uint32_t>(n);
      pos_ = 0;
    }
    *b = buffer_[pos_];
    return true;
  }
  void Take() {
    ++pos_;
    --count_;
  }
  // Ends the input here: nothing more is read until the reader is moved.
  void End() {
    ended_ = true;
    count_ = 0;
  }

 private:
  uint8_t buffer_[kBufferSize];
  uint32_t start_ = 0;   // file offset of buffer_[0]
  uint32_t filled_ = 0;  // bytes of the file in the buffer
  uint32_t count_ = 0, pos_ = 0;
  bool ended_ = false;
};
