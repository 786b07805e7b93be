#include "codeview/code_listing.h"

#include <cstdint>

#include "codeview/code_view.h"
#include "codeview/disassembler.h"
#include "codeview/line_assembler.h"
#include "codeview/number_text.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/expressions/source_position.h"
#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_connection.h"
#include "target/probe/registers.h"

uint32_t gCodeViewAddress = 0;

namespace {

// File-offset slots of a module made for a file shown by name: quick jumps up to line 4,000.
constexpr uint32_t kShownFileOffsetSlots = 200;

// Halfwords of the last fetch that were read without an access error, from the first on.
int gFetchedWords = 0;

// While a listing runs, its halfwords come from one block read per window instead of a probe
// call per halfword. The window lives only as long as the listing that set it up.
struct CodeWindow {
    uint32_t base = 0;
    uint32_t length = 0;
    uint8_t bytes[512];
};
CodeWindow* gListingWindow = nullptr;

class ListingWindowScope {
public:
    ListingWindowScope() { gListingWindow = &window_; }
    ~ListingWindowScope() { gListingWindow = nullptr; }
    ListingWindowScope(const ListingWindowScope&) = delete;
    ListingWindowScope& operator=(const ListingWindowScope&) = delete;

private:
    CodeWindow window_;
};

// The window's bytes from address on, refilled when needed; false when they lie in two map
// ranges or cannot be read at once (the caller then reads halfword by halfword).
bool FetchFromWindow(uint32_t address, uint16_t words[4])
{
    CodeWindow& w = *gListingWindow;
    if (address - w.base >= w.length || address - w.base + 8 > w.length) {
        uint16_t pending = gMemoryAccessError;
        uint32_t length = sizeof w.bytes;
        if (address > UINT32_MAX - length + 1) length = UINT32_MAX - address + 1;
        int range = CheckMemoryMap(address);
        bool oneRange = range != 0 && length >= 8 && CheckMemoryMap(address + length - 1) == range;
        gMemoryAccessError = pending;
        w.length = 0;
        if (!oneRange || ReadTargetBlock(w.bytes, address, length) != 0) return false;
        w.base = address;
        w.length = length;
    }
    const uint8_t* p = w.bytes + (address - w.base);
    for (int i = 0; i < 4; ++i) words[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
    return true;
}

uint32_t ProgramCounter() { return gTargetRegs[kRowPc]; }

// Outside the memory map while a console command runs: a new line and message 108.
void RequireMappedAddress(uint32_t address)
{
    if (!gActivity || CheckMemoryMap(address)) return;
    gMemoryAccessError = 0;
    ConsolePutChar('\n');
    AbortCommand(MSG_BUS_ERROR);
}

// A code address operand at gLexPos: PC without text or for ".", else the expression.
uint32_t ReadCodeAddress(uint32_t otherwise)
{
    SkipBlanks();
    if (*gLexPos == '\0' || *gLexPos == ',') return otherwise;
    if (*gLexPos == '.') {
        const char* after = SkipBlanksFrom(gLexPos + 1);
        if (*after == '\0' || *after == ',') {
            gLexPos = after;
            return ProgramCounter();
        }
    }
    gErrorFlag = 0;
    uint32_t address = GetArgument();
    if (gErrorFlag) AbortCommand(MSG_ADDRESS_ERROR);
    return address;
}

// A new line with the source line that starts at address, as the source reader prints it.
bool PrintSourceLineAt(uint32_t address)
{
    uint32_t lineNumber = 0;
    if (!AddressToLine(address, &lineNumber)) return false;
    ConsolePutChar('\n');
    return PrintSourceLineText(address);
}

// A file shown by name that no module knows gets a module, so that the view keeps its place
// in it; the file must open first.
void OpenFileAsModule(const char* file)
{
    int handle = OpenSourceFile(file);
    if (handle <= 0) AbortCommand(MSG_CANNOT_OPEN_FILE);
    CloseFileHandle(static_cast<host::FileHandle>(handle));
    if (AddFileOnlyModule(file, kShownFileOffsetSlots) != 0) AbortCommand(MSG_DEBUG_AREA_FULL);
}

// V [.][position]: without a position the current module's file, in source mode at its top line.
void ShowSourceView()
{
    SkipBlanks();
    if (*gLexPos == '.') {
        ++gLexPos;
        SkipBlanks();
    }
    char file[kPathSize];
    uint32_t line = 0;
    if (*gLexPos == '\0') {
        if (!gCurrentModuleFile[0]) AbortCommand(MSG_DATA_ERROR);
        CopyString(file, sizeof file, gCurrentModuleFile);
        if (gCodeViewMode == kCodeViewSource) line = gSourceTopLine;
    } else {
        const char* text = gLexPos;
        int16_t parsed = 0;
        if (ParseSourcePosition(&text, &parsed) != 0 || *SkipBlanksFrom(text) != '\0')
            AbortCommand(MSG_DATA_ERROR);
        line = static_cast<uint16_t>(parsed);
        CopyString(file, sizeof file, gCurrentSourceFile);
        // A module's own spelling of its name; a new file keeps the path it was found by.
        if (!GetModuleFileName(file, sizeof file)) OpenFileAsModule(file);
    }
    if (ShowSourceFileLine(file, line) != 0) AbortCommand(MSG_DATA_ERROR);
    PushJumpHistory();
}

}  // namespace

bool PrintSourceLineText(uint32_t address)
{
    uint32_t lineNumber = 0;
    const char* file = AddressToLine(address, &lineNumber);
    if (!file) return false;
    uint16_t mode = gSourceReadMode;
    gSourceReadMode = 0;
    int printed = ReadSourceLine(file, lineNumber);
    gSourceReadMode = mode;
    return printed != 0;
}

void FetchInstructionWords(uint32_t address)
{
    uint16_t pending = gMemoryAccessError;
    gMemoryAccessError = 0;
    uint16_t words[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    gFetchedWords = 0;
    if (gListingWindow && !gEmuLinkLost && FetchFromWindow(address, words)) gFetchedWords = 4;
    for (int i = gFetchedWords; i < 4; ++i) {
        if (i > 0 && gEmuLinkLost) break;
        words[i] = ReadTargetWord(address + 2 * i);
        if (gMemoryAccessError == 0 && !gEmuLinkLost && gFetchedWords == i) gFetchedWords = i + 1;
    }
    gInstruction.hw1 = words[0];
    gInstruction.hw2 = words[1];
    gInstruction.hw3 = words[2];
    gInstruction.hw4 = words[3];
    gMemoryAccessError |= pending;
}

int DisassembleTargetAt(uint32_t address, std::string& text)
{
    uint16_t pending = gMemoryAccessError;
    FetchInstructionWords(address);
    int length = 0;
    if (!gEmuLinkLost && gFetchedWords > 0) length = DisassembleInstruction(address, text);
    // An instruction near the end of a mapped range only needs the halfwords it is made of.
    if (length == 0 || length > gFetchedWords) {
        text = "???";
        length = 1;
    }
    gMemoryAccessError = pending;
    return length;
}

int FormatListingLine(bool quiet, std::string& line)
{
    static std::string text;
    uint32_t address = gCodeViewAddress;
    int length = DisassembleTargetAt(address, text);
    char head[kListingTextColumn + 1];
    FormatHex16(head, address >> 16);
    FormatHex16(head + 4, address & 0xFFFF);
    head[8] = ' ';
    FormatHex16(head + 9, gInstruction.hw1);
    if (length >= 2)
        FormatHex16(head + 13, gInstruction.hw2);
    else
        for (int i = 13; i < 17; ++i) head[i] = ' ';
    for (int i = 17; i < kListingTextColumn; ++i) head[i] = ' ';
    if (length > 2) head[17] = head[18] = '.';
    line.assign(head, kListingTextColumn);
    line += text;
    gCodeViewAddress = address + 2 * static_cast<uint32_t>(length);
    if (!quiet) {
        ConsolePutChar('\n');
        ConsolePutString(line.c_str());
    }
    return length;
}

bool PrintLabelLine(uint32_t address, bool allowOffset)
{
    std::string name;
    gInstruction.address = address;
    AppendNearestSymbol(name, address, allowOffset);
    if (name.size() < 3) return false;
    name.back() = ':';  // " name " becomes "name:"
    ConsolePutChar('\n');
    ConsolePutString(name.c_str() + 1);
    return true;
}

void ShowCodeView(int mode)
{
    if (mode == kShowV) {
        ShowSourceView();
        return;
    }
    // U and UPOP read their operands alike
    uint32_t address = ProgramCounter();
    SkipBlanks();
    if (*gLexPos == '\0' && gCodeViewMode == kCodeViewDisassembly) address = gCodeViewAddress;
    MoveCodeViewTo(ReadCodeAddress(address));
}

void MoveCodeViewTo(uint32_t address)
{
    RequireMappedAddress(address);
    gCodeViewAddress = address;
    SetCodeViewMode(kCodeViewDisassembly);
    RefreshAsmView(kRowInstruction);
    PushJumpHistory();
}

void ListMixedCode()
{
    uint32_t start = ReadCodeAddress(gCodeViewAddress);
    SkipBlanks();
    bool hasEnd = false;
    uint32_t end = 0;
    if (*gLexPos == ',') {
        ++gLexPos;
        gErrorFlag = 0;
        end = GetArgument();
        if (gErrorFlag || end < start) AbortCommand(MSG_ADDRESS_ERROR);
        hasEnd = true;
    } else if (*gLexPos != '\0') {
        AbortCommand(MSG_ADDRESS_ERROR);
    }
    Viewport console = GetViewport(0);
    int pageRows = console.end - console.top - 1;
    int rows = 0;
    std::string line;
    ListingWindowScope window;
    gCodeViewAddress = start;
    for (;;) {
        uint32_t address = gCodeViewAddress;
        if (hasEnd ? address > end : rows >= pageRows) break;
        RequireMappedAddress(address);
        if (PrintLabelLine(address, false)) ++rows;
        if (PrintSourceLineAt(address)) ++rows;
        FormatListingLine(false, line);
        ++rows;
        if (gCodeViewAddress < address) break;  // wrapped past the top of the address space
        if (CheckBreakKey()) break;
    }
}

void ShowSourceCommand() { ShowCodeView(kShowV); }

void ListCodeCommand()
{
    if (*gLexPos == 'X' || *gLexPos == 'x') {
        ++gLexPos;
        ListMixedCode();
        return;
    }
    ShowCodeView(kShowU);
}

void SetCodeAddress(uint32_t pc, int showExecutionPoint)
{
    gCodeViewAddress = pc;
    gAssembleAddress = pc;
    if (showExecutionPoint) ShowExecutionPointAtPc(pc);
}
