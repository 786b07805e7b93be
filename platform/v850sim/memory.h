// The board's memory: regions with their bytes and the decoded-instruction cache.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/v850sim/board.h"
#include "platform/v850sim/decoder.h"

namespace v850sim {

// Hands out zeroed memory from calloc and leaves new elements as they are: a large region
// then costs no page until the program touches it.
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// The bytes of a region run this far past its end, so that the trace can copy an
// instruction's code as one word wherever it lies.
constexpr uint32_t kCodeSlack = 8;

struct Region {
  RegionKind kind;
  uint32_t start;
  uint32_t size;
  std::vector<uint8_t, ZeroedAllocator<uint8_t>> bytes;  // size + kCodeSlack
  std::vector<uint32_t> sectors;
  // Decoded instructions by halfword offset, made when code first runs here; code_marks
  // has a bit for each byte, set once an instruction decoded over it, so that a store that
  // touches no code (data right after it, say) costs one look.
  std::vector<Decoded> decoded;
  std::vector<uint8_t> code_marks;

  bool Contains(uint32_t address) const { return address - start < size; }
  bool Writable() const { return kind == RegionKind::kRam || kind == RegionKind::kIo; }
};

class Memory {
 public:
  explicit Memory(const std::vector<RegionSpec>& specs);

  Region* Find(uint32_t address);
  const Region* Find(uint32_t address) const;
  std::vector<Region>& regions() { return regions_; }
  const std::vector<Region>& regions() const { return regions_; }

  // True when every byte of [address, address + count) lies in some region.
  bool Covered(uint32_t address, uint32_t count) const;
  // True when any byte of the range lies in a region of this kind.
  bool Touches(uint32_t address, uint32_t count, RegionKind kind) const;

  // Byte copies over covered ranges, whatever the region kind. Writes drop the decoded
  // instructions they overlap.
  void Read(uint32_t address, uint8_t* out, uint32_t count) const;
  void Write(uint32_t address, const uint8_t* in, uint32_t count);

  // Drops decoded instructions that overlap [offset, offset + count) of the region.
  static void InvalidateCode(Region& region, uint32_t offset, uint32_t count);
  // True when some byte of [offset, offset + count) of a region with decoded code, count at
  // most 8, was ever part of a decoded instruction.
  static bool TouchesCode(const Region& region, uint32_t offset, uint32_t count) {
    uint16_t marks;
    std::memcpy(&marks, region.code_marks.data() + (offset >> 3), sizeof marks);
    return (marks >> (offset & 7)) & ((1u << count) - 1);
  }
  // Marks [offset, offset + count) as bytes of a decoded instruction.
  static void MarkCode(Region& region, uint32_t offset, uint32_t count);
  // Makes the decoded-instruction cache of a region.
  static void PrepareCode(Region& region);

  // The peripheral registers return to their reset values.
  void ResetIo();

 private:
  std::vector<Region> regions_;
};

}  // namespace v850sim
