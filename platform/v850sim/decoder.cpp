/*
 * Turns the halfwords at an instruction address into an operation, its length in bytes and its
 * operands. Decode goes through the row table in order and compares the first halfword, and where
 * a row asks for it the second, with the row's patterns. Extract then picks the operand fields as
 * the row's form says, and may refuse, which sends the search on to later rows. The order of the
 * rows is therefore part of the decoding. No state is kept between calls, and an encoding that no
 * row accepts becomes kIllegal.
 */
#include "platform/v850sim/decoder.h"

#include <iterator>

namespace v850sim {

// Entry i is the register that bit i of list12 stands for: bit 0 is r31, bit 3 is r23 and bit 11
// is r30. The encoding isn't in numeric order, hence the table.
const uint8_t kList12Registers[12] = {31, 29, 28, 23, 22, 21, 20, 27, 26, 25, 24, 30};

namespace {

// How a row's operand fields are taken from the halfwords.
enum Form : uint8_t {
  // A form fixes the operand layout and, together with the encoding, the length. The operation
  // comes from the row, except that fMovea, fLdHW and fStHW may replace it.
  fNone,       // one halfword, no operands
  fNone2,      // two halfwords, no operands
  fRegReg,     // reg1, reg2
  fRegReg2,    // reg1, reg2 in a two-halfword form
  fReg1,       // reg1 only
  fImm5S,      // sign-extended imm5, reg2
  fImm5U,      // zero-extended imm5, reg2
  fImm16S,     // sign-extended imm16, reg1, reg2
  fImm16U,     // zero-extended imm16, reg1, reg2
  fMovea,      // MOVEA, or the 48-bit MOV when reg2 is r0
  fCallt,      // imm6
  fDispose,    // imm5, list12, jump register
  fPrepare,    // list12, imm5, ep form
  fExt3,       // reg2, reg3 (BSH, BSW, HSW)
  fCmov,       // cond, reg1, reg2, reg3
  fCmovImm,    // cond, imm5, reg2, reg3
  fRegs3,      // reg1, reg2, reg3
  fImm9S,      // MUL imm9
  fImm9U,      // MULU imm9
  fCondReg,    // SETF, SASF
  fBitReg,     // V850E bit operation: reg2 holds the bit, [reg1]
  fBitImm,     // bit#3, disp16[reg1]
  fLdBU,       // LD.BU: displacement bit 0 comes from hw1 bit 5
  fLdHU,       // LD.HU
  fLd16,       // LD.B, ST.B: disp16
  fLdHW,       // LD.H / LD.W by hw2 bit 0
  fStHW,       // ST.H / ST.W by hw2 bit 0
  fSld7,       // SLD.B: disp7, reg2 not r0
  fSld8,       // SLD.H: disp7 x 2
  fSldW,       // SLD.W: disp6 x 4
  fSld4,       // SLD.BU: disp4
  fSld5,       // SLD.HU: disp4 x 2
  fSst7,       // SST.B
  fSst8,       // SST.H
  fSstW,       // SST.W
  fBcond,      // cond, disp9
  fDisp22,     // JR, JARL
  fJmp,        // [reg1]
  fSysReg,     // LDSR, STSR
  fTrap,       // vector
};

// A mask2 of 0 leaves the second halfword untested. Decode doesn't mask pattern2, so a bit set
// there but not in mask2 would keep the row from ever matching.
struct Row {
  uint16_t pattern, mask, pattern2, mask2;
  Op op;
  Form form;
};

// V850E rows first, then the base set; the first row that matches and accepts wins.
constexpr Row kRows[] = {
    {0x0200, 0xFFC0, 0, 0, kCallt, fCallt},
    {0x0640, 0xFFC0, 0, 0, kDispose, fDispose},
    {0x0040, 0xFFE0, 0, 0, kSwitch, fReg1},
    {0x00A0, 0xFFE0, 0, 0, kSxb, fReg1},
    {0x00E0, 0xFFE0, 0, 0, kSxh, fReg1},
    {0x0080, 0xFFE0, 0, 0, kZxb, fReg1},
    {0x00C0, 0xFFE0, 0, 0, kZxh, fReg1},
    {0x07E0, 0x07FF, 0x0342, 0x07FF, kBsh, fExt3},
    {0x07E0, 0x07FF, 0x0340, 0x07FF, kBsw, fExt3},
    {0x07E0, 0x07FF, 0x0344, 0x07FF, kHsw, fExt3},
    {0x07E0, 0x07E0, 0x0320, 0x07E1, kCmov, fCmov},
    {0x07E0, 0x07E0, 0x0300, 0x07E1, kCmovImm5, fCmovImm},
    {0x07E0, 0xFFFF, 0x0144, 0xFFFF, kCtret, fNone2},
    {0x07E0, 0xFFFF, 0x0146, 0xFFFF, kDbret, fNone2},
    {0xF840, 0xFFFF, 0, 0, kDbtrap, fNone},
    {0x07E0, 0x07E0, 0x02C0, 0x07FF, kDiv, fRegs3},
    {0x07E0, 0x07E0, 0x0280, 0x07FF, kDivh3, fRegs3},
    {0x07E0, 0x07E0, 0x0282, 0x07FF, kDivhu, fRegs3},
    {0x07E0, 0x07E0, 0x02C2, 0x07FF, kDivu, fRegs3},
    {0x07E0, 0x07E0, 0x0220, 0x07FF, kMul, fRegs3},
    {0x07E0, 0x07E0, 0x0222, 0x07FF, kMulu, fRegs3},
    {0x07E0, 0x07E0, 0x0240, 0x07C3, kMulImm9, fImm9S},
    {0x07E0, 0x07E0, 0x0242, 0x07C3, kMuluImm9, fImm9U},
    {0x07E0, 0x07E0, 0x0200, 0xFFFF, kSasf, fCondReg},
    {0x07E0, 0x07E0, 0x00E4, 0xFFFF, kClr1Reg, fBitReg},
    {0x07E0, 0x07E0, 0x00E2, 0xFFFF, kNot1Reg, fBitReg},
    {0x07E0, 0x07E0, 0x00E0, 0xFFFF, kSet1Reg, fBitReg},
    {0x07E0, 0x07E0, 0x00E6, 0xFFFF, kTst1Reg, fBitReg},
    {0x0780, 0xFFC0, 0x0001, 0x001F, kPrepare, fPrepare},
    {0x0780, 0xFFC0, 0x0003, 0x0007, kPrepare, fPrepare},
    {0x0780, 0x07C0, 0x0001, 0x0001, kLdBU, fLdBU},
    {0x07E0, 0x07E0, 0x0001, 0x0001, kLdHU, fLdHU},
    {0x0060, 0x07F0, 0, 0, kSldBU, fSld4},
    {0x0070, 0x07F0, 0, 0, kSldHU, fSld5},

    {0x0000, 0xFFFF, 0, 0, kNop, fNone},
    {0x0000, 0x07E0, 0, 0, kMov, fRegReg},
    {0x01C0, 0x07E0, 0, 0, kAdd, fRegReg},
    {0x01A0, 0x07E0, 0, 0, kSub, fRegReg},
    {0x0180, 0x07E0, 0, 0, kSubr, fRegReg},
    {0x01E0, 0x07E0, 0, 0, kCmp, fRegReg},
    {0x0100, 0x07E0, 0, 0, kOr, fRegReg},
    {0x0140, 0x07E0, 0, 0, kAnd, fRegReg},
    {0x0120, 0x07E0, 0, 0, kXor, fRegReg},
    {0x0020, 0x07E0, 0, 0, kNot, fRegReg},
    {0x00C0, 0x07E0, 0, 0, kSatadd, fRegReg},
    {0x00A0, 0x07E0, 0, 0, kSatsub, fRegReg},
    {0x0080, 0x07E0, 0, 0, kSatsubr, fRegReg},
    {0x0160, 0x07E0, 0, 0, kTst, fRegReg},
    {0x00E0, 0x07E0, 0, 0, kMulh, fRegReg},
    {0x0040, 0x07E0, 0, 0, kDivh, fRegReg},
    {0x07E0, 0x07E0, 0x00C0, 0xFFFF, kShl, fRegReg2},
    {0x07E0, 0x07E0, 0x0080, 0xFFFF, kShr, fRegReg2},
    {0x07E0, 0x07E0, 0x00A0, 0xFFFF, kSar, fRegReg2},
    {0x0620, 0x07E0, 0, 0, kMovea, fMovea},
    {0x0600, 0x07E0, 0, 0, kAddi, fImm16S},
    {0x0680, 0x07E0, 0, 0, kOri, fImm16U},
    {0x06C0, 0x07E0, 0, 0, kAndi, fImm16U},
    {0x06A0, 0x07E0, 0, 0, kXori, fImm16U},
    {0x0640, 0x07E0, 0, 0, kMovhi, fImm16U},
    {0x06E0, 0x07E0, 0, 0, kMulhi, fImm16S},
    {0x0660, 0x07E0, 0, 0, kSatsubi, fImm16S},
    {0x0580, 0x0780, 0, 0, kBcond, fBcond},
    {0x0200, 0x07E0, 0, 0, kMovImm5, fImm5S},
    {0x0240, 0x07E0, 0, 0, kAddImm5, fImm5S},
    {0x0260, 0x07E0, 0, 0, kCmpImm5, fImm5S},
    {0x02C0, 0x07E0, 0, 0, kShlImm5, fImm5U},
    {0x0280, 0x07E0, 0, 0, kShrImm5, fImm5U},
    {0x02A0, 0x07E0, 0, 0, kSarImm5, fImm5U},
    {0x02E0, 0x07E0, 0, 0, kMulhImm5, fImm5S},
    {0x0220, 0x07E0, 0, 0, kSataddImm5, fImm5S},
    {0x07E0, 0x07E0, 0x0000, 0xFFFF, kSetf, fCondReg},
    {0x87C0, 0xC7E0, 0, 0, kClr1, fBitImm},
    {0x47C0, 0xC7E0, 0, 0, kNot1, fBitImm},
    {0x07C0, 0xC7E0, 0, 0, kSet1, fBitImm},
    {0xC7C0, 0xC7E0, 0, 0, kTst1, fBitImm},
    {0x07E0, 0xFFFF, 0x0160, 0xFFFF, kDi, fNone2},
    {0x87E0, 0xFFFF, 0x0160, 0xFFFF, kEi, fNone2},
    {0x07E0, 0xFFFF, 0x0120, 0xFFFF, kHalt, fNone2},
    {0x07E0, 0xFFFF, 0x0140, 0xFFFF, kReti, fNone2},
    {0x0780, 0xFFC0, 0, 0, kJr, fDisp22},
    {0x0780, 0x07C0, 0, 0, kJarl, fDisp22},
    {0x0060, 0xFFE0, 0, 0, kJmp, fJmp},
    {0x0300, 0x0780, 0, 0, kSldB, fSld7},
    {0x0400, 0x0780, 0, 0, kSldH, fSld8},
    {0x0500, 0x0781, 0, 0, kSldW, fSldW},
    {0x0380, 0x0780, 0, 0, kSstB, fSst7},
    {0x0480, 0x0780, 0, 0, kSstH, fSst8},
    {0x0501, 0x0781, 0, 0, kSstW, fSstW},
    {0x0700, 0x07E0, 0, 0, kLdB, fLd16},
    {0x0720, 0x07E0, 0, 0, kLdH, fLdHW},
    {0x0740, 0x07E0, 0, 0, kStB, fLd16},
    {0x0760, 0x07E0, 0, 0, kStH, fStHW},
    {0x07E0, 0x07E0, 0x0020, 0xFFFF, kLdsr, fSysReg},
    {0x07E0, 0x07E0, 0x0040, 0xFFFF, kStsr, fSysReg},
    {0x07E0, 0xFFE0, 0x0100, 0xFFFF, kTrap, fTrap},
};

// list12 (hw2 bits 5-15, then hw1 bit 0) as a mask of registers r20-r31, bit n = r(20+n).
uint16_t RegisterList(uint16_t h1, uint16_t h2) {
  // With bit 0 of h1 set and h2 = 0x0020, list12 is 0x801. That names r30 and r31, and the
  // resulting mask is 0x0C00.
  const uint32_t list12 = (h2 >> 5) | ((h1 & 1u) << 11);
  uint16_t mask = 0;
  for (int i = 0; i < 12; ++i)
    if ((list12 >> i) & 1) mask |= static_cast<uint16_t>(1u << (kList12Registers[i] - 20));
  return mask;
}

// Drops the bits above the field, then flips the sign bit and subtracts it. For 5 bits, 0x1F
// becomes 0x0F and then 0x0F - 0x10 = -1, while 0x0F becomes 0x1F - 0x10 = 15.
int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  value &= (sign << 1) - 1;
  return static_cast<int32_t>((value ^ sign) - sign);
}

// Fills the operands of a matched row; false when the row refuses the encoding.
bool Extract(const Row& row, const uint16_t hw[4], Decoded& d) {
  const uint16_t h1 = hw[0], h2 = hw[1];
  // Taken for every form, although in many of them these bits hold an immediate, a condition or
  // part of the opcode.
  const uint8_t reg1 = h1 & 0x1F, reg2 = h1 >> 11, reg3 = h2 >> 11;
  d.op = row.op;
  // Two halfwords are the default; shorter and longer forms set their own length below.
  d.len = 4;
  switch (row.form) {
    case fNone: d.len = 2; break;
    case fNone2: break;
    case fRegReg: d.len = 2; d.r1 = reg1; d.r2 = reg2; break;
    case fRegReg2: d.r1 = reg1; d.r2 = reg2; break;
    case fReg1: d.len = 2; d.r1 = reg1; break;
    // The reg1 bits hold the immediate: 0x1F is -1 here and 31 in the unsigned form that follows.
    case fImm5S: d.len = 2; d.imm = SignExtend(reg1, 5); d.r2 = reg2; break;
    case fImm5U: d.len = 2; d.imm = reg1; d.r2 = reg2; break;
    case fImm16S: d.imm = SignExtend(h2, 16); d.r1 = reg1; d.r2 = reg2; break;
    // MOVHI comes through here as well, with its immediate not yet shifted to the upper half.
    case fImm16U: d.imm = h2; d.r1 = reg1; d.r2 = reg2; break;
    case fMovea:
      // A MOVEA encoding with destination r0 is the 48-bit MOV. The low half comes first, so
      // 0x5678 followed by 0x1234 loads 0x12345678, and the destination sits in the reg1 field.
      if (reg2 == 0) {
        d.op = kMovImm32;
        d.len = 6;
        d.imm = static_cast<int32_t>(h2 | (static_cast<uint32_t>(hw[2]) << 16));
        d.r2 = reg1;
      } else {
        d.imm = SignExtend(h2, 16);
        d.r1 = reg1;
        d.r2 = reg2;
      }
      break;
    case fCallt: d.len = 2; d.imm = h1 & 0x3F; break;
    case fDispose:
      // The field counts words and is stored in bytes: 3 becomes 12.
      d.imm = ((h1 >> 1) & 0x1F) << 2;
      d.list = RegisterList(h1, h2);
      d.r1 = h2 & 0x1F;
      break;
    case fPrepare:
      d.imm = ((h1 >> 1) & 0x1F) << 2;
      d.list = RegisterList(h1, h2);
      // The two PREPARE rows admit only 0x01, 0x03, 0x0B, 0x13 and 0x1B here, so the default case
      // is 0x1B, the full 32-bit ep value. The immediate follows the second halfword and lengthens
      // the instruction to 6 or 8 bytes.
      switch (h2 & 0x1F) {
        case 0x01: d.cond = kEpNone; break;
        case 0x03: d.cond = kEpFromSp; break;
        case 0x0B: d.cond = kEpImm16; d.len = 6; d.imm2 = static_cast<uint32_t>(SignExtend(hw[2], 16)); break;
        case 0x13: d.cond = kEpImm16High; d.len = 6; d.imm2 = static_cast<uint32_t>(hw[2]) << 16; break;
        default: d.cond = kEpImm32; d.len = 8; d.imm2 = hw[2] | (static_cast<uint32_t>(hw[3]) << 16); break;
      }
      break;
    case fExt3: d.r2 = reg2; d.r3 = reg3; break;
    case fCmov: d.cond = (h2 >> 1) & 0xF; d.r1 = reg1; d.r2 = reg2; d.r3 = reg3; break;
    case fCmovImm: d.cond = (h2 >> 1) & 0xF; d.imm = SignExtend(reg1, 5); d.r2 = reg2; d.r3 = reg3; break;
    case fRegs3: d.r1 = reg1; d.r2 = reg2; d.r3 = reg3; break;
    case fImm9S:
    case fImm9U: {
      // The low five bits come from the reg1 field, the upper four from bits 2 to 5 of h2. A reg1
      // field of 1 with bit 2 of h2 set gives 0x21, or 33. All bits set give -1 for MUL and 511
      // for MULU.
      const uint32_t imm9 = reg1 | ((h2 & 0x3Cu) << 3);
      d.imm = row.form == fImm9S ? SignExtend(imm9, 9) : static_cast<int32_t>(imm9);
      d.r2 = reg2;
      d.r3 = reg3;
      break;
    }
    case fCondReg: d.cond = h1 & 0xF; d.r2 = reg2; break;
    case fBitReg: d.r1 = reg1; d.r2 = reg2; break;
    // Bits 11 to 13 are the bit number. The two bits above them select the operation and were
    // already tested by the row's mask.
    case fBitImm: d.cond = (h1 >> 11) & 7; d.r1 = reg1; d.imm = SignExtend(h2, 16); break;
    // Bit 0 of h2 is always set in this encoding, so the lowest displacement bit is kept in bit 5
    // of h1. With that bit set, h2 = 0x0011 means a displacement of 17.
    case fLdBU: d.imm = SignExtend((h2 & 0xFFFEu) | ((h1 >> 5) & 1), 16); d.r1 = reg1; d.r2 = reg2; break;
    // Here bit 0 of h2 belongs to the opcode and is removed from the displacement.
    case fLdHU: d.imm = SignExtend(h2 & 0xFFFEu, 16); d.r1 = reg1; d.r2 = reg2; break;
    case fLd16: d.imm = SignExtend(h2, 16); d.r1 = reg1; d.r2 = reg2; break;
    case fLdHW:
    case fStHW:
      // The row names the halfword operation; bit 0 of h2 turns it into the word operation and
      // isn't part of the displacement.
      if (h2 & 1) d.op = row.form == fLdHW ? kLdW : kStW;
      d.imm = SignExtend(h2 & 0xFFFEu, 16);
      d.r1 = reg1;
      d.r2 = reg2;
      break;
    case fSld7:
    case fSld8:
    case fSldW:
    case fSld4:
    case fSld5:
      // These encodings with r0 as destination belong to other instructions. 0x007F fits the
      // SLD.HU row, is refused here, and is then decoded as JMP [r31].
      if (reg2 == 0) return false;
      d.len = 2;
      // The short loads and stores name no base register: it is always r30, the element pointer.
      d.r1 = 30;
      d.r2 = reg2;
      // Displacements are scaled to bytes. For SLD.W, bit 0 is opcode and the field starts at bit
      // 1, so a field of 3 reads as 6 and one shift makes it 12.
      d.imm = row.form == fSld7   ? (h1 & 0x7F)
              : row.form == fSld8 ? (h1 & 0x7F) << 1
              : row.form == fSldW ? (h1 & 0x7E) << 1
              : row.form == fSld4 ? (h1 & 0xF)
                                  : (h1 & 0xF) << 1;
      break;
    // Unlike the short loads, the stores accept r0, which writes zero.
    case fSst7: d.len = 2; d.r1 = 30; d.r2 = reg2; d.imm = h1 & 0x7F; break;
    case fSst8: d.len = 2; d.r1 = 30; d.r2 = reg2; d.imm = (h1 & 0x7F) << 1; break;
    case fSstW: d.len = 2; d.r1 = 30; d.r2 = reg2; d.imm = (h1 & 0x7E) << 1; break;
    case fBcond:
      d.len = 2;
      d.cond = h1 & 0xF;
      // Bits 11 to 15 become displacement bits 4 to 8, and bits 4 to 6 become bits 1 to 3. 0xFDF5
      // yields 0x1FE, which is -2, with condition 5.
      d.imm = SignExtend(((h1 >> 11) << 4) | ((h1 >> 3) & 0xE), 9);
      break;
    case fDisp22:
      // The low six bits of h1 are displacement bits 16 to 21. For JR the reg2 field is 0, so it
      // leaves r2 at r0 where JARL names its link register.
      d.imm = SignExtend(((h1 & 0x3Fu) << 16) | (h2 & 0xFFFEu), 22);
      d.r2 = reg2;
      break;
    case fJmp: d.len = 2; d.r1 = reg1; break;
    // The fields are passed on as they stand. LDSR has the system register number in r2 and its
    // source in r1, and STSR has them the other way round.
    case fSysReg: d.r1 = reg1; d.r2 = reg2; break;
    case fTrap: d.imm = reg1; break;
  }
  return true;
}

}  // namespace

// All four halfwords must be readable, even for a short instruction, because the longest form uses
// hw[3].
Decoded Decode(const uint16_t hw[4]) {
  // Narrow rows must stay ahead of wider ones that also fit: 0x0000 is NOP before it could be MOV
  // r0, r0, and 0x0640 is DISPOSE before it could be MOVHI to r0.
  for (const Row& row : kRows) {
    if ((hw[0] & row.mask) != (row.pattern & row.mask)) continue;
    if (row.mask2 != 0 && (hw[1] & row.mask2) != row.pattern2) continue;
    // Starts from zero for each candidate, so a refused row leaves nothing behind and operands a
    // form doesn't use read as 0.
    Decoded d{};
    if (Extract(row, hw, d)) return d;
  }
  Decoded illegal{};
  illegal.op = kIllegal;
  // One halfword is the smallest instruction size.
  illegal.len = 2;
  return illegal;
}

}  // namespace v850sim
