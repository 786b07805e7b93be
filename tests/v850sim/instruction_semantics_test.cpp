// Architectural semantics of single instructions: inputs, the instruction, expected
// registers, flags and memory, grouped by instruction class.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/v850sim/machine.h"
#include "tests/v850sim/encode.h"

namespace {

using namespace simtest;
using v850sim::Machine;

// Checks what one instruction does to registers, flags, memory and PC, and how a run stops. A Case
// gives the code, the state set up before it and the state expected after it; the Semantics test
// loads the code at kCode, applies the first list, executes one instruction and compares the
// second. StopCase does the like for instructions that end a run. Tests of self-modifying code run
// a short program repeatedly on one Machine, because they are about instructions that were decoded
// earlier and then overwritten.
constexpr uint32_t kCode = 0x00100000;
// 0x800 bytes above the code, far more than these programs take, so data stores cannot hit
// instructions by accident. The stack frames start 0x100 higher and grow down by at most 48 bytes,
// which keeps them above kData.
constexpr uint32_t kData = 0x00100800;
// Short names let an expectation read as Psw(OV | S). The PSW is compared as a whole register, so
// a flag left out of such an expectation has to be clear.
constexpr uint32_t Z = v850sim::kPswZ, S = v850sim::kPswS, OV = v850sim::kPswOv, CY = v850sim::kPswCy,
                   SAT = v850sim::kPswSat, ID = v850sim::kPswId, EP = v850sim::kPswEp, NP = v850sim::kPswNp;

// One piece of machine state. The same type serves as an input to set and as a result to compare,
// so each kind needs a branch in both switches of the Semantics test.
struct Value {
  enum Kind { kReg, kSys, kWord, kByte, kPc } kind;
  // A general or system register number, or a memory address, depending on the kind; unused for
  // kPc.
  uint32_t where;
  // For kByte an input stores only the low 8 bits, while a check compares the whole value with one
  // byte, so an expected byte must not exceed 0xFF.
  uint32_t value;
};
Value R(unsigned n, uint32_t v) { return {Value::kReg, n, v}; }
Value Sys(unsigned n, uint32_t v) { return {Value::kSys, n, v}; }
Value Psw(uint32_t v) { return Sys(v850sim::kPsw, v); }
Value W(uint32_t address, uint32_t v) { return {Value::kWord, address, v}; }

// Places the code at kCode and points the PC at it.
void LoadCode(Machine& m, const Code& code) {
  const auto bytes = Bytes(code);
  m.memory().Write(kCode, bytes.data(), static_cast<uint32_t>(bytes.size()));
  m.set_pc(kCode);
}
Value B(uint32_t address, uint32_t v) { return {Value::kByte, address, v}; }
Value Pc(uint32_t v) { return {Value::kPc, 0, v}; }

// One row of the tables below. Beyond the PC, only what `after` lists is compared: a case that
// should prove that flags or a source register stay unchanged has to name them there.
struct Case {
  std::string name;
  Code code;
  // Applied in order after the code is loaded and the PSW cleared. An entry can therefore place
  // data directly behind the instruction, as the switch cases do with their table at kCode + 2, or
  // replace the cleared PSW.
  std::vector<Value> before;
  std::vector<Value> after;  // PC defaults to the next instruction
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name and not
// a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Second halfword of the three-register forms: reg3 from bit 11, the sub-opcode below it.
// Op3(0x0220, 1, 2, 3) thus yields 0x17E1, 0x1A20.
uint16_t Ext2(unsigned r3, unsigned sub) { return static_cast<uint16_t>((r3 << 11) | sub); }
Code Op3(unsigned sub, unsigned r1, unsigned r2, unsigned r3) { return Ext(r1, r2, Ext2(r3, sub)); }
// The 9-bit immediate is split: its low five bits take the reg1 field and its upper four go to
// bits 2-5 of the second halfword. For -5, i is 0x1FB, so the reg1 field is 0x1B and the upper
// part 0xF; with r3 = 3 the second halfword is 0x1A7C, or 0x1A7E for the unsigned form.
Code MulImm9(bool unsigned_form, int imm, unsigned r2, unsigned r3) {
  const unsigned i = static_cast<unsigned>(imm) & 0x1FF;
  return Ext(i & 0x1F, r2, static_cast<uint16_t>((r3 << 11) | (unsigned_form ? 0x0242 : 0x0240) | ((i >> 5) << 2)));
}
// The condition sits in bits 1-4 of the second halfword. When it holds, r3 receives r1, otherwise
// r2: the two cases with 11 and 22 expect 11 with CY set and 22 with it clear.
Code Cmov(unsigned cond, unsigned r1, unsigned r2, unsigned r3) { return Ext(r1, r2, Ext2(r3, 0x0320 | (cond << 1))); }
// Here the reg1 field carries a five-bit immediate, and sub-opcode 0x0300 in place of 0x0320 says
// so. -3 is encoded as 0x1D and must come back sign-extended as 0xFFFFFFFD.
Code CmovI(unsigned cond, int imm, unsigned r2, unsigned r3) {
  return Ext(static_cast<unsigned>(imm) & 0x1F, r2, Ext2(r3, 0x0300 | (cond << 1)));
}
// The condition code takes the place of reg1, and r2 becomes 1 or 0 as a whole, whatever it held
// before.
Code Setf(unsigned cond, unsigned r2) { return Ext(cond, r2, 0x0000); }
// Unlike Setf this keeps the old value: r2 is shifted left by one and the condition becomes bit 0.
// With 0x80000001 and a true condition the top bit falls out and the result is 3.
Code Sasf(unsigned cond, unsigned r2) { return Ext(cond, r2, 0x0200); }
// The bit number is part of the instruction, in bits 11-13, and the displacement is a signed
// 16-bit one: Bit(2, 1, -1, 1) is 0x8FC1, 0xFFFF. In the cases Z reports the bit as it was before
// the operation, set when it was 0.
Code Bit(unsigned op, unsigned bit, int disp, unsigned r1) {  // op: 0 SET1, 1 NOT1, 2 CLR1, 3 TST1
  return {static_cast<uint16_t>((op << 14) | (bit << 11) | 0x07C0 | r1), static_cast<uint16_t>(disp)};
}
// The bit number comes from register r2 at run time and only its low three bits count: the set1
// case holds 10 in r2 and expects bit 2, the value 0x04. `sub` is the entire second halfword.
Code BitReg(unsigned sub, unsigned r2, unsigned r1) { return Ext(r1, r2, static_cast<uint16_t>(sub)); }
// Bit 0 of the second halfword is fixed at 1, so the displacement's own bit 0 moves into the
// opcode. Displacement 3 gives opcode 0x3D and halfword 3; displacement 2 gives 0x3C and the same
// halfword.
Code LdBU(int disp, unsigned r1, unsigned r2) {
  const unsigned d = static_cast<unsigned>(disp) & 0xFFFF;
  return {F1(0x3C | (d & 1), r1, r2), static_cast<uint16_t>((d & ~1u) | 1)};
}
// Opcode 0x3F is also the one Ext uses. Bit 0 of the second halfword tells them apart: it is
// forced to 1 here and is 0 in the sub-opcodes passed to Ext, so an odd displacement cannot be
// expressed.
Code LdHU(int disp, unsigned r1, unsigned r2) {
  return {F1(0x3F, r1, r2), static_cast<uint16_t>((static_cast<unsigned>(disp) & 0xFFFE) | 1)};
}
// The counterpart of LdW: same opcode, with bit 0 of the second halfword cleared to select a
// halfword.
Code LdH(int disp, unsigned r1, unsigned r2) { return Imm16(0x39, static_cast<unsigned>(disp) & 0xFFFE, r1, r2); }
// list: register numbers 20-31 to hw1 bit 0 and hw2 bits 5-15.
std::pair<uint16_t, uint16_t> List12(std::initializer_list<unsigned> regs) {
  // The list bits do not follow the register order, hence a table. For r20, r25 and r31 the bits
  // are 6, 9 and 0, so the list is 0x241.
  static const unsigned kBitOf[12] = {6, 5, 4, 3, 10, 9, 8, 7, 2, 1, 11, 0};  // r20..r31 -> list12 bit
  unsigned list = 0;
  // The index is not checked, so callers may name only r20 to r31. A register named twice just
  // sets the same bit again.
  for (unsigned r : regs) list |= 1u << kBitOf[r - 20];
  // Bit 11, which stands for r30, goes to bit 0 of the first halfword; the other eleven move up to
  // bits 5-15 of the second. 0x241 becomes 0 and 0x4820.
  return {static_cast<uint16_t>(list >> 11), static_cast<uint16_t>((list & 0x7FF) << 5)};
}
// imm5 is a count of words, not bytes: 2 lowers sp by 8 beyond the saved registers. `form` fills
// the low five bits of the second halfword and chooses what ep receives; forms that take an
// immediate need its halfwords in `extra`, low half first. Prepare({20, 25, 31}, 2, 0x01) is
// 0x0784, 0x4821.
Code Prepare(std::initializer_list<unsigned> regs, unsigned imm5, unsigned form, std::vector<uint16_t> extra = {}) {
  auto [h1bit, h2] = List12(regs);
  Code code{static_cast<uint16_t>(0x0780 | (imm5 << 1) | h1bit), static_cast<uint16_t>(h2 | form)};
  code.insert(code.end(), extra.begin(), extra.end());
  return code;
}
// The mirror of Prepare, with a register number in the low five bits of the second halfword:
// execution continues at that register's address, or at the next instruction when `jump` is 0.
// Dispose(2, {28, 29, 31}, 31) is 0x0644, 0x00FF.
Code Dispose(unsigned imm5, std::initializer_list<unsigned> regs, unsigned jump) {
  auto [h1bit, h2] = List12(regs);
  return {static_cast<uint16_t>(0x0640 | (imm5 << 1) | h1bit), static_cast<uint16_t>(h2 | jump)};
}

// Empty on purpose: it only carries the Case parameter, so that every instruction class can
// instantiate the same test body under its own name.
class Semantics : public testing::TestWithParam<Case> {};

// Every case builds its own Machine, so no register, memory or decoded instruction carries over
// from one case to the next.
TEST_P(Semantics, OneInstruction) {
  const Case& c = GetParam();
  Machine m(v850sim::DefaultBoard());
  LoadCode(m, c.code);
  // Expected flags are written as if all PSW bits began at 0. This has to come before the loop, or
  // it would wipe the flags that a case asks for.
  m.set_sysreg(v850sim::kPsw, 0);
  for (const Value& v : c.before) {
    // Little-endian split, matching how the machine composes words: 0x44332211 is stored as 11 22
    // 33 44. A kByte entry uses only the first element.
    uint8_t b[4] = {static_cast<uint8_t>(v.value), static_cast<uint8_t>(v.value >> 8),
                    static_cast<uint8_t>(v.value >> 16), static_cast<uint8_t>(v.value >> 24)};
    switch (v.kind) {
      case Value::kReg: m.set_gpr(v.where, v.value); break;
      case Value::kSys: m.set_sysreg(v.where, v.value); break;
      case Value::kWord: m.memory().Write(v.where, b, 4); break;
      case Value::kByte: m.memory().Write(v.where, b, 1); break;
      case Value::kPc: m.set_pc(v.value); break;
    }
  }
  // Execute returns true when the machine stopped and false when the instruction budget ran out.
  // With a budget of one, false means the instruction completed normally.
  EXPECT_FALSE(m.Execute(1, true)) << "stopped with status " << std::hex << m.break_status();
  // The default expectation is fall-through: the code's length in halfwords times two. For Mov32
  // that is 3 halfwords, hence kCode + 6. Because the whole vector counts, a case's code must hold
  // exactly one instruction.
  uint32_t pc = kCode + 2 * static_cast<uint32_t>(c.code.size());
  for (const Value& v : c.after) {
    uint8_t b[4] = {};
    switch (v.kind) {
      case Value::kReg: EXPECT_EQ(m.gpr(v.where), v.value) << "r" << v.where; break;
      case Value::kSys: EXPECT_EQ(m.sysreg(v.where), v.value) << "system register " << v.where; break;
      case Value::kWord:
        m.memory().Read(v.where, b, 4);
        // The top byte is widened before the shift: as an int, a byte of 0x80 or more shifted by
        // 24 would reach the sign bit. The lower three fit in an int without trouble.
        EXPECT_EQ(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24), v.value)
            << std::hex << "word at " << v.where;
        break;
      case Value::kByte:
        m.memory().Read(v.where, b, 1);
        EXPECT_EQ(b[0], v.value) << std::hex << "byte at " << v.where;
        break;
      // Only replaces the default here. The comparison happens once after the loop, so the entry
      // may stand anywhere in the list.
      case Value::kPc: pc = v.value; break;
    }
  }
  EXPECT_EQ(m.pc(), pc);
}

// GoogleTest allows only letters, digits and underscores in parameter names and requires them to
// be unique within an instantiation. "add imm5 -16" becomes add_imm5__16, so two names in one
// table must differ in more than their punctuation.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  // The conversion to unsigned char in the test matters because isalnum has undefined behaviour
  // for negative values other than EOF.
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// ---------------------------------------------------------------- arithmetic
INSTANTIATE_TEST_SUITE_P(Arithmetic, Semantics, testing::Values(
    Case{"add overflow", Add(1, 2), {R(1, 1), R(2, 0x7FFFFFFF)}, {R(2, 0x80000000), Psw(OV | S)}},
    Case{"add carry to zero", Add(1, 2), {R(1, 1), R(2, 0xFFFFFFFF)}, {R(2, 0), Psw(CY | Z)}},
    Case{"add negative overflow", Add(1, 2), {R(1, 0x80000000), R(2, 0x80000000)}, {R(2, 0), Psw(CY | OV | Z)}},
    Case{"add imm5 -16", AddI5(-16, 3), {R(3, 16)}, {R(3, 0), Psw(CY | Z)}},
    Case{"addi sign-extends", Imm16(0x30, 0x8000, 1, 2), {R(1, 0x8000)}, {R(2, 0), Psw(CY | Z)}},
    Case{"sub borrow", {F1(0x0D, 1, 2)}, {R(1, 1), R(2, 0)}, {R(2, 0xFFFFFFFF), Psw(CY | S)}},
    Case{"sub INT32_MIN - 1 overflows", {F1(0x0D, 1, 2)}, {R(1, 1), R(2, 0x80000000)}, {R(2, 0x7FFFFFFF), Psw(OV)}},
    Case{"subr", {F1(0x0C, 1, 2)}, {R(1, 5), R(2, 3)}, {R(2, 2), Psw(0)}},
    Case{"cmp keeps registers", {F1(0x0F, 1, 2)}, {R(1, 5), R(2, 3)}, {R(2, 3), Psw(CY | S)}},
    Case{"cmp imm5 -1 equal", {F1(0x13, 0x1F, 2)}, {R(2, 0xFFFFFFFF)}, {Psw(Z)}},
    Case{"arithmetic keeps SAT", Add(1, 2), {R(1, 1), R(2, 1), Psw(SAT)}, {Psw(SAT)}},
    Case{"mov imm5 sign-extends", MovI5(-1, 7), {}, {R(7, 0xFFFFFFFF)}},
    Case{"mov to r0 is lost", Mov(1, 0), {R(1, 9)}, {R(0, 0)}},
    Case{"mov imm32 is 48 bits", Mov32(0x56781234, 5), {}, {R(5, 0x56781234), Pc(kCode + 6)}},
    Case{"movea sign-extends, no flags", Movea(-2, 1, 2), {R(1, 1)}, {R(2, 0xFFFFFFFF), Psw(0)}},
    Case{"movhi", Movhi(0x8001, 1, 2), {R(1, 0x10)}, {R(2, 0x80010010)}}), CaseName);

// ---------------------------------------------------------------- saturation
INSTANTIATE_TEST_SUITE_P(Saturated, Semantics, testing::Values(
    Case{"satadd positive", {F1(0x06, 1, 2)}, {R(1, 1), R(2, 0x7FFFFFFF)}, {R(2, 0x7FFFFFFF), Psw(SAT | OV)}},
    Case{"satadd negative", {F1(0x06, 1, 2)}, {R(1, 0xFFFFFFFF), R(2, 0x80000000)},
         {R(2, 0x80000000), Psw(SAT | OV | S | CY)}},
    Case{"satadd without overflow keeps SAT", {F1(0x06, 1, 2)}, {R(1, 1), R(2, 1), Psw(SAT)}, {R(2, 2), Psw(SAT)}},
    Case{"satadd imm5", {F1(0x11, 0x0F, 2)}, {R(2, 0x7FFFFFF7)}, {R(2, 0x7FFFFFFF), Psw(SAT | OV)}},
    Case{"satsub", {F1(0x05, 1, 2)}, {R(1, 10), R(2, 0x80000005)}, {R(2, 0x80000000), Psw(SAT | OV | S)}},
    Case{"satsubi", Imm16(0x33, 0xFFFF, 1, 2), {R(1, 0x7FFFFFFF)}, {R(2, 0x7FFFFFFF), Psw(SAT | OV | CY)}},
    Case{"satsubr", {F1(0x04, 1, 2)}, {R(1, 5), R(2, 0x80000000)}, {R(2, 0x7FFFFFFF), Psw(SAT | OV | CY)}},
    Case{"satsub zero", {F1(0x05, 1, 2)}, {R(1, 7), R(2, 7)}, {R(2, 0), Psw(Z)}}), CaseName);

// ---------------------------------------------------------------- logic
INSTANTIATE_TEST_SUITE_P(Logic, Semantics, testing::Values(
    Case{"and clears OV keeps CY", {F1(0x0A, 1, 2)}, {R(1, 0xF0), R(2, 0x0F), Psw(OV | CY)}, {R(2, 0), Psw(CY | Z)}},
    Case{"or sign", {F1(0x08, 1, 2)}, {R(1, 0x80000000), R(2, 1)}, {R(2, 0x80000001), Psw(S)}},
    Case{"xor", {F1(0x09, 1, 2)}, {R(1, 0xFF), R(2, 0xFF)}, {R(2, 0), Psw(Z)}},
    Case{"not", {F1(0x01, 1, 2)}, {R(1, 0)}, {R(2, 0xFFFFFFFF), Psw(S)}},
    Case{"tst keeps registers", {F1(0x0B, 1, 2)}, {R(1, 1), R(2, 2)}, {R(2, 2), Psw(Z)}},
    Case{"andi zero-extends", Imm16(0x36, 0x8000, 1, 2), {R(1, 0xFFFFFFFF)}, {R(2, 0x8000), Psw(0)}},
    Case{"ori zero-extends", Imm16(0x34, 0x8000, 1, 2), {R(1, 0)}, {R(2, 0x8000), Psw(0)}},
    Case{"xori zero-extends", Imm16(0x35, 0xFFFF, 1, 2), {R(1, 0xFFFFFFFF)}, {R(2, 0xFFFF0000), Psw(S)}}), CaseName);

// ---------------------------------------------------------------- shifts
INSTANTIATE_TEST_SUITE_P(Shifts, Semantics, testing::Values(
    Case{"shl by 0 clears CY", {F1(0x16, 0, 2)}, {R(2, 0x80000000), Psw(CY | OV)}, {R(2, 0x80000000), Psw(S)}},
    Case{"shl by 31", {F1(0x16, 31, 2)}, {R(2, 3)}, {R(2, 0x80000000), Psw(CY | S)}},
    Case{"shr by 31", {F1(0x14, 31, 2)}, {R(2, 0xC0000000)}, {R(2, 1), Psw(CY)}},
    Case{"shr by 0", {F1(0x14, 0, 2)}, {R(2, 0)}, {R(2, 0), Psw(Z)}},
    Case{"sar by 31 of negative", {F1(0x15, 31, 2)}, {R(2, 0x80000000)}, {R(2, 0xFFFFFFFF), Psw(S)}},
    Case{"sar last bit out", {F1(0x15, 1, 2)}, {R(2, 0xFFFFFFFF)}, {R(2, 0xFFFFFFFF), Psw(S | CY)}},
    Case{"shl register counts modulo 32", Ext(1, 2, 0x00C0), {R(1, 33), R(2, 0x80000001)}, {R(2, 2), Psw(CY)}},
    Case{"shr register by 32 is by 0", Ext(1, 2, 0x0080), {R(1, 32), R(2, 5), Psw(CY)}, {R(2, 5), Psw(0)}},
    Case{"sar register", Ext(1, 2, 0x00A0), {R(1, 4), R(2, 0x80000001)}, {R(2, 0xF8000000), Psw(S)}}), CaseName);

// ---------------------------------------------------------------- multiply
INSTANTIATE_TEST_SUITE_P(Multiply, Semantics, testing::Values(
    Case{"mulh uses signed halfwords", {F1(0x07, 1, 2)}, {R(1, 0x0001FFFD), R(2, 0xFFFF0007)}, {R(2, 0xFFFFFFEB)}},
    Case{"mulh imm5", {F1(0x17, 0x10, 2)}, {R(2, 0x7FFF)}, {R(2, 0xFFF80010)}},
    Case{"mulhi signed immediate", Imm16(0x37, 0x8000, 1, 2), {R(1, 0xFFFFFFFD)}, {R(2, 0x18000)}},
    Case{"mul INT32_MIN * -1", Op3(0x0220, 1, 2, 3), {R(1, 0xFFFFFFFF), R(2, 0x80000000)},
         {R(2, 0x80000000), R(3, 0)}},
    Case{"mul signed 64-bit", Op3(0x0220, 1, 2, 3), {R(1, 0x12345678), R(2, 0x9ABCDEF0)},
         {R(2, 0x242D2080), R(3, 0xF8CC93D6)}},
    Case{"mulu 64-bit", Op3(0x0222, 1, 2, 3), {R(1, 0xFFFFFFFF), R(2, 0xFFFFFFFF)}, {R(2, 1), R(3, 0xFFFFFFFE)}},
    Case{"mul no flags", Op3(0x0220, 1, 2, 3), {R(1, 0), R(2, 5), Psw(OV)}, {R(2, 0), R(3, 0), Psw(OV)}},
    Case{"mul same register keeps high", Op3(0x0220, 1, 2, 2), {R(1, 0xFFFFFFFF), R(2, 2)}, {R(2, 0xFFFFFFFF)}},
    Case{"mul imm9 -5", MulImm9(false, -5, 2, 3), {R(2, 0x10000)}, {R(2, 0xFFFB0000), R(3, 0xFFFFFFFF)}},
    Case{"mulu imm9 511", MulImm9(true, 511, 2, 3), {R(2, 0x10000)}, {R(2, 0x01FF0000), R(3, 0)}}), CaseName);

// ---------------------------------------------------------------- divide
INSTANTIATE_TEST_SUITE_P(Divide, Semantics, testing::Values(
    Case{"div rounds toward zero", Op3(0x02C0, 1, 2, 3), {R(1, 2), R(2, 0xFFFFFFF9)},
         {R(2, 0xFFFFFFFD), R(3, 0xFFFFFFFF), Psw(S)}},
    Case{"div INT32_MIN / -1", Op3(0x02C0, 1, 2, 3), {R(1, 0xFFFFFFFF), R(2, 0x80000000), R(3, 7)},
         {R(2, 0x80000000), R(3, 0), Psw(OV | S)}},
    Case{"div by zero", Op3(0x02C0, 1, 2, 3), {R(1, 0), R(2, 1234), R(3, 7), Psw(CY)},
         {R(2, 1234), R(3, 7), Psw(OV | CY)}},
    Case{"divu", Op3(0x02C2, 1, 2, 3), {R(1, 2), R(2, 0xFFFFFFF9)}, {R(2, 0x7FFFFFFC), R(3, 1), Psw(0)}},
    Case{"divu by zero", Op3(0x02C2, 1, 2, 3), {R(1, 0), R(2, 0), R(3, 7)}, {R(2, 0), R(3, 7), Psw(OV | Z)}},
    Case{"divh takes the low halfword signed", Op3(0x0280, 1, 2, 3), {R(1, 0x0001FFFF), R(2, 100)},
         {R(2, 0xFFFFFF9C), R(3, 0), Psw(S)}},
    Case{"divhu takes the low halfword unsigned", Op3(0x0282, 1, 2, 3), {R(1, 0xFFFF0007), R(2, 1000)},
         {R(2, 142), R(3, 6), Psw(0)}},
    Case{"divh two-operand", {F1(0x02, 1, 2)}, {R(1, 0xFFFD), R(2, 100)}, {R(2, 0xFFFFFFDF), Psw(S)}},
    Case{"divh two-operand INT32_MIN / -1", {F1(0x02, 1, 2)}, {R(1, 0xFFFF), R(2, 0x80000000)},
         {R(2, 0x80000000), Psw(OV | S)}},
    Case{"divh two-operand by zero", {F1(0x02, 1, 2)}, {R(1, 0x10000), R(2, 5)}, {R(2, 5), Psw(OV)}},
    Case{"div remainder wins a shared register", Op3(0x02C0, 1, 2, 2), {R(1, 3), R(2, 7)}, {R(2, 1)}},
    // With reg2 == reg3 the flags still describe the quotient, not the remainder left behind.
    Case{"div shared register, zero quotient", Op3(0x02C0, 1, 11, 11), {R(1, 31), R(11, 0xFFFFFFFE)},
         {R(11, 0xFFFFFFFE), Psw(Z)}},
    Case{"divu shared register, zero quotient", Op3(0x02C2, 1, 2, 2), {R(1, 10), R(2, 3)}, {R(2, 3), Psw(Z)}},
    Case{"divh shared register, negative quotient", Op3(0x0280, 1, 2, 2), {R(1, 7), R(2, 0xFFFFFFF9)},
         {R(2, 0), Psw(S)}},
    Case{"divhu shared register, zero remainder", Op3(0x0282, 1, 2, 2), {R(1, 7), R(2, 7)}, {R(2, 0), Psw(0)}}),
    CaseName);

// ---------------------------------------------------------------- extension and swaps
INSTANTIATE_TEST_SUITE_P(Extension, Semantics, testing::Values(
    Case{"sxb", {F1(0x05, 4, 0)}, {R(4, 0x1234A580), Psw(Z)}, {R(4, 0xFFFFFF80), Psw(Z)}},
    Case{"sxh", {F1(0x07, 4, 0)}, {R(4, 0x12348000)}, {R(4, 0xFFFF8000)}},
    Case{"zxb", {F1(0x04, 4, 0)}, {R(4, 0xFFFFFF80)}, {R(4, 0x80)}},
    Case{"zxh", {F1(0x06, 4, 0)}, {R(4, 0xFFFF8000)}, {R(4, 0x8000)}},
    Case{"bsw", Ext(0, 1, Ext2(2, 0x0340)), {R(1, 0x12345600)}, {R(2, 0x00563412), Psw(CY)}},
    Case{"bsh", Ext(0, 1, Ext2(2, 0x0342)), {R(1, 0x1234A5F6)}, {R(2, 0x3412F6A5), Psw(0)}},
    Case{"bsh zero low half", Ext(0, 1, Ext2(2, 0x0342)), {R(1, 0x80000000)}, {R(2, 0x00800000), Psw(Z | CY)}},
    Case{"hsw", Ext(0, 1, Ext2(2, 0x0344)), {R(1, 0x0000A5F6)}, {R(2, 0xA5F60000), Psw(S | CY)}}), CaseName);

// ---------------------------------------------------------------- conditions
INSTANTIATE_TEST_SUITE_P(Conditions, Semantics, testing::Values(
    Case{"setf lt", Setf(6, 2), {Psw(S)}, {R(2, 1)}},
    Case{"setf lt with S and OV", Setf(6, 2), {Psw(S | OV)}, {R(2, 0)}},
    Case{"setf gt", Setf(15, 2), {Psw(0)}, {R(2, 1)}},
    Case{"setf nh", Setf(3, 2), {Psw(Z)}, {R(2, 1)}},
    Case{"setf h", Setf(11, 2), {Psw(CY)}, {R(2, 0)}},
    Case{"setf sa", Setf(13, 2), {Psw(SAT)}, {R(2, 1)}},
    Case{"setf t", Setf(5, 2), {R(2, 7)}, {R(2, 1)}},
    Case{"sasf", Sasf(2, 2), {R(2, 0x80000001), Psw(Z)}, {R(2, 3), Psw(Z)}},
    Case{"cmov true", Cmov(1, 1, 2, 3), {R(1, 11), R(2, 22), Psw(CY)}, {R(3, 11)}},
    Case{"cmov false", Cmov(1, 1, 2, 3), {R(1, 11), R(2, 22)}, {R(3, 22)}},
    Case{"cmov imm5 sign-extends", CmovI(10, -3, 2, 3), {R(2, 22)}, {R(3, 0xFFFFFFFD)}}), CaseName);

// ---------------------------------------------------------------- loads and stores
INSTANTIATE_TEST_SUITE_P(LoadStore, Semantics, testing::Values(
    Case{"ld.b sign-extends", LdB(1, 1, 2), {R(1, kData), W(kData, 0x00008000)}, {R(2, 0xFFFFFF80)}},
    Case{"ld.b positive", LdB(0, 1, 2), {R(1, kData), W(kData, 0x7F)}, {R(2, 0x7F)}},
    Case{"ld.bu odd displacement", LdBU(3, 1, 2), {R(1, kData), W(kData, 0x80000000)}, {R(2, 0x80)}},
    Case{"ld.h sign-extends", LdH(2, 1, 2), {R(1, kData), W(kData, 0x80010000)}, {R(2, 0xFFFF8001)}},
    Case{"ld.hu", LdHU(2, 1, 2), {R(1, kData), W(kData, 0x80010000)}, {R(2, 0x8001)}},
    Case{"ld.w negative displacement", LdW(-4, 1, 2), {R(1, kData + 4), W(kData, 0xCAFEF00D)}, {R(2, 0xCAFEF00D)}},
    Case{"ld.w misaligned is composed of bytes", LdW(0, 1, 2), {R(1, kData + 1), W(kData, 0x44332211), W(kData + 4, 0x55)},
         {R(2, 0x55443322)}},
    Case{"st.b", StB(2, 1, 1), {R(1, kData), R(2, 0xDEADBEEF)}, {W(kData, 0x0000EF00), B(kData + 1, 0xEF)}},
    Case{"st.h", StH(2, 2, 1), {R(1, kData), R(2, 0xDEADBEEF)}, {W(kData, 0xBEEF0000)}},
    Case{"st.w", StW(2, 0, 1), {R(1, kData), R(2, 0xDEADBEEF)}, {W(kData, 0xDEADBEEF)}},
    Case{"sld.b", {static_cast<uint16_t>((2 << 11) | 0x0300 | 6)}, {R(30, kData), W(kData + 4, 0x00AA0000)},
         {R(2, 0xFFFFFFAA)}},
    Case{"sld.bu", {static_cast<uint16_t>((2 << 11) | 0x0060 | 6)}, {R(30, kData), W(kData + 4, 0x00AA0000)},
         {R(2, 0xAA)}},
    Case{"sld.h", {static_cast<uint16_t>((2 << 11) | 0x0400 | 3)}, {R(30, kData), W(kData + 4, 0xFEAA0000)},
         {R(2, 0xFFFFFEAA)}},
    Case{"sld.hu", {static_cast<uint16_t>((2 << 11) | 0x0070 | 3)}, {R(30, kData), W(kData + 4, 0xFEAA0000)},
         {R(2, 0xFEAA)}},
    Case{"sld.w", {static_cast<uint16_t>((2 << 11) | 0x0500 | (8 >> 1))}, {R(30, kData), W(kData + 8, 0x12345678)},
         {R(2, 0x12345678)}},
    Case{"sst.b", {static_cast<uint16_t>((2 << 11) | 0x0380 | 5)}, {R(30, kData), R(2, 0x1FF)}, {W(kData + 4, 0xFF00)}},
    Case{"sst.h", {static_cast<uint16_t>((2 << 11) | 0x0480 | 2)}, {R(30, kData), R(2, 0x12345)}, {W(kData + 4, 0x2345)}},
    Case{"sst.w", {static_cast<uint16_t>((2 << 11) | 0x0501 | (4 >> 1))}, {R(30, kData), R(2, 0x89ABCDEF)},
         {W(kData + 4, 0x89ABCDEF)}},
    Case{"store to flash is ignored", StW(2, 0, 1), {R(1, 0x1000), R(2, 0)}, {W(0x1000, 0xFFFFFFFF)}}), CaseName);

// ---------------------------------------------------------------- bit operations
INSTANTIATE_TEST_SUITE_P(BitOperations, Semantics, testing::Values(
    Case{"set1 on a clear bit sets Z", Bit(0, 3, 1, 1), {R(1, kData), Psw(CY)}, {W(kData, 0x0800), Psw(CY | Z)}},
    Case{"set1 on a set bit clears Z", Bit(0, 0, 0, 1), {R(1, kData), W(kData, 1), Psw(Z)}, {W(kData, 1), Psw(0)}},
    Case{"not1", Bit(1, 7, 0, 1), {R(1, kData), W(kData, 0x80)}, {W(kData, 0), Psw(0)}},
    Case{"clr1", Bit(2, 1, -1, 1), {R(1, kData + 1), W(kData, 0xFF)}, {W(kData, 0xFD), Psw(0)}},
    Case{"tst1 does not write", Bit(3, 2, 0, 1), {R(1, kData), W(kData, 0xFB)}, {W(kData, 0xFB), Psw(Z)}},
    Case{"set1 register form", BitReg(0x00E0, 2, 1), {R(1, kData), R(2, 10)}, {W(kData, 0x04), Psw(Z)}},
    Case{"not1 register form", BitReg(0x00E2, 2, 1), {R(1, kData), R(2, 0), W(kData, 1)}, {W(kData, 0), Psw(0)}},
    Case{"clr1 register form", BitReg(0x00E4, 2, 1), {R(1, kData), R(2, 7), W(kData, 0x80)}, {W(kData, 0), Psw(0)}},
    Case{"tst1 register form", BitReg(0x00E6, 2, 1), {R(1, kData), R(2, 1)}, {Psw(Z)}}), CaseName);

// ---------------------------------------------------------------- control transfer
INSTANTIATE_TEST_SUITE_P(Control, Semantics, testing::Values(
    Case{"bne taken backwards", Bcond(10, -16), {}, {Pc(kCode - 16)}},
    Case{"bne not taken", Bcond(10, -16), {Psw(Z)}, {Pc(kCode + 2)}},
    Case{"br forward 254", Br(254), {}, {Pc(kCode + 254)}},
    Case{"bgt", Bcond(15, 8), {Psw(S | OV)}, {Pc(kCode + 8)}},
    Case{"bsa", Bcond(13, 8), {Psw(SAT)}, {Pc(kCode + 8)}},
    Case{"jarl links", Jarl(-0x100000, 31), {}, {R(31, kCode + 4), Pc(0)}},
    Case{"jr", {0x07BF, 0xFFFC}, {}, {Pc(kCode - 4)}},
    Case{"jmp clears bit 0", Jmp(5), {R(5, 0x100101)}, {Pc(0x100100)}},
    Case{"switch", {F1(0x02, 1, 0)}, {R(1, 1), W(kCode + 2, 0x00030000)}, {Pc(kCode + 2 + 6)}},
    Case{"switch negative entry", {F1(0x02, 1, 0)}, {R(1, 0), W(kCode + 2, 0x0000FFF0)}, {Pc(kCode + 2 - 32)}},
    Case{"callt", {0x0201}, {Sys(v850sim::kCtbp, kData), W(kData, 0x00400000), Psw(CY)},
         {Pc(kData + 0x40), Sys(v850sim::kCtpc, kCode + 2), Sys(v850sim::kCtpsw, CY)}},
    Case{"ctret", {0x07E0, 0x0144}, {Sys(v850sim::kCtpc, 0x100200), Sys(v850sim::kCtpsw, 0x1F)},
         {Pc(0x100200), Psw(0x1F)}},
    Case{"trap 5", Trap(5), {Psw(CY), Sys(v850sim::kEcr, 0x12340000)},
         {Pc(0x40), Sys(v850sim::kEipc, kCode + 4), Sys(v850sim::kEipsw, CY), Sys(v850sim::kEcr, 0x12340045),
          Psw(CY | EP | ID)}},
    Case{"trap 20", Trap(20), {}, {Pc(0x50), Sys(v850sim::kEcr, 0x54)}},
    Case{"reti with EP", Reti(), {Psw(EP | NP), Sys(v850sim::kEipc, 0x100300), Sys(v850sim::kEipsw, 3),
                                  Sys(v850sim::kFepc, 0x100400)}, {Pc(0x100300), Psw(3)}},
    Case{"reti with NP", Reti(), {Psw(NP), Sys(v850sim::kEipc, 0x100300), Sys(v850sim::kFepc, 0x100400),
                                  Sys(v850sim::kFepsw, 8)}, {Pc(0x100400), Psw(8)}},
    Case{"reti plain", Reti(), {Psw(0), Sys(v850sim::kEipc, 0x100300), Sys(v850sim::kEipsw, 1)},
         {Pc(0x100300), Psw(1)}},
    Case{"dbret", {0x07E0, 0x0146}, {Sys(v850sim::kDbpc, 0x100500), Sys(v850sim::kDbpsw, 2)}, {Pc(0x100500), Psw(2)}},
    Case{"ei", {0x87E0, 0x0160}, {Psw(ID | CY)}, {Psw(CY)}},
    Case{"di", {0x07E0, 0x0160}, {Psw(0)}, {Psw(ID)}},
    Case{"ldsr psw keeps 8 bits", Ldsr(1, v850sim::kPsw), {R(1, 0xFFFFFF13)}, {Psw(0x13)}},
    Case{"ldsr ctbp", Ldsr(1, v850sim::kCtbp), {R(1, 0x100001)}, {Sys(v850sim::kCtbp, 0x100000)}},
    Case{"stsr eipc", Stsr(v850sim::kEipc, 2), {Sys(v850sim::kEipc, 0x1234)}, {R(2, 0x1234)}},
    Case{"stsr reserved reads 0", Stsr(7, 2), {R(2, 5)}, {R(2, 0)}}), CaseName);

// ---------------------------------------------------------------- stack frames
constexpr uint32_t kSp = kData + 0x100;
// Saved registers lie below the old sp with r20 highest and r31 lowest, whatever their order in
// the list bits. Saving r20, r25 and r31 with imm5 = 2 uses 12 + 8 bytes, so sp ends at kSp - 20.
// When ep is set from sp, it gets the final sp, after the locals are reserved. In the returning
// dispose case r31 is both restored and jumped through, so the jump must use the value just loaded
// from the stack.
INSTANTIATE_TEST_SUITE_P(Frames, Semantics, testing::Values(
    Case{"prepare saves r20 highest", Prepare({20, 25, 31}, 2, 0x01), {R(3, kSp), R(20, 20), R(25, 25), R(31, 31)},
         {R(3, kSp - 12 - 8), W(kSp - 4, 20), W(kSp - 8, 25), W(kSp - 12, 31)}},
    Case{"prepare list12 covers r20-r31", Prepare({20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}, 0, 0x01),
         {R(3, kSp), R(20, 20), R(24, 24), R(30, 30), R(31, 31)},
         {R(3, kSp - 48), W(kSp - 4, 20), W(kSp - 20, 24), W(kSp - 44, 30), W(kSp - 48, 31)}},
    Case{"prepare sets ep from sp", Prepare({29}, 1, 0x03), {R(3, kSp), R(29, 9)},
         {R(3, kSp - 8), R(30, kSp - 8), W(kSp - 4, 9)}},
    Case{"prepare ep imm16 sign-extends", Prepare({}, 0, 0x0B, {0x8000}), {R(3, kSp)},
         {R(30, 0xFFFF8000), Pc(kCode + 6)}},
    Case{"prepare ep imm16 high", Prepare({}, 0, 0x13, {0x1234}), {R(3, kSp)}, {R(30, 0x12340000), Pc(kCode + 6)}},
    Case{"prepare ep imm32 is 64 bits", Prepare({}, 0, 0x1B, {0x5678, 0x1234}), {R(3, kSp)},
         {R(30, 0x12345678), Pc(kCode + 8)}},
    Case{"dispose restores and returns", Dispose(2, {28, 29, 31}, 31),
         {R(3, kSp - 20), W(kSp - 4, 0x28), W(kSp - 8, 0x29), W(kSp - 12, 0x100200)},
         {R(3, kSp), R(28, 0x28), R(29, 0x29), R(31, 0x100200), Pc(0x100200)}},
    Case{"dispose without jump", Dispose(0, {30}, 0), {R(3, kSp - 4), W(kSp - 4, 0x77)}, {R(3, kSp), R(30, 0x77)}}),
    CaseName);

// ---------------------------------------------------------------- stops
struct StopCase {
  // Used in failure messages only; the test names are made from the case index.
  const char* name;
  Code code;
  // The exact break status the machine must report for this cause.
  uint32_t status;
  // Distance in bytes from kCode to the PC after the stop. Halt and dbtrap leave the PC behind
  // themselves, at 4 and 2; an illegal instruction or a failed access leaves it on the
  // instruction, so 0.
  uint32_t pc_advance;
};

// The other hook GoogleTest offers for printing parameters; it does the same job as the stream
// operator of Case.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// Separate from Semantics because success here means that Execute reports a stop, which is a
// failure there.
class Stops : public testing::TestWithParam<StopCase> {};

TEST_P(Stops, StopWithTheirCause) {
  const StopCase& c = GetParam();
  Machine m(v850sim::DefaultBoard());
  LoadCode(m, c.code);
  // Base for the two access cases: adding their displacement 0x10 gives 0x80000000, where the
  // board has no memory. The other cases do not use r5.
  m.set_gpr(5, 0x7FFFFFF0);
  EXPECT_TRUE(m.Execute(1, true)) << c.name;
  EXPECT_EQ(m.break_status(), c.status) << c.name;
  EXPECT_EQ(m.pc(), kCode + c.pc_advance) << c.name;
  // r6 is the destination of the failing load and must still be 0, so a load that stops the
  // machine may not leave a value behind.
  EXPECT_EQ(m.gpr(6), 0u) << c.name;
}

// "sld.b into r0" is the short load pattern of the LoadStore table with a reg2 field of 0, which
// has to stop as illegal and not run as a load with a lost result. The names use the index, so
// inserting a case in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Cause, Stops, testing::Values(
    StopCase{"halt", Halt(), v850sim::kStopHalt, 4},
    StopCase{"dbtrap", Dbtrap(), v850sim::kStopDbtrap, 2},
    StopCase{"undefined extended opcode", {0x07E0, 0x0060}, v850sim::kStopIllegal, 0},
    StopCase{"sld.b into r0", {0x0300}, v850sim::kStopIllegal, 0},
    StopCase{"load outside memory", LdW(0x10, 5, 6), v850sim::kStopAccessError, 0},
    StopCase{"store outside memory", StW(6, 0x10, 5), v850sim::kStopAccessError, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A jump to an address without memory is itself fine; the fault belongs to the next fetch. That is
// why the budget is 2, why the PC stands at the target and not at the jump, and why only one
// instruction is counted.
TEST(Fetch, OutsideMemoryStopsWithAnAccessError) {
  Machine m(v850sim::DefaultBoard());
  LoadCode(m, Jmp(5));
  m.set_gpr(5, 0x00080000);
  EXPECT_TRUE(m.Execute(2, true));
  EXPECT_EQ(m.break_status(), v850sim::kStopAccessError);
  EXPECT_EQ(m.pc(), 0x00080000u);
  EXPECT_EQ(m.instructions(), 1u);
}

// A store into code that has already been decoded must take effect when execution reaches it, even
// within the same run.
TEST(Fetch, CodeRewrittenByTheProgramRunsAsRewritten) {
  // st.h r2, 6[r1]; nop; nop; halt. The first run stores into data and leaves every
  // instruction decoded; the second rewrites the second NOP into "mov 7, r10".
  Machine m(v850sim::DefaultBoard());
  // The store takes bytes 0-3, the NOPs start at 4 and 6 and the halt at 8, so displacement 6 from
  // kCode hits exactly the second NOP.
  LoadCode(m, Join({StH(2, 6, 1), Nop(), Nop(), Halt()}));
  // The halfword to be stored is itself an instruction, 0x5207. Being 16 bits long, it replaces a
  // NOP without disturbing the halt behind it.
  m.set_gpr(2, MovI5(7, 10)[0]);
  m.set_gpr(1, kData);
  ASSERT_TRUE(m.Execute(10, true));
  // Shows that the first run executed the original NOP, so that the 7 found later can only come
  // from the rewritten code.
  EXPECT_EQ(m.gpr(10), 0u);
  // Only the base register and the PC change between the runs. A new Machine or a second LoadCode
  // would lose the decoded instructions that the test depends on.
  m.set_gpr(1, kCode);
  m.set_pc(kCode);
  ASSERT_TRUE(m.Execute(10, true));
  EXPECT_EQ(m.gpr(10), 7u);
}

// Here the store hits the middle of a six-byte instruction, so finding the stale entry means
// looking back from the stored address to where the instruction starts.
TEST(Fetch, AStoreIntoTheTailOfALongInstructionRunsItAsRewritten) {
  // mov 0x12345678, r10; st.b r2, 5[r1]; halt. The second run stores into the immediate's
  // top byte, one instruction back.
  Machine m(v850sim::DefaultBoard());
  // The mov takes bytes 0-5 with its immediate at 2-5, stored as 78 56 34 12. Offset 5 is
  // therefore the 0x12, and writing 0x7F there makes the immediate 0x7F345678.
  LoadCode(m, Join({Mov32(0x12345678, 10), StB(2, 5, 1), Halt()}));
  m.set_gpr(2, 0x7F);
  m.set_gpr(1, kData);
  ASSERT_TRUE(m.Execute(10, true));
  m.set_gpr(1, kCode);
  m.set_pc(kCode);
  ASSERT_TRUE(m.Execute(10, true));
  // A third run is needed because in the second the mov had already executed before the store
  // changed it. If its old decoded form survived, r10 would be 0x12345678 again.
  m.set_pc(kCode);
  ASSERT_TRUE(m.Execute(10, true));
  EXPECT_EQ(m.gpr(10), 0x7F345678u);
}

// mov imm32 (bytes 0-5), st.w r2, 0[r1] (6-9), add 1, r11 (10-11), halt (12-15); the
// store's target is at r1 = kCode + `offset`.
struct StoreNextToCode {
  // Byte offset from kCode of a four-byte store, so it touches the bytes `offset` to `offset` + 3.
  uint32_t offset;
  std::vector<uint32_t> dropped;  // starts of the decoded instructions the store overlaps
};

// Also streamed into the assertion message below, where it tells which store left the wrong
// entries.
std::ostream& operator<<(std::ostream& os, const StoreNextToCode& c) { return os << "store at +" << c.offset; }

class StoresNextToCode : public testing::TestWithParam<StoreNextToCode> {};

// Looks at the decoded entries directly, in both directions: an overlapped instruction must be
// dropped, and one that is not overlapped must stay. Running the program would not show an entry
// dropped without need, since it would just be decoded again.
TEST_P(StoresNextToCode, DropOnlyTheDecodedInstructionsTheyOverlap) {
  const StoreNextToCode& c = GetParam();
  Machine m(v850sim::DefaultBoard());
  LoadCode(m, Join({Mov32(0, 10), StW(2, 0, 1), AddI5(1, 11), Halt()}));
  // Sends the first store into data, so that this run decodes the program without changing it.
  m.set_gpr(1, kData);
  ASSERT_TRUE(m.Execute(10, true));  // every instruction decoded
  m.set_gpr(1, kCode + c.offset);
  m.set_pc(kCode);
  // The first run ended at the halt. Its status is cleared before a run that must end without a
  // stop.
  m.set_break_status(0);
  // The budget must stay at 2: going on would decode the dropped instructions again and hide the
  // effect of the store.
  ASSERT_FALSE(m.Execute(2, true));  // the mov and the store, nothing fetched after them
  // The entries are read from the memory area that holds kCode, and the indexing below takes entry
  // 0 to be the halfword at kCode.
  const auto& decoded = m.memory().Find(kCode)->decoded;
  // The byte offsets at which the four instructions start; they have to follow any change to the
  // program above.
  for (uint32_t start : {0u, 6u, 10u, 12u}) {
    const bool dropped = std::find(c.dropped.begin(), c.dropped.end(), start) != c.dropped.end();
    // There is one entry per halfword, so the instruction at +6 is entry 3. Comparing with
    // `dropped` covers both the entries that must go and those that must remain.
    EXPECT_EQ(decoded[start / 2].op == v850sim::kUndecoded, dropped) << c << ", instruction at +" << start;
  }
}

// Each row follows from the byte ranges. A store at 8 covers 8-11 and so meets the st.w (6-9) and
// the add (10-11); at 7 it covers 7-10 and meets the same two; at 4 it covers 4-7, the mov's last
// two bytes and the st.w's first two. At 16 it starts just past the halt's last byte, 15, and must
// drop nothing. Offsets have to be unique because they form the test names.
INSTANTIATE_TEST_SUITE_P(Fetch, StoresNextToCode, testing::Values(
    StoreNextToCode{16, {}},      // the word right after the code
    StoreNextToCode{12, {12}},    // the last instruction
    StoreNextToCode{8, {6, 10}},  // the store's own tail and the instruction after it
    StoreNextToCode{7, {6, 10}},  // the same, unaligned
    StoreNextToCode{4, {0, 6}}),  // the immediate's top half and the store
    [](const auto& info) { return "StoreAtPlus" + std::to_string(info.param.offset); });

}  // namespace
