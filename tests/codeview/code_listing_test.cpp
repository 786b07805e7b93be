// Listing lines and the U command through the console, against the simulated target.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "codeview/code_listing.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/text_page.h"
#include "target/memory/memory_access.h"
#include "target/probe/registers.h"
#include "tests/debuginfo/store_fixture.h"
#include "tests/target/target_session.h"
#include "tests/v850sim/program_image.h"

namespace {

// Runs the UX and U commands through the console against target memory filled from hand-encoded
// halfwords or ELF segments, and checks the printed rows and the listing address. Lines drops the
// blank lines from what Run returns. For the fixture programs ListingRows then reduces the rows to
// the form ReadObjdumpListing yields, so the two can be compared one by one. The commands of one
// test share gCodeViewAddress, so their order matters.
std::string ProgramPath(const std::string& name)
{
    return std::string(CODEVIEW_TEST_DATA) + "/programs/" + name;
}

// Stores each halfword low byte first, so 0x5205 becomes the bytes 05 52. A failed load ends only
// this helper; the calling test goes on with the failure recorded.
void LoadWords(uint32_t address, const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
}

void LoadElf(const std::string& file)
{
    simtest::ProgramImage image = simtest::ReadElfProgram(std::string(FIXTURE_PROGRAMS) + "/" + file);
    for (const auto& [address, bytes] : image.segments)
        ASSERT_TRUE(qmx_test::LoadBytes(address, bytes.data(), bytes.size()));
}

// Dropping empty lines lets the tests count and index printed rows without regard to the line
// feeds around them.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

class CodeListingTest : public TargetSessionTest {
protected:
    void SetUp() override
    {
        TargetSessionTest::SetUp();
        Start();
    }
};

TEST_F(CodeListingTest, ListingLinesShowAddressHalfwordsAndInstruction)
{
    // The instructions take 6, 2, 4 and 2 bytes, hence the rows at 100000, 100006, 100008 and
    // 10000C. The listing shows just two halfwords of the 48-bit MOV and marks the third with
    // "..". The branch goes from 10000C back 0x10 to FFFFC.
    LoadWords(kRam, {0x0623, 0xFFF0, 0x001F,  // 48-bit MOV
                     0x5241,                  // ADD imm5
                     0xA640, 0x0010,          // MOVHI
                     0xFD85});                // BR 16 bytes back
    EXPECT_EQ(Lines(Run("UX 100000,10000C")),
              (std::vector<std::string>{
                  "00100000 0623FFF0..  MOV\t1FFFF0,r3",
                  "00100006 5241        ADD\t1,r10",
                  "00100008 A6400010    MOVHI\t10,r0,r20",
                  "0010000C FD85        BR\tFFFFC",
              }));
    // The listing address moved past the last line: UX alone goes on from there.
    EXPECT_EQ(gCodeViewAddress, 0x10000Eu);
}

TEST_F(CodeListingTest, MixedListingShowsLabelsAndSourceLines)
{
    LoadWords(kRam, {0x5205, 0x5241, 0x007F});  // MOV 5,r10; ADD 1,r10; JMP [lp]
    WriteTestFile("main.c", "int x;\nint main(void)\n{\n  return 6;\n}\n");
    ASSERT_EQ(AddSymbol("_main", 0x100000, 0), 0);
    ASSERT_EQ(AddSymbol("_tail", 0x100004, 0), 0);
    SortSymbolsByAddress();
    store_fixture::AddModule("main.c", {{3, 0x100000}, {4, 0x100002}});
    FinishLineTables();
    EXPECT_EQ(Lines(Run("UX 100000,100004")), (std::vector<std::string>{
                                                        "_main:",
                                                        "MAIN.C:0003:{",
                                                        "00100000 5205        MOV\t5,r10",
                                                        "MAIN.C:0004:  return 6;",
                                                        "00100002 5241        ADD\t1,r10",
                                                        "_tail:",
                                                        "00100004 007F        JMP\t[r31]",
                                                    }));
}

TEST_F(CodeListingTest, ListingWithoutEndFillsOnePage)
{
    Viewport console = GetViewport(0);
    int page = console.end - console.top - 1;
    std::vector<std::string> lines = Lines(Run("UX 100000"));
    ASSERT_EQ(static_cast<int>(lines.size()), page);
    EXPECT_EQ(lines[1].substr(0, 8), "00100002");
    std::vector<std::string> next = Lines(Run("UX"));
    // Every row of the first page is expected to be a 2-byte instruction, so a page of 20 rows
    // would continue at 100028.
    EXPECT_EQ(std::stoul(next.front().substr(0, 8), nullptr, 16), 0x100000u + 2u * page);
}

TEST_F(CodeListingTest, InstructionsAtTheEdgeOfTheMap)
{
    // The last halfword of the external RAM: a NOP needs no halfword beyond it.
    LoadWords(0x1FFFFE, {0x0000});
    EXPECT_EQ(Lines(Run("UX 1FFFFE,1FFFFE")), std::vector<std::string>{"001FFFFE 0000        NOP"});
    // A 32-bit instruction there has its second halfword outside the map.
    LoadWords(0x1FFFFE, {0x0720});
    EXPECT_EQ(Lines(Run("UX 1FFFFE,1FFFFE")), std::vector<std::string>{"001FFFFE 0720        ???"});

    std::string text;
    // Called directly, the disassembler yields a placeholder and leaves no access error behind,
    // while UX on the same unmapped address reports one.
    EXPECT_EQ(DisassembleTargetAt(0x80000, text), 1);
    EXPECT_EQ(text, "???");
    EXPECT_EQ(gMemoryAccessError, 0);

    EXPECT_NE(Run("UX 80000,80002").find("バス／アドレス／マップエラー"), std::string::npos);
}

TEST_F(CodeListingTest, UMovesTheCodeViewAddress)
{
    gTargetRegs[kRowPc] = 0x100040;
    Run("U 100100");
    EXPECT_EQ(gCodeViewAddress, 0x100100u);
    Run("U .");
    EXPECT_EQ(gCodeViewAddress, 0x100040u);
    Run("U 100100");
    Run("U");  // the view shows disassembly: it stays where it is
    EXPECT_EQ(gCodeViewAddress, 0x100100u);
    // A malformed expression and an unmapped address are both refused, and the view must still be
    // at 100100 afterwards.
    EXPECT_NE(Run("U 1+").find("アドレス指定が誤りです"), std::string::npos);
    EXPECT_NE(Run("U 80000").find("バス／アドレス／マップエラー"), std::string::npos);
    EXPECT_EQ(gCodeViewAddress, 0x100100u);
}

// GNU objdump's listing of the same programs (tests/codeview/data/programs/*.objdump.gz): every
// instruction address and every branch target.
struct ObjdumpSection {
    // Both are read as hex; end lies just past the section's last byte.
    uint32_t start = 0, end = 0;
    std::vector<std::string> rows;  // "address" or "address\ttarget", lower-case hex
};

std::vector<ObjdumpSection> ReadObjdumpListing(const std::string& name)
{
    std::vector<ObjdumpSection> sections;
    gzFile file = gzopen(ProgramPath(name + ".objdump.gz").c_str(), "rb");
    // EXPECT, because a fatal assertion cannot be used in a function that returns a value. The
    // empty result leaves the caller nothing to compare, but the test has already failed.
    EXPECT_NE(file, nullptr) << name;
    if (!file) return sections;
    char buffer[256];
    while (gzgets(file, buffer, sizeof buffer)) {
        std::string line(buffer);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        // A header such as "section .text 100000 100040" opens a new section, and the rows after
        // it belong to that section. Rows before the first header are dropped.
        if (line.rfind("section ", 0) == 0) {
            std::istringstream in(line.substr(8));
            std::string section;
            ObjdumpSection s;
            in >> section >> std::hex >> s.start >> s.end;
            sections.push_back(s);
        } else if (!sections.empty()) {
            sections.back().rows.push_back(line);
        }
    }
    gzclose(file);
    return sections;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The leading B covers BR and the conditional branches; BSH and BSW are byte swaps. JMP is left
// out because its operand is a register, so its row holds just the address.
bool IsBranchMnemonic(const std::string& m)
{
    return m == "JR" || m == "JARL" || (m.size() >= 2 && m[0] == 'B' && m != "BSH" && m != "BSW");
}

// Our listing in objdump's terms: the address, and for a branch its target.
std::vector<std::string> ListingRows(const std::string& transcript)
{
    std::vector<std::string> rows;
    for (const std::string& line : Lines(transcript)) {
        // Label and source rows are skipped: an instruction row has a blank right after its eight
        // address digits and reaches past the text column. The length test also keeps the substr
        // below in range.
        if (line.size() <= kListingTextColumn || line[8] != ' ') continue;
        std::string address = Lower(line.substr(0, 8));
        // The expected rows have no leading zeros: 00100002 becomes 100002.
        address.erase(0, address.find_first_not_of('0'));
        std::string text = line.substr(kListingTextColumn);
        size_t tab = text.find('\t');
        std::string mnemonic = text.substr(0, tab);
        if (tab != std::string::npos && IsBranchMnemonic(mnemonic)) {
            // The target ends at the first comma or blank, which cuts off JARL's link register.
            // With neither present the count is huge and substr stops at the end of the text, so
            // "BR\tFFFFC" gives FFFFC.
            std::string target = text.substr(tab + 1, text.find_first_of(", ", tab + 1) - tab - 1);
            rows.push_back(address + "\t" + Lower(target));
        } else {
            rows.push_back(address);
        }
    }
    return rows;
}

TEST_F(CodeListingTest, ListingFollowsObjdumpOverTheFixturePrograms)
{
    for (std::string name : {"ops", "algo", "dbg", "dbg-o1", "large"}) {
        LoadElf(name + ".elf");
        for (const ObjdumpSection& section : ReadObjdumpListing(name)) {
            char command[64];
            // UX includes its end address, so a section 100000 to 100040 is listed as "UX
            // 100000,10003E".
            std::snprintf(command, sizeof command, "UX %X,%X", section.start, section.end - 2);
            std::vector<std::string> rows = ListingRows(Run(command));
            // Comparing the common rows before the counts makes a failure name the first row that
            // differs, usually where an instruction length went wrong and shifted the rest.
            for (size_t i = 0; i < rows.size() && i < section.rows.size(); ++i)
                ASSERT_EQ(rows[i], section.rows[i]) << name << " row " << i;
            ASSERT_EQ(rows.size(), section.rows.size()) << name << " " << command;
        }
    }
}

}  // namespace
