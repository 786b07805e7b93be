// Hand encodings of the V850E instructions the tests place in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace simtest {

using Code = std::vector<uint16_t>;

// Builds V850E machine code as vectors of 16-bit halfwords. F1 packs the usual first halfword,
// with reg2 from bit 11, the opcode from bit 5 and reg1 in bits 0-4, and masks only reg1: Add(1,
// 2) is 0x11C1. Other helpers put immediates, displacements or sub-opcodes in further halfwords,
// Join chains instructions into a program, and Bytes turns it into what goes into memory.
inline uint16_t F1(unsigned op, unsigned reg1, unsigned reg2) {
  return static_cast<uint16_t>((reg2 << 11) | (op << 5) | (reg1 & 0x1F));
}
inline Code Ext(unsigned reg1, unsigned reg2, uint16_t hw2) { return {F1(0x3F, reg1, reg2), hw2}; }
inline Code Imm16(unsigned op, unsigned imm, unsigned reg1, unsigned reg2) {
  return {F1(op, reg1, reg2), static_cast<uint16_t>(imm)};
}

inline Code Nop() { return {0x0000}; }
inline Code Mov(unsigned r1, unsigned r2) { return {F1(0x00, r1, r2)}; }
inline Code MovI5(int imm, unsigned r2) { return {F1(0x10, static_cast<unsigned>(imm) & 0x1F, r2)}; }
inline Code AddI5(int imm, unsigned r2) { return {F1(0x12, static_cast<unsigned>(imm) & 0x1F, r2)}; }
inline Code Add(unsigned r1, unsigned r2) { return {F1(0x0E, r1, r2)}; }
inline Code Movea(int imm, unsigned r1, unsigned r2) { return Imm16(0x31, static_cast<unsigned>(imm), r1, r2); }
inline Code Movhi(unsigned imm, unsigned r1, unsigned r2) { return Imm16(0x32, imm, r1, r2); }
// The immediate follows low half first: 0x56781234 becomes 0x1234, 0x5678. The opcode is the one
// Movea uses, here with a reg2 field of 0.
inline Code Mov32(uint32_t imm, unsigned r) {
  return {F1(0x31, r, 0), static_cast<uint16_t>(imm), static_cast<uint16_t>(imm >> 16)};
}
inline Code LdB(int disp, unsigned r1, unsigned r2) { return Imm16(0x38, static_cast<unsigned>(disp), r1, r2); }
// Word and halfword accesses share an opcode; bit 0 of the displacement halfword set selects the
// word, so the displacement itself has to be even.
inline Code LdW(int disp, unsigned r1, unsigned r2) { return Imm16(0x39, static_cast<unsigned>(disp) | 1, r1, r2); }
inline Code StB(unsigned r2, int disp, unsigned r1) { return Imm16(0x3A, static_cast<unsigned>(disp), r1, r2); }
inline Code StH(unsigned r2, int disp, unsigned r1) { return Imm16(0x3B, static_cast<unsigned>(disp) & ~1u, r1, r2); }
inline Code StW(unsigned r2, int disp, unsigned r1) { return Imm16(0x3B, static_cast<unsigned>(disp) | 1, r1, r2); }
// Bcond: disp9 even, cond 5 = BR.
inline Code Bcond(unsigned cond, int disp) {
  const unsigned d = static_cast<unsigned>(disp) & 0x1FF;
  // Bits 4-8 of the displacement go to the top, bits 1-3 to bits 4-6. For -16, d is 0x1F0, giving
  // 0x1F and 0.
  return {static_cast<uint16_t>(((d >> 4) << 11) | (0xB << 7) | (((d >> 1) & 7) << 4) | cond)};
}
inline Code Br(int disp) { return Bcond(5, disp); }
inline Code Jarl(int disp, unsigned r2) {
  // Keeps 22 bits, whose top six share the first halfword. -0x100000 becomes 0x300000: 0x30 there
  // and 0 in the second.
  const unsigned d = static_cast<unsigned>(disp) & 0x3FFFFF;
  return {static_cast<uint16_t>((r2 << 11) | (0x1E << 6) | (d >> 16)), static_cast<uint16_t>(d & 0xFFFE)};
}
inline Code Jmp(unsigned r1) { return {F1(0x03, r1, 0)}; }
inline Code Halt() { return {0x07E0, 0x0120}; }
inline Code Dbtrap() { return {0xF840}; }
inline Code Trap(unsigned vector) { return {static_cast<uint16_t>(0x07E0 | vector), 0x0100}; }
inline Code Reti() { return {0x07E0, 0x0140}; }
inline Code Ldsr(unsigned r, unsigned sysreg) { return Ext(r, sysreg, 0x0020); }
inline Code Stsr(unsigned sysreg, unsigned r) { return Ext(sysreg, r, 0x0040); }

inline Code Join(std::initializer_list<Code> parts) {
  Code all;
  for (const Code& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::vector<uint8_t> Bytes(const Code& code) {
  std::vector<uint8_t> bytes;
  for (uint16_t hw : code) {
    // Low byte first, since instructions are stored little-endian: 0x11C1 gives C1, 11.
    bytes.push_back(static_cast<uint8_t>(hw));
    bytes.push_back(static_cast<uint8_t>(hw >> 8));
  }
  return bytes;
}

}  // namespace simtest
