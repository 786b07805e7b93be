// Every row of both instruction tables against the exact text it prints.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "codeview/number_text.h"
#include "disassemble_helpers.h"

namespace {

// R1, R2 and R3 shift a register number to its field: R1 to bits 0-4 of the first halfword, R2 to
// bits 11-15 of it, R3 to bits 11-15 of the second. The number must stay below 32, since R2(32)
// would be 0x10000, which the cast cuts to 0.
constexpr uint16_t R1(unsigned n) { return static_cast<uint16_t>(n); }
constexpr uint16_t R2(unsigned n) { return static_cast<uint16_t>(n << 11); }
constexpr uint16_t R3(unsigned n) { return static_cast<uint16_t>(n << 11); }

enum Table { kE, kB };  // V850E rows, base rows

// One encoding with its expected output. A row that also tests the second halfword needs at least
// two words here, because the test then reads words[1] directly.
struct RowCase {
    Table table;
    int row;  // 1-based row of the table the encoding is meant to exercise
    // At most four are used, and DisassembleWords fills the rest with zeros.
    std::vector<uint16_t> words;
    const char* text;
    // Counted in halfwords, not bytes: PREPARE with a 32-bit immediate gives 4.
    int length;
};

// PC-relative operands print as absolute targets, so the branch, JR and JARL texts below depend on
// this value. BR with displacement -10 hex prints FF0.
constexpr uint32_t kAt = 0x1000;

// Several cases sit at the edge of a field. BR 0xFD85 has 1F in bits 11-15 and 0 in bits 4-6, so
// its displacement is 1F0, which is -10 as a 9-bit signed number. MUL's immediate joins F from the
// second halfword to 1 from the first, giving 1E1, or -1F when signed. LD.W and ST.W carry a set
// bit 0 in the second halfword that is no part of the displacement, so 0xFFFD prints -4. Row pairs
// such as 29 and 30 take the same words and so expect the same text.
const RowCase kRowCases[] = {
    {kE, 1, {0x0200 | 5}, "CALLT\t5", 1},
    {kE, 1, {0x0200 | 0x3F}, "CALLT\t3F", 1},
    {kE, 2, {0x0640 | 3 << 1 | 1, 0xFFE0}, "DISPOSE\t3,FFF", 2},
    {kE, 3, {0x0640 | 3 << 1, 0x0020 | 31}, "DISPOSE\t3,1,r31", 2},
    {kE, 4, {0x0040 | 5}, "SWITCH\tr5", 1},
    {kE, 5, {0x00A0 | 6}, "SXB\tr6", 1},
    {kE, 6, {0x00E0 | 7}, "SXH\tr7", 1},
    {kE, 7, {0x0080 | 8}, "ZXB\tr8", 1},
    {kE, 8, {0x00C0 | 9}, "ZXH\tr9", 1},
    {kE, 9, {R2(5) | 0x07E0, R3(6) | 0x0342}, "BSH\tr5,r6", 2},
    {kE, 10, {R2(5) | 0x07E0, R3(6) | 0x0340}, "BSW\tr5,r6", 2},
    {kE, 11, {R2(5) | 0x07E0, R3(6) | 0x0344}, "HSW\tr5,r6", 2},
    {kE, 12, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0320 | 2 << 1}, "CMOVE\tr1,r2,r3", 2},
    {kE, 12, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0320 | 5 << 1}, "CMOV\tr1,r2,r3", 2},
    {kE, 13, {R2(2) | 0x07E0 | 0x1F, R3(3) | 0x0300 | 10 << 1}, "CMOVNE\t-1,r2,r3", 2},
    {kE, 14, {0x07E0, 0x0144}, "CTRET", 2},
    {kE, 15, {0x07E0, 0x0146}, "DBRET", 2},
    {kE, 16, {0xF840}, "DBTRAP", 1},
    {kE, 17, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x02C0}, "DIV\tr1,r2,r3", 2},
    {kE, 18, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0280}, "DIVH\tr1,r2,r3", 2},
    {kE, 19, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0282}, "DIVHU\tr1,r2,r3", 2},
    {kE, 20, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x02C2}, "DIVU\tr1,r2,r3", 2},
    {kE, 21, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0220}, "MUL\tr1,r2,r3", 2},
    {kE, 22, {R2(2) | 0x07E0 | R1(1), R3(3) | 0x0222}, "MULU\tr1,r2,r3", 2},
    {kE, 23, {R2(2) | 0x07E0 | 1, R3(3) | 0x0240 | 0xF << 2}, "MUL\t-1F,r2,r3", 2},
    {kE, 23, {R2(2) | 0x07E0 | 0x1F, R3(3) | 0x0240 | 0x7 << 2}, "MUL\tFF,r2,r3", 2},
    // MULU's 9-bit immediate is zero-extended by the CPU.
    {kE, 24, {R2(2) | 0x07E0 | 1, R3(3) | 0x0242 | 0xF << 2}, "MULU\t1E1,r2,r3", 2},
    {kE, 25, {R2(4) | 0x07E0 | 2, 0x0200}, "SASFE\tr4", 2},
    {kE, 26, {R2(2) | 0x07E0 | R1(1), 0x00E4}, "CLR1\tr2,[r1]", 2},
    {kE, 27, {R2(2) | 0x07E0 | R1(1), 0x00E2}, "NOT1\tr2,[r1]", 2},
    {kE, 28, {R2(2) | 0x07E0 | R1(1), 0x00E0}, "SET1\tr2,[r1]", 2},
    {kE, 29, {R2(2) | 0x07E0 | R1(1), 0x00E6}, "TST1\tr2,[r1]", 2},
    {kE, 30, {0x0780 | 4 << 1, 0x0020 | 0x01}, "PREPARE\t1,4", 2},
    {kE, 30, {0x0780 | 0x1F << 1 | 1, 0xFFE0 | 0x01}, "PREPARE\tFFF,1F", 2},
    {kE, 31, {0x0780 | 4 << 1, 0x0020 | 0x03}, "PREPARE\t1,4,r3", 2},
    {kE, 32, {0x0780 | 4 << 1, 0x0020 | 0x0B, 0x8000}, "PREPARE\t1,4,-8000", 3},
    {kE, 32, {0x0780 | 4 << 1, 0x0020 | 0x0B, 0x7FFF}, "PREPARE\t1,4,7FFF", 3},
    {kE, 32, {0x0780 | 4 << 1, 0x0020 | 0x13, 0x1234}, "PREPARE\t1,4,12340000", 3},
    {kE, 32, {0x0780 | 4 << 1, 0x0020 | 0x1B, 0x5678, 0x1234}, "PREPARE\t1,4,12345678", 4},
    {kE, 33, {R2(2) | 0x0780 | 0x20 | R1(1), 0x0011}, "LD.BU\t11[r1],r2", 2},
    {kE, 33, {R2(2) | 0x0780 | R1(1), 0xFFF1}, "LD.BU\t-10[r1],r2", 2},
    {kE, 34, {R2(2) | 0x07E0 | R1(1), 0x0021}, "LD.HU\t20[r1],r2", 2},
    // All ones is LD.HU -2[lp], lp for the CPU, not an undefined instruction.
    {kE, 34, {0xFFFF, 0xFFFF}, "LD.HU\t-2[r31],r31", 2},
    {kE, 35, {R2(2) | 0x0060 | 0xF}, "SLD.BU\tF[r30],r2", 1},
    {kE, 36, {R2(2) | 0x0070 | 0xF}, "SLD.HU\t1E[r30],r2", 1},

    {kB, 1, {0x0000}, "NOP", 1},
    {kB, 2, {R2(2) | R1(1)}, "MOV\tr1,r2", 1},
    {kB, 3, {R2(2) | 0x01C0 | R1(1)}, "ADD\tr1,r2", 1},
    {kB, 4, {R2(2) | 0x01A0 | R1(1)}, "SUB\tr1,r2", 1},
    {kB, 5, {R2(2) | 0x0180 | R1(1)}, "SUBR\tr1,r2", 1},
    {kB, 6, {R2(2) | 0x01E0 | R1(1)}, "CMP\tr1,r2", 1},
    {kB, 7, {R2(2) | 0x0100 | R1(1)}, "OR\tr1,r2", 1},
    {kB, 8, {R2(2) | 0x0140 | R1(1)}, "AND\tr1,r2", 1},
    {kB, 9, {R2(2) | 0x0120 | R1(1)}, "XOR\tr1,r2", 1},
    {kB, 10, {R2(2) | 0x0020 | R1(1)}, "NOT\tr1,r2", 1},
    {kB, 11, {R2(2) | 0x00C0 | R1(1)}, "SATADD\tr1,r2", 1},
    {kB, 12, {R2(2) | 0x00A0 | R1(1)}, "SATSUB\tr1,r2", 1},
    {kB, 13, {R2(2) | 0x0080 | R1(1)}, "SATSUBR\tr1,r2", 1},
    {kB, 14, {R2(2) | 0x0160 | R1(1)}, "TST\tr1,r2", 1},
    {kB, 15, {R2(2) | 0x00E0 | R1(1)}, "MULH\tr1,r2", 1},
    {kB, 16, {R2(2) | 0x0040 | R1(1)}, "DIVH\tr1,r2", 1},
    {kB, 17, {R2(2) | 0x07E0 | R1(1), 0x00C0}, "SHL\tr1,r2", 2},
    {kB, 18, {R2(2) | 0x07E0 | R1(1), 0x0080}, "SHR\tr1,r2", 2},
    {kB, 19, {R2(2) | 0x07E0 | R1(1), 0x00A0}, "SAR\tr1,r2", 2},
    {kB, 20, {R2(2) | 0x0620 | R1(1), 0x8000}, "MOVEA\t-8000,r1,r2", 2},
    {kB, 20, {0x0625, 0x1234, 0x5678}, "MOV\t56781234,r5", 3},
    {kB, 21, {R2(2) | 0x0600 | R1(1), 0xFFFF}, "ADDI\t-1,r1,r2", 2},
    {kB, 22, {R2(2) | 0x0680 | R1(1), 0xFFFF}, "ORI\tFFFF,r1,r2", 2},
    {kB, 23, {R2(2) | 0x06C0 | R1(1), 0x8000}, "ANDI\t8000,r1,r2", 2},
    {kB, 24, {R2(2) | 0x06A0 | R1(1), 0x1234}, "XORI\t1234,r1,r2", 2},
    {kB, 25, {R2(2) | 0x0640 | R1(1), 0xFFFF}, "MOVHI\tFFFF,r1,r2", 2},
    // MULHI is a signed multiply: its immediate is sign-extended.
    {kB, 26, {R2(2) | 0x06E0 | R1(1), 0x8000}, "MULHI\t-8000,r1,r2", 2},
    {kB, 27, {R2(2) | 0x0660 | R1(1), 0x8000}, "SATSUBI\t-8000,r1,r2", 2},
    // Bcond: disp9 bits 4-8 sit in hw1 bits 11-15, bits 1-3 in bits 4-6.
    {kB, 28, {0x0800 | 0x0580}, "BV\t1010", 1},
    {kB, 29, {0x0800 | 0x0581}, "BC\t1010", 1},
    {kB, 30, {0x0800 | 0x0581}, "BC\t1010", 1},
    {kB, 31, {0x0800 | 0x0582}, "BZ\t1010", 1},
    {kB, 32, {0x0800 | 0x0582}, "BZ\t1010", 1},
    {kB, 33, {0x0800 | 0x0583}, "BNH\t1010", 1},
    {kB, 34, {0x0800 | 0x0584}, "BN\t1010", 1},
    {kB, 35, {0x0800 | 0x0585}, "BR\t1010", 1},
    {kB, 35, {0xFD85}, "BR\tFF0", 1},
    {kB, 35, {0x8585}, "BR\tF00", 1},
    {kB, 36, {0x0020 | 0x0586}, "BLT\t1004", 1},
    {kB, 37, {0x0800 | 0x0587}, "BLE\t1010", 1},
    {kB, 38, {0x0800 | 0x0588}, "BNV\t1010", 1},
    {kB, 39, {0x0800 | 0x0589}, "BNC\t1010", 1},
    {kB, 40, {0x0800 | 0x0589}, "BNC\t1010", 1},
    {kB, 41, {0x0800 | 0x058A}, "BNZ\t1010", 1},
    {kB, 42, {0x0800 | 0x058A}, "BNZ\t1010", 1},
    {kB, 43, {0x0800 | 0x058B}, "BH\t1010", 1},
    {kB, 44, {0x0800 | 0x058C}, "BP\t1010", 1},
    {kB, 45, {0x0800 | 0x058D}, "BSA\t1010", 1},
    {kB, 46, {0x0800 | 0x058E}, "BGE\t1010", 1},
    {kB, 47, {0x7870 | 0x058F}, "BGT\t10FE", 1},
    {kB, 48, {R2(2) | 0x0200 | 0x10}, "MOV\t-10,r2", 1},
    {kB, 49, {R2(2) | 0x0240 | 0x0F}, "ADD\tF,r2", 1},
    {kB, 50, {R2(2) | 0x0260 | 0x1F}, "CMP\t-1,r2", 1},
    {kB, 51, {R2(2) | 0x02C0 | 0x1F}, "SHL\t1F,r2", 1},
    {kB, 52, {R2(2) | 0x0280 | 0x10}, "SHR\t10,r2", 1},
    {kB, 53, {R2(2) | 0x02A0 | 0x01}, "SAR\t1,r2", 1},
    {kB, 54, {R2(2) | 0x02E0 | 0x1E}, "MULH\t-2,r2", 1},
    {kB, 55, {R2(2) | 0x0220 | 0x05}, "SATADD\t5,r2", 1},
    {kB, 56, {R2(2) | 0x07E0 | 1, 0x0000}, "SETFL\tr2", 2},
    {kB, 56, {R2(2) | 0x07E0 | 5, 0x0000}, "SETF\tr2", 2},
    {kB, 56, {R2(2) | 0x07E0 | 9, 0x0000}, "SETFNL\tr2", 2},
    {kB, 57, {0x87C0 | 3 << 11 | R1(1), 0xFFFC}, "CLR1\t3,-4[r1]", 2},
    {kB, 58, {0x47C0 | 7 << 11 | R1(1), 0x0010}, "NOT1\t7,10[r1]", 2},
    {kB, 59, {0x07C0 | 0 << 11 | R1(1), 0x7FFF}, "SET1\t0,7FFF[r1]", 2},
    {kB, 60, {0xC7C0 | 5 << 11 | R1(1), 0x8000}, "TST1\t5,-8000[r1]", 2},
    {kB, 61, {0x07E0, 0x0160}, "DI", 2},
    {kB, 62, {0x87E0, 0x0160}, "EI", 2},
    {kB, 63, {0x07E0, 0x0120}, "HALT", 2},
    {kB, 64, {0x07E0, 0x0140}, "RETI", 2},
    {kB, 65, {0x0780 | 0x3F, 0xFFFE}, "JR\tFFE", 2},
    {kB, 65, {0x0780 | 0x20, 0x0000}, "JR\tFFE01000", 2},
    {kB, 66, {R2(31) | 0x0780 | 0x01, 0x0000}, "JARL\t11000,r31", 2},
    {kB, 66, {R2(31) | 0x0780 | 0x3F, 0xE000}, "JARL\tFFFFF000,r31", 2},
    {kB, 67, {0x0060 | 31}, "JMP\t[r31]", 1},
    {kB, 68, {R2(2) | 0x0300 | 0x7F}, "SLD.B\t7F[r30],r2", 1},
    {kB, 69, {R2(2) | 0x0400 | 0x7F}, "SLD.H\tFE[r30],r2", 1},
    {kB, 70, {R2(2) | 0x0500 | 0x7E}, "SLD.W\tFC[r30],r2", 1},
    {kB, 71, {R2(2) | 0x0380 | 0x7F}, "SST.B\tr2,7F[r30]", 1},
    {kB, 72, {R2(2) | 0x0480 | 0x01}, "SST.H\tr2,2[r30]", 1},
    {kB, 73, {R2(2) | 0x0501 | 0x7E}, "SST.W\tr2,FC[r30]", 1},
    {kB, 74, {R2(2) | 0x0700 | R1(1), 0xFFFF}, "LD.B\t-1[r1],r2", 2},
    {kB, 75, {R2(2) | 0x0720 | R1(1), 0x0010}, "LD.H\t10[r1],r2", 2},
    {kB, 76, {R2(2) | 0x0720 | R1(1), 0xFFFD}, "LD.W\t-4[r1],r2", 2},
    {kB, 77, {R2(2) | 0x0740 | R1(1), 0x8000}, "ST.B\tr2,-8000[r1]", 2},
    {kB, 78, {R2(2) | 0x0760 | R1(1), 0x0002}, "ST.H\tr2,2[r1]", 2},
    {kB, 79, {R2(2) | 0x0760 | R1(1), 0x0005}, "ST.W\tr2,4[r1]", 2},
    {kB, 80, {R2(5) | 0x07E0 | R1(2), 0x0020}, "LDSR\tr2,PSW", 2},
    {kB, 80, {R2(7) | 0x07E0 | R1(2), 0x0020}, "LDSR\tr2,", 2},
    {kB, 81, {R2(2) | 0x07E0 | 20, 0x0040}, "STSR\tCTBP,r2", 2},
    {kB, 82, {0x07E0 | 0x1F, 0x0100}, "TRAP\t1F", 2},
};

// The span starts at 0 while RowCase counts rows from 1, so callers must convert.
std::span<const MnemonicRow> RowsOf(Table t) { return t == kE ? V850ERows() : BaseRows(); }

// Checks each case in two stages: first that its words fit the row it names, then that
// disassembling them gives the text, length and branch kind. Without the first stage a case could
// pass through some other row and still count as cover for its own.
TEST(DisassemblerRows, EachCasePrintsItsText)
{
    // The ASSERT checks end the whole loop at the first misfiled case, while the EXPECT checks let
    // the remaining cases run.
    for (const RowCase& c : kRowCases) {
        // The reference is to the table's own element; the temporary span owns nothing, so it may
        // go away.
        const MnemonicRow& row = RowsOf(c.table)[c.row - 1];
        // All cases fail on the same source lines, so the trace is what tells them apart. The
        // row's name is used only here, as the printed mnemonic can differ from it: row 56 expects
        // SETFL, SETF and SETFNL.
        SCOPED_TRACE(std::string(c.table == kE ? "V850E row " : "base row ") +
                     std::to_string(c.row) + " " + row.name);
        // The encoding must really be one of the row's.
        ASSERT_EQ(c.words[0] & row.mask, row.pattern & row.mask);
        // A zero mask2 means the row does not look at the second halfword, and one-halfword cases
        // have none to read. Here pattern2 is compared without masking, so it must hold no bits
        // outside mask2.
        if (row.mask2 != 0) {
            ASSERT_EQ(c.words[1] & row.mask2, row.pattern2);
        }

        // Besides the returned text and length, this call leaves its result in gInstruction, which
        // the next call overwrites, so the branch kind is checked within the same pass.
        Disassembled d = DisassembleWords(kAt, c.words);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(gInstruction.branchKind, row.kind);
    }
}

// Guards the case list itself: the loop runs up to the real size of each table, so a row added
// without a case fails here by number. It relies on the row numbers in the cases, which
// EachCasePrintsItsText verifies.
TEST(DisassemblerRows, EveryRowHasACase)
{
    for (Table t : {kE, kB}) {
        // A set, because a row may have several cases, as row 32 of the V850E table does with its
        // four PREPARE immediates.
        std::set<int> covered;
        for (const RowCase& c : kRowCases)
            if (c.table == t) covered.insert(c.row);
        // The cast keeps the comparison between signed values, matching the 1-based int rows
        // stored in the set.
        for (int row = 1; row <= static_cast<int>(RowsOf(t).size()); ++row)
            EXPECT_TRUE(covered.count(row)) << (t == kE ? "V850E" : "base") << " row " << row;
    }
}

// Words that match no row must give a fixed text and a length of one halfword, even when a second
// halfword was supplied, so that a listing can go on at the very next halfword.
TEST(DisassemblerRows, UndefinedEncodingsPrintQuestionMarks)
{
    const std::vector<uint16_t> undefined[] = {
        {0x07E0, 0x0002},         // format IX with an unknown sub-opcode
        {0xFFE0, 0x0160},         // DI with reg2 set
        {0x0300 | 0x10, 0x0000},  // SLD.B into r0
        {0x0400, 0x0100},         // SLD.H into r0 followed by what looks like TRAP's second half
        {R2(3) | 0x07E0, 0x0360}, // an unused format XI sub-opcode
    };
    for (const auto& w : undefined) {
        Disassembled d = DisassembleWords(kAt, w);
        // The text is the same for all of these, so the message adds the first two halfwords in
        // hex; every entry must therefore have two.
        EXPECT_EQ(d.text, "????") << std::hex << w[0] << " " << w[1];
        EXPECT_EQ(d.length, 1);
        // The kind must be None here too, or a reader of the shared state would take undefined
        // words for a branch.
        EXPECT_EQ(gInstruction.branchKind, BranchKind::None);
    }
}

// The target is kept as an absolute address, not a displacement: 2000 - 10 = 1FF0 for BR, and 2000
// + 100 = 2100 for JARL. Each check must follow its own call, since the second one replaces the
// target.
TEST(DisassemblerRows, BranchTargetIsRemembered)
{
    DisassembleWords(0x2000, {0xFD85});
    EXPECT_EQ(gInstruction.branchTarget, 0x1FF0u);
    DisassembleWords(0x2000, {R2(31) | 0x0780, 0x0100});
    EXPECT_EQ(gInstruction.branchTarget, 0x2100u);
}

// Both parsers must accept a name only when it ends at the end of the text or at a delimiter, and
// they ignore case.
TEST(DisassemblerRows, ConditionAndAliasNames)
{
    // The codes equal the low four bits of the Bcond encodings: GT is 15 as in 0x058F. Synonyms
    // share a code, as L and C do. NX must give 0xFFFF instead of stopping at N, which alone is 4.
    struct { const char* text; uint16_t code; } names[] = {
        {"GT", 15}, {"ge r5", 14}, {"NL,", 9}, {"N\t", 4}, {"NE", 10}, {"L", 1}, {"C", 1},
        {"Z r1", 2}, {"SA", 13}, {"NX", 0xFFFF}, {"T", 0xFFFF}, {"GTX", 0xFFFF},
    };
    for (auto& n : names) EXPECT_EQ(ParseConditionName(n.text), n.code) << n.text;

    // The result is the register number, or -1 for no alias. Numbered names such as r3 are not
    // aliases and give -1 as well.
    EXPECT_EQ(ParseRegisterAlias("sp"), 3);
    EXPECT_EQ(ParseRegisterAlias("GP,"), 4);
    EXPECT_EQ(ParseRegisterAlias("tp]"), 5);
    EXPECT_EQ(ParseRegisterAlias("ep"), 30);
    EXPECT_EQ(ParseRegisterAlias("lp "), 31);
    EXPECT_EQ(ParseRegisterAlias("spx"), -1);
    EXPECT_EQ(ParseRegisterAlias("s"), -1);
    EXPECT_EQ(ParseRegisterAlias("r3"), -1);
}

// Covers sign extension of the low five bits and the two hex formats, one of fixed width and one
// without leading zeros.
TEST(DisassemblerRows, NumberHelpers)
{
    // Only bits 0-4 count: 0x1A43 leaves 3, while 0x1A5C leaves 1C, whose bit 4 is set, so it
    // becomes -4, or FFFC in 16 bits.
    EXPECT_EQ(SignExtend5(0x1A43), 3);
    EXPECT_EQ(SignExtend5(0x1A5C), 0xFFFC);
    // Four digits and the terminating zero that EXPECT_STREQ needs.
    char hex[5];
    FormatHex16(hex, 0x0A0F);
    EXPECT_STREQ(hex, "0A0F");
    std::string s;
    // The function appends: zero still yields one digit, then 0x00ABC000 adds ABC000, losing its
    // leading zeros but not its trailing ones.
    FormatHexNoZeros(s, 0);
    FormatHexNoZeros(s, 0x00ABC000);
    EXPECT_EQ(s, "0ABC000");
}

}  // namespace
