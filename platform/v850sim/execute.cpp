// The execution loop and the semantics of every instruction.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/v850sim/machine.h"

// Runs guest instructions one at a time: Run fetches a predecoded instruction, carries it out on
// the register and system register arrays, then commits the next pc, the cycle count and the trace
// work. Load, Store and Fetch first try a cached window of memory and fall back to a slow path,
// and a store into a region with code marks discards decoded entries it touches. Flags live in
// PSW, and conditional instructions look them up in a table built at compile time. An instruction
// that faults goes to a common exit before the commit, so pc still points at it. The recording
// methods at the end turn the committed instruction and its data accesses into trace frames that
// share one frame number.
static_assert(std::endian::native == std::endian::little, "target memory is copied as host words");

namespace v850sim {

namespace {

// Ops not named here cost one cycle, so a new slow op needs its own entry or it will be timed as a
// single cycle.
constexpr std::array<uint8_t, kOpCount> MakeCycleTable() {
  std::array<uint8_t, kOpCount> cycles{};
  for (auto& c : cycles) c = 1;
  cycles[kMul] = cycles[kMulu] = cycles[kMulImm9] = cycles[kMuluImm9] = 2;
  cycles[kDiv] = cycles[kDivh3] = cycles[kDivh] = 35;
  cycles[kDivu] = cycles[kDivhu] = 34;
  return cycles;
}
constexpr std::array<uint8_t, kOpCount> kCycles = MakeCycleTable();

// For each value of the low five PSW bits, bit c tells whether condition c holds.
constexpr std::array<uint16_t, 32> MakeConditionTable() {
  std::array<uint16_t, 32> table{};
  for (unsigned psw = 0; psw < 32; ++psw) {
    const bool z = psw & kPswZ, s = psw & kPswS, ov = psw & kPswOv, cy = psw & kPswCy, sat = psw & kPswSat;
    // The position in this list is the condition code of the instruction. Codes c and c+8 are
    // opposites, except 5 (always true) and 13 (SAT). With only Z set, codes 2, 3, 5, 7, 8, 9, 12
    // and 14 hold, so the entry for PSW 1 is 0x53AC.
    const bool holds[16] = {ov, cy, z, cy || z, s, true, s != ov, (s != ov) || z,
                            !ov, !cy, !z, !(cy || z), !s, sat, s == ov, !((s != ov) || z)};
    for (unsigned c = 0; c < 16; ++c)
      if (holds[c]) table[psw] |= static_cast<uint16_t>(1u << c);
  }
  return table;
}
constexpr std::array<uint16_t, 32> kConditions = MakeConditionTable();

// DBRET shares the kind of RETI, so the trace setting for RETI governs both.
constexpr uint8_t BranchKindOf(Op op) {
  switch (op) {
    case kBcond: return kBranchBcond;
    case kJr: return kBranchJr;
    case kJarl: return kBranchJarl;
    case kJmp: return kBranchJmp;
    case kCallt: return kBranchCallt;
    case kSwitch: return kBranchSwitch;
    case kDispose: return kBranchDispose;
    case kCtret: return kBranchCtret;
    case kReti:
    case kDbret: return kBranchReti;
    case kTrap: return kBranchTrap;
    default: return kBranchNone;
  }
}

// The trace condition bit that records a branch kind as a branch (0: always).
constexpr uint32_t TraceConditionOf(uint8_t kind) {
  switch (kind) {
    case kBranchTrap: return kTraceException;
    case kBranchReti: return kTraceReti;
    case kBranchJmp: return kTraceJmp;
    case kBranchJr: return kTraceJr;
    case kBranchJarl: return kTraceJarl;
    case kBranchCallt: return kTraceCallt;
    case kBranchSwitch: return kTraceSwitch;
    case kBranchDispose: return kTraceDispose;
    case kBranchCtret: return kTraceCtret;
    default: return 0;
  }
}

// Gives just the Z and S bits for a result. Callers clear the old flag bits first and add OV and
// CY themselves.
inline uint32_t Zs(uint32_t r) { return (r == 0 ? kPswZ : 0) | ((r >> 31) ? kPswS : 0); }

inline int32_t SignedOf(uint32_t v) { return static_cast<int32_t>(v); }

}  // namespace

// Reads N bytes, zero-extended, if they lie wholly inside the window, and otherwise returns false
// with value untouched.
template <unsigned N>
inline bool LoadFast(const uint8_t* data, uint32_t base, uint32_t size, uint32_t address, uint32_t& value) {
  // The unsigned difference wraps for an address below base and becomes huge, so one comparison
  // rejects both sides. With base 0x1000 and size 0x100, address 0xFFE gives 0xFFFFFFFE and
  // misses; a word at 0x10FE gives 0xFE, passes the first test, but has only 2 bytes left and
  // misses too.
  const uint32_t off = address - base;
  if (off < size && size - off >= N) {
    if constexpr (N == 1) value = data[off];
    // The copy goes through memcpy because a guest address may be odd, which a direct halfword or
    // word read on the host must not assume.
    if constexpr (N == 2) { uint16_t h; std::memcpy(&h, data + off, 2); value = h; }
    if constexpr (N == 4) std::memcpy(&value, data + off, 4);
    return true;
  }
  return false;
}

// Tries the cached window, then LoadSlow; false means the access failed. A window hit is
// zero-extended, so signed loads extend the value themselves.
inline bool Machine::Load(uint32_t address, unsigned size, uint32_t& value) {
  bool hit;
  switch (size) {
    case 1: hit = LoadFast<1>(load_data_, load_base_, load_size_, address, value); break;
    case 2: hit = LoadFast<2>(load_data_, load_base_, load_size_, address, value); break;
    default: hit = LoadFast<4>(load_data_, load_base_, load_size_, address, value); break;
  }
  return hit || LoadSlow(address, size, value);
}

// Writes the low size bytes of value, with the same wrapping window test as LoadFast, and leaves
// whatever misses the window to StoreSlow.
inline bool Machine::Store(uint32_t address, unsigned size, uint32_t value) {
  const uint32_t off = address - store_base_;
  if (off < store_size_ && store_size_ - off >= size) {
    std::memcpy(store_data_ + off, &value, size);
    // Code that writes over instructions must not go on running their old decoded form, so the
    // entries touched are dropped here. The test for empty marks comes first to spare plain data
    // regions the lookup.
    if (!store_region_->code_marks.empty() && Memory::TouchesCode(*store_region_, off, size))
      Memory::InvalidateCode(*store_region_, off, size);
    return true;
  }
  return StoreSlow(address, size, value);
}

// Instructions start on halfwords, so the decoded entries are indexed by half the byte offset. An
// entry still marked kUndecoded goes to FetchSlow, as does a pc outside the window; Run treats a
// null result as an access fault.
inline const Decoded* Machine::Fetch(uint32_t pc) {
  const uint32_t off = pc - code_base_;
  if (off < code_size_) {
    const Decoded* d = &code_decoded_[off >> 1];
    if (d->op != kUndecoded) return d;
  }
  return FetchSlow(pc);
}

bool Machine::BranchConditionHolds(const Decoded& d) const { return (kConditions[sys_[kPsw] & 0x1F] >> d.cond) & 1; }

// The instruction's frame, with the code bytes the decoder read.
inline void Machine::RecordInstruction(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time, FrameForm form) {
  // The eight bytes are taken relative to the current code window, so this must run while that
  // window still holds pc, as it does right after a successful Fetch.
  uint64_t code;
  std::memcpy(&code, code_bytes_ + (pc - code_base_), 8);
  const uint8_t taken = TakenBranch(d, pc, next);
  // One whole-slot store: byte-wide member stores would make the compiler reload this
  // machine's fields after each of them.
  trace_.Append() = TraceSlot{next_frame_++, pc, code, time, form, taken, arrived_by_};
  // The slot just written carries how this instruction was reached; the branch it took itself is
  // kept for the frame of the next one.
  arrived_by_ = taken;
}

// Returns true when something stopped execution, with a reason added to break_status_ here or by
// the hooks, and false when the budget ran out. With kRecordOnly the choice of work after an
// instruction is settled at compile time.
template <bool kRecordOnly>
bool Machine::Run(uint64_t budget, bool skip_first) {
  bool first = skip_first;
  halted_ = false;
  uint32_t* const r = reg_.data();
  uint32_t* const sr = sys_.data();
  while (budget != 0) {
    const uint32_t pc = pc_;
    if (check_before_) {
      // With skip_first set, the first instruction is exempt from this test; otherwise resuming at
      // a breakpoint would stop there again without progress.
      if (!first && !breakpoints_.empty() && breakpoints_.Contains(pc)) {
        break_status_ |= kStopSoftwareBreak;
        return true;
      }
      if (before_extra_ && BeforeInstruction(pc, first)) return true;
    }
    first = false;
    const Decoded* dp = Fetch(pc);
    if (!dp) goto access_fault;
    {
      const Decoded& d = *dp;
      uint32_t next = pc + d.len;
      uint32_t stop = 0;
      // A reference into the system registers, so flag changes are seen at once by code that reads
      // the PSW through sr.
      uint32_t& psw = sr[kPsw];
      switch (d.op) {
        case kUndecoded:
        case kOpCount:
        case kIllegal:
          // Returning before the commit leaves pc at the offending instruction, and it is counted
          // neither as executed nor against the budget.
          break_status_ |= kStopIllegal;
          return true;

        case kNop: break;
        case kMov: r[d.r2] = r[d.r1]; break;
        case kMovImm5: r[d.r2] = static_cast<uint32_t>(d.imm); break;
        case kMovImm32: r[d.r2] = static_cast<uint32_t>(d.imm); break;
        case kMovea: r[d.r2] = r[d.r1] + static_cast<uint32_t>(d.imm); break;
        case kMovhi: r[d.r2] = r[d.r1] + (static_cast<uint32_t>(d.imm) << 16); break;

        case kAdd:
        case kAddImm5:
        case kAddi: {
          const uint32_t a = d.op == kAddi ? r[d.r1] : r[d.r2];
          const uint32_t b = d.op == kAdd ? r[d.r1] : static_cast<uint32_t>(d.imm);
          const uint32_t res = a + b;
          // An unsigned sum that wrapped is smaller than its operand: 0xFFFFFFFF + 1 gives 0 and
          // sets CY. OV needs both operands to differ in sign from the result, as in 0x7FFFFFFF +
          // 1 = 0x80000000.
          const bool cy = res < a, ov = ((a ^ res) & (b ^ res)) >> 31;
          // The mask 0xF clears Z, S, OV and CY but keeps SAT and the control bits above.
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0) | (ov ? kPswOv : 0);
          r[d.r2] = res;
          break;
        }
        case kSub:
        case kSubr:
        case kCmp:
        case kCmpImm5: {
          uint32_t a = r[d.r2], b = d.op == kCmpImm5 ? static_cast<uint32_t>(d.imm) : r[d.r1];
          // SUBR computes reg1 - reg2, so the operands change places before the result, borrow and
          // overflow are worked out.
          if (d.op == kSubr) std::swap(a, b);
          const uint32_t res = a - b;
          const bool cy = a < b, ov = ((a ^ b) & (a ^ res)) >> 31;
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0) | (ov ? kPswOv : 0);
          if (d.op == kSub || d.op == kSubr) r[d.r2] = res;
          break;
        }
        // The logical operations clear Z, S and OV with mask 0x7 and leave CY as it was. The flags
        // are read back from the destination, which works even for r0, since it is zeroed only
        // after the switch.
        case kAnd: r[d.r2] &= r[d.r1]; psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kOr: r[d.r2] |= r[d.r1]; psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kXor: r[d.r2] ^= r[d.r1]; psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kNot: r[d.r2] = ~r[d.r1]; psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kTst: psw = (psw & ~0x7u) | Zs(r[d.r2] & r[d.r1]); break;
        case kAndi: r[d.r2] = r[d.r1] & static_cast<uint32_t>(d.imm); psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kOri: r[d.r2] = r[d.r1] | static_cast<uint32_t>(d.imm); psw = (psw & ~0x7u) | Zs(r[d.r2]); break;
        case kXori: r[d.r2] = r[d.r1] ^ static_cast<uint32_t>(d.imm); psw = (psw & ~0x7u) | Zs(r[d.r2]); break;

        case kSatadd:
        case kSataddImm5:
        case kSatsub:
        case kSatsubi:
        case kSatsubr: {
          uint32_t a, b;
          bool add = false;
          switch (d.op) {
            case kSatadd: a = r[d.r2]; b = r[d.r1]; add = true; break;
            case kSataddImm5: a = r[d.r2]; b = static_cast<uint32_t>(d.imm); add = true; break;
            case kSatsub: a = r[d.r2]; b = r[d.r1]; break;
            case kSatsubi: a = r[d.r1]; b = static_cast<uint32_t>(d.imm); break;
            default: a = r[d.r1]; b = r[d.r2]; break;
          }
          uint32_t res;
          bool cy, ov;
          if (add) {
            res = a + b;
            cy = res < a;
            ov = ((a ^ res) & (b ^ res)) >> 31;
          } else {
            res = a - b;
            cy = a < b;
            ov = ((a ^ b) & (a ^ res)) >> 31;
          }
          // On overflow the true result lies on the side of a's sign, for addition and subtraction
          // alike. So 0x7FFFFFFF + 1 becomes 0x7FFFFFFF, and 0x80000000 - 1 becomes 0x80000000.
          if (ov) res = (a >> 31) ? 0x80000000u : 0x7FFFFFFFu;
          // Z and S describe the clamped value. SAT is set on overflow but not cleared otherwise,
          // so it remembers an earlier saturation across a run of these instructions.
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0) | (ov ? kPswOv | kPswSat : 0);
          r[d.r2] = res;
          break;
        }

        case kMulh: r[d.r2] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(r[d.r2])} * static_cast<int16_t>(r[d.r1])); break;
        case kMulhImm5: r[d.r2] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(r[d.r2])} * d.imm); break;
        case kMulhi: r[d.r2] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(r[d.r1])} * d.imm); break;
        case kMul:
        case kMulImm9: {
          const int64_t b = d.op == kMul ? SignedOf(r[d.r1]) : d.imm;
          // Both operands are widened before multiplying, so the full 64-bit product is kept: -1 *
          // 2 puts 0xFFFFFFFE in reg2 and 0xFFFFFFFF in reg3. If both name one register, the high
          // half, written last, remains.
          const uint64_t product = static_cast<uint64_t>(int64_t{SignedOf(r[d.r2])} * b);
          r[d.r2] = static_cast<uint32_t>(product);
          r[d.r3] = static_cast<uint32_t>(product >> 32);
          break;
        }
        case kMulu:
        case kMuluImm9: {
          // The cast to 32 bits first keeps a negative-looking immediate from being sign-extended
          // into the upper half of the 64-bit operand.
          const uint64_t b = d.op == kMulu ? r[d.r1] : static_cast<uint32_t>(d.imm);
          const uint64_t product = uint64_t{r[d.r2]} * b;
          r[d.r2] = static_cast<uint32_t>(product);
          r[d.r3] = static_cast<uint32_t>(product >> 32);
          break;
        }

        case kDivh:
        case kDivh3:
        case kDiv: {
          // DIV uses the whole register as divisor; the two halfword forms use its low 16 bits as
          // a signed number.
          const int32_t divisor = d.op == kDiv ? SignedOf(r[d.r1]) : static_cast<int16_t>(r[d.r1]);
          const int32_t dividend = SignedOf(r[d.r2]);
          bool ov = false;
          // The flags describe the quotient even where the remainder then overwrites it
          // (reg2 == reg3).
          uint32_t quotient = r[d.r2];
          if (divisor == 0) {
            ov = true;  // quotient and remainder registers keep their values
          } else if (dividend == INT32_MIN && divisor == -1) {
            ov = true;
            quotient = 0x80000000u;
            r[d.r2] = quotient;
            if (d.op != kDivh) r[d.r3] = 0;
          } else {
            const int32_t q = dividend / divisor, rem = dividend % divisor;
            quotient = static_cast<uint32_t>(q);
            r[d.r2] = quotient;
            // DIVH has no remainder register, so r3 must not be written for it.
            if (d.op != kDivh) r[d.r3] = static_cast<uint32_t>(rem);
          }
          psw = (psw & ~0x7u) | Zs(quotient) | (ov ? kPswOv : 0);
          break;
        }
        case kDivu:
        case kDivhu: {
          const uint32_t divisor = d.op == kDivu ? r[d.r1] : (r[d.r1] & 0xFFFFu);
          const uint32_t dividend = r[d.r2];
          bool ov = false;
          // For a zero divisor the registers stay unchanged and Z and S describe the dividend,
          // next to a set OV.
          uint32_t quotient = dividend;
          if (divisor == 0) {
            ov = true;
          } else {
            quotient = dividend / divisor;
            r[d.r2] = quotient;
            r[d.r3] = dividend % divisor;
          }
          psw = (psw & ~0x7u) | Zs(quotient) | (ov ? kPswOv : 0);
          break;
        }

        case kShl:
        case kShlImm5: {
          const uint32_t n = (d.op == kShl ? r[d.r1] : static_cast<uint32_t>(d.imm)) & 31;
          const uint32_t a = r[d.r2], res = a << n;
          // CY is the last bit shifted out: for a shift by 4 that is bit 28. A zero count clears
          // CY, and the test also keeps the host from shifting by 32, which is undefined.
          const bool cy = n != 0 && ((a >> (32 - n)) & 1);
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0);
          r[d.r2] = res;
          break;
        }
        case kShr:
        case kShrImm5:
        case kSar:
        case kSarImm5: {
          const bool reg = d.op == kShr || d.op == kSar;
          const uint32_t n = (reg ? r[d.r1] : static_cast<uint32_t>(d.imm)) & 31;
          const uint32_t a = r[d.r2];
          const uint32_t res = (d.op == kSar || d.op == kSarImm5) ? static_cast<uint32_t>(SignedOf(a) >> n) : a >> n;
          // The last bit out on the right is bit n-1, so a shift by 4 takes bit 3; the zero test
          // avoids a shift by -1.
          const bool cy = n != 0 && ((a >> (n - 1)) & 1);
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0);
          r[d.r2] = res;
          break;
        }

        case kSxb: r[d.r1] = static_cast<uint32_t>(int32_t{static_cast<int8_t>(r[d.r1])}); break;
        case kSxh: r[d.r1] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(r[d.r1])}); break;
        case kZxb: r[d.r1] &= 0xFFu; break;
        case kZxh: r[d.r1] &= 0xFFFFu; break;
        case kBsw: {
          const uint32_t res = __builtin_bswap32(r[d.r2]);
          // CY tells that at least one byte of the result is zero, which lets guest code look for
          // a string terminator a word at a time.
          const bool cy = (res & 0xFFu) == 0 || (res & 0xFF00u) == 0 || (res & 0xFF0000u) == 0 || (res >> 24) == 0;
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0);
          r[d.r3] = res;
          break;
        }
        case kBsh: {
          const uint32_t v = r[d.r2];
          const uint32_t res = ((v & 0xFF00FF00u) >> 8) | ((v & 0x00FF00FFu) << 8);
          const bool cy = (res & 0xFFu) == 0 || (res & 0xFF00u) == 0;
          // Z looks at the low halfword alone while S is bit 31 of the whole result, so Zs does
          // not fit. For 0x12340000 the result is 0x34120000, and both Z and CY are set.
          psw = (psw & ~0xFu) | ((res & 0xFFFFu) == 0 ? kPswZ : 0) | ((res >> 31) ? kPswS : 0) | (cy ? kPswCy : 0);
          r[d.r3] = res;
          break;
        }
        case kHsw: {
          const uint32_t v = r[d.r2];
          const uint32_t res = (v >> 16) | (v << 16);
          const bool cy = (res & 0xFFFFu) == 0 || (res >> 16) == 0;
          psw = (psw & ~0xFu) | Zs(res) | (cy ? kPswCy : 0);
          r[d.r3] = res;
          break;
        }

        case kBcond:
          // The displacement counts from the branch itself, not from the instruction after it.
          if ((kConditions[psw & 0x1F] >> d.cond) & 1) next = pc + static_cast<uint32_t>(d.imm);
          break;
        case kJr: next = pc + static_cast<uint32_t>(d.imm); break;
        case kJarl: r[d.r2] = pc + 4; next = pc + static_cast<uint32_t>(d.imm); break;
        case kJmp: next = r[d.r1] & ~1u; break;

        case kSetf: r[d.r2] = (kConditions[psw & 0x1F] >> d.cond) & 1; break;
        // Shifting in one condition per instruction collects several tests in a register: 1
        // becomes 3 if the condition holds and 2 if not.
        case kSasf: r[d.r2] = (r[d.r2] << 1) | ((kConditions[psw & 0x1F] >> d.cond) & 1); break;
        case kCmov: r[d.r3] = ((kConditions[psw & 0x1F] >> d.cond) & 1) ? r[d.r1] : r[d.r2]; break;
        case kCmovImm5: r[d.r3] = ((kConditions[psw & 0x1F] >> d.cond) & 1) ? static_cast<uint32_t>(d.imm) : r[d.r2]; break;

        case kLdB:
        case kSldB: {
          uint32_t v;
          // The fault exit is taken before the destination is written, so a failed load leaves it
          // unchanged.
          if (!Load(r[d.r1] + static_cast<uint32_t>(d.imm), 1, v)) goto access_fault;
          r[d.r2] = static_cast<uint32_t>(int32_t{static_cast<int8_t>(v)});
          break;
        }
        case kLdBU:
        case kSldBU: {
          uint32_t v;
          if (!Load(r[d.r1] + static_cast<uint32_t>(d.imm), 1, v)) goto access_fault;
          r[d.r2] = v;
          break;
        }
        case kLdH:
        case kSldH: {
          uint32_t v;
          if (!Load(r[d.r1] + static_cast<uint32_t>(d.imm), 2, v)) goto access_fault;
          r[d.r2] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(v)});
          break;
        }
        case kLdHU:
        case kSldHU: {
          uint32_t v;
          if (!Load(r[d.r1] + static_cast<uint32_t>(d.imm), 2, v)) goto access_fault;
          r[d.r2] = v;
          break;
        }
        case kLdW:
        case kSldW: {
          uint32_t v;
          if (!Load(r[d.r1] + static_cast<uint32_t>(d.imm), 4, v)) goto access_fault;
          r[d.r2] = v;
          break;
        }
        case kStB:
        case kSstB:
          if (!Store(r[d.r1] + static_cast<uint32_t>(d.imm), 1, r[d.r2])) goto access_fault;
          break;
        case kStH:
        case kSstH:
          if (!Store(r[d.r1] + static_cast<uint32_t>(d.imm), 2, r[d.r2])) goto access_fault;
          break;
        case kStW:
        case kSstW:
          if (!Store(r[d.r1] + static_cast<uint32_t>(d.imm), 4, r[d.r2])) goto access_fault;
          break;

        case kSet1:
        case kClr1:
        case kNot1:
        case kTst1:
        case kSet1Reg:
        case kClr1Reg:
        case kNot1Reg:
        case kTst1Reg: {
          // This comparison and the subtraction below rely on the enum order: the four register
          // forms follow the four immediate forms in the same sequence.
          const bool reg_form = d.op >= kSet1Reg;
          const uint32_t address = reg_form ? r[d.r1] : r[d.r1] + static_cast<uint32_t>(d.imm);
          const uint32_t mask = 1u << (reg_form ? (r[d.r2] & 7) : d.cond);
          uint32_t v;
          if (!Load(address, 1, v)) goto access_fault;
          // Z reports the bit as it was before the change, so guest code can test and set in one
          // instruction.
          psw = (psw & ~kPswZ) | ((v & mask) ? 0 : kPswZ);
          const Op base = reg_form ? static_cast<Op>(d.op - (kSet1Reg - kSet1)) : d.op;
          if (base != kTst1) {
            const uint32_t out = base == kSet1 ? (v | mask) : base == kClr1 ? (v & ~mask) : (v ^ mask);
            Store(address, 1, out);
          }
          break;
        }

        case kLdsr: set_sysreg(d.r2, r[d.r1]); break;
        case kStsr: r[d.r2] = sysreg(d.r1); break;
        case kEi: psw &= ~kPswId; break;
        case kDi: psw |= kPswId; break;
        // A halt is only noted here; the instruction is still committed, so pc already points past
        // it when Run returns.
        case kHalt: stop = kStopHalt; break;
        case kDbtrap: stop = kStopDbtrap; break;
        case kTrap:
          sr[kEipc] = next;
          // PSW must be saved before EP and ID are set below, or RETI would restore the handler's
          // state instead of the interrupted one.
          sr[kEipsw] = psw;
          sr[kEcr] = (sr[kEcr] & 0xFFFF0000u) | (0x40u + static_cast<uint32_t>(d.imm));
          psw |= kPswEp | kPswId;
          // There are two handlers, one for each half of the vector range, while ECR keeps the
          // exact number: trap 0x12 records 0x52 and enters at 0x50.
          next = d.imm < 16 ? 0x40 : 0x50;
          break;
        case kReti:
          // With EP set, or NP clear, the return uses EIPC and EIPSW; the FE pair serves when NP
          // is set without EP. The choice must be made before psw is overwritten.
          if ((psw & kPswEp) || !(psw & kPswNp)) {
            next = sr[kEipc] & ~1u;
            psw = sr[kEipsw] & 0xFF;
          } else {
            next = sr[kFepc] & ~1u;
            psw = sr[kFepsw] & 0xFF;
          }
          break;
        case kDbret:
          next = sr[kDbpc] & ~1u;
          psw = sr[kDbpsw] & 0xFF;
          break;
        case kCallt: {
          uint32_t offset;
          // The table entry is read first, so a fault leaves CTPC and CTPSW unchanged. The entry
          // is an unsigned byte offset from CTBP.
          if (!Load(sr[kCtbp] + (static_cast<uint32_t>(d.imm) << 1), 2, offset)) goto access_fault;
          sr[kCtpc] = next;
          sr[kCtpsw] = psw;
          next = (sr[kCtbp] + offset) & ~1u;
          break;
        }
        case kCtret:
          next = sr[kCtpc] & ~1u;
          psw = sr[kCtpsw] & 0xFF;
          break;
        case kSwitch: {
          uint32_t entry;
          // The table begins right after the instruction and holds signed halfword distances,
          // counted in halfwords from its start. With the table at 0x1002 and an index of 3, the
          // entry is at 0x1008; a value of 0x10 leads to 0x1022.
          if (!Load(next + (r[d.r1] << 1), 2, entry)) goto access_fault;
          next = next + (static_cast<uint32_t>(int32_t{static_cast<int16_t>(entry)}) << 1);
          break;
        }
        case kPrepare: {
          const uint32_t saved = static_cast<uint32_t>(std::popcount(d.list)) * 4;
          uint32_t sp = r[3];
          // The whole save area is tested before the first store, so a fault here leaves sp and
          // the stack as they were.
          if (saved != 0 && !memory_.Covered(sp - saved, saved)) goto access_fault;
          // r20 goes to the highest address and r31 to the lowest. With sp 0x1000 and both listed,
          // r20 lands at 0xFFC and r31 at 0xFF8. The old r30 is saved here before it may be given
          // a new ep value below.
          for (unsigned i = 0; i < 12; ++i) {
            if (!((d.list >> i) & 1)) continue;
            sp -= 4;
            Store(sp, 4, r[20 + i]);
          }
          sp -= static_cast<uint32_t>(d.imm);
          r[3] = sp;
          switch (d.cond) {
            case kEpFromSp: r[30] = sp; break;
            case kEpImm16:
            case kEpImm16High:
            case kEpImm32: r[30] = d.imm2; break;
            default: break;
          }
          break;
        }
        case kDispose: {
          const uint32_t saved = static_cast<uint32_t>(std::popcount(d.list)) * 4;
          uint32_t sp = r[3] + static_cast<uint32_t>(d.imm);
          if (saved != 0 && !memory_.Covered(sp, saved)) goto access_fault;
          // Going down from r31 while sp rises mirrors the order in which PREPARE stored the
          // registers.
          for (int i = 11; i >= 0; --i) {
            if (!((d.list >> i) & 1)) continue;
            uint32_t v = 0;
            Load(sp, 4, v);
            r[20 + i] = v;
            sp += 4;
          }
          r[3] = sp;
          // The jump register is read after the restore, so a return address that was saved in the
          // frame is the one used.
          if (d.r1 != 0) next = r[d.r1] & ~1u;
          break;
        }
      }
      // Instructions may write r0 freely; clearing it here restores its fixed zero before the next
      // one reads it.
      r[0] = 0;
      pc_ = next;
      ++instructions_;
      // Frames carry the cycle count from before this instruction, so the time is taken ahead of
      // the addition.
      const uint64_t time = cycles_;
      cycles_ += kCycles[d.op];
      --budget;
      bool after_stop = false;
      if constexpr (kRecordOnly) {
        RecordInstruction(pc, d, next, time, FrameForm::kInstruction);
      } else if (after_ != kAfterNothing) [[unlikely]] {
        if (after_ == kAfterRecord) RecordInstruction(pc, d, next, time, FrameForm::kInstruction);
        else after_stop = AfterInstruction(pc, d, next, time);
      }
      if (after_stop || stop != 0) {
        break_status_ |= stop;
        halted_ = stop == kStopHalt;
        return true;
      }
      continue;
    }
  access_fault:
    // Nothing was committed: pc, the instruction count and the cycles still stand as before the
    // faulting instruction. What was noted about its accesses is dropped.
    ForgetAccessHits();
    break_status_ |= kStopAccessError;
    return true;
  }
  return false;
}

// When an instruction's frame is the only work after it, nothing in the loop changes that (only
// AfterInstruction and the calls from outside change the modes): that loop is made apart.
bool Machine::Execute(uint64_t budget, bool skip_first) {
  return after_ == kAfterRecord ? Run<true>(budget, skip_first) : Run<false>(budget, skip_first);
}

// Works out ahead of time, per op, whether a branch is recorded and as what kind. The table
// depends on trace_settings_.conditions, so it must be rebuilt after those change.
void Machine::UpdateRecordedBranches() {
  for (size_t op = 0; op < kOpCount; ++op) {
    const uint8_t kind = BranchKindOf(static_cast<Op>(op));
    const uint32_t condition = TraceConditionOf(kind);
    const bool recorded = kind != kBranchNone && (condition == 0 || (trace_settings_.conditions & condition));
    // These two may also fall through, BCOND by its condition and DISPOSE when it has no jump
    // register, so their entry is flagged as needing a decision at run time.
    const bool conditional = op == kBcond || op == kDispose;
    recorded_branch_[op] = !recorded ? kBranchNone : conditional ? kind | kConditionalBranch : kind;
  }
}

void Machine::RecordFrames(uint32_t pc, const Decoded& d, uint32_t next, uint64_t time, FrameForm form) {
  RecordInstruction(pc, d, next, time, form);
  // RecordInstruction has already advanced the counter, so the number just used is one less; the
  // data and bus frames reuse it to stay tied to their instruction.
  const uint32_t number = next_frame_ - 1;
  if (!accesses_.empty()) RecordDataFrames(number, time);
  if (bus_trace_) RecordBusCycles(pc, number, time);
}

void Machine::RecordDataFrames(uint32_t number, uint64_t time) {
  static constexpr FrameForm kForms[2][2] = {{FrameForm::kRead1, FrameForm::kWrite1},
                                             {FrameForm::kRead2, FrameForm::kWrite2}};
  static constexpr uint32_t kConditionBits[2][2] = {{kTraceRead1, kTraceWrite1}, {kTraceRead2, kTraceWrite2}};
  for (const Access& access : accesses_) {
    for (int k = 0; k < 2; ++k) {
      const auto& dt = trigger_.data[k];
      if (!dt.enabled || !(trace_settings_.conditions & kConditionBits[k][access.write])) continue;
      // Set mask bits are ignored in the comparison, but only bits 2 to 9 can be masked; the low
      // two are ignored regardless, so matching is by words. A mask of 0x00C at address 0x1000
      // matches 0x1000 to 0x100F.
      const uint32_t dont_care = (dt.mask & 0x3FCu) | 3u;
      if (((access.address ^ dt.address) & ~dont_care) != 0) continue;
      uint64_t word = access.size;
      const Region* region = memory_.Find(access.address);
      if (region && region->kind == RegionKind::kIo) word |= 0x100;
      // The value takes the low 32 bits, the size the bits from 32 up, and bit 40 marks I/O. A
      // halfword 0x1234 in an I/O region is stored as 0x0000010200001234.
      trace_.Append() = {number, access.address, access.value | word << 32, time, kForms[k][access.write],
                         kBranchNone, kBranchNone};
    }
  }
}

// The fetch, then each data access cut into the cycles of the 16-bit bus: a cycle carries the
// bytes of one aligned halfword in their lanes.
void Machine::RecordBusCycles(uint32_t pc, uint32_t number, uint64_t time) {
  auto push = [&](FrameForm form, uint32_t address, uint32_t data, uint8_t event, uint32_t status) {
    // The event bytes sit above the 16 data bits, with this cycle's own event lowest, and the
    // status starts at bit 40.
    const uint64_t events = event | kBusExternalRam << 8 | uint32_t{kBusNoEvent} << 16;
    trace_.Append() = {number, address, data | events << 16 | uint64_t{status} << 40, time, form, kBranchNone,
                       kBranchNone};
  };
  if (OnExternalBus(pc)) {
    const uint8_t* code = code_bytes_ + (pc - code_base_);
    push(FrameForm::kBusFetch, pc, code[0] | code[1] << 8, kBusFetch, kBusStatusFetch | 3 * kBusStatusLane0);
  }
  for (const Access& access : accesses_) {
    uint32_t address = access.address, value = access.value;
    for (unsigned left = access.size; left != 0;) {
      // An odd address leaves room for one byte in the halfword. A word 0xDDCCBBAA at 0x1001
      // therefore takes three cycles: AA in the upper lane, CCBB in both, then DD in the lower
      // lane at 0x1004.
      const unsigned lane = address & 1, bytes = std::min(left, 2 - lane);
      // The test is made for each piece, and the address and value move on even when a piece is
      // not recorded.
      if (OnExternalBus(address)) {
        const uint32_t lanes = (bytes == 2 ? 3u : 1u) << lane;
        push(FrameForm::kBusData, address, (value & SizeMask(bytes)) << (8 * lane), access.write ? kBusWrite : kBusRead,
             (access.write ? kBusStatusWrite : 0) | lanes * kBusStatusLane0);
      }
      address += bytes;
      value >>= 8 * bytes;
      left -= bytes;
    }
  }
}

}  // namespace v850sim
