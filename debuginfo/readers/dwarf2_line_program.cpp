// The line-number state machine of one program.
#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/dwarf2_line.h"

namespace {

enum : uint8_t {
  kLnsCopy = 1, kLnsAdvancePc, kLnsAdvanceLine, kLnsSetFile, kLnsSetColumn, kLnsNegateStmt,
  kLnsSetBasicBlock, kLnsConstAddPc, kLnsFixedAdvancePc,
  kFirstNewerStandardOpcode = 10,  // opcodes from here up to the base are skipped by operand count
};
enum : uint8_t { kLneEndSequence = 1, kLneSetAddress = 2, kLneDefineFile = 3 };

// Used for the header's file table and for files defined in mid-program. The two unused numbers
// must still be read so that the cursor reaches the next entry. An entry cut short adds nothing.
bool ReadFileEntry(DwarfCursor& c, LineProgram& out) {
  const char* name = c.CString();
  uint32_t directory = ReadUleb128(c);
  ReadUleb128(c);  // modification time
  ReadUleb128(c);  // length
  if (c.failed) return false;
  out.files.push_back({name, directory});
  return true;
}

// The program of one unit, its length word already read; false when it cannot be read.
bool DecodeUnit(const uint8_t* unit, const uint8_t* unitEnd, bool ignoreZeroSequences, LineProgram& out) {
  DwarfCursor c(unit, unitEnd);
  uint16_t version = c.U16();
  uint32_t headerLength = c.U32();
  if (c.failed || (version != 2 && version != 3) || headerLength > c.Remaining()) return false;
  // The header length counts from the byte after its own field. The check above keeps this pointer
  // inside the unit, and the header cursor stops here so that the tables cannot run into the
  // opcodes.
  const uint8_t* programStart = c.pos + headerLength;
  DwarfCursor h(c.pos, programStart);
  uint8_t minInstructionLength = h.U8();
  bool defaultIsStmt = h.U8() != 0;
  int8_t lineBase = static_cast<int8_t>(h.U8());
  uint8_t lineRange = h.U8();
  uint8_t opcodeBase = h.U8();
  if (h.failed || lineRange == 0 || opcodeBase == 0) return false;
  // A base of 10 gives nine counts, for opcodes 1 to 9.
  const uint8_t* operandCounts = h.Take(opcodeBase - 1u);  // [opcode - 1]
  for (;;) {
    const char* directory = h.CString();
    if (h.failed) return false;
    if (!*directory) break;
    out.directories.push_back(directory);
  }
  for (;;) {
    // The file table ends with a zero byte. Reaching the end of the header without one refuses the
    // program, and testing first keeps the next line from reading past it.
    if (h.AtEnd()) return false;
    if (*h.pos == 0) break;
    if (!ReadFileEntry(h, out)) return false;
  }

  uint32_t address = 0, line = 1, file = 1;
  bool isStmt = defaultIsStmt, sequenceStarted = false, sequenceIgnored = false;
  auto emit = [&](bool endSequence) {
    // FilePath indexes files[file - 1] without a check, so a row with a bad file index must fail
    // the whole program here.
    if (file == 0 || file > out.files.size()) return false;
    out.rows.push_back({address, line, file, isStmt, endSequence, sequenceIgnored});
    sequenceStarted = true;
    return true;
  };
  auto resetSequence = [&] {
    address = 0;
    line = 1;
    file = 1;
    isStmt = defaultIsStmt;
    sequenceStarted = sequenceIgnored = false;
  };
  DwarfCursor p(programStart, unitEnd);
  while (!p.AtEnd()) {
    uint8_t opcode = p.U8();
    // Tested before the switch, so a base below 10 turns the higher standard numbers into special
    // opcodes: with base 5, opcode 7 lands here.
    if (opcode >= opcodeBase) {
      // With base 10, line range 14, line base -5 and instruction length 1, opcode 75 gives 65:
      // the address grows by 65 / 14 = 4 and the line by -5 + 65 % 14 = 4.
      uint32_t adjusted = opcode - opcodeBase;
      address += adjusted / lineRange * minInstructionLength;
      line += static_cast<uint32_t>(lineBase + static_cast<int32_t>(adjusted % lineRange));
      if (!emit(false)) return false;
      continue;
    }
    switch (opcode) {
      case 0: {
        uint32_t length = ReadUleb128(p);
        // Taking the whole body moves past it however little the inner cursor reads. The length
        // includes the sub-opcode byte.
        const uint8_t* body = p.Take(length);
        if (!body) return false;
        if (length == 0) break;
        DwarfCursor e(body + 1, body + length);
        switch (body[0]) {
          case kLneEndSequence:
            if (!emit(true)) return false;
            resetSequence();
            break;
          case kLneSetAddress:
            address = e.U32();
            if (e.failed) return false;
            // A row emitted earlier in the sequence also sets sequenceStarted, so a later address
            // of 0 no longer marks it. The mark lasts until resetSequence.
            if (!sequenceStarted && ignoreZeroSequences && address == 0) sequenceIgnored = true;
            sequenceStarted = true;
            break;
          case kLneDefineFile:
            if (!ReadFileEntry(e, out)) return false;
            break;
          default:
            break;  // other extended opcodes are skipped by their length
        }
        break;
      }
      case kLnsCopy:
        if (!emit(false)) return false;
        break;
      case kLnsAdvancePc:
        address += ReadUleb128(p) * minInstructionLength;
        break;
      case kLnsAdvanceLine:
        line += static_cast<uint32_t>(ReadSleb128(p));
        break;
      case kLnsSetFile:
        file = ReadUleb128(p);
        break;
      case kLnsSetColumn:
        ReadUleb128(p);
        break;
      case kLnsNegateStmt:
        isStmt = !isStmt;
        break;
      case kLnsSetBasicBlock:
        break;
      case kLnsConstAddPc:
        // The address step of special opcode 255, without a row or a line change: base 10 and
        // range 14 give 245 / 14 = 17 instruction lengths.
        address += (255u - opcodeBase) / lineRange * minInstructionLength;
        break;
      case kLnsFixedAdvancePc:
        // This operand is in bytes and is not scaled by the instruction length.
        address += p.U16();
        break;
      default:  // a standard opcode this reader has no use for
        for (uint8_t n = operandCounts ? operandCounts[opcode - 1] : 0; n > 0; --n) ReadUleb128(p);
        break;
    }
  }
  // Most operand reads in the loop go unchecked, so one cut short is caught here.
  return !p.failed;
}

}  // namespace

uint32_t DecodeLineProgram(const uint8_t* section, uint32_t size, uint32_t offset,
                           bool ignoreZeroSequences, LineProgram& out) {
  out = LineProgram{};
  out.offset = offset;
  if (offset >= size) return 0;
  DwarfCursor head(section + offset, section + size);
  uint32_t unitLength = head.U32();
  // This also turns away 64-bit DWARF, whose length field starts with 0xFFFFFFFF.
  if (head.failed || unitLength > head.Remaining()) return 0;
  const uint8_t* unitEnd = head.pos + unitLength;
  // The length says where the next program starts: one that cannot be read loses only its rows.
  if (!DecodeUnit(head.pos, unitEnd, ignoreZeroSequences, out)) {
    // DecodeUnit may have added directories, files and rows before it failed.
    out = LineProgram{};
    out.offset = offset;
  }
  // At least the four length bytes are passed, so a caller looping over the section moves forward.
  return static_cast<uint32_t>(unitEnd - section);
}
