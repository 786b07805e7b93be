/*
 * Holds the simulated address space as separate regions, each with its bytes, and keeps cached
 * decodings in step with them. Read and Write split a range at region ends, and each write goes
 * through InvalidateCode. PrepareCode must run before MarkCode, since it allocates the marks; a
 * region never prepared costs writes nothing.
 */
#include "platform/v850sim/memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace v850sim {

Memory::Memory(const std::vector<RegionSpec>& specs) {
  for (const RegionSpec& spec : specs) {
    Region region;
    region.kind = spec.kind;
    region.start = spec.start;
    region.size = spec.size;
    region.sectors = spec.sectors;
    // Flash starts out erased, all ones; other kinds start at 0. The slack lies beyond size, so no
    // address maps to it.
    if (spec.kind == RegionKind::kFlash)
      region.bytes.assign(spec.size + kCodeSlack, 0xFF);
    else
      region.bytes.resize(spec.size + kCodeSlack);
    regions_.push_back(std::move(region));
  }
}

Region* Memory::Find(uint32_t address) {
  return const_cast<Region*>(std::as_const(*this).Find(address));
}

const Region* Memory::Find(uint32_t address) const {
  for (const Region& region : regions_)
    if (region.Contains(address)) return &region;
  return nullptr;
}

// Hops from region end to region end, so a range may span adjacent regions but no gap. The sums
// are 64-bit because a range may end exactly at 4 GiB; an empty range counts as covered.
bool Memory::Covered(uint32_t address, uint32_t count) const {
  uint64_t at = address;
  const uint64_t end = static_cast<uint64_t>(address) + count;
  if (end > 0x100000000ull) return false;
  while (at < end) {
    const Region* region = Find(static_cast<uint32_t>(at));
    if (!region) return false;
    at = static_cast<uint64_t>(region->start) + region->size;
  }
  return true;
}

bool Memory::Touches(uint32_t address, uint32_t count, RegionKind kind) const {
  const uint64_t end = static_cast<uint64_t>(address) + count;
  for (const Region& region : regions_) {
    if (region.kind != kind) continue;
    const uint64_t rend = static_cast<uint64_t>(region.start) + region.size;
    // Both ranges exclude their end: 0x1000 to 0x2000 does not touch a region starting at 0x2000.
    if (address < rend && region.start < end) return true;
  }
  return false;
}

// The range must be Covered beforehand, as the result of Find is used unchecked; the same holds
// for Write.
void Memory::Read(uint32_t address, uint8_t* out, uint32_t count) const {
  while (count > 0) {
    const Region* region = Find(address);
    const uint32_t offset = address - region->start;
    const uint32_t n = std::min(count, region->size - offset);
    std::memcpy(out, region->bytes.data() + offset, n);
    out += n;
    address += n;
    count -= n;
  }
}

void Memory::Write(uint32_t address, const uint8_t* in, uint32_t count) {
  while (count > 0) {
    Region* region = Find(address);
    const uint32_t offset = address - region->start;
    const uint32_t n = std::min(count, region->size - offset);
    std::memcpy(region->bytes.data() + offset, in, n);
    InvalidateCode(*region, offset, n);
    in += n;
    address += n;
    count -= n;
  }
}

// Drops each cached decoding that overlaps the written bytes. For a 2-byte write at offset 8, a
// 4-byte instruction at 6 ends at 10 and is dropped, while one at 4 ends at 8 and stays.
void Memory::InvalidateCode(Region& region, uint32_t offset, uint32_t count) {
  if (region.decoded.empty() || count == 0) return;
  const uint32_t first_mark = offset >> 3, last_mark = (offset + count - 1) >> 3;
  bool any = false;
  // A quick way out for plain data. Marks are not cleared when a decoding is dropped, so an old
  // mark costs a scan but never hides code.
  for (uint32_t mark = first_mark; mark <= last_mark && !any; ++mark) any = region.code_marks[mark] != 0;
  if (!any) return;
  // An instruction is at most 8 bytes long: one starting 6 bytes before may still overlap.
  // Those that end before the range keep their decoding, so that a program storing to data
  // right after its code does not decode that code again and again.
  const uint32_t first = (offset >= 6 ? offset - 6 : 0) >> 1;
  const uint32_t last = (offset + count - 1) >> 1;
  for (uint32_t i = first; i <= last && i < region.decoded.size(); ++i) {
    Decoded& d = region.decoded[i];
    if (2 * i + d.len > offset) d.op = kUndecoded;
  }
}

void Memory::MarkCode(Region& region, uint32_t offset, uint32_t count) {
  // One bit per code byte: offset 6 with count 4 sets bits 6 and 7 of mark 0 and bits 0 and 1 of
  // mark 1.
  for (uint32_t at = offset; at < offset + count; ++at) region.code_marks[at >> 3] |= static_cast<uint8_t>(1u << (at & 7));
}

void Memory::PrepareCode(Region& region) {
  if (!region.decoded.empty()) return;
  // One slot per halfword, rounded up, as instructions start at even offsets.
  region.decoded.assign((region.size + 1) / 2, Decoded{});
  // One more byte, so that TouchesCode may read two at the last.
  region.code_marks.assign((region.size + 7) / 8 + 1, 0);
}

void Memory::ResetIo() {
  for (Region& region : regions_) {
    if (region.kind != RegionKind::kIo) continue;
    std::fill(region.bytes.begin(), region.bytes.begin() + region.size, 0);
    // Code may have been decoded from I/O space, and its bytes have just changed.
    InvalidateCode(region, 0, region.size);
  }
}

}  // namespace v850sim
