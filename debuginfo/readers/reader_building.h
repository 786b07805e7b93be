// What the debug-information readers share while they fill the store: type strings built leaf
// by leaf and stored under their type index, and the block chain of the scope records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debuginfo/readers/elf_reader.h"

// An attribute value that an entry may or may not carry.
struct Optional32 {
  bool has = false;
  uint32_t value = 0;
  void Set(uint32_t v) {
    has = true;
    value = v;
  }
};

// Reads a whole section into memory; false when the file does not hold all of it.
bool ReadSectionBytes(const ElfFileSection& section, std::vector<uint8_t>& out);

// Members are added while a built type string stays below this (a pool entry's limit).
constexpr size_t kMaxBuiltTypeString = 32641;

void AppendU32(std::string& s, uint32_t v);
// A leaf byte followed by a 32-bit type index (0x83, 0xA0, 0xA1 ...).
void AppendTypeLeaf(std::string& s, uint8_t leaf, uint32_t index);
void AppendNumberLeaf(std::string& s, uint32_t v);
// A size leaf for a size in bytes.
void AppendSizeLeaf(std::string& s, uint32_t bytes);
// 0x82 and the counted name (cut to 255 characters).
void AppendNameLeaf(std::string& s, const std::string& name);

// "{" and the enumeration's underlying type by its size in bytes: one of 1 or 2 bytes is unsigned
// until AppendEnumerator adds a negative constant; any other size is int.
void AppendEnumHead(std::string& t, uint32_t size);
// 0x82 name and a number leaf with the value, after the head of AppendEnumHead.
void AppendEnumerator(std::string& t, const std::string& name, uint32_t value);

// The place of a structure member after its name: a number leaf with its byte offset, or for a
// bit field (a bit offset given, counted from the high end of its storage unit of storageBytes,
// 0 for 4) 0x5C, 0x90 and the byte offset when it is not 0, the width, and the position from the
// low end of the word at that offset (-XC: the bit offset itself). A bit offset of 0 with a width
// of whole bytes and at least 32 bits is no bit field. A field wider than 32 bits, or of no
// width, is a member without a place.
void AppendMemberPlace(std::string& t, uint32_t offset, const uint32_t* bitOffset, uint32_t bitSize,
                       uint32_t storageBytes);
// A member without a place: a bit field of width 0, shown as not available.
void AppendUnplacedMember(std::string& t);

// The next free type index (the table grows when the type is stored).
uint32_t NewTypeIndex();
// Stores text as the type string of a table index; an index below the table stores nothing.
// 0, or kReadStoreFull.
int StoreTypeString(uint32_t index, const std::string& text);
// Count pointer type strings "z" "s" 0x83, each pointing to the one before (the first to type),
// each under a new index: the last index, or 130 when the table is full.
uint32_t AddPointerTypeChain(uint32_t count, uint32_t type);
// Writes the parameter count into the last byte of a stored procedure type ("u" ... "d" n).
void PatchProcedureCount(uint32_t type, uint32_t count);
// "%s" without one leading underscore.
std::string WithoutUnderscore(const std::string& name);

// Closes the open block chain: the last block's variables end at record atRecord.
void CloseBlockChain(uint32_t atRecord);
// An end record that closes the open block chain; 0, or kReadStoreFull.
int AddEndRecord();
// Widens the loaded code range to [from, to); its end stays in the size word while a load runs.
void WidenLoadedCode(uint32_t from, uint32_t to);
// Merges [from, to) into the range of scope record n (0-based); 0, or kReadStoreFull.
int GrowScopeRange(uint32_t n, uint32_t from, uint32_t to);
