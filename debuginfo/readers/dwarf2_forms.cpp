/*
 * Decodes the raw pieces of DWARF 2 data from a bounded byte buffer. Number, string and block
 * reads advance one cursor whose failure is sticky, so a cut-off record shows up in its failed
 * flag. An abbreviation table is indexed first; its attribute and form pairs then tell a caller
 * which form to pass to the value reader for each value of an entry.
 */
#include "debuginfo/readers/dwarf2_forms.h"

#include <cstring>

const uint8_t* DwarfCursor::Take(size_t n) {
  // The count is compared with the bytes left instead of forming pos + n, so a huge block length
  // from the data cannot move the pointer past the end. On failure pos stays put.
  if (failed || static_cast<size_t>(end - pos) < n) {
    failed = true;
    return nullptr;
  }
  const uint8_t* at = pos;
  pos += n;
  return at;
}

uint8_t DwarfCursor::U8() {
  const uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

uint16_t DwarfCursor::U16() {
  const uint8_t* p = Take(2);
  return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

uint32_t DwarfCursor::U32() {
  const uint8_t* p = Take(4);
  // Bytes are assembled low first, whatever the alignment. The top byte is widened to unsigned
  // before the shift, because 0x80 or more would not fit a signed int.
  return p ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24 : 0;
}

const char* DwarfCursor::CString() {
  if (failed) return nullptr;
  const void* nul = std::memchr(pos, 0, static_cast<size_t>(end - pos));
  if (!nul) {
    failed = true;
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(pos);
  pos = static_cast<const uint8_t*>(nul) + 1;
  return text;
}

namespace {

// The next byte of a LEB128 number; false (and the cursor failed) at the buffer's end.
bool NextLebByte(DwarfCursor& c, uint8_t& byte) {
  if (c.AtEnd()) {
    c.failed = true;
    return false;
  }
  byte = *c.pos++;
  return true;
}

}  // namespace

uint32_t ReadUleb128(DwarfCursor& c) {
  uint32_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    uint8_t byte;
    if (!NextLebByte(c, byte)) return 0;
    // Bits beyond 32 are dropped: GCC writes a negative member offset as a 64-bit number.
    if (shift < 32) value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    // A clear top bit ends the number: 0x81 0x01 gives 1 + (1 << 7) = 129.
    if (!(byte & 0x80)) return value;
  }
}

int32_t ReadSleb128(DwarfCursor& c) {
  uint32_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    uint8_t byte;
    if (!NextLebByte(c, byte)) return 0;
    if (shift < 32) value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) {
      // Bit 0x40 of the last byte is the sign: 0x7E alone becomes 0x7E | 0xFFFFFF80, which is -2.
      // From the fifth byte on, the sign already sits within the 32 bits, and shifting by 32 or
      // more would be undefined.
      if (shift + 7 < 32 && (byte & 0x40)) value |= ~0u << (shift + 7);
      return static_cast<int32_t>(value);
    }
    // Sign extension bytes beyond 32 bits carry nothing; a runaway number is refused.
    if (shift > 63) {
      c.failed = true;
      return 0;
    }
  }
}

// True means only that the form is known; a truncated value can also return true, with kind kNone,
// so callers must check c.failed too.
bool ReadDwarfValue(DwarfCursor& c, uint32_t form, DwarfValue& out) {
  out = DwarfValue{};
  // One level of DW_FORM_indirect is what producers write; a chain of them is malformed.
  if (form == kFormIndirect) {
    // The actual form code is stored in the entry itself, just ahead of the value.
    form = ReadUleb128(c);
    if (form == kFormIndirect) return false;
  }
  auto number = [&](uint32_t v) {
    out.kind = DwarfValue::kNumber;
    out.number = v;
  };
  auto block = [&](uint32_t length) {
    out.kind = DwarfValue::kBlock;
    out.length = length;
    out.block = c.Take(length);
  };
  switch (form) {
    case kFormAddr: number(c.U32()); break;
    case kFormData1: case kFormFlag: number(c.U8()); break;
    case kFormData2: number(c.U16()); break;
    case kFormData4: number(c.U32()); break;
    case kFormData8:
      block(8);
      // The eight bytes stay raw, since number holds only 32 bits.
      out.kind = DwarfValue::kData8;
      break;
    case kFormSdata:
      number(static_cast<uint32_t>(ReadSleb128(c)));
      out.isSigned = true;
      break;
    case kFormUdata: number(ReadUleb128(c)); break;
    case kFormBlock1: block(c.U8()); break;
    case kFormBlock2: block(c.U16()); break;
    case kFormBlock4: block(c.U32()); break;
    case kFormBlock: block(ReadUleb128(c)); break;
    case kFormString:
      out.kind = DwarfValue::kString;
      out.block = reinterpret_cast<const uint8_t*>(c.CString());
      break;
    case kFormStrp:
      out.kind = DwarfValue::kStringOffset;
      out.number = c.U32();
      break;
    case kFormRef1: out.kind = DwarfValue::kUnitReference; out.number = c.U8(); break;
    case kFormRef2: out.kind = DwarfValue::kUnitReference; out.number = c.U16(); break;
    case kFormRef4: out.kind = DwarfValue::kUnitReference; out.number = c.U32(); break;
    case kFormRefUdata: out.kind = DwarfValue::kUnitReference; out.number = ReadUleb128(c); break;
    case kFormRefAddr: out.kind = DwarfValue::kReference; out.number = c.U32(); break;
    // The bytes are consumed to keep the cursor in step with the next attribute, but the value
    // stays kNone.
    case kFormRef8: c.Take(8); break;
    default: return false;
  }
  if (c.failed) out.kind = DwarfValue::kNone;
  return true;
}

bool AbbrevTable::Index(const uint8_t* section, uint32_t size, uint32_t offset,
                        bool stopAtZeroOnly) {
  // Clearing first lets one table serve unit after unit; pointers obtained from Find or Specs do
  // not survive this call.
  slotOfCode_.clear();
  decls_.clear();
  specs_.clear();
  if (offset >= size) return false;
  DwarfCursor c(section + offset, section + size);
  uint32_t previous = 0;
  for (;;) {
    if (c.AtEnd()) return true;  // the section may end without the closing 0
    uint32_t code = ReadUleb128(c);
    if (c.failed) return false;
    if (code == 0 || (!stopAtZeroOnly && code <= previous)) return true;
    // Checked before the resize below, which caps the slot table at 65536 entries.
    if (code > kMaxCode) return false;
    previous = code;
    AbbrevDeclaration d;
    d.tag = ReadUleb128(c);
    d.hasChildren = c.U8() != 0;
    d.firstSpec = static_cast<uint32_t>(specs_.size());
    for (;;) {
      uint32_t attribute = ReadUleb128(c);
      uint32_t form = ReadUleb128(c);
      // Must come before the 0, 0 test: a failed cursor also yields zeros, and a cut-off
      // declaration would pass for a finished one.
      if (c.failed) return false;
      if (attribute == 0 && form == 0) break;
      specs_.push_back({attribute, form});
    }
    d.specCount = static_cast<uint32_t>(specs_.size()) - d.firstSpec;
    // Grows in steps of 4096 zeroed slots, so code 5000 makes 8192.
    if (code >= slotOfCode_.size()) slotOfCode_.resize((code / 4096 + 1) * 4096, 0);
    decls_.push_back(d);
    // The size after the push is the 1-based number, leaving 0 for undeclared codes. If a code
    // repeats, the later declaration wins.
    slotOfCode_[code] = static_cast<uint32_t>(decls_.size());
  }
}
