/*
 * Converts text between UTF-8 and CP932 with iconv, and caches converted literals.
 */
#include "platform/host/host_text.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>

namespace host {
namespace {

std::string Convert(const std::string& in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // Without a converter the text comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  std::string out;
  char buffer[256];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    // E2BIG only means that the 256-byte buffer is full; its content is already appended and the
    // loop goes on from src.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An invalid or unconvertible sequence: one byte becomes '?'.
      out += '?';
      ++src;
      --srcLeft;
      // Puts the converter back in its initial state after the skipped byte.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToCp932(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }
std::string Cp932ToUtf8(const std::string& cp932) { return Convert(cp932, "UTF-8", "CP932"); }

const char* Cp932Literal(const char* utf8) {
  // The key is the pointer and not the text, so utf8 must keep its address and content, as a
  // literal does.
  static std::map<const char*, std::unique_ptr<std::string>> cache;
  auto& slot = cache[utf8];
  if (!slot) slot = std::make_unique<std::string>(Utf8ToCp932(utf8));
  return slot->c_str();
}

}  // namespace host
