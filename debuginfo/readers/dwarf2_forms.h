// Low-level DWARF 2 decoding shared by the entry, location and line readers: a bounded byte
// cursor, LEB128 numbers, abbreviation declarations and attribute values by form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A read position inside a buffer whose end is known. Reading past the end, or decoding a
// number that does not fit, marks the cursor failed; every read after that yields 0, so a
// caller checks `failed` once after a whole record instead of after every field.
struct DwarfCursor {
  const uint8_t* pos = nullptr;
  const uint8_t* end = nullptr;
  bool failed = false;

  DwarfCursor() = default;
  DwarfCursor(const uint8_t* begin, const uint8_t* limit) : pos(begin), end(limit) {}

  size_t Remaining() const { return failed ? 0 : static_cast<size_t>(end - pos); }
  bool AtEnd() const { return failed || pos >= end; }
  // Takes n bytes and returns where they start; nullptr (and failed) when fewer remain.
  const uint8_t* Take(size_t n);
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  // A NUL-terminated string that ends inside the buffer.
  const char* CString();
};

// LEB128 numbers into 32 bits: the low 32 bits of a longer one. One that runs past the buffer
// fails the cursor.
uint32_t ReadUleb128(DwarfCursor& c);
int32_t ReadSleb128(DwarfCursor& c);

// Attribute and tag codes the readers act on.
enum DwarfTag : uint16_t {
  kTagArrayType = 0x01, kTagClassType = 0x02, kTagEnumerationType = 0x04, kTagFormalParameter = 0x05,
  kTagLabel = 0x0A, kTagLexicalBlock = 0x0B, kTagMember = 0x0D, kTagPointerType = 0x0F,
  kTagReferenceType = 0x10, kTagCompileUnit = 0x11, kTagStructureType = 0x13,
  kTagSubroutineType = 0x15, kTagTypedef = 0x16, kTagUnionType = 0x17,
  kTagUnspecifiedParameters = 0x18, kTagInheritance = 0x1C, kTagInlinedSubroutine = 0x1D,
  kTagSubrangeType = 0x21, kTagBaseType = 0x24, kTagConstType = 0x26, kTagEnumerator = 0x28,
  kTagSubprogram = 0x2E, kTagVariable = 0x34, kTagVolatileType = 0x35,
  kTagNone = 0xFFFF,  // a tag code the readers do not know
};

enum DwarfAttribute : uint16_t {
  kAtLocation = 0x02, kAtName = 0x03, kAtByteSize = 0x0B, kAtBitOffset = 0x0C, kAtBitSize = 0x0D,
  kAtStmtList = 0x10, kAtLowPc = 0x11, kAtHighPc = 0x12, kAtCompDir = 0x1B, kAtConstValue = 0x1C,
  kAtInline = 0x20, kAtUpperBound = 0x2F, kAtAbstractOrigin = 0x31, kAtCount = 0x37,
  kAtDataMemberLocation = 0x38, kAtDeclaration = 0x3C, kAtEncoding = 0x3E, kAtExternal = 0x3F,
  kAtFrameBase = 0x40, kAtSpecification = 0x47, kAtType = 0x49, kAtVirtuality = 0x4C,
  kAtVtableElemLocation = 0x4D,
};

enum DwarfForm : uint16_t {
  kFormAddr = 0x01, kFormBlock2 = 0x03, kFormBlock4 = 0x04, kFormData2 = 0x05, kFormData4 = 0x06,
  kFormData8 = 0x07, kFormString = 0x08, kFormBlock = 0x09, kFormBlock1 = 0x0A, kFormData1 = 0x0B,
  kFormFlag = 0x0C, kFormSdata = 0x0D, kFormStrp = 0x0E, kFormUdata = 0x0F, kFormRefAddr = 0x10,
  kFormRef1 = 0x11, kFormRef2 = 0x12, kFormRef4 = 0x13, kFormRef8 = 0x14, kFormRefUdata = 0x15,
  kFormIndirect = 0x16,
};

// One attribute value as its form delivers it.
struct DwarfValue {
  enum Kind : uint8_t { kNumber, kBlock, kString, kStringOffset, kUnitReference, kReference, kData8, kNone };
  Kind kind = kNone;
  uint32_t number = 0;           // constant, address, flag, string or reference offset
  const uint8_t* block = nullptr;  // kBlock and kData8: the bytes; kString: the text
  uint32_t length = 0;           // kBlock and kData8: the byte count
  bool isSigned = false;         // kNumber of DW_FORM_sdata
};

// Reads one value of `form` (DW_FORM_indirect resolved). Returns false on a form outside the
// list the reader accepts; a value that runs past the buffer fails the cursor.
bool ReadDwarfValue(DwarfCursor& c, uint32_t form, DwarfValue& out);

// One abbreviation declaration: its tag, whether entries of it have children, and its
// attribute specifications (attribute, form) in the order the entries hold the values.
struct AbbrevDeclaration {
  uint32_t tag = kTagNone;
  bool hasChildren = false;
  uint32_t firstSpec = 0;
  uint32_t specCount = 0;
};
struct AbbrevSpec {
  uint32_t attribute;
  uint32_t form;
};

// The declarations of one unit, found by code in one table access.
class AbbrevTable {
 public:
  // Indexes the declarations from `offset` of the abbreviation section until a code of 0 or,
  // unless `stopAtZeroOnly`, a code not above the previous one. False when the offset lies
  // outside the section or a declaration is cut short or malformed.
  bool Index(const uint8_t* section, uint32_t size, uint32_t offset, bool stopAtZeroOnly);
  // nullptr for a code the unit did not declare.
  const AbbrevDeclaration* Find(uint32_t code) const {
    return code < slotOfCode_.size() && slotOfCode_[code] ? &decls_[slotOfCode_[code] - 1] : nullptr;
  }
  const AbbrevSpec* Specs(const AbbrevDeclaration& d) const { return specs_.data() + d.firstSpec; }

  // Codes above this are refused: they would make the table huge for nothing.
  static constexpr uint32_t kMaxCode = 0xFFFF;

 private:
  std::vector<uint32_t> slotOfCode_;  // 1-based declaration number by code, 0 = none
  std::vector<AbbrevDeclaration> decls_;
  std::vector<AbbrevSpec> specs_;
};
