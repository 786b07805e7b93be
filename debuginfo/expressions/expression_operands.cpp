#include "debuginfo/expressions/expression_operands.h"

#include <cstring>
#include <string>

#include "codeview/disassembler.h"
#include "debuginfo/readers/dwarf2_location.h"
#include "debuginfo/expressions/expression_lexer.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/expressions/object_pieces.h"
#include "debuginfo/expressions/source_position.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/engine_state.h"
#include "engine/line_executor.h"
#include "engine/startup_options.h"
#include "target/run/call_stack.h"
#include "target/probe/registers.h"

namespace {

// A variable given as a constant becomes its value: an integer, an enumerator or a pointer. Of
// any other type (a floating or 8-byte one, an aggregate) it is read from its kept bytes, as an
// object in pieces with no place of its own.
void SettleConstant(ValueRecord& r) {
  const uint32_t value = r.location;
  const uint32_t bytes = r.baseRegister;
  r.location = 0;
  r.bitField = 0;
  r.baseRegister = 0;
  const bool isEnum = GetTypeClass(r) == -2;
  const uint16_t kind = GetValueArithmeticKind(r);
  if (isEnum || kind == kArithChar || kind == kArithUChar || kind == kArithBool || kind == kArithShort ||
      kind == kArithUShort || kind == kArithInt || kind == kArithUInt) {
    // Read as an object would be: no more bytes than the type has.
    const uint32_t size = GetTypeSize(r.type);
    r.classWord = kClassInteger | kClassConstant;
    r.value = isEnum || size >= 4 ? value : value & ((1u << (8 * size)) - 1);
  } else if (kind == kArithPointer) {
    r.classWord = kClassPointer | kClassConstant;
    r.value = value;
  } else {
    r.classWord = kStoragePieces;
    r.baseRegister = bytes;
  }
}

constexpr uint16_t kDialectXN = 3;  // ObjectFormat of the -XN object dialect

// ---- Modes in which a row is open. ----
constexpr uint8_t ModeBit(EvalMode mode) { return static_cast<uint8_t>(1u << mode); }
constexpr uint8_t kNumericOnly = ModeBit(kEvalNumeric);
constexpr uint8_t kCModes = ModeBit(kEvalCExpression) | ModeBit(kEvalCAssignment);
constexpr uint8_t kAllModes = kNumericOnly | kCModes;

bool ModeOpen(uint8_t modes) { return (modes >> gEvalMode) & 1u; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole identifier at `text` is `name` (case-insensitive when asked).
bool IsIdentifier(const char* text, const char* name, bool anyCase = false) {
  size_t length = std::strlen(name);
  bool same = anyCase ? strncasecmp(text, name, length) == 0 : std::strncmp(text, name, length) == 0;
  return same && FindIdentifierEnd(text) == text + length;
}

// Register row of "_R0".."_R31", "_PC" or "_sp" and the other aliases at text; -1 for none.
int RegisterOperandRow(const char* text) {
  if (text[0] != '_') return -1;
  for (int row = 0; row < kGeneralRegisterCount; ++row) {
    if (IsIdentifier(text + 1, gRegisterTable[row].name, true)) return row;
  }
  const char* end = FindIdentifierEnd(text + 1);
  if (end - (text + 1) != 2) return -1;
  return ParseRegisterAlias(std::string_view(text + 1, 2));
}

void ReadNumberAfterPrefix(ValueRecord& r, int prefixLength, uint16_t radix) {
  gEvalCursor += prefixLength;
  r.value = ParseNumber(&gEvalCursor, radix);
}

// "L" after a number makes it an int.
void TakeLongSuffix(ValueRecord& r) {
  if (*gEvalCursor == 'L' || *gEvalCursor == 'l') {
    ++gEvalCursor;
    r.type = kTypeInt;
  }
}

bool AtRegister(const char* t) { return RegisterOperandRow(t) >= 0; }
bool AtLastLineStatus(const char* t) { return IsIdentifier(t, "__ERR__"); }
bool AtRunState(const char* t) { return IsIdentifier(t, "__RUN__"); }
bool AtDollar(const char* t) { return t[0] == '$'; }
bool AtAt(const char* t) { return t[0] == '@'; }
bool AtBackslash(const char* t) { return t[0] == '\\'; }
bool AtUnderscoreDigit(const char* t) { return t[0] == '_' && IsDigit(t[1]); }
bool AtQuote(const char* t) { return t[0] == '\''; }
bool AtFrameSlot(const char* t) { return t[0] == '?' && IsDigit(t[1]); }
bool AtSourcePosition(const char* t) { return t[0] == '.'; }
bool AtHexPrefix(const char* t) { return t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }
bool AtOctalZero(const char* t) { return t[0] == '0'; }
bool AtDigit(const char* t) { return IsDigit(t[0]); }

void ReadRegister(ValueRecord& r) {
  int row = RegisterOperandRow(gEvalCursor);
  gEvalCursor = FindIdentifierEnd(gEvalCursor + 1);
  r.value = gTargetRegs[row];
  r.type = kTypeUnsignedInt;
}
void ReadLastLineStatus(ValueRecord& r) {
  gEvalCursor += std::strlen("__ERR__");
  r.value = static_cast<uint32_t>(static_cast<int32_t>(gPreviousLineError));
}
void ReadRunState(ValueRecord& r) {
  gEvalCursor += std::strlen("__RUN__");
  r.value = gRunState;
}
void ReadDollarHex(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 16); }
void ReadAtBinary(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 2); }
void ReadBackslashOctal(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 8); }
void ReadUnderscoreDecimal(ValueRecord& r) { ReadNumberAfterPrefix(r, 1, 10); }
void ReadCharConstant(ValueRecord& r) { r.value = ParseCharConstant(); }

// "?d": word d of the current stack frame, while the walk's first frame has that many words.
void ReadFrameWord(ValueRecord& r) {
  unsigned slot = static_cast<unsigned>(gEvalCursor[1] - '0');
  gEvalCursor += 2;
  BeginStackWalk();
  if (UnwindStackFrame(kUnwindReturn) <= static_cast<int>(slot) + 1) return FailEvaluation();
  r.value = ReadFrameSlot(slot);
}

// ".position": the address of a source line.
void ReadSourcePosition(ValueRecord& r) {
  ++gEvalCursor;
  int16_t line = 0;
  if (ParseSourcePosition(&gEvalCursor, &line)) return FailEvaluation();
  uint32_t address = 0;
  int32_t found = LineToAddress(gCurrentSourceFile, line == 0 ? 1 : static_cast<uint16_t>(line), &address);
  if (found <= 0 || found == 0xFFFF) return FailEvaluation();
  r.value = address;
}
void ReadHexNumber(ValueRecord& r) {
  ReadNumberAfterPrefix(r, 2, 16);
  TakeLongSuffix(r);
}
void ReadOctalNumber(ValueRecord& r) {
  r.value = ParseNumber(&gEvalCursor, 8);
  TakeLongSuffix(r);
}
void ReadDefaultRadixNumber(ValueRecord& r) {
  r.value = ParseNumber(&gEvalCursor, gEvalMode == kEvalNumeric ? gRadix : 10);
  TakeLongSuffix(r);
}

struct PrimaryOperandRow {
  bool (*recognises)(const char* text);
  uint8_t openModes;
  void (*read)(ValueRecord& r);
};

constexpr PrimaryOperandRow kPrimaryOperands[] = {
    {AtRegister, kAllModes, ReadRegister},
    {AtLastLineStatus, kNumericOnly, ReadLastLineStatus},
    {AtRunState, kNumericOnly, ReadRunState},
    {AtDollar, kNumericOnly, ReadDollarHex},
    {AtAt, kNumericOnly, ReadAtBinary},
    {AtBackslash, kNumericOnly, ReadBackslashOctal},
    {AtUnderscoreDigit, kNumericOnly, ReadUnderscoreDecimal},
    {AtQuote, kAllModes, ReadCharConstant},
    {AtFrameSlot, kNumericOnly, ReadFrameWord},
    {AtSourcePosition, kNumericOnly, ReadSourcePosition},
    {AtHexPrefix, kAllModes, ReadHexNumber},
    {AtOctalZero, kCModes, ReadOctalNumber},
    {AtDigit, kAllModes, ReadDefaultRadixNumber},
};

// ---- Identifiers. ----

void NarrowToFoundScope() {
  if (gFoundScopeStart == kChainedRange) return NarrowValidRange(0, 0xFFFFFFFF);
  NarrowValidRange(gFoundScopeStart, gFoundScopeStart + gFoundScopeSize - 1);
}

// A scope record copied in whole: the kind is the storage class, the size the bit-field word.
void CopyScopeRecord(ValueRecord& r, uint32_t n) {
  const ScopeRecord* s = GetScopeRecord(n);
  r.classWord = s->kind;
  r.location = s->value;
  r.type = s->type;
  r.bitField = s->size;
  r.value = s->name;
  r.baseRegister = s->baseRegister;
  PlaceRegisterRelativeStatic(r);
}

// A local without a place at the scope's address (a location list that does not cover it) is not
// available there, and no other variable of that name stands in for it.
bool FindLocal(ValueRecord& r, const char* name, uint32_t scope, bool& unavailable) {
  uint32_t framePc = scope;
  uint32_t n = FindLocalByName(name, scope, &framePc);
  if (!n) return false;
  CopyScopeRecord(r, n);
  if (!PlaceVariableAt(r, n, framePc)) {
    unavailable = true;
    return false;
  }
  if (gArgumentMode && gArgumentInRegister) {
    // The stack walk lists the arguments that arrive in r6 to r9.
    if (ObjectFormat == kDialectXN && r.classWord != kStorageRegister) r.classWord = kStorageRegister;
    if (r.classWord == kStorageRegister) r.location = gArgumentLocation;
  }
  NarrowToFoundScope();
  return true;
}

// A member of the structure that the local "this" points to.
bool FindThisMember(ValueRecord& r, const char* name, uint32_t scope) {
  uint32_t n = FindLocalByName("this", scope);
  if (!n) return false;
  ValueRecord self;
  CopyScopeRecord(self, n);
  FetchOperandValue(self);
  if (!DereferenceValue(self, 0) || !SelectMember(self, name)) return false;
  NarrowToFoundScope();
  r = self;
  return true;
}

bool FindStatic(ValueRecord& r, const char* name, uint32_t scope) {
  uint32_t n = FindStaticByName(name, scope);
  if (!n) return false;
  CopyScopeRecord(r, n);
  if (StorageOf(r) == kScopeConstant) SettleConstant(r);
  NarrowToFoundScope();
  return true;
}

bool FindGlobal(ValueRecord& r, const char* name) {
  uint32_t n = FindSymbolByName(name, 1);
  const SymbolRecord* s = n ? GetSymbolRecord(n - 1) : nullptr;
  if (!s) return false;
  r.classWord = kStorageGlobal;
  r.location = s->address;
  r.type = s->type;
  r.bitField = 0;
  r.baseRegister = 0;
  NarrowValidRange(0, 0xFFFFFFFF);
  return true;
}

bool FindInScope(ValueRecord& r, const char* name, uint32_t scope) {
  bool unavailable = false;
  return FindLocal(r, name, scope, unavailable) ||
         (!unavailable && (FindThisMember(r, name, scope) || FindStatic(r, name, scope) || FindGlobal(r, name)));
}

void ReadCIdentifier(ValueRecord& r, const char* end) {
  std::string name(gEvalCursor, end);
  uint32_t level = r.level;
  bool found = !name.empty() && FindInScope(r, name.c_str(), gEvalScope);
  uint32_t pc = gTargetRegs[kRowPc];
  if (!found && !name.empty() && gEvalScope != pc) {
    uint32_t scope = gEvalScope;
    gEvalScope = pc;
    found = FindInScope(r, name.c_str(), pc);
    gEvalScope = scope;
  }
  r.level = level;
  uint32_t enumerator = 0;
  if (!found && gAssignedEnumeration && FindEnumerator(gAssignedEnumeration, name, &enumerator)) {
    r.classWord = kClassInteger;
    r.type = gAssignedEnumeration;
    r.value = enumerator;
    gEvalCursor = end;
    return;
  }
  // Another enumeration's enumerator names a value that the object cannot take (where an
  // assignment is allowed at all).
  if (!found && gAssignedEnumeration && IsEnumeratorName(name))
    return FailEvaluation(gEvalMode == kEvalCAssignment ? kEvalNotStored : kEvalSideEffect);
  if (!found) {
    r.classWord = kClassInteger;
    r.value = ParseNumber(&gEvalCursor, 10);  // a name is no number: status 1
    return;
  }
  gEvalCursor = end;
  if (!IsObjectType(r.type)) return FailEvaluation(kEvalFunctionName);
  if (IsObject(r)) FetchOperandValue(r);  // a constant holds its value already
}

// A name in a numeric operand is the address of a variable or symbol; with none of that name it
// is a number in the console radix, so that ABCD reads as hexadecimal.
void ReadNumericIdentifier(ValueRecord& r, const char* end) {
  std::string name(gEvalCursor, end);
  uint32_t address = 0;
  if (!name.empty() && (LookupVariableAddress(name.c_str(), &address, gEvalScope) ||
                        LookupSymbolAddress(name.c_str(), &address))) {
    gEvalCursor = end;
    r.value = address;
    return;
  }
  r.value = ParseNumber(&gEvalCursor, gRadix);
}

}  // namespace

void PlaceRegisterRelativeStatic(ValueRecord& r) {
  if (ObjectFormat == kDialectXN && r.classWord == kStorageStatic && r.baseRegister != 0)
    r.location += gTargetRegs[r.baseRegister & 31];
}

int LookupVariableAddress(const char* name, uint32_t* address, uint32_t scope) {
  ValueRecord r;
  uint32_t n = FindLocalByName(name, scope);
  if (!n) n = FindStaticByName(name, scope);
  if (!n) return 0;
  CopyScopeRecord(r, n);
  if (StorageOf(r) == kStorageRegister || InPieces(r) || StorageOf(r) == kScopeConstant) return 0;
  *address = ResolveValueLocation(r, nullptr, nullptr);
  return 1;
}

void ReadPrimaryOperand(ValueRecord& r) {
  r.classWord = kClassInteger;
  r.location = 0;
  r.type = kTypeUntyped;
  r.bitField = 0;
  r.value = 0;
  for (const PrimaryOperandRow& row : kPrimaryOperands) {
    if (ModeOpen(row.openModes) && row.recognises(gEvalCursor)) return row.read(r);
  }
  const char* end = FindIdentifierEnd(gEvalCursor);
  if (gEvalMode == kEvalNumeric) return ReadNumericIdentifier(r, end);
  ReadCIdentifier(r, end);
}

bool PlaceVariableAt(ValueRecord& r, uint32_t scopeRecord, uint32_t pc) {
  if (StorageOf(r) == kScopeConstant) {
    SettleConstant(r);
    return true;
  }
  if (gSelectedFrameLinks.entryArgumentRegister) {
    if (unsigned reg = gSelectedFrameLinks.entryArgumentRegister(scopeRecord)) {
      r.classWord = kStorageRegister;
      r.location = reg;
      r.baseRegister = 0;
      return true;
    }
  }
  DwarfLocation at;
  switch (FindVariableLocationAt(scopeRecord, pc, at)) {
    case VariableLocationAt::kFound:
      r.classWord = at.kind;
      r.location = at.value;
      r.baseRegister = at.baseRegister;
      break;
    case VariableLocationAt::kNotAvailable:
      return false;
    case VariableLocationAt::kNoList:
      break;
  }
  SettlePieces(r);
  return true;
}
