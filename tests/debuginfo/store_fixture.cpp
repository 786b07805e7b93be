/*
 * Builds small debug stores by hand so that tests can do without a real program file. The type
 * helpers put a type string together in a local vector and hand it to AddType, which appends it to
 * the table and returns its id for use in further types. The scope helpers append to one flat
 * list, so their calls have to follow the nesting of the code: unit, function, its variables,
 * inner blocks, ends. Everything lands in the global store, which must have been created first.
 */
#include "tests/debuginfo/store_fixture.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/startup_options.h"

namespace store_fixture {

namespace {

// Low byte first whatever the machine: 0x82 becomes 82 00 00 00.
void PutU32(std::vector<uint8_t>& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutSize(std::vector<uint8_t>& s, uint32_t size) {
  uint8_t leaf[5];
  uint16_t n = EncodeSizeLeaf(leaf, size);
  s.insert(s.end(), leaf, leaf + n);
}

// Writes the leaf code and then the name with its count; both have to fit in 256 bytes, which is
// ample for test names.
void PutName(std::vector<uint8_t>& s, uint8_t code, const char* name) {
  s.push_back(code);
  uint8_t counted[256];
  int n = EncodeCountedName(counted, name);
  s.insert(s.end(), counted, counted + n);
}

void PutType(std::vector<uint8_t>& s, uint32_t t) {
  s.push_back(kLeafType);
  PutU32(s, t);
}

}  // namespace

void FreshStore(uint32_t blocks) {
  // Set before the store is created, since the number of blocks decides how much it can hold.
  gDebugAreaBlocks = blocks;
  CreateSymbolStore();
}

// Creates the store on the first call and only resets it later. A direct call of FreshStore does
// not set the flag, so the first call here creates the store again.
void EmptyStore() {
  static bool created = false;
  if (!created) FreshStore();
  else ResetSymbolStore();
  created = true;
}

uint32_t FillSymbolsUntilFull() {
  char name[16];
  for (uint32_t n = 0;; ++n) {
    std::snprintf(name, sizeof name, "v%u", n);
    // The number of the refused symbol is also the count of those added, v0 to v(n-1), each at 4
    // times its number.
    if (AddSymbol(name, n * 4, 0) != 0) return n;
  }
}

uint32_t AddType(const std::vector<uint8_t>& bytes) {
  // Read before storing, because the new record takes this place and the count then moves on.
  uint32_t n = gTypeCount;
  if (StoreTypeRecord(n, bytes.data() + bytes.size(), bytes.data(), 0) != 0)
    throw std::runtime_error("type table full");
  return kFirstTableType + n;
}

// The string holds the letter, the size, a one-byte member count and the tag, then the types of
// all members, and only after them the names and offsets. Hence the two loops; both must keep the
// same order.
uint32_t StructType(const char* tag, uint32_t size, std::initializer_list<Member> members, bool isClass) {
  std::vector<uint8_t> s{isClass ? kTypeClass : kTypeStruct};
  PutSize(s, size);
  s.push_back(static_cast<uint8_t>(members.size()));
  PutName(s, kLeafName, tag);
  for (const Member& m : members) PutType(s, m.type);
  for (const Member& m : members) {
    PutName(s, kLeafName, m.name);
    // A negative width marks a plain member. A bit field gets its offset as a full 32-bit number,
    // then width and position: {0, 5, 3} is five bits from bit 3 at offset 0.
    if (m.bitWidth >= 0) {
      s.push_back(kLeafBitField);
      s.push_back(kLeafNumber32);
      PutU32(s, m.offset);
      s.push_back(static_cast<uint8_t>(m.bitWidth));
      s.push_back(static_cast<uint8_t>(m.bitPosition));
    } else {
      uint8_t leaf[5];
      int n = EncodeNumberLeaf(leaf, m.offset);
      s.insert(s.end(), leaf, leaf + n);
    }
  }
  return AddType(s);
}

// totalSize is in bytes for gDebugInfoKind 0, so int[2] is 8, but a number of elements for kind 1,
// where it is 2.
uint32_t ArrayType(uint32_t element, uint32_t totalSize) {
  std::vector<uint8_t> s{kTypeArray};
  PutSize(s, totalSize);
  PutType(s, element);
  return AddType(s);
}

uint32_t PointerType(uint32_t target, uint8_t letter) {
  std::vector<uint8_t> s{kTypePointer, letter};
  PutType(s, target);
  return AddType(s);
}

uint32_t ProcedureType(uint32_t result) {
  std::vector<uint8_t> s{kTypeProcedure, kLeafProcArgs};
  // Type 0 stands for void, which has a leaf of its own.
  if (result) PutType(s, result);
  else s.push_back(kLeafReturnsVoid);
  return AddType(s);
}

uint32_t AliasType(uint32_t target) {
  std::vector<uint8_t> s;
  PutType(s, target);
  return AddType(s);
}

uint32_t TypedefType(uint32_t target, const char* name) {
  std::vector<uint8_t> s;
  PutType(s, target);
  s.push_back(kLeafTypedefName);
  // The name goes in as its interned id and not as text, so a store must exist by now.
  PutU32(s, InternName(name));
  return AddType(s);
}

uint32_t EnumType(const char* tag, uint32_t underlying) {
  std::vector<uint8_t> s{kTypeEnum};
  // Without an underlying type the leaf is left out, and the enum then has size 4.
  if (underlying) PutType(s, underlying);
  PutName(s, kLeafName, tag);
  return AddType(s);
}

uint32_t BitFieldType() { return AddType({kTypeBitField}); }

void AddModule(const char* name, std::initializer_list<std::pair<uint32_t, uint32_t>> lines) {
  if (BeginModule(name, nullptr) != 0) throw std::runtime_error("module table full");
  for (const auto& [line, address] : lines)
    if (AddLineEntry(line, address) != 0) throw std::runtime_error("line pages full");
  EndModule();
}

void SetLoadedCode(uint32_t start, uint32_t size) {
  gLoadedCodeStart = start;
  gLoadedCodeSize = size;
}

void AddUnit(const char* name, uint32_t start, uint32_t size) {
  AddScopeRecord(ScopeRecord{kScopeUnit, start, 0, size, 0, InternName(name), 0});
}

// Makes two records: a static one with the name and type, then a nameless block with the size.
// Variables added next belong to that block.
void AddFunction(const char* name, uint32_t start, uint32_t size, uint32_t type) {
  AddNamedScopeRecord(kScopeStatic, type, start, name);
  AddScopeRecord(ScopeRecord{kScopeBlock, start, 0, size, 0, 0, 0});
}

// What value means depends on the kind: an address for a static, a signed offset for a frame
// variable, a number for a register.
void AddVariable(uint16_t kind, const char* name, uint32_t type, uint32_t value, uint32_t baseRegister) {
  AddScopeRecord(ScopeRecord{kind, value, type, 0, 0, InternName(name), baseRegister});
}

void BeginBlock(uint32_t start, uint32_t size) {
  AddScopeRecord(ScopeRecord{kScopeBlock, start, 0, size, 0, 0, 0});
}

void EndBlock() {
  // Taken before the add, so it is the index the end record is about to get.
  uint32_t end = gScopeCount;
  AddScopeRecord(ScopeRecord{kScopeEnd, 0, 0, 0, 0, 0, 0});
  // gLastBlockRecord counts from 1 and 0 means no open block, hence the test and the - 1.
  if (gLastBlockRecord) GetScopeRecord(gLastBlockRecord - 1)->link = end;
  gLastBlockRecord = 0;
}

// Writes no end record; the block is linked to the index of whatever record comes next. After an
// inner EndBlock the number is already 0 and nothing is changed.
void EndFunction() {
  if (gLastBlockRecord) GetScopeRecord(gLastBlockRecord - 1)->link = gScopeCount;
  gLastBlockRecord = 0;
}

}  // namespace store_fixture
