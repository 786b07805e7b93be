// The A command: a prompt with the current address, one line at a time assembled into target
// memory, with labels, comments, ORG and DW/DD.
#include <cstring>
#include <string>

#include "codeview/code_listing.h"
#include "codeview/code_view.h"
#include "codeview/disassembler.h"
#include "codeview/line_assembler.h"
#include "codeview/number_text.h"
#include "debuginfo/expressions/expression_evaluator.h"
#include "engine/command_files.h"
#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_entry.h"

namespace {

constexpr MessageNumber MSG_VERIFY = 8;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimTrailingBlanks(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) text[--n] = '\0';
}

// Cuts the line at a comment: "--", "#", ";", "*" or "//" at its start or after a blank.
void CutComment(char* line)
{
    for (char* p = line; *p; ++p) {
        if (p != line && !IsBlank(p[-1])) continue;
        if (*p == '#' || *p == ';' || *p == '*' || std::strncmp(p, "--", 2) == 0 ||
            std::strncmp(p, "//", 2) == 0) {
            *p = '\0';
            break;
        }
    }
    TrimTrailingBlanks(line);
}

// The keyword (upper case) at text, followed by a blank or the end: the text after the blanks.
const char* AfterKeyword(const char* text, const char* keyword)
{
    const char* rest = MatchPrefix(keyword, text);
    if (!rest || (*rest != '\0' && !IsBlank(*rest))) return nullptr;
    return SkipBlanksFrom(rest);
}

constexpr MessageNumber kAddressAccepted = -2;

// An A address: evaluated, even, and inside the memory map while a console command runs. The
// message to report when it is not.
MessageNumber ReadAssembleAddress(const char* text, uint32_t* address)
{
    gLexPos = text;
    gErrorFlag = 0;
    uint32_t value = GetArgument();
    if (gErrorFlag || (value & 1) || *SkipBlanksFrom(gLexPos) != '\0') return MSG_ADDRESS_ERROR;
    if (gActivity && !CheckMemoryMap(value)) {
        gMemoryAccessError = 0;
        ConsolePutChar('\n');
        return MSG_BUS_ERROR;
    }
    *address = value;
    return kAddressAccepted;
}

bool DefineSymbol(const char* name, uint32_t value)
{
    if (!gEngineSeams.addUserSymbol || !gEngineSeams.removeUserSymbol) return false;
    gEngineSeams.removeUserSymbol(name);
    return gEngineSeams.addUserSymbol(name, value);
}

// "name:" defines a label at address, "name = expression" a symbol with the value. Returns
// false when the line is neither.
bool DefineLabelOrSymbol(const char* line, uint32_t address)
{
    const char* end = line;
    while (IsSymbolChar(*end)) ++end;
    if (end == line || (*line >= '0' && *line <= '9')) return false;
    std::string name(line, end);
    const char* rest = SkipBlanksFrom(end);
    uint32_t value = address;
    if (*rest == ':' && rest[1] == '\0') {
    } else if (*rest == '=' && rest[1] != '=') {
        const char* cursor = SkipBlanksFrom(rest + 1);
        gErrorFlag = 0;
        value = EvaluateNumeric(&cursor);
        if (gErrorFlag || *SkipBlanksFrom(cursor) != '\0') {
            ConsolePutString("\n?");
            return true;
        }
    } else {
        return false;
    }
    if (!DefineSymbol(name.c_str(), value)) AbortCommand(MSG_DEBUG_AREA_FULL);
    return true;
}

// The halfwords of gInstruction at address, each written and verified; their count, or 0
// after a verify failure.
int WriteInstruction(uint32_t address)
{
    const uint16_t words[4] = {gInstruction.hw1, gInstruction.hw2, gInstruction.hw3, gInstruction.hw4};
    int count = gInstruction.hasSecond != 0 ? 2 + gInstruction.extraCount : 1;
    gErrorFlag = 0;
    for (int i = 0; i < count; ++i) {
        WriteVerifyTargetWord(address + 2 * i, words[i]);
        if (gErrorFlag) return 0;
    }
    return count;
}

// Over the prompt line: the address as the symbol store names it, and what memory now holds.
void EchoWritten(uint32_t address, int count)
{
    std::string where;
    gInstruction.address = address;
    AppendNearestSymbol(where, address, true);
    ConsolePutChar('\r');
    if (where.size() > 2)
        ConsolePutString(where.substr(1, where.size() - 2).c_str());
    else
        ConsolePrintf("%08lx", address);
    for (int i = 0; i < count; ++i) ConsolePrintf(" %04x", ReadTargetWord(address + 2 * i));
}

bool CommandFileOrMacroRuns() { return gMacroDepth > 0 || gCommandFileHandle != 0; }

void RedrawCodeView()
{
    if (!CommandFileOrMacroRuns()) RefreshCodeView();
}

}  // namespace

void AssembleCommand()
{
    uint32_t address = gAssembleAddress;
    SkipBlanks();
    if (*gLexPos != '\0') {
        MessageNumber refused = ReadAssembleAddress(gLexPos, &address);
        if (refused != kAddressAccepted) AbortCommand(refused);
    }
    RedrawCodeView();
    for (;;) {
        gAssembleAddress = address;
        ConsolePrintf("\n%08lx \t\t\t", address);
        if (!NextInputLine()) break;
        char* line = gCommandLine + (SkipBlanksFrom(gCommandLine) - gCommandLine);
        TrimTrailingBlanks(line);
        if (*line == '\0' || std::strcmp(line, ".") == 0) break;
        if (DefineLabelOrSymbol(line, address)) continue;
        CutComment(line);
        if (*line == '\0') continue;
        const char* rest = AfterKeyword(line, "ORG");
        if (rest || *line == '/') {
            MessageNumber refused = ReadAssembleAddress(rest ? rest : line + 1, &address);
            if (refused != kAddressAccepted) ReportError(refused);
            continue;
        }
        const char* words = AfterKeyword(line, "DW");
        const char* dwords = AfterKeyword(line, "DD");
        if (words || dwords) {
            gLexPos = words ? words : dwords;
            bool failed = false;
            address = WriteEnteredValues(address, words ? 'W' : 'D', &failed);
            continue;
        }
        AssembleInstruction(line, address);
        if (gErrorFlag) {
            ConsolePutString("\n?");
            continue;
        }
        int count = WriteInstruction(address);
        if (count == 0) AbortCommand(MSG_VERIFY);
        EchoWritten(address, count);
        address += 2 * static_cast<uint32_t>(count);
    }
    gAssembleAddress = address;
    RedrawCodeView();
}
