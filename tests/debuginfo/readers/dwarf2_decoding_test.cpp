// DWARF 2 decoding on hand-made bytes: numbers, abbreviations, location expressions and lists,
// and the line-number state machine, including the malformed forms a damaged file brings.
#include <gtest/gtest.h>

#include <vector>

#include "debuginfo/readers/dwarf2_forms.h"
#include "debuginfo/readers/dwarf2_line.h"
#include "debuginfo/readers/dwarf2_location.h"
#include "tests/debuginfo/line_program_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One encoded number and its expected low 32 bits. Signed values are held as their two's
// complement pattern, so one field serves both readers; value is not looked at when fails is set.
struct LebCase {
  Bytes bytes;
  bool isSigned;
  uint32_t value;
  bool fails;
};

TEST(Dwarf2Numbers, Leb128KeepsTheLow32BitsAndRefusesTruncation) {
  // The unsigned bytes E5 8E 26 carry 0x65 + (0x0E << 7) + (0x26 << 14) = 101 + 1792 + 622592 =
  // 624485. For signed numbers bit 0x40 of the last byte is the sign: 80 7F gives 16256 - 16384 =
  // -128, while 3F has the bit clear and stays 63.
  const LebCase cases[] = {
      {{0x02}, false, 2, false},
      {{0xE5, 0x8E, 0x26}, false, 624485, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, false, 0xFFFFFFFF, false},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, false, 0, false},  // zero padding beyond 32 bits
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, false, 0xFFFFFFFF, false},  // a 33rd bit
      // GCC's member offset -8 as a 64-bit number.
      {{0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, 0xFFFFFFF8, false},
      {{0x80, 0x80}, false, 0, true},                           // runs off the end
      {{0x7F}, true, 0xFFFFFFFF, false},
      {{0x80, 0x7F}, true, static_cast<uint32_t>(-128), false},
      {{0x6C}, true, static_cast<uint32_t>(-20), false},
      {{0x3F}, true, 63, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0xFFFFFFFF, false},
  };
  for (const LebCase& c : cases) {
    // The cursor's end is the encoding's last byte, so in 80 80 the continuation bit asks for a
    // byte that is not there.
    DwarfCursor cur(c.bytes.data(), c.bytes.data() + c.bytes.size());
    uint32_t v = c.isSigned ? static_cast<uint32_t>(ReadSleb128(cur)) : ReadUleb128(cur);
    EXPECT_EQ(cur.failed, c.fails) << testing::PrintToString(c.bytes);
    if (!c.fails) {
      EXPECT_EQ(v, c.value) << testing::PrintToString(c.bytes);
      // Bytes that add nothing to the low 32 bits must still be consumed, or the next field would
      // be read from the middle of this number.
      EXPECT_TRUE(cur.AtEnd());
    }
  }
}

// Failure is sticky, so a caller can read several fields and test the flag once afterwards.
TEST(Dwarf2Numbers, CursorFailsPastItsEndAndStaysFailed) {
  Bytes b{1, 2, 3};
  DwarfCursor c(b.data(), b.data() + b.size());
  EXPECT_EQ(c.U16(), 0x0201);
  // Two of the three bytes are gone and four are asked for, so the read gives 0 instead of a
  // partial number.
  EXPECT_EQ(c.U32(), 0u);
  EXPECT_TRUE(c.failed);
  // The third byte was not used by a successful read and would fit here, yet a failed cursor goes
  // on giving 0.
  EXPECT_EQ(c.U8(), 0u);
  Bytes text{'a', 'b'};  // no NUL
  DwarfCursor t(text.data(), text.data() + text.size());
  EXPECT_EQ(t.CString(), nullptr);
  EXPECT_TRUE(t.failed);
}

TEST(Dwarf2Forms, ValuesByFormAndUnknownFormsRefused) {
  Bytes b{0x34, 0x12, 0x78, 0x56,  // data4
          0x03, 'x', 'y', 'z',     // block1 of 3
          'n', 0,                  // string
          0x0B, 0x05,              // indirect data1 5
          0x10, 0, 0, 0};          // ref_addr
  // One cursor reads the five values back to back, so a form that takes too many or too few bytes
  // also upsets the values after it.
  DwarfCursor c(b.data(), b.data() + b.size());
  DwarfValue v;
  ASSERT_TRUE(ReadDwarfValue(c, kFormData4, v));
  EXPECT_EQ(v.number, 0x56781234u);
  ASSERT_TRUE(ReadDwarfValue(c, kFormBlock1, v));
  EXPECT_EQ(v.kind, DwarfValue::kBlock);
  // The length is that of the contents; the leading count byte is not part of it.
  EXPECT_EQ(v.length, 3u);
  ASSERT_TRUE(ReadDwarfValue(c, kFormString, v));
  // A string comes back through the block pointer, which the block forms share.
  EXPECT_STREQ(reinterpret_cast<const char*>(v.block), "n");
  // The value's real form stands in the data: 0x0B is read first and names data1, then 0x05 is the
  // value itself.
  ASSERT_TRUE(ReadDwarfValue(c, kFormIndirect, v));
  EXPECT_EQ(v.number, 5u);
  ASSERT_TRUE(ReadDwarfValue(c, kFormRefAddr, v));
  EXPECT_EQ(v.kind, DwarfValue::kReference);
  EXPECT_TRUE(c.AtEnd());
  EXPECT_FALSE(c.failed);

  Bytes none{0};
  DwarfCursor n(none.data(), none.data() + 1);
  EXPECT_FALSE(ReadDwarfValue(n, 0x17, v));  // DW_FORM_sec_offset is not DWARF 2
  Bytes longBlock{0x09, 1, 2};               // block1 claiming 9 bytes
  DwarfCursor l(longBlock.data(), longBlock.data() + longBlock.size());
  // The result is not looked at here; a block reaching past the end has to show in the cursor's
  // flag.
  ReadDwarfValue(l, kFormBlock1, v);
  EXPECT_TRUE(l.failed);
}

TEST(Dwarf2Forms, AbbreviationsIndexedByCodeUntilZeroOrARepeatedCode) {
  Bytes abbrev{
      0xFF,                                            // junk before the unit's offset
      1, 0x11, 1, 0x03, 0x08, 0x11, 0x01, 0, 0,        // 1: compile_unit, children, name string, low_pc
      2, 0x34, 0, 0x03, 0x0E, 0x49, 0x13, 0, 0,        // 2: variable, name strp, type ref4
      2, 0x24, 0, 0, 0,                                // a code not above the previous one
  };
  AbbrevTable t;
  // Indexing starts at offset 1, past the junk byte. The second declaration of code 2 ends the
  // list without making the call fail, and the first one, the variable, stays in force.
  ASSERT_TRUE(t.Index(abbrev.data(), static_cast<uint32_t>(abbrev.size()), 1, false));
  const AbbrevDeclaration* unit = t.Find(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->tag, kTagCompileUnit);
  EXPECT_TRUE(unit->hasChildren);
  // The 0, 0 pair closes the attribute list and is not counted as a specification.
  ASSERT_EQ(unit->specCount, 2u);
  EXPECT_EQ(t.Specs(*unit)[1].form, kFormAddr);
  ASSERT_NE(t.Find(2), nullptr);
  EXPECT_EQ(t.Find(2)->tag, kTagVariable);
  EXPECT_EQ(t.Find(3), nullptr);
  // A code far above the declared ones must give null too, since codes come straight from the
  // file's entries.
  EXPECT_EQ(t.Find(99999), nullptr);

  // The table is 24 bytes long, so offset 200 lies outside it.
  EXPECT_FALSE(t.Index(abbrev.data(), static_cast<uint32_t>(abbrev.size()), 200, false));
  Bytes cut{1, 0x11, 1, 0x03};  // a declaration cut short
  EXPECT_FALSE(t.Index(cut.data(), 4, 0, false));
}

TEST(Dwarf2Location, ExpressionsMapToScopeKinds) {
  struct Case {
    Bytes expression;
    uint16_t kind;
    // What the value means depends on the kind: an address for 3, an offset for 4, a register
    // number for 5.
    uint32_t value;
    // Register number plus one, so that 0 can mean no base register: DW_OP_breg3 gives 4.
    uint32_t baseRegister;
    // Set while the offset still counts from the function's frame base; ApplyFrameBase later turns
    // it into an offset from a register.
    bool frameRelative;
  };
  const Case cases[] = {
      {{0x03, 0xAC, 0x03, 0x10, 0x00}, 3, 0x1003AC, 0, false},    // DW_OP_addr
      {{0x91, 0x78}, 4, static_cast<uint32_t>(-8), 0, true},      // DW_OP_fbreg -8
      {{0x73, 0x04}, 4, 4, 4, false},                             // DW_OP_breg3 +4
      {{0x5A}, 5, 10, 0, false},                                  // DW_OP_reg10
      {{0x90, 0x21}, 5, 33, 0, false},                            // DW_OP_regx 33
      {{0x23, 0x0C}, 4, 12, 0, false},                            // DW_OP_plus_uconst 12
      {{0x96, 0x5B}, 5, 11, 0, false},                            // DW_OP_nop stepped over
  };
  for (const Case& c : cases) {
    DwarfLocation l;
    ASSERT_TRUE(ReadLocationExpression(c.expression.data(), static_cast<uint32_t>(c.expression.size()), l))
        << testing::PrintToString(c.expression);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.value, c.value);
    EXPECT_EQ(l.baseRegister, c.baseRegister);
    EXPECT_EQ(l.frameRelative, c.frameRelative);
  }
  DwarfLocation l;
  // DW_OP_const1u yields a value and not a place, DW_OP_bregx is not supported, and the address
  // has one byte of its four.
  const Bytes refused[] = {{0x08, 0x01}, {0x92, 0x01, 0x00}, {0x03, 0x01}};  // const1u, bregx, cut addr
  for (const Bytes& e : refused)
    EXPECT_FALSE(ReadLocationExpression(e.data(), static_cast<uint32_t>(e.size()), l));
}

// walk()'s local in wt2-o1.elf: an empty piece, r6, r7 and another empty piece; each part keeps
// its own place, and the variable's own place is none.
TEST(Dwarf2Location, PiecesKeepEachPartsPlace) {
  // DW_OP_piece (0x93) closes the part described just before it, here with size 4. With nothing
  // before it, as at the start and the end, the part has a size but no place. 0x56 and 0x57 are
  // registers 6 and 7, and 0x91 0x78 is fbreg -8.
  const Bytes expression{0x93, 0x04, 0x56, 0x93, 0x04, 0x57, 0x93, 0x04, 0x91, 0x78, 0x93, 0x04, 0x93, 0x04};
  DwarfLocation l;
  ASSERT_TRUE(ReadLocationExpression(expression.data(), static_cast<uint32_t>(expression.size()), l));
  EXPECT_EQ(l.kind, kLocationInPieces);
  ASSERT_EQ(l.pieces.size(), 5u);
  EXPECT_FALSE(l.pieces[0].placed);
  EXPECT_TRUE(l.pieces[1].placed);
  EXPECT_EQ(l.pieces[1].place.kind, 5);
  EXPECT_EQ(l.pieces[1].place.value, 6u);
  EXPECT_EQ(l.pieces[2].place.value, 7u);
  EXPECT_TRUE(l.pieces[3].place.frameRelative);  // DW_OP_fbreg -8, rebased with the frame base
  EXPECT_FALSE(l.pieces[4].placed);
  // A known base of r29 + 16, the register again stored plus one. The fourth piece at fbreg -8
  // therefore lands at r29 + 8.
  FrameBase base{true, 30, 16};
  DwarfLocation rebased = ApplyFrameBase(l, base);
  EXPECT_EQ(rebased.pieces[3].place.baseRegister, 30u);
  EXPECT_EQ(rebased.pieces[3].place.value, 8u);
  // Parts without a place keep their size as well, since it fixes where the following parts lie in
  // the variable.
  for (const LocationPiece& p : rebased.pieces) EXPECT_EQ(p.size, 4u);
}

// walk() in dbg.elf: frame base list sp+0, sp+8, sp+20, then r29+20; locals at fbreg -20 / -12.
TEST(Dwarf2Location, FrameBaseRebasesFbregOntoItsRegister) {
  // An entry is a 4-byte begin, a 4-byte end, a 2-byte expression length and the expression; a
  // pair of zeros ends the list. Begin and end count from the base address passed to the reader,
  // so with 0x100020 the last range 0x82 to 0xF0 becomes 0x1000A2 to 0x100110.
  Bytes loc{
      0x74, 0, 0, 0, 0x76, 0, 0, 0, 2, 0, 0x73, 0x00,  // [base+0x74, +0x76) breg3 0
      0x76, 0, 0, 0, 0x80, 0, 0, 0, 2, 0, 0x73, 0x08,
      0x80, 0, 0, 0, 0x82, 0, 0, 0, 2, 0, 0x73, 0x14,
      0x82, 0, 0, 0, 0xF0, 0, 0, 0, 2, 0, 0x8D, 0x14,  // breg29 20
      0, 0, 0, 0, 0, 0, 0, 0,
  };
  std::vector<LocationListEntry> list;
  ASSERT_TRUE(ReadLocationList(loc.data(), static_cast<uint32_t>(loc.size()), 0, 0x100020, list));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].begin, 0x1000A2u);
  EXPECT_EQ(list[3].end, 0x100110u);
  // 0x8D is DW_OP_breg29, stored as 30, and its operand 0x14 is the offset 20.
  FrameBase base = FrameBaseFromLocation(list[3].location);
  ASSERT_TRUE(base.known);
  EXPECT_EQ(base.baseRegister, 30u);
  EXPECT_EQ(base.offset, 20);

  DwarfLocation depth;
  const uint8_t fbreg[] = {0x91, 0x6C};
  ASSERT_TRUE(ReadLocationExpression(fbreg, 2, depth));
  // 0x6C is -20 as a signed number, and -20 + 20 puts the variable at r29 + 0.
  DwarfLocation rebased = ApplyFrameBase(depth, base);
  EXPECT_EQ(rebased.kind, 4);
  EXPECT_EQ(rebased.baseRegister, 30u);
  EXPECT_EQ(rebased.value, 0u);
  // A frame base that is not a register plus an offset leaves fbreg as it was.
  EXPECT_EQ(ApplyFrameBase(depth, FrameBase{}).baseRegister, 0u);

  // A list cut short, or pointing past its section, is refused.
  EXPECT_FALSE(ReadLocationList(loc.data(), 30, 0, 0, list));
  // The list's offset is checked against the section's 56 bytes before an entry is read.
  EXPECT_FALSE(ReadLocationList(loc.data(), static_cast<uint32_t>(loc.size()), 4000, 0, list));
}

TEST(Dwarf2Location, KeptListsAnswerByProgramCounter) {
  // The lists are kept in state shared by the whole process, so the test clears them before use
  // and again at its end.
  ClearVariableLocationLists();
  std::vector<LocationListEntry> by(2);
  by[0] = {0x100146, 0x10015A, {{5, 7, 0, false}, {}}};
  by[1] = {0x10015A, 0x100174, {{5, 11, 0, false}, {}}};
  KeepVariableLocationList(40, by);
  DwarfLocation l;
  EXPECT_EQ(FindVariableLocationAt(40, 0x100150, l), VariableLocationAt::kFound);
  EXPECT_EQ(l.value, 7u);
  // Ranges include their begin and exclude their end: 0x10015A ends the first range and already
  // belongs to the second.
  EXPECT_EQ(FindVariableLocationAt(40, 0x10015A, l), VariableLocationAt::kFound);
  EXPECT_EQ(l.value, 11u);
  // A kept list that does not cover the address answers differently from a variable without a
  // list, so a caller can tell "no place here" from "no list to consult".
  EXPECT_EQ(FindVariableLocationAt(40, 0x100174, l), VariableLocationAt::kNotAvailable);
  EXPECT_EQ(FindVariableLocationAt(41, 0x100150, l), VariableLocationAt::kNoList);
  ClearVariableLocationLists();
  EXPECT_EQ(FindVariableLocationAt(40, 0x100150, l), VariableLocationAt::kNoList);
}

// The 0 introduces an extended opcode, 5 is the length of what follows (opcode 2 and four address
// bytes), and the address is little-endian.
const Bytes kSetAddress = {0, 5, 2, 0x20, 0x00, 0x10, 0x00};  // DW_LNE_set_address 0x100020
const Bytes kEndSequence = {0, 1, 1};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Row {
  uint32_t address, line, file;
  bool isStmt;
};

// Leaves out the rows that close a sequence, so the expected tables list just the rows that give
// an address its line.
std::vector<Row> Rows(const LineProgram& p) {
  std::vector<Row> rows;
  for (const LineRow& r : p.rows)
    if (!r.endSequence) rows.push_back({r.address, r.line, r.file, r.isStmt});
  return rows;
}

bool operator==(const Row& a, const Row& b) {
  return a.address == b.address && a.line == b.line && a.file == b.file && a.isStmt == b.isStmt;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace; a
// mismatch then prints readable rows instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
  *os << std::hex << r.address << std::dec << ":" << r.line << " f" << r.file << (r.isStmt ? "" : " !stmt");
}

// The same rows from opcode base 10 (version 2) and 13 (GCC's), where the base moves the special
// opcodes and opcodes 10 to 12 are skipped by their operand counts.
TEST(Dwarf2LineProgram, OpcodeBaseMovesSpecialOpcodesAndNewerStandardOpcodesAreSkipped) {
  const Bytes counts10{0, 1, 1, 1, 1, 0, 0, 0, 1};
  // The three added counts belong to opcodes 10 to 12; opcode 12 takes one operand.
  const Bytes counts13{0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
  // Special opcode for line +2, address +4: (2 - -5) + 14 * 4 + base.
  auto special = [](uint8_t base, int line, int address) {
    // With base 10, line +2 and address +4 give 7 + 56 + 10 = 73; with base 13 the same step is
    // 76.
    return static_cast<uint8_t>((line + 5) + 14 * address + base);
  };
  Bytes p10 = Concat({kSetAddress, {0x03, 0x17}, {0x01}, {special(10, 2, 4)}, {0x04, 0x02},
                      {special(10, 1, 6)}, {0x06}, {special(10, 1, 2)}, kEndSequence});
  // The operand 0x81 0x01 of opcode 12 is a single LEB128 number of two bytes. Skipping one byte
  // per operand would run the 0x01 as a copy and add a row.
  Bytes p13 = Concat({kSetAddress, {0x03, 0x17}, {0x0A}, {0x01}, {0x0C, 0x81, 0x01},
                      {special(13, 2, 4)}, {0x04, 0x02}, {0x0B}, {special(13, 1, 6)}, {0x06},
                      {special(13, 1, 2)}, kEndSequence});
  const std::vector<Row> expected{{0x100020, 24, 1, true}, {0x100024, 26, 1, true},
                                  {0x10002A, 27, 2, true}, {0x10002C, 28, 2, false}};
  for (auto [version, base, program, counts] :
       {std::tuple{2, 10, p10, counts10}, std::tuple{3, 13, p13, counts13}}) {
    Bytes bytes = LineProgramBytes(static_cast<uint16_t>(version), static_cast<uint8_t>(base), counts, program);
    LineProgram out;
    uint32_t next = DecodeLineProgram(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, false, out);
    EXPECT_EQ(next, bytes.size()) << "base " << base;
    EXPECT_EQ(Rows(out), expected) << "base " << base;
    ASSERT_EQ(out.files.size(), 2u);
    // File numbers in the program start at 1, so file 2 is the element at index 1.
    EXPECT_STREQ(out.files[1].name, "b.h");
  }
}

TEST(Dwarf2LineProgram, SequenceAtAddressZeroIsMarkedOnlyWhenAsked) {
  const Bytes counts{0, 1, 1, 1, 1, 0, 0, 0, 1};
  Bytes program = Concat({{0, 5, 2, 0, 0, 0, 0}, {0x01}, kEndSequence, kSetAddress, {0x01}, kEndSequence});
  Bytes bytes = LineProgramBytes(2, 10, counts, program);
  for (bool ignore : {false, true}) {
    LineProgram out;
    ASSERT_NE(DecodeLineProgram(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, ignore, out), 0u);
    // Both settings give four rows, a line row and an end row per sequence: ignoring a sequence
    // marks its rows and does not remove them.
    ASSERT_EQ(out.rows.size(), 4u);
    EXPECT_EQ(out.rows[0].sequenceIgnored, ignore);
    EXPECT_FALSE(out.rows[2].sequenceIgnored);
  }
}

// A program that cannot be read comes back without rows, its length saying where the next one
// starts; only a length past the section stops the reading.
TEST(Dwarf2LineProgram, MalformedProgramsLoseTheirRowsOrStopAtALengthPastTheSection) {
  const Bytes counts{0, 1, 1, 1, 1, 0, 0, 0, 1};
  const Bytes good = Concat({kSetAddress, {0x01}, kEndSequence});
  struct Case {
    const char* what;
    Bytes bytes;
    // When set, the decoder returns 0, which ends the reading; otherwise it returns the offset
    // just past this program.
    bool stops;
  };
  Bytes truncated = LineProgramBytes(2, 10, counts, good);
  // The unit length still counts the three lost bytes, so it now points past the section and this
  // case stops the reading too.
  truncated.resize(truncated.size() - 3);
  Bytes lengthTooLong = LineProgramBytes(2, 10, counts, good);
  // Byte 1 is the second byte of the little-endian unit length, which makes it at least 0x4000,
  // far more than the bytes present.
  lengthTooLong[1] = 0x40;
  Bytes headerTooLong = LineProgramBytes(2, 10, counts, good);
  // The header length begins at byte 6, after the 4-byte unit length and the 2-byte version. The
  // unit length stays right, so the next program can still be found.
  headerTooLong[7] = 0x40;
  Bytes filesWithoutEnd = LineProgramBytes(2, 10, counts, good);
  filesWithoutEnd[6] -= 1;  // the header ends before the file table's closing 0
  const Case cases[] = {
      {"version 4", LineProgramBytes(4, 10, counts, good), false},
      {"version 5", LineProgramBytes(5, 10, counts, good), false},
      {"line range 0", LineProgramBytes(2, 10, counts, good, -5, 0), false},
      {"opcode base 0", LineProgramBytes(2, 0, {}, good), false},
      {"header length past the program", headerTooLong, false},
      {"file table without its end", filesWithoutEnd, false},
      {"file index past the table", LineProgramBytes(2, 10, counts, Concat({kSetAddress, {0x04, 0x07, 0x01}})), false},
      {"extended opcode past the end", LineProgramBytes(2, 10, counts, {0, 0x30, 2}), false},
      {"unit length past the section", lengthTooLong, true},
      {"truncated", truncated, true},
  };
  for (const Case& c : cases) {
    LineProgram out;
    uint32_t next = DecodeLineProgram(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 0, false, out);
    EXPECT_EQ(next, c.stops ? 0u : c.bytes.size()) << c.what;
    EXPECT_TRUE(out.rows.empty()) << c.what;
    // The file table goes too, even where it was read without trouble, as with the bad file index.
    EXPECT_TRUE(out.files.empty()) << c.what;
  }
}

}  // namespace
