/*
 * Packs type descriptions into byte strings, stores them under type indexes, and keeps scope
 * records and the loaded code range up to date while a debug-information reader runs. A caller
 * builds a string with the Append functions, takes an index from NewTypeIndex and hands both to
 * StoreTypeString, so an index can be given out before its string exists. A full store comes back
 * as kReadStoreFull, or from AddPointerTypeChain as a built-in index. The type count, scope count,
 * open block chain and code range are globals shared with the store.
 */
#include "debuginfo/readers/reader_building.h"

#include "debuginfo/readers/loader_files.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"

bool ReadSectionBytes(const ElfFileSection& section, std::vector<uint8_t>& out) {
  out.assign(section.size, 0);
  if (section.size == 0) return true;
  SeekLoaderFile(2, section.offset, 0);
  return ReadLoaderBytes(2, out.data(), section.size) == section.size;
}

// Low byte first: 0x12345678 becomes 78 56 34 12.
void AppendU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

void AppendTypeLeaf(std::string& s, uint8_t leaf, uint32_t index) {
  s.push_back(static_cast<char>(leaf));
  AppendU32(s, index);
}

void AppendNumberLeaf(std::string& s, uint32_t v) {
  uint8_t buffer[8];
  int n = EncodeNumberLeaf(buffer, v);
  s.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

void AppendSizeLeaf(std::string& s, uint32_t bytes) {
  uint8_t buffer[8];
  uint16_t n = EncodeSizeLeaf(buffer, bytes);
  s.append(reinterpret_cast<const char*>(buffer), n);
}

void AppendNameLeaf(std::string& s, const std::string& name) {
  s.push_back(static_cast<char>(kLeafName));
  uint8_t buffer[256];
  std::string cut = name.substr(0, 255);
  int n = EncodeCountedName(buffer, cut.c_str());
  s.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

void AppendEnumHead(std::string& t, uint32_t size) {
  t.push_back(static_cast<char>(kTypeEnum));
  uint32_t base = size == 1 ? kBaseUChar : size == 2 ? kBaseUShort : kBaseInt;
  AppendTypeLeaf(t, kLeafType, kBaseMarker | base);
}

void AppendEnumerator(std::string& t, const std::string& name, uint32_t value) {
  AppendNameLeaf(t, name);
  AppendNumberLeaf(t, value);
  if (static_cast<int32_t>(value) >= 0) return;
  // Byte 0 is the enumeration's mark and byte 1 the type leaf, so byte 2 is the low byte of the
  // base index. Once changed, it matches neither test again.
  uint8_t& base = reinterpret_cast<uint8_t&>(t[2]);
  if (base == (kBaseMarker | kBaseUChar)) base = kBaseMarker | kBaseChar;
  if (base == (kBaseMarker | kBaseUShort)) base = kBaseMarker | kBaseShort;
}

void AppendUnplacedMember(std::string& t) {
  t.push_back(static_cast<char>(kLeafBitField));
  t.append(2, '\0');
}

void AppendMemberPlace(std::string& t, uint32_t offset, const uint32_t* bitOffset, uint32_t bitSize,
                       uint32_t storageBytes) {
  if (!bitOffset || (*bitOffset == 0 && bitSize % 8 == 0 && bitSize >= 32)) return AppendNumberLeaf(t, offset);
  // Offsets and bit offsets may be negative: GCC places a field of an 8-byte unit by a unit that
  // starts before the structure.
  const int64_t storageBits = storageBytes ? int64_t{storageBytes} * 8 : 32;
  const int64_t bits = static_cast<int32_t>(*bitOffset);
  // With 4-byte storage, bit offset 3 and width 5 give position 32 - 3 - 5 = 24. An 8-byte unit at
  // offset -4 with bit offset 10 and width 6 gives 48, which the next steps turn into offset 0 and
  // position 16.
  int64_t position = ObjectFormat == kFormatXC ? bits : storageBits - bits - bitSize;
  // The field is read from the word at its offset and the next: whole words of its position move
  // the offset.
  const int64_t words = position >= 0 ? position / 32 : -((31 - position) / 32);
  const int64_t byteOffset = static_cast<int32_t>(offset) + words * 4;
  // The words were rounded downwards, so the position ends between 0 and 31 even from a negative
  // one: -3 gives -1 words and position 29.
  position -= words * 32;
  if (bitSize == 0 || bitSize > 32 || byteOffset < INT32_MIN || byteOffset > INT32_MAX) return AppendUnplacedMember(t);
  t.push_back(static_cast<char>(kLeafBitField));
  if (byteOffset != 0) AppendTypeLeaf(t, kLeafNumber32, static_cast<uint32_t>(byteOffset));
  t.push_back(static_cast<char>(bitSize));
  t.push_back(static_cast<char>(position));
}

uint32_t NewTypeIndex() { return kFirstTableType + gTypeCount++; }

int StoreTypeString(uint32_t index, const std::string& text) {
  if (index < kFirstTableType || index == kTypeUntypedIndex) return 0;
  const uint8_t* start = reinterpret_cast<const uint8_t*>(text.data());
  return StoreTypeRecord(index - kFirstTableType, start + text.size(), start, 0) ? kReadStoreFull : 0;
}

uint32_t AddPointerTypeChain(uint32_t count, uint32_t type) {
  for (uint32_t i = 0; i < count; ++i) {
    std::string t{static_cast<char>(kTypePointer), static_cast<char>(kPointerLetter4)};
    AppendTypeLeaf(t, kLeafType, type);
    type = NewTypeIndex();
    // The built-in int index lies below kFirstTableType, so a caller can tell it from a new
    // pointer type.
    if (StoreTypeString(type, t)) return kBaseMarker | kBaseInt;
  }
  return type;
}

void PatchProcedureCount(uint32_t type, uint32_t count) {
  uint32_t id = GetTypeSlot(type);
  uint8_t* entry = id ? GetPoolEntry(id) : nullptr;
  if (!entry) return;
  uint32_t length = 0;
  uint8_t* data = ReadPoolLength(entry, &length);
  // The 'd' before the last byte marks a string with room for a count; other procedure types stay
  // as they are.
  if (length > 2 && data[0] == kTypeProcedure && data[length - 2] == 'd')
    data[length - 1] = static_cast<uint8_t>(count > 255 ? 255 : count);
}

std::string WithoutUnderscore(const std::string& name) {
  return !name.empty() && name[0] == '_' ? name.substr(1) : name;
}

void CloseBlockChain(uint32_t atRecord) {
  if (gLastBlockRecord == 0) return;
  if (ScopeRecord* block = GetScopeRecord(gLastBlockRecord - 1)) block->link = atRecord;
  gLastBlockRecord = 0;
}

int AddEndRecord() {
  uint32_t at = gScopeCount;
  ScopeRecord end{};
  end.kind = kScopeEnd;
  if (AddScopeRecord(end)) return kReadStoreFull;
  // The chain ends at the end record itself, whose number was taken before the add.
  CloseBlockChain(at);
  return 0;
}

void WidenLoadedCode(uint32_t from, uint32_t to) {
  if (from >= to) return;
  // A start of 0 means no code yet. [0x100, 0x200) followed by [0x80, 0x180) leaves 0x80 as the
  // start and 0x200, an end, in the size word.
  if (gLoadedCodeStart == 0 || from < gLoadedCodeStart) gLoadedCodeStart = from;
  if (to > gLoadedCodeSize) gLoadedCodeSize = to;
}

int GrowScopeRange(uint32_t n, uint32_t from, uint32_t to) {
  ScopeRecord* r = GetScopeRecord(n);
  if (!r || from >= to) return 0;
  uint32_t start = r->value, size = r->size;
  if (AddAddressRange(&start, &size, from, to) == 3) return kReadStoreFull;
  // The record is looked up anew after AddAddressRange. The merge works on copies, so a full store
  // leaves the record unchanged.
  r = GetScopeRecord(n);
  r->value = start;
  r->size = size;
  return 0;
}
