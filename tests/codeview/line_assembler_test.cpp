// The line assembler: every row of the instruction tables assembles back what it disassembles,
// and texts that no encoding means are refused instead of turning into other code.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codeview/disassembler.h"
#include "codeview/line_assembler.h"
#include "disassemble_helpers.h"
#include "engine/engine_state.h"

namespace {

constexpr uint32_t kAt = 0x100000;

std::vector<uint16_t> Assembled(const std::string& text, uint32_t address = kAt)
{
    AssembleInstruction(text.c_str(), address);
    if (gErrorFlag) return {};
    const InstructionState& s = gInstruction;
    std::vector<uint16_t> words = {s.hw1};
    if (s.hasSecond != 0) words.push_back(s.hw2);
    if (s.extraCount >= 1) words.push_back(s.hw3);
    if (s.extraCount >= 2) words.push_back(s.hw4);
    return words;
}

bool SameShape(const MnemonicRow& a, const MnemonicRow& b)
{
    return a.pattern == b.pattern && a.mask == b.mask && a.handler == b.handler &&
           a.pattern2 == b.pattern2 && a.mask2 == b.mask2;
}

// A system register number without a name prints as nothing, which cannot be typed back.
bool PrintsUnnamedSystemRegister()
{
    int next = 0;
    for (char c : OperandTemplate(gInstruction.templateNumber)) {
        uint8_t code = static_cast<uint8_t>(c);
        if (code == kOpSystemRegister && SystemRegisterName(gInstruction.operands[next]).empty())
            return true;
        if (code == kOpRegister || code == kOpSystemRegister || code == kOpSigned || code == kOpHex)
            ++next;
    }
    return false;
}

// Condition code 5 has no name: its SETF, SASF and CMOV print no suffix and cannot be typed back.
bool PrintsUnnamedCondition()
{
    uint16_t handler = gInstruction.row->handler;
    if (handler != 14 && handler != 27 && handler != 28) return false;
    for (const ConditionName& c : ConditionNames())
        if (c.code == gInstruction.condition) return false;
    return true;
}

// Clears the bits the disassembler does not read, so that the sample is the one encoding its
// text stands for.
Disassembled Canonical(std::vector<uint16_t>& words, const Disassembled& d)
{
    for (size_t w = 0; w < static_cast<size_t>(d.length); ++w) {
        for (int bit = 0; bit < 16; ++bit) {
            uint16_t saved = words[w];
            if (!(saved & (1u << bit))) continue;
            words[w] = static_cast<uint16_t>(saved & ~(1u << bit));
            Disassembled other = DisassembleWords(kAt, words);
            if (other.text != d.text || other.length != d.length) words[w] = saved;
        }
    }
    return DisassembleWords(kAt, words);
}

void RoundTripRows(std::span<const MnemonicRow> rows, const char* table)
{
    std::mt19937 random(850);
    for (size_t r = 0; r < rows.size(); ++r) {
        const MnemonicRow& row = rows[r];
        int samples = 0;
        for (int attempt = 0; attempt < 256 && samples < 16; ++attempt) {
            auto next = [&] { return static_cast<uint16_t>(random()); };
            uint16_t hw1 = static_cast<uint16_t>((row.pattern & row.mask) | (next() & ~row.mask));
            uint16_t hw2 = static_cast<uint16_t>((row.pattern2 & row.mask2) | (next() & ~row.mask2));
            std::vector<uint16_t> words = {hw1, hw2, next(), next()};
            Disassembled d = DisassembleWords(kAt, words);
            if (d.text == "????" || !SameShape(*gInstruction.row, row)) continue;
            if (PrintsUnnamedSystemRegister() || PrintsUnnamedCondition()) continue;
            d = Canonical(words, d);
            ++samples;
            words.resize(static_cast<size_t>(d.length));
            EXPECT_EQ(Assembled(d.text), words)
                << table << " row " << r + 1 << " " << row.name << ": \"" << d.text << "\"";
        }
        EXPECT_GT(samples, 0) << table << " row " << r + 1 << " " << row.name << " has no sample";
    }
}

TEST(LineAssemblerTest, EveryV850ERowAssemblesWhatItDisassembles)
{
    RoundTripRows(V850ERows(), "V850E");
}

TEST(LineAssemblerTest, EveryBaseRowAssemblesWhatItDisassembles)
{
    RoundTripRows(BaseRows(), "base");
}

struct AsmCase {
    const char* text;
    std::vector<uint16_t> words;  // empty: refused
};

TEST(LineAssemblerTest, ChoosesTheFormTheOperandsNeed)
{
    const AsmCase cases[] = {
        {"MOV 5, r10", {0x5205}},
        {"mov -10,r10", {0x5210}},
        {"MOV 0x1234, r10", {0x5620, 0x1234}},           // MOVEA from r0
        {"MOV -0x8000, r10", {0x5620, 0x8000}},
        {"MOV 0x12345678, r10", {0x062A, 0x5678, 0x1234}},  // 48-bit
        {"MOV 0x12345678, r0", {0x0620, 0x5678, 0x1234}},
        {"SETFNE r5", {0x2FEA, 0x0000}},
        {"SETFC r5", {0x2FE1, 0x0000}},  // C and L are one code
        {"SETF r5", {}},
        {"SETFXY r5", {}},
        {"CMOVGT 5, r1, r2", {0x0FE5, 0x131E}},
        {"PREPARE 1, 2, 0x10", {0x0784, 0x002B, 0x0010}},
        {"PREPARE 1, 2, 0x120000", {0x0784, 0x0033, 0x0012}},
        {"PREPARE 1, 2, 0x12345678", {0x0784, 0x003B, 0x5678, 0x1234}},
        {"PREPARE 1, 2, sp", {0x0784, 0x0023}},
        {"PREPARE 1, 2, r4", {}},
        {"ld.w 4[r5], r6", {0x3725, 0x0005}},
        {"LD.BU 3[r5], r6", {0x37A5, 0x0003}},
        {"SLD.W 8[ep], r6", {0x3504}},
        {"sld.w 5[ep], r6", {}},
        {"SLD.W 8[r5], r6", {}},
        {"SST.H r6, 0xFE[ep]", {0x34FF}},
        {"LDSR r5, psw", {0x2FE5, 0x0020}},
        {"STSR EIPC, lp", {0xFFE0, 0x0040}},
        {"ADD zero, hp", {0x11C0}},
        {"ADD fp, R31", {0xF9DD}},
        {"ADD r32, r1", {}},
        {"MOV #5, ep", {0xF205}},
        {"JMP [lp]", {0x007F}},
        {"TRAP 0x1F", {0x07FF, 0x0100}},
        {"TRAP 0x20", {}},
        {"CALLT 0x3F", {0x023F}},
        {"NOP x", {}},
        {"FOO r1, r2", {}},
    };
    for (const AsmCase& c : cases) EXPECT_EQ(Assembled(c.text), c.words) << c.text;
}

TEST(LineAssemblerTest, BranchDisplacementsComeFromTheAddress)
{
    const AsmCase cases[] = {
        {"BR 100010", {0x0585 | 1 << 11}},
        {"BR FFFF0", {0xFD85}},  // 16 bytes back
        {"BNE 1000FE", {0x7DFA}},
        {"BR 10012C", {}},  // 300 bytes on: past the 9-bit range
        {"JARL 100470, lp", {0xFF80, 0x0470}},
        {"JR 2FFFFE", {0x079F, 0xFFFE}},
        {"JR 300000", {}},  // past 2 MB
    };
    for (const AsmCase& c : cases) EXPECT_EQ(Assembled(c.text), c.words) << c.text;
}

// Encodings that would silently mean another instruction or other values are refused.
TEST(LineAssemblerTest, RefusesWhatItCannotEncode)
{
    const char* refused[] = {
        "MOV 5, r0",           // CALLT 5
        "SATADD 5, r0",        // CALLT 25
        "DIVH r5, r0",         // SWITCH r5
        "SATSUB r6, r0",       // SXB r6
        "MULH r6, r0",         // SXH r6
        "DIVH r0, r31",        // DBTRAP
        "MOVEA 5, r6, r0",     // the 48-bit MOV
        "MOV 0x1234, r0",      // MOVEA into r0 is the 48-bit MOV
        "DISPOSE 1, 2, r0",    // DISPOSE without the jump
        "LD.H 3[r5], r6",      // an odd displacement reads as LD.W
        "LD.HU 3[r5], r6",
        "ST.H r6, -3[r5]",
        "BR 100003",           // odd displacement
        "JARL 100005, lp",
        "SLD.H 3[ep], r6",
        "ADDI -0x10000, r5, r6",  // 16-bit fields
        "ADDI 0x8000, r5, r6",
        "ORI -1, r5, r6",
        "MOVHI 0x10000, r5, r6",
        "LD.W 0x8000[r5], r6",
        "MUL 0x100, r1, r2",
        "MULU -1, r1, r2",
        "SHL 32, r5",
        "SET1 8, 0[r5]",
        "CMOVE 16, r1, r2",
        "DISPOSE 32, 1",
        "CALLT 64",
        "PREPARE 0x1000, 1",
    };
    for (const char* text : refused) EXPECT_EQ(Assembled(text), std::vector<uint16_t>{}) << text;

    const AsmCase accepted[] = {
        {"ADDI -0x8000, r5, r6", {0x3605, 0x8000}},
        {"ORI 0xFFFF, r5, r6", {0x3685, 0xFFFF}},
        {"MULU 0x1FF, r1, r2", {0x0FFF, 0x127E}},
        {"MUL -0x100, r1, r2", {0x0FE0, 0x1260}},
    };
    for (const AsmCase& c : accepted) EXPECT_EQ(Assembled(c.text), c.words) << c.text;
}

}  // namespace
