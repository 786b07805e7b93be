// The A command through the console: what it writes into the simulated target and what it
// shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeview/line_assembler.h"
#include "debuginfo/store/symbol_store.h"
#include "tests/target/target_session.h"

namespace {

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

class AssembleCommandTest : public TargetSessionTest {
protected:
    void SetUp() override
    {
        TargetSessionTest::SetUp();
        Start();
    }

    // Types the lines and returns the console text from the first on.
    std::string Type(std::initializer_list<std::string> lines)
    {
        session_->ClearTranscript();
        for (const std::string& line : lines) session_->TypeLine(line);
        return session_->TranscriptUtf8();
    }
};

TEST_F(AssembleCommandTest, WritesInstructionsAndDataAndShowsThem)
{
    std::string out = Type({"A 100000", "MOV 5, r10", "mov 0x1234,r10", "MOV 0x12345678, r10",
                            "DW 1,2,3", "  NOP   ; the rest is a comment", "."});
    EXPECT_EQ(PeekBytes(kRam, 20),
              Bytes({0x5205, 0x5620, 0x1234, 0x062A, 0x5678, 0x1234, 1, 2, 3, 0x0000}));
    // Each line is prompted with its address and then overwritten with what memory holds.
    EXPECT_NE(out.find("\n00100000 \t\t\tMOV 5, r10\r00100000 5205"), std::string::npos) << out;
    EXPECT_NE(out.find("\r00100002 5620 1234"), std::string::npos) << out;
    EXPECT_NE(out.find("\r00100006 062A 5678 1234"), std::string::npos) << out;
    EXPECT_NE(out.find("\n0010000C \t\t\tDW 1,2,3"), std::string::npos) << out;
    EXPECT_NE(out.find("\n00100014 \t\t\t."), std::string::npos) << out;
    // The next A goes on where this one stopped.
    EXPECT_EQ(gAssembleAddress, 0x100014u);
    EXPECT_NE(Type({"A", "."}).find("\n00100014 \t\t\t."), std::string::npos);
}

TEST_F(AssembleCommandTest, RefusedLinesAndAddresses)
{
    std::vector<uint8_t> before = PeekBytes(kRam, 8);
    std::string out = Type({"A 100000", "MOV 5, r0", "sld.w 5[ep], r6", "BR 10012C", "SETF r5",
                            "ORG 100101", ""});
    EXPECT_EQ(PeekBytes(kRam, 8), before);
    // "?" for each line that does not assemble, and the prompt stays at its address.
    size_t refusals = 0;
    for (size_t at = out.find("\n?"); at != std::string::npos; at = out.find("\n?", at + 1)) ++refusals;
    EXPECT_EQ(refusals, 4u) << out;
    EXPECT_NE(out.find("アドレス指定が誤りです\n00100000 \t\t\t"), std::string::npos) << out;

    EXPECT_NE(Run("A 100001").find("アドレス指定が誤りです"), std::string::npos);
    EXPECT_NE(Run("A 80000").find("バス／アドレス／マップエラー"), std::string::npos);
}

TEST_F(AssembleCommandTest, OrgMovesTheAddressAndCommentsAreSkipped)
{
    std::string out = Type({"A 100000", "ORG 100100", "-- a comment line", "/100200", "# another",
                            "JR 100100 // back", "."});
    EXPECT_EQ(PeekBytes(0x100200, 4), Bytes({0x07BF, 0xFF00}));
    EXPECT_NE(out.find("\n00100100 \t\t\t-- a comment line\n00100100 "), std::string::npos) << out;
    EXPECT_NE(out.find("\n00100204 \t\t\t."), std::string::npos) << out;
}

TEST_F(AssembleCommandTest, LabelsAndSymbolsAreDefinedInTheStore)
{
    std::string out = Type({"A 100000", "loop:", "NOP", "limit = 1000 + 4", "NOP", "loop:", "NOP", "."});
    uint32_t address = 0;
    ASSERT_EQ(LookupSymbolAddress("limit", &address), 1);
    EXPECT_EQ(address, 0x1004u);
    // A label defined again moves to the new address.
    ASSERT_EQ(LookupSymbolAddress("loop", &address), 1);
    EXPECT_EQ(address, 0x100004u);
    // What was written is shown at its symbol.
    EXPECT_NE(out.find("\rloop 0000"), std::string::npos) << out;
    EXPECT_NE(out.find("\r00100002 0000"), std::string::npos) << out;  // above every symbol
    EXPECT_NE(Type({"A 100000", "x = 1+", "."}).find("\n?"), std::string::npos);
}

}  // namespace
