// Fills the symbol store directly, the way an object-file reader would: symbols, type strings,
// modules with line tables, and scope records. For tests of the store and of everything that
// reads it. Link the library store_fixture.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace store_fixture {

// A new empty store of `blocks` 1 MB blocks (the -B setting).
void FreshStore(uint32_t blocks = 4);
// The store of the default size, created on the first call and emptied on every later one (for
// programs that fill it many times over).
void EmptyStore();

// Adds symbols "v0", "v1", ... at 0, 4, 8, ... until the store refuses one; their count.
uint32_t FillSymbolsUntilFull();

// Type strings are stored at the next free type index, which is returned.
uint32_t AddType(const std::vector<uint8_t>& bytes);

struct Member {
  const char* name;
  uint32_t type;
  uint32_t offset;       // byte offset
  int bitWidth = -1;     // >= 0: a bit field of that width at bitPosition
  int bitPosition = 0;
};
// "y" (or the class letter) size, count, tag, the member types, then one name record each.
uint32_t StructType(const char* tag, uint32_t size, std::initializer_list<Member> members, bool isClass = false);
// An array whose size leaf holds totalSize (bytes; element count under the ELF rules).
uint32_t ArrayType(uint32_t element, uint32_t totalSize);
uint32_t PointerType(uint32_t target, uint8_t letter = 's');
// A procedure returning result (0: void).
uint32_t ProcedureType(uint32_t result);
uint32_t AliasType(uint32_t target);
// A typedef entry as the readers write it for "%%S" variables: 0x83 target, then 0xA0 and the
// name's id.
uint32_t TypedefType(uint32_t target, const char* name);
uint32_t EnumType(const char* tag, uint32_t underlying = 0);
uint32_t BitFieldType();

// A module with its line entries {line, address}, begun and ended.
void AddModule(const char* name, std::initializer_list<std::pair<uint32_t, uint32_t>> lines);

// Scope records. A function is its label and its body block; variables follow the block they
// belong to; a nested block is closed by EndBlock; EndFunction closes the function's body.
void SetLoadedCode(uint32_t start, uint32_t size);
void AddUnit(const char* name, uint32_t start, uint32_t size);
void AddFunction(const char* name, uint32_t start, uint32_t size, uint32_t type = 0);
void AddVariable(uint16_t kind, const char* name, uint32_t type, uint32_t value, uint32_t baseRegister = 0);
void BeginBlock(uint32_t start, uint32_t size);
void EndBlock();
void EndFunction();

}  // namespace store_fixture
