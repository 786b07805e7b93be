// Decoding of V850/V850E instructions into the form the execution loop works on.
#pragma once

#include <cstdint>

namespace v850sim {

enum Op : uint8_t {
  kUndecoded = 0,
  kIllegal,
  kNop, kMov, kMovImm5, kMovImm32, kMovea, kMovhi,
  kAdd, kAddImm5, kAddi, kSub, kSubr, kCmp, kCmpImm5,
  kAnd, kAndi, kOr, kOri, kXor, kXori, kNot, kTst,
  kSatadd, kSataddImm5, kSatsub, kSatsubi, kSatsubr,
  kMulh, kMulhImm5, kMulhi, kDivh,
  kShl, kShlImm5, kShr, kShrImm5, kSar, kSarImm5,
  kBcond, kJr, kJarl, kJmp,
  kLdB, kLdH, kLdW, kLdBU, kLdHU, kStB, kStH, kStW,
  kSldB, kSldBU, kSldH, kSldHU, kSldW, kSstB, kSstH, kSstW,
  kSet1, kClr1, kNot1, kTst1, kSet1Reg, kClr1Reg, kNot1Reg, kTst1Reg,
  kSetf, kSasf, kCmov, kCmovImm5,
  kLdsr, kStsr, kTrap, kReti, kHalt, kEi, kDi,
  kCallt, kCtret, kDbtrap, kDbret, kDispose, kPrepare, kSwitch,
  kSxb, kSxh, kZxb, kZxh, kBsh, kBsw, kHsw,
  kMul, kMulu, kMulImm9, kMuluImm9, kDiv, kDivu, kDivh3, kDivhu,
  kOpCount
};

// Ways PREPARE sets ep after it has made the frame.
enum PrepareEp : uint8_t { kEpNone, kEpFromSp, kEpImm16, kEpImm16High, kEpImm32 };

// Operand fields by op:
//   register forms: r1 = reg1, r2 = reg2, r3 = third register (hw2 bits 11-15);
//   immediates, displacements and branch offsets in imm (already extended);
//   loads/stores: r1 base, r2 data register; bit operations: cond = bit number;
//   SETF/SASF/CMOV/Bcond: cond = condition code;
//   LDSR: r1 = source register, r2 = system register; STSR: r1 = system register, r2 = dest;
//   MOV imm32: r2 = destination;
//   PREPARE/DISPOSE: list = saved registers (bit n = r20+n), imm = frame bytes, cond = PrepareEp, imm2 = ep value,
//   DISPOSE r1 = jump register (0: none).
struct Decoded {
  Op op;
  uint8_t len;  // bytes
  uint8_t r1, r2, r3;
  uint8_t cond;
  uint16_t list;
  int32_t imm;
  uint32_t imm2;
};
static_assert(sizeof(Decoded) == 16);

// Decodes the instruction whose first four halfwords are given (zeros where memory
// ends). Encodings that match no row give kIllegal with length 2.
Decoded Decode(const uint16_t hw[4]);

// Registers of PREPARE/DISPOSE list12, bit 0 first.
extern const uint8_t kList12Registers[12];

}  // namespace v850sim
