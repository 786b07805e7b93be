// An engine session with dbg.elf loaded and its C sources at hand, in a code window of 40 rows
// (the view shows rows 1 to 38, a third of it is 12 rows), and readers of the view's rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codeview/code_view.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/text_page.h"
#include "target/probe/registers.h"
#include "tests/drive/temp_directory.h"
#include "tests/target/target_session.h"

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The characters of a page row, without trailing blanks.
inline std::string RowText(int row)
{
    std::string text;
    for (int c = 0; c < kPageColumns; ++c) text += static_cast<char>(gTextPage[row * kPageRowBytes + 2 * c]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

inline uint8_t RowAttribute(int row, int column = 12) { return GetPageCell(column, row); }

// The rows of the view that carry attribute at column 12.
inline std::vector<int> RowsWith(uint8_t attribute)
{
    std::vector<int> rows;
    for (int r = CodeViewFirstRow(); r < CodeViewEndRow(); ++r)
        if (RowAttribute(r) == attribute) rows.push_back(r);
    return rows;
}

class DbgProgramTest : public TargetSessionTest {
protected:
    void SetUp() override
    {
        TargetSessionTest::SetUp();
        WriteTestFile("dbg.elf", ReadWhole(std::string(FIXTURE_PROGRAMS) + "/dbg.elf"));
        for (const char* name : {"dbgmain.c", "dbgutil.c"})
            WriteTestFile(name, ReadWhole(std::string(DEMO_SOURCES) + "/" + name));
        Start();
        gCodeRows = 40;
        SetConsoleGeometry(0);
        Run("L dbg.elf");
    }
    static uint32_t Symbol(const char* name)
    {
        uint32_t address = 0;
        EXPECT_TRUE(LookupSymbolAddress(name, &address)) << name;
        return address;
    }
    // The row of the view that shows source line n, -1 none.
    static int SourceRow(uint32_t line)
    {
        for (int r = CodeViewFirstRow(); r < CodeViewEndRow(); ++r)
            if (GetCodeRow(r).kind == kRowSourceLine && GetCodeRow(r).value == line) return r;
        return -1;
    }
    static uint32_t Pc() { return gTargetRegs[kRowPc]; }
    static uint32_t PcLine()
    {
        uint32_t line = 0;
        return AddressToContainingLine(Pc(), &line) ? line : 0;
    }
};
