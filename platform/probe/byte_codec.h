// Little-endian field access for records that cross the probe boundary.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qmx {

// Shifts make the result independent of the host's byte order and of alignment: bytes 34 12 give
// 0x1234. The caller must make sure that off + 1 lies inside buf.
inline uint16_t get_u16(const uint8_t* buf, size_t off) {
  return static_cast<uint16_t>(buf[off] | (buf[off + 1] << 8));
}

inline uint32_t get_u32(const uint8_t* buf, size_t off) {
  // Each byte is widened first, as a promoted int shifted by 24 could reach the sign bit.
  return static_cast<uint32_t>(buf[off]) | (static_cast<uint32_t>(buf[off + 1]) << 8) |
         (static_cast<uint32_t>(buf[off + 2]) << 16) | (static_cast<uint32_t>(buf[off + 3]) << 24);
}

inline void put_u16(uint8_t* buf, size_t off, uint16_t v) {
  buf[off] = static_cast<uint8_t>(v);
  buf[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void put_u32(uint8_t* buf, size_t off, uint32_t v) {
  buf[off] = static_cast<uint8_t>(v);
  buf[off + 1] = static_cast<uint8_t>(v >> 8);
  buf[off + 2] = static_cast<uint8_t>(v >> 16);
  buf[off + 3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace qmx
