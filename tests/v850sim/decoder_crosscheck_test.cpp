// The simulator decodes exactly the instructions the debugger's disassembler shows, with
// the same lengths: every first halfword with a spread of second halfwords, and every
// second halfword of the first halfwords that select on it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "codeview/disassembler.h"
#include "platform/v850sim/decoder.h"

namespace {

using namespace v850sim;

// Mnemonic the disassembler prints for each op; a trailing '*' accepts a condition suffix.
constexpr std::array<const char*, kOpCount> MakeNames() {
  // The braces set every entry to null, so an op that gets no name below stays null. SameMnemonic
  // and Compare both test for that before using the entry. Ops that differ only in operand form,
  // such as kMov, kMovImm5 and kMovImm32, share one name because only the mnemonic is compared.
  std::array<const char*, kOpCount> n{};
  n[kNop] = "NOP"; n[kMov] = n[kMovImm5] = n[kMovImm32] = "MOV"; n[kMovea] = "MOVEA"; n[kMovhi] = "MOVHI";
  n[kAdd] = n[kAddImm5] = "ADD"; n[kAddi] = "ADDI"; n[kSub] = "SUB"; n[kSubr] = "SUBR";
  n[kCmp] = n[kCmpImm5] = "CMP"; n[kAnd] = "AND"; n[kAndi] = "ANDI"; n[kOr] = "OR"; n[kOri] = "ORI";
  n[kXor] = "XOR"; n[kXori] = "XORI"; n[kNot] = "NOT"; n[kTst] = "TST";
  n[kSatadd] = n[kSataddImm5] = "SATADD"; n[kSatsub] = "SATSUB"; n[kSatsubi] = "SATSUBI"; n[kSatsubr] = "SATSUBR";
  n[kMulh] = n[kMulhImm5] = "MULH"; n[kMulhi] = "MULHI"; n[kDivh] = n[kDivh3] = "DIVH";
  n[kShl] = n[kShlImm5] = "SHL"; n[kShr] = n[kShrImm5] = "SHR"; n[kSar] = n[kSarImm5] = "SAR";
  n[kBcond] = "B*"; n[kJr] = "JR"; n[kJarl] = "JARL"; n[kJmp] = "JMP";
  n[kLdB] = "LD.B"; n[kLdH] = "LD.H"; n[kLdW] = "LD.W"; n[kLdBU] = "LD.BU"; n[kLdHU] = "LD.HU";
  n[kStB] = "ST.B"; n[kStH] = "ST.H"; n[kStW] = "ST.W";
  n[kSldB] = "SLD.B"; n[kSldBU] = "SLD.BU"; n[kSldH] = "SLD.H"; n[kSldHU] = "SLD.HU"; n[kSldW] = "SLD.W";
  n[kSstB] = "SST.B"; n[kSstH] = "SST.H"; n[kSstW] = "SST.W";
  n[kSet1] = n[kSet1Reg] = "SET1"; n[kClr1] = n[kClr1Reg] = "CLR1"; n[kNot1] = n[kNot1Reg] = "NOT1";
  n[kTst1] = n[kTst1Reg] = "TST1";
  n[kSetf] = "SETF*"; n[kSasf] = "SASF*"; n[kCmov] = n[kCmovImm5] = "CMOV*";
  n[kLdsr] = "LDSR"; n[kStsr] = "STSR"; n[kTrap] = "TRAP"; n[kReti] = "RETI"; n[kHalt] = "HALT";
  n[kEi] = "EI"; n[kDi] = "DI"; n[kCallt] = "CALLT"; n[kCtret] = "CTRET"; n[kDbtrap] = "DBTRAP";
  n[kDbret] = "DBRET"; n[kDispose] = "DISPOSE"; n[kPrepare] = "PREPARE"; n[kSwitch] = "SWITCH";
  n[kSxb] = "SXB"; n[kSxh] = "SXH"; n[kZxb] = "ZXB"; n[kZxh] = "ZXH"; n[kBsh] = "BSH"; n[kBsw] = "BSW";
  n[kHsw] = "HSW"; n[kMul] = n[kMulImm9] = "MUL"; n[kMulu] = n[kMuluImm9] = "MULU"; n[kDiv] = "DIV";
  n[kDivu] = "DIVU"; n[kDivhu] = "DIVHU";
  return n;
}
constexpr auto kNames = MakeNames();

// The mnemonic is the text up to the first tab. Without a tab, find gives npos and substr keeps
// the whole text.
bool SameMnemonic(Op op, const std::string& text) {
  const std::string mnemonic = text.substr(0, text.find('\t'));
  // A missing name becomes "?", which keeps back() valid on the next line and makes a newly added
  // op without a name show up as a mismatch.
  const std::string name = kNames[op] ? kNames[op] : "?";
  // The name without its star must be a prefix at position 0: "SETF*" accepts any mnemonic that
  // starts with "SETF".
  if (name.back() == '*') return mnemonic.rfind(name.substr(0, name.size() - 1), 0) == 0;
  return mnemonic == name;
}

// Compares one encoding; returns a description of the difference, or "".
std::string Compare(uint16_t h1, uint16_t h2, uint16_t h3, uint16_t h4) {
  const uint16_t hw[4] = {h1, h2, h3, h4};
  const Decoded d = Decode(hw);
  // The disassembler is not passed the halfwords, so they go into the global gInstruction before
  // the call. All four are set each time, or values from the previous encoding would remain.
  gInstruction.hw1 = h1;
  gInstruction.hw2 = h2;
  gInstruction.hw3 = h3;
  gInstruction.hw4 = h4;
  std::string text;
  const int halfwords = DisassembleInstruction(0x100000, text);
  const bool undefined = text == "????";
  char where[64];
  std::snprintf(where, sizeof where, "%04X %04X %04X %04X: ", h1, h2, h3, h4);
  // Exactly one side calling the encoding undefined is a difference.
  if (undefined != (d.op == kIllegal)) return where + text + " / sim op " + std::to_string(d.op);
  // When both sides reject the encoding there is no length or name to compare.
  if (undefined) return "";
  // The disassembler counts halfwords and the decoder bytes, so 2 halfwords must match a len of 4.
  if (2 * halfwords != d.len) return where + text + " length " + std::to_string(2 * halfwords) + " / " + std::to_string(d.len);
  if (!SameMnemonic(d.op, text)) return where + text + " / sim " + (kNames[d.op] ? kNames[d.op] : "?");
  return "";
}

TEST(DecoderCrossCheck, EveryFirstHalfwordAgreesWithTheDisassembler) {
  static constexpr uint16_t kSecond[] = {0x0000, 0x0001, 0x0003, 0x000B, 0x0013, 0x001B, 0x0020, 0x0040,
                                         0x0080, 0x00A0, 0x00C0, 0x00E0, 0x00E2, 0x00E4, 0x00E6, 0x0100,
                                         0x0120, 0x0140, 0x0144, 0x0146, 0x0160, 0x0200, 0x0222, 0x0246,
                                         0x028A, 0x02C2, 0x0312, 0x0326, 0x0340, 0x0342, 0x0344, 0x8765,
                                         0xFFFE, 0xFFFF};
  int faults = 0;
  // The counter is wider than a halfword because a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t h1 = 0; h1 <= 0xFFFF; ++h1) {
    for (uint16_t h2 : kSecond) {
      const std::string fault = Compare(static_cast<uint16_t>(h1), h2, 0x1234, 0x5678);
      // The count rises only for a non-empty description, and only the first 20 are printed. With
      // 25 differences, 20 are listed and the final check reports 25.
      if (!fault.empty() && ++faults <= 20) ADD_FAILURE() << fault;
    }
  }
  EXPECT_EQ(faults, 0);
}

TEST(DecoderCrossCheck, EverySecondHalfwordOfTheSelectingFirstHalfwords) {
  // Extended opcodes, JR/PREPARE/LD.BU, DISPOSE, CMOV/MUL/DIV with registers, all ones.
  static constexpr uint16_t kFirst[] = {0x07E0, 0x07E5, 0x87E0, 0x2FE5, 0x0780, 0x0781, 0x07A1, 0x0643, 0x0640,
                                        0xFFFF, 0x5FDF};
  int faults = 0;
  for (uint16_t h1 : kFirst) {
    for (uint32_t h2 = 0; h2 <= 0xFFFF; ++h2) {
      // The third and fourth halfwords stay fixed, at other values than in the test above.
      const std::string fault = Compare(h1, static_cast<uint16_t>(h2), 0xBEEF, 0xCAFE);
      if (!fault.empty() && ++faults <= 20) ADD_FAILURE() << fault;
    }
  }
  EXPECT_EQ(faults, 0);
}

}  // namespace
