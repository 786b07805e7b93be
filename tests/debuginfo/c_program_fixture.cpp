/*
 * Fills the debug information store and the simulated target's memory and registers with one small
 * C program, so that tests can evaluate expressions against known values. SetUp first enters names
 * with their types and addresses, then writes bytes to the same addresses, so a change in one list
 * must be matched in the other. Evaluate runs an expression at the program counter held in the
 * global register table. The store, that table and the error flag outlive a test object, so
 * TearDown resets them.
 */
#include "tests/debuginfo/c_program_fixture.h"

#include <cstring>
#include <vector>

#include "debuginfo/expressions/expression_evaluator.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/store_fixture.h"

namespace c_program {

namespace {

using namespace store_fixture;

// Type numbers, not addresses: the header's kInt, without the underscore, is where _i lives, and
// {"_i", kInt, kInt_} needs both in that order.
constexpr uint32_t kChar_ = 0x80, kShort_ = 0x81, kInt_ = 0x82, kLong64_ = 0x83, kUChar_ = 0x84,
                   kUShort_ = 0x85, kUInt_ = 0x86, kULong64_ = 0x87, kFloat_ = 0x88, kDouble_ = 0x89,
                   kBool_ = 0x8E;
constexpr uint32_t kIntPointer = 0xA2;  // a base type with pointer bits

// A failed load is a fatal test failure, but ASSERT_TRUE returns only from Put, so the caller
// carries on with its next write.
void Put(uint32_t address, const void* data, size_t n) {
  ASSERT_TRUE(qmx_test::LoadBytes(address, static_cast<const uint8_t*>(data), n));
}
template <class T>
void PutValue(uint32_t address, T value) {
  // T sets how many bytes are written, so callers name it: a plain -1 for _s would write four
  // bytes instead of two.
  Put(address, &value, sizeof value);
}

// "{" with the tag and the enumerators RED = 5, GREEN = 300.
uint32_t ColorType() {
  // RED's 5 stands as a single byte, while GREEN's 300 needs the 16-bit leaf, low byte first: 0x2C
  // + 0x01 * 256.
  const std::vector<uint8_t> s{kTypeEnum, kLeafName, 5, 'C', 'o', 'l', 'o', 'r',
                               kLeafName, 3, 'R', 'E', 'D', 5,
                               kLeafName, 5, 'G', 'R', 'E', 'E', 'N', kLeafWord16, 0x2C, 0x01};
  return AddType(s);
}

}  // namespace

void CProgramTest::SetUp() {
  TargetSessionTest::SetUp();
  Start();
  session_->SetWindowRows(10, 40);  // room for the listings without a pause
  FreshStore();
  gDebugInfoKind = 1;  // ELF rules: array sizes count elements, register-based locals

  uint32_t charPointer = PointerType(kChar_);
  uint32_t intArray = ArrayType(kInt_, 3);
  uint32_t charArray = ArrayType(kChar_, 4);
  uint32_t point = StructType("point", 8, {{"x", kInt_, 0}, {"y", kInt_, 4}});
  uint32_t outer = StructType("outer", 20, {{"p", point, 0}, {"a", ArrayType(kInt_, 2), 8}, {"name", charPointer, 16}});
  uint32_t bits = StructType("bits", 4, {{"lo", kUInt_, 0, 4, 0}, {"mid", kInt_, 0, 5, 4}, {"hi", kUInt_, 0, 7, 9}});
  // The field starts at bit 2 * 8 + 4 = 20 and is 20 bits long, so it runs over the boundary
  // between two 32-bit words.
  uint32_t wide = StructType("wide", 8, {{"w", kUInt_, 2, 20, 4}});
  uint32_t color = ColorType();
  uint32_t procedure = ProcedureType(0);

  struct Global {
    const char* name;
    uint32_t address;
    uint32_t type;
  } globals[] = {
      {"_i", kInt, kInt_},          {"_s", kShort, kShort_},     {"_c", kChar, kChar_},
      {"_nl", kChar + 1, kChar_},   {"_uc", kUChar, kUChar_},    {"_u", kUInt, kUInt_},
      {"_us", kRam + 0x1010, kUShort_}, {"_b", kRam + 0x1012, kBool_}, {"_ll", kLong64, kLong64_},
      {"_ull", kRam + 0x1020, kULong64_}, {"_f", kFloat, kFloat_}, {"_d", kDouble, kDouble_},
      {"_arr", kArray, intArray},   {"_str", kRam + 0x1050, charArray}, {"_pt", kPoint, point},
      {"_nest", kRam + 0x1070, outer}, {"_color", kRam + 0x1090, color}, {"_shade", kRam + 0x1094, color},
      {"_bits", kBits, bits},       {"_wide", kBits + 4, wide},  {"_p", kRam + 0x10B0, charPointer},
      {"_np", kRam + 0x10B4, charPointer}, {"_ip", kRam + 0x10B8, kIntPointer}, {"_work", kRam, procedure},
      {"ABCD", 0x4321, 0},          {"_vp", kRam + 0x10BC, 0xAF},
  };
  for (const Global& g : globals) ASSERT_EQ(AddSymbol(g.name, g.address, g.type), 0) << g.name;
  SortSymbolsByAddress();

  AddModule("prog.c", {{10, kRam}, {12, kRam + 8}, {15, kRam + 0x10}, {20, kRam + 0x30}});
  SortSymbolsByAddress();
  SetLoadedCode(kRam, 0x1000);
  AddUnit("prog.c", kRam, 0x100);
  // Added before AddFunction, so it belongs to the unit; st below is added while the function is
  // open.
  AddVariable(kScopeStatic, "fs", kInt_, kRam + 0x1104);
  AddFunction("work", kRam, 0x40, procedure);
  AddVariable(kScopeFrame, "loc", kInt_, 8);
  AddVariable(kScopeRegister, "rv", kInt_, kRegisterLocal);
  // The register is passed as its row plus one; row 29 is loaded with kR29 below, which puts the
  // variable at kR29 + 4.
  AddVariable(kScopeFrame, "based", kInt_, 4, 29 + 1);
  AddVariable(kScopeStatic, "st", kInt_, kRam + 0x1100);
  BeginBlock(kRam + 0x8, 0x20);
  AddVariable(kScopeFrame, "inner", kShort_, 12);
  AddVariable(kScopeFrame, "loc", kChar_, 16);  // hides the outer loc in this block
  EndBlock();
  EndFunction();

  PutValue<int32_t>(kInt, -1);
  PutValue<int16_t>(kShort, -1);
  PutValue<char>(kChar, 'A');
  PutValue<char>(kChar + 1, '\n');
  PutValue<uint8_t>(kUChar, 200);
  PutValue<uint32_t>(kUInt, 0x80000000);
  PutValue<uint16_t>(kRam + 0x1010, 0xFFFF);
  PutValue<uint8_t>(kRam + 0x1012, 1);
  PutValue<int64_t>(kLong64, -2);
  PutValue<uint64_t>(kRam + 0x1020, 0x123456789ABCDEF0ull);
  PutValue<float>(kFloat, 1.5f);
  PutValue<double>(kDouble, -2.25);
  const int32_t arr[] = {1, 2, 3};
  Put(kArray, arr, sizeof arr);
  Put(kRam + 0x1050, "ab\0", 4);
  const int32_t pt[] = {5, -6};
  Put(kPoint, pt, sizeof pt);
  // Follows the layout of outer: p = {7, 8} at 0, a = {9, 10} at 8 and the pointer name at 16.
  const int32_t nest[] = {7, 8, 9, 10, static_cast<int32_t>(kText)};
  Put(kRam + 0x1070, nest, sizeof nest);
  PutValue<int32_t>(kRam + 0x1090, 5);
  // 9 matches neither enumerator, unlike the 5 in _color, which is RED.
  PutValue<int32_t>(kRam + 0x1094, 9);
  // mid is signed and five bits wide, so the stored 29 reads back as 29 - 32 = -3.
  PutValue<uint32_t>(kBits, 9u | 29u << 4 | 100u << 9);
  PutValue<uint64_t>(kBits + 4, uint64_t{0xABCDE} << 20);
  PutValue<uint32_t>(kRam + 0x10B0, kText);
  PutValue<uint32_t>(kRam + 0x10B4, 0);
  PutValue<uint32_t>(kRam + 0x10B8, kArray);
  PutValue<uint32_t>(kRam + 0x10BC, kArray);
  Put(kText, "ab", 3);
  PutValue<int32_t>(kRam + 0x1100, 7);
  PutValue<int32_t>(kRam + 0x1104, 11);
  PutValue<int32_t>(kFrameLocal, 1234);
  // Both block locals sit at their own frame offsets, so the value shows which loc was found: 'z'
  // for the block's, 1234 for the outer one.
  PutValue<int16_t>(kSp + 12, -5);
  PutValue<char>(kSp + 16, 'z');
  PutValue<int32_t>(kBasedLocal, 42);

  gTargetRegs[kRowPc] = kPc;
  gTargetRegs[3] = kSp;
  gTargetRegs[29] = kR29;
  gTargetRegs[kRegisterLocal] = 77;
  gErrorFlag = 0;
}

void CProgramTest::TearDown() {
  gSelectedFrameLinks = SelectedFrameLinks{};
  ResetSymbolStore();
  gDebugInfoKind = 0;
  for (int row : {kRowPc, 3, 29, static_cast<int>(kRegisterLocal)}) gTargetRegs[row] = 0;
  gErrorFlag = 0;
}

// The scope comes from the program counter row at the time of the call, so a test can move it by
// changing that register. The error flag is cleared before, so that an earlier error has no
// influence, and after, so that only the returned status reports a failure.
int16_t CProgramTest::Evaluate(const std::string& text, int assignment, ValueRecord& r) {
  gErrorFlag = 0;
  int16_t status = EvaluateExpression(r, gTargetRegs[kRowPc], text.c_str(), assignment);
  gErrorFlag = 0;
  return status;
}

uint32_t CProgramTest::Word(uint32_t address) { return qmx_test::PeekWord(address); }

}  // namespace c_program
