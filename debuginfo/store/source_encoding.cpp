#include "debuginfo/store/source_encoding.h"

#include <cstdint>

#include "engine/host_services.h"

namespace {

// A UTF-8 check that takes the text in pieces.
class Utf8Check {
 public:
  // False once the bytes so far cannot be UTF-8.
  bool Take(uint8_t b) {
    if (pending_ > 0) {
      if (b < low_ || b > high_) return false;
      low_ = 0x80;
      high_ = 0xBF;
      --pending_;
      return true;
    }
    if (b < 0x80) return true;
    beyondAscii_ = true;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    low_ = 0x80;
    high_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) pending_ = 1;
    else if (b >= 0xE0 && b <= 0xEF) pending_ = 2, low_ = b == 0xE0 ? 0xA0 : 0x80, high_ = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) pending_ = 3, low_ = b == 0xF0 ? 0x90 : 0x80, high_ = b == 0xF4 ? 0x8F : 0xBF;
    else return false;
    return true;
  }
  bool Complete() const { return pending_ == 0; }
  bool BeyondAscii() const { return beyondAscii_; }

 private:
  int pending_ = 0;
  uint8_t low_ = 0x80, high_ = 0xBF;
  bool beyondAscii_ = false;
};

}  // namespace

bool IsUtf8Source(host::FileHandle h) {
  Utf8Check check;
  uint8_t buffer[4096];
  bool valid = true;
  for (int32_t n; valid && (n = ReadFileBytes(h, buffer, sizeof buffer)) > 0;) {
    for (int32_t i = 0; valid && i < n; ++i) valid = check.Take(buffer[i]);
  }
  SeekFileHandle(h, 0, 0);
  return valid && check.Complete() && check.BeyondAscii();
}
