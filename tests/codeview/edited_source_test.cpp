// A source file edited while the debugger runs is read afresh: the engine lets go of its source
// files while it waits for a key, every 50 ticks of a key playback wait, and when G starts the
// target.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/codeview/dbg_program_fixture.h"
#include "tests/drive/engine_session.h"

namespace {

const char kListMain[] = "UX _main,_main";
const char kOldLine[] = "DBGMAIN.C:0045:{\n";
const char kEditedLine[] = "DBGMAIN.C:0045:{ /* edited */\n";

// The editor's way: the new text goes to another file, which then takes the old one's name; a
// handle still open on the old file reads the old text.
void EditLine45()
{
    std::string text = ReadWhole(std::string(DEMO_SOURCES) + "/dbgmain.c");
    size_t at = 0;
    for (int line = 1; line < 45; ++line) at = text.find('\n', at) + 1;
    ASSERT_EQ(text.compare(at, 2, "{\n"), 0);
    text.insert(at + 1, " /* edited */");
    WriteTestFile("dbgmain.tmp", text);
    ASSERT_EQ(std::rename("dbgmain.tmp", "dbgmain.c"), 0);
}

class EditedSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        qmx_test::ResetProbe();
        WriteTestFile("dbg.elf", ReadWhole(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
        WriteTestFile("dbgmain.c", ReadWhole(std::string(DEMO_SOURCES) + "/dbgmain.c"));
    }
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(EditedSourceTest, TheWaitForAKeyLetsGoOfTheSourceFiles)
{
    EngineSession session;
    session.Start();
    session.TypeLine("L dbg.elf");
    session.ClearTranscript();
    session.TypeLine(kListMain);
    EditLine45();
    session.TypeLine(kListMain);
    const std::string shown = session.TranscriptUtf8();
    EXPECT_EQ(Count(shown, kOldLine), 1u) << shown;
    EXPECT_EQ(Count(shown, kEditedLine), 1u) << shown;
}

TEST_F(EditedSourceTest, KeyPlaybackLetsGoEveryFiftyTicksAndAtG)
{
    struct Case {
        int delay;  // ticks before each line after the first listing
        bool go;
        bool edited;  // what the second listing shows
    } cases[] = {{10, false, false}, {60, false, true}, {10, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + (c.go ? " ticks, G" : " ticks"));
        SetUp();  // a fresh target and sources for each case
        std::string keys = std::string("L dbg.elf\r\n") + kListMain + "\r\n*TM_MAX " + std::to_string(c.delay) + "\r\n";
        if (c.go) keys += "G\r\n";
        keys += std::string(kListMain) + "\r\n";
        WriteTestFile("keys.txt", keys);
        EngineSession session({"-KEY", "keys.txt"});
        session.Start();
        ASSERT_EQ(Count(session.TranscriptUtf8(), kOldLine), 1u) << session.TranscriptUtf8();
        EditLine45();
        session.ClearTranscript();
        session.Tick(2 * c.delay + 20);
        const std::string shown = session.TranscriptUtf8();
        EXPECT_EQ(Count(shown, c.edited ? kEditedLine : kOldLine), 1u) << shown;
    }
}

}  // namespace
