// Names after operands: branch and call targets, gp-relative data, register variables and the
// CALLT table entry, with a fake symbol table and a fake target behind the links.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "codeview/disassembler_links.h"
#include "disassemble_helpers.h"

namespace {

// Replaces the disassembler's global links with lambdas over small maps, so that each test knows
// which symbols, registers and memory words exist. The links are saved first and put back in
// TearDown, because the lambdas capture this fixture and must not outlive it.
class DisassemblerSymbols : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = gDisassemblerLinks;
        gDisassemblerLinks.nearestSymbols = [this](uint32_t, uint32_t address,
                                                   std::vector<SymbolCandidate>& out) {
            // Each table offers at most one candidate, the last symbol at or below the address.
            // For 8104 that is _data from the globals and counter from the statics, and the
            // disassembler has to choose.
            for (const auto* table : {&globals_, &statics_}) {
                auto it = table->upper_bound(address);
                // Every symbol in this table starts above the address, so there is nothing to step
                // back to.
                if (it == table->begin()) continue;
                --it;
                out.push_back({it->first, it->second});
            }
        };
        gDisassemblerLinks.generalRegister = [](unsigned n) -> uint32_t {
            return n == 4 ? 0x8000 : 0;
        };
        gDisassemblerLinks.systemRegister = [](unsigned n) -> uint32_t {
            return n == 20 ? 0x3000 : 0;
        };
        // An address missing from the map reads as FFFF.
        gDisassemblerLinks.readTargetWord = [this](uint32_t address) -> uint16_t {
            auto it = memory_.find(address);
            return it == memory_.end() ? 0xFFFF : it->second;
        };
    }
    void TearDown() override { gDisassemblerLinks = saved_; }

    DisassemblerLinks saved_;
    std::map<uint32_t, std::string> globals_{{0x2000, "_func"}, {0x3120, "_helper"}, {0x8000, "_data"}};
    std::map<uint32_t, std::string> statics_{{0x8100, "counter"}};
    // Entry 5 of the CALLT table: 3000 + 5 * 2 = 300A.
    std::map<uint32_t, uint16_t> memory_{{0x300A, 0x0120}};
};

constexpr uint16_t R2(unsigned n) { return static_cast<uint16_t>(n << 11); }

TEST_F(DisassemblerSymbols, TargetsGetOnlyTheSymbolThatStartsThere)
{
    EXPECT_EQ(DisassembleWords(0x1000, {R2(31) | 0x0780, 0x1000}).text, "JARL\t2000 _func ,r31");
    EXPECT_EQ(DisassembleWords(0x2010, {0xFD85}).text, "BR\t2000 _func ");
    // 2004 lies inside _func, but a target is named only on an exact match.
    EXPECT_EQ(DisassembleWords(0x2000, {0x0585 | 0x0020}).text, "BR\t2004");
    EXPECT_EQ(DisassembleWords(0x1000, {0x0780, 0x0000}).text, "JR\t1000");
}

TEST_F(DisassemblerSymbols, GpRelativeOperandsGetTheNearestSymbolWithOffset)
{
    // The static at 0x8100 lies nearer to gp+0x104 than the global at 0x8000.
    EXPECT_EQ(DisassembleWords(0x1000, {R2(10) | 0x0720 | 4, 0x0105}).text,
              "LD.W\t104[r4] counter+4 ,r10");
    EXPECT_EQ(DisassembleWords(0x1000, {R2(1) | 0x0700 | 4, 0x0000}).text, "LD.B\t0[r4] _data ,r1");
    // Bit 0 of FFF9 is not displacement, leaving -8: 8000 - 8 = 7FF8, which is _helper at 3120
    // plus 4ED8.
    EXPECT_EQ(DisassembleWords(0x1000, {R2(10) | 0x0760 | 4, 0xFFF9}).text,
              "ST.W\tr10,-8[r4] _helper+4ED8 ");
    // Other base registers get no name.
    EXPECT_EQ(DisassembleWords(0x1000, {R2(10) | 0x0720 | 5, 0x0105}).text, "LD.W\t104[r5],r10");
}

TEST_F(DisassemblerSymbols, RegisterVariablesAreNamed)
{
    const std::string longName(40, 'v');
    // Names depend on the PC as well as the register, so the same MOV at 1002 shows none.
    gDisassemblerLinks.registerVariable = [&](uint32_t pc, unsigned n) -> std::string {
        if (pc != 0x1000) return "";
        return n == 6 ? "count" : n == 7 ? longName : "";
    };
    // The 40-character name is cut to 29 before the FE mark.
    EXPECT_EQ(DisassembleWords(0x1000, {R2(7) | 6}).text,
              "MOV\tr6 count\xFE ,r7 " + longName.substr(0, 29) + "\xFE ");
    EXPECT_EQ(DisassembleWords(0x1002, {R2(7) | 6}).text, "MOV\tr6,r7");
}

TEST_F(DisassemblerSymbols, CalltShowsItsTableEntryWhileTheTargetIsStopped)
{
    EXPECT_EQ(DisassembleWords(0x1000, {0x0205}).text, "CALLT\t5");
    gDisassemblerLinks.targetStopped = [] { return true; };
    // The entry is an offset from CTBP: 3000 + 0120 = 3120. Entry 6 reads FFFF, giving 12FFF,
    // where no symbol starts.
    EXPECT_EQ(DisassembleWords(0x1000, {0x0205}).text, "CALLT\t5 ; 3120 _helper ");
    EXPECT_EQ(DisassembleWords(0x1000, {0x0206}).text, "CALLT\t6 ; 12FFF");
}

}  // namespace
