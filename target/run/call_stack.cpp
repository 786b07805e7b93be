#include "target/run/call_stack.h"

#include <algorithm>
#include <cstring>

#include "codeview/number_text.h"
#include "debuginfo/store/modules_lines.h"
#include "debuginfo/expressions/object_access.h"
#include "debuginfo/readers/program_loading.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "debuginfo/expressions/value_command.h"
#include "debuginfo/expressions/value_formatter.h"
#include "engine/coroutine.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_connection.h"
#include "target/probe/registers.h"

StackWalkState gStackWalk;
CallerRegisters gCallerRegisters;

namespace {

constexpr unsigned kSp = 3;
constexpr unsigned kFp = 29;
constexpr unsigned kLp = 31;
constexpr int kMaxStackScanWords = 32;
constexpr int kMaxArgumentWords = 10;
constexpr int kMaxPrologueSteps = 64;
constexpr int kMaxSearchedFrames = 99;
constexpr unsigned kFirstArgumentRegister = 6;
constexpr unsigned kArgumentRegisters = 4;

// Registers of a PREPARE or DISPOSE list, by list bit.
constexpr uint8_t kListRegister[12] = {31, 29, 28, 23, 22, 21, 20, 27, 26, 25, 24, 30};

char gBackTrace[kBackTraceLines][kBackTraceLineSize];
int gBackTraceCount = 0;
// Frames the current walk has left.
int gFramesUnwound = 0;

// The frame the evaluator reads locals from: the innermost one (the live registers) unless a
// frame search selected an outer one, or a back-trace line prints a frame's arguments.
struct SelectedFrame {
    bool outer = false;
    bool walked = false;    // base (and for an outer frame the registers) came from the walk
    bool prologue = false;  // the innermost frame in its prologue: SP and r29 as it will leave them
    uint32_t base = 0;
    CallerRegisters registers;
};
SelectedFrame gSelected;

// Memory reads of the walk: a read outside the map gives all ones and is not left pending.
uint16_t Half(uint32_t address)
{
    uint16_t pending = gMemoryAccessError;
    uint16_t value = ReadTargetWord(address);
    gMemoryAccessError = pending;
    return value;
}

uint32_t Word(uint32_t address)
{
    uint16_t pending = gMemoryAccessError;
    uint32_t value = ReadTargetDword(address);
    gMemoryAccessError = pending;
    return value;
}

// A word the views and K show: false, and nothing read, where the map has no memory (the
// all-ones of such a read would pass for a value).
bool ReadShownWord(uint32_t address, uint32_t* value)
{
    uint16_t pending = gMemoryAccessError;
    bool mapped = CheckMemoryMap(address) != 0;
    gMemoryAccessError = pending;
    if (mapped) *value = Word(address);
    return mapped;
}
constexpr char kUnreadableWord[] = "????????";

int32_t Simm16(uint16_t v) { return static_cast<int16_t>(v); }
int32_t Simm5(uint16_t hw) { return static_cast<int16_t>(SignExtend5(hw)); }

// The registers listed by a PREPARE or DISPOSE, as a mask by register number.
uint32_t ListedRegisters(uint16_t hw1, uint16_t hw2)
{
    uint32_t list = (hw2 >> 5) | ((hw1 & 1u) << 11);
    uint32_t mask = 0;
    for (int bit = 0; bit < 12; ++bit)
        if (list & (1u << bit)) mask |= 1u << kListRegister[bit];
    return mask;
}

bool IsPrepare(uint16_t hw1, uint16_t hw2)
{
    return (hw1 & 0xFFC0) == 0x0780 && ((hw2 & 0x1F) == 1 || (hw2 & 7) == 3);
}

uint32_t PrepareLength(uint16_t hw2)
{
    switch (hw2 & 0x1F) {
    case 0x0B:
    case 0x13: return 6;
    case 0x1B: return 8;
    default: return 4;
    }
}

// The displacement of BR (9 bits) and of JARL or JR (22 bits), sign-extended.
int32_t Disp9(uint16_t hw)
{
    uint32_t d = (((hw >> 4) & 7u) << 1) | ((hw >> 11) << 4);
    return static_cast<int32_t>(d << 23) >> 23;
}

// A 22-bit displacement of JARL or JR, sign-extended.
int32_t Disp22(uint16_t hw, uint16_t hw2)
{
    uint32_t d = ((hw & 0x3Fu) << 16) | (hw2 & 0xFFFEu);
    return static_cast<int32_t>(d << 10) >> 10;
}

// What one frame's code says about its caller: the SP at the call, the return address and where
// the callee saved registers.
struct FrameRecovery {
    uint32_t callerSp = 0;
    uint32_t callerPc = 0;
    uint32_t slot[32] = {};  // 0: not saved
};

uint32_t RegisterNow(const FrameRecovery& f, unsigned r)
{
    return f.slot[r] ? Word(f.slot[r]) : gCallerRegisters.value[r];
}

// From the frame PC on, the instructions that release a frame up to the jump through lp: the
// frame is being torn down (or already is, at a "jmp [lp]"). False when the code there is no
// epilogue.
bool ReadEpilogue(FrameRecovery& f)
{
    uint32_t sp = gStackWalk.frameSp;
    uint32_t a = gStackWalk.framePc;
    // -XG: the shared epilogue routine that the frame jumps to restores through ep.
    bool epKnown = true;
    uint32_t ep = gCallerRegisters.value[30];
    for (int step = 0; step < kMaxPrologueSteps; ++step) {
        uint16_t hw = Half(a), hw2 = Half(a + 2);
        if (hw == 0x007F) {  // jmp [lp]
            f.callerSp = sp;
            f.callerPc = RegisterNow(f, kLp);
            return true;
        }
        if (ObjectFormat == kFormatXG && (hw & 0xFFC0) == 0x0780 && !(hw2 & 1)) {  // jr disp22
            a += static_cast<uint32_t>(Disp22(hw, hw2));
        } else if (ObjectFormat == kFormatXG && (hw == 0x081E || hw == 0xF001 || hw == 0xF003)) {
            // mov ep, r1 / mov r1, ep / mov sp, ep
            if (hw == 0xF003) ep = sp;
            if (hw == 0xF001) epKnown = false;
            a += 2;
        } else if (ObjectFormat == kFormatXG && (hw & 0x0781) == 0x0500) {  // sld.w disp[ep], reg
            if (!epKnown) return false;
            if ((hw >> 11) != 0) f.slot[hw >> 11] = ep + (hw & 0x7Eu) * 2;
            a += 2;
        } else if (hw == 0x181D) {  // mov r29, sp
            sp = RegisterNow(f, kFp);
            a += 2;
        } else if ((hw & 0xFFE0) == 0x1A40) {  // add imm5, sp
            sp += static_cast<uint32_t>(Simm5(hw));
            a += 2;
        } else if (hw == 0x1E03 || hw == 0x1E23) {  // addi / movea imm16, sp, sp
            sp += static_cast<uint32_t>(Simm16(hw2));
            a += 4;
        } else if ((hw & 0x07FF) == 0x0723 && (hw2 & 1)) {  // ld.w disp16[sp], reg
            if ((hw >> 11) != 0) f.slot[hw >> 11] = sp + static_cast<uint32_t>(Simm16(hw2 & 0xFFFC));
            a += 4;
        } else if ((hw & 0xFFC0) == 0x0640) {  // dispose imm5, list [, [reg]]
            sp += ((hw >> 1) & 0x1F) * 4u;
            uint32_t listed = ListedRegisters(hw, hw2);
            for (int r = 31; r >= 20; --r) {
                if (!(listed & (1u << r))) continue;
                f.slot[r] = sp;
                sp += 4;
            }
            if ((hw2 & 0x1F) == 0) {
                a += 4;
                continue;
            }
            f.callerSp = sp;
            f.callerPc = RegisterNow(f, hw2 & 0x1F);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// What a function's prologue has done by a given address: how far it lowered SP, where it saved
// registers and what it made the frame pointer, as offsets from the caller's SP.
struct PrologueScan {
    uint32_t adjust = 0;
    int32_t offset[32] = {};
    bool saved[32] = {};
    bool fpSet = false;  // r29 set from SP
    int32_t fpOffset = 0;
    bool r28Set = false;  // -XC: the frame base register set from SP
    uint32_t end = 0;     // the first instruction not read
    bool epIsSp = false;  // a shared routine copied SP to ep
    int32_t epOffset = 0;

    void Save(unsigned r, int32_t at)
    {
        offset[r] = at;
        saved[r] = true;
    }
};

// One instruction of a prologue that any dialect writes; its length, 0 when it is none of them.
uint32_t StepPrologue(PrologueScan& p, uint32_t a)
{
    uint16_t hw = Half(a), hw2 = Half(a + 2);
    const int32_t spOffset = -static_cast<int32_t>(p.adjust);
    if ((hw & 0xFFE0) == 0x1A40) {  // add imm5, sp
        p.adjust -= static_cast<uint32_t>(Simm5(hw));
        return 2;
    }
    if (hw == 0x1E03 || hw == 0x1E23) {  // addi / movea imm16, sp, sp
        p.adjust -= static_cast<uint32_t>(Simm16(hw2));
        return 4;
    }
    if ((hw & 0x07FF) == 0x0763 && (hw2 & 1)) {  // st.w reg, disp16[sp]
        p.Save(hw >> 11, Simm16(hw2 & 0xFFFC) + spOffset);
        return 4;
    }
    if (IsPrepare(hw, hw2)) {
        uint32_t listed = ListedRegisters(hw, hw2);
        for (unsigned r = 20; r < 32; ++r) {
            if (!(listed & (1u << r))) continue;
            p.adjust += 4;
            p.Save(r, -static_cast<int32_t>(p.adjust));
        }
        p.adjust += ((hw >> 1) & 0x1F) * 4u;
        return PrepareLength(hw2);
    }
    if (hw == 0xE803 || hw == 0xEE03) {  // mov sp, r29 / addi imm16, sp, r29: the frame pointer
        p.fpSet = true;
        p.fpOffset = spOffset + (hw == 0xEE03 ? Simm16(hw2) : 0);
        return hw == 0xE803 ? 2 : 4;
    }
    if (ObjectFormat == kFormatXC && (hw == 0xE003 || hw == 0xE603)) {  // mov sp, r28 / addi imm16, sp, r28
        p.r28Set = true;
        return hw == 0xE003 ? 2 : 4;
    }
    return 0;
}

// A shared prologue routine of -XG (GCC's -mprolog-function code): it lowers SP and saves
// registers, through ep with sst.w, and returns through r10 (or CTRET after CALLT).
void ReadPrologueRoutine(PrologueScan& p, uint32_t a)
{
    for (int step = 0; step < kMaxPrologueSteps; ++step) {
        uint16_t hw = Half(a);
        if (hw == 0x081E || hw == 0xF001) {  // mov ep, r1 / mov r1, ep
            if (hw == 0xF001) p.epIsSp = false;
            a += 2;
        } else if (hw == 0xF003) {  // mov sp, ep
            p.epIsSp = true;
            p.epOffset = -static_cast<int32_t>(p.adjust);
            a += 2;
        } else if ((hw & 0x0781) == 0x0501) {  // sst.w reg, disp[ep]
            if (p.epIsSp) p.Save(hw >> 11, p.epOffset + (hw & 0x7E) * 2);
            a += 2;
        } else if (uint32_t n = StepPrologue(p, a)) {
            a += n;
        } else {
            return;  // its return, or code the walk does not know
        }
    }
}

// The prologue of the function that starts at `start`, read up to `stop` (or to its end), in
// the forms of the -X dialect.
PrologueScan ScanPrologue(uint32_t start, uint32_t stop)
{
    PrologueScan p;
    uint32_t a = start;
    for (int step = 0; step < kMaxPrologueSteps && a < stop; ++step) {
        uint16_t hw = Half(a), hw2 = Half(a + 2);
        if (ObjectFormat == kFormatXG && (hw & 0xFFC0) == 0x5780 && !(hw2 & 1)) {  // jarl disp22, r10
            ReadPrologueRoutine(p, a + static_cast<uint32_t>(Disp22(hw, hw2)));
            a += 4;
            continue;
        }
        if (ObjectFormat == kFormatXG && (hw & 0xFFC0) == 0x0200) {  // callt imm6
            const uint32_t ctbp = gTargetRegs[kRowCtbp];
            ReadPrologueRoutine(p, ctbp + Half(ctbp + 2u * (hw & 0x3F)));
            a += 2;
            continue;
        }
        if (ObjectFormat == kFormatXN) {
            // Branches are followed forwards; the SP may be lowered through r1.
            const bool br = (hw & 0x078F) == 0x0585;  // br disp9
            const bool jr = (hw & 0xFFC0) == 0x0780 && !(hw2 & 1);  // jr disp22
            if (br || jr) {
                const int32_t jump = br ? Disp9(hw) : Disp22(hw, hw2);
                if (jump <= 0) break;  // a prologue only goes forwards
                a += static_cast<uint32_t>(jump);
                continue;
            }
            if (hw == 0x0E20 && Half(a + 4) == 0x19A1) {  // movea imm16, r0, r1; sub r1, sp
                p.adjust += static_cast<uint32_t>(Simm16(hw2));
                a += 6;
                continue;
            }
            if ((hw & 0xFFE0) == 0x0A00 && hw2 == 0x19A1) {  // mov imm5, r1; sub r1, sp
                p.adjust += static_cast<uint32_t>(Simm5(hw));
                a += 4;
                continue;
            }
            if (hw == 0x19A0) {  // sub r0, sp
                a += 2;
                continue;
            }
        }
        uint32_t n = StepPrologue(p, a);
        if (n == 0) break;
        a += n;
    }
    p.end = a;
    return p;
}

// The prologue from the function start up to the frame PC: the caller's SP is the frame SP plus
// what the prologue lowered it by, each saved register lies at its offset from there, and the
// caller's PC is lp's slot once lp was saved, else lp itself.
void ReadPrologue(FrameRecovery& f)
{
    const PrologueScan p = ScanPrologue(gStackWalk.functionStart, gStackWalk.framePc);
    f.callerSp = gStackWalk.frameSp + p.adjust;
    for (unsigned r = 0; r < 32; ++r)
        if (p.saved[r]) f.slot[r] = f.callerSp + static_cast<uint32_t>(p.offset[r]);
    f.callerPc = RegisterNow(f, kLp);
}

// The base of the locals of a frame that runs the function at `start`, stopped at `pc` with
// stack pointer `sp` and frame-pointer register `fp`: in the prologue, where the prologue will
// put it; -XC frames have it one return adjust (4, or 8 with r28 set up) below the caller's SP.
uint32_t FrameBaseAt(uint32_t start, uint32_t pc, uint32_t sp, uint32_t fp, uint16_t* returnAdjust = nullptr)
{
    const PrologueScan done = ScanPrologue(start, pc);
    const PrologueScan whole = ScanPrologue(start, UINT32_MAX);
    const uint32_t callerSp = sp + done.adjust;
    const uint16_t adjust = ObjectFormat == kFormatXC && whole.r28Set ? 8 : 4;
    if (returnAdjust) *returnAdjust = adjust;
    if (ObjectFormat == kFormatXC && whole.adjust != 0) return callerSp - adjust;
    if (pc < whole.end) return callerSp - whole.adjust;
    return fp;
}

// A frame stopped in its function's prologue keeps its locals where the prologue will put them:
// its SP and r29 become what the prologue will leave them. False (nothing changed) past it.
bool TakePrologueRegisters(uint32_t start, uint32_t pc, CallerRegisters& registers)
{
    const PrologueScan whole = ScanPrologue(start, UINT32_MAX);
    if (pc >= whole.end) return false;
    const PrologueScan done = ScanPrologue(start, pc);
    const uint32_t callerSp = registers.value[kSp] + done.adjust;
    registers.value[kSp] = callerSp - whole.adjust;
    if (whole.fpSet && !done.fpSet) registers.value[kFp] = callerSp + static_cast<uint32_t>(whole.fpOffset);
    return true;
}

bool InLoadedCode(uint32_t address)
{
    if (gLoadedCodeSize != 0) return address - gLoadedCodeStart < gLoadedCodeSize;
    uint32_t start = 0, type = 0;
    return LookupFunctionFrameInfo(address, &start, &type);
}

// The global symbol that starts exactly at address; nullptr when none does.
const SymbolRecord* SymbolStartingAt(uint32_t address)
{
    const uint32_t p = FindSymbolByAddress(address);
    const SymbolRecord* r = p ? GetSymbolAtRank(p - 1) : nullptr;
    return r && r->address == address ? r : nullptr;
}

// A function's own block holding address: the outermost block there when its label (the kind 3
// record just before it, at its start, left in *label) or a global symbol starts it; 0 for an
// inner block that a corrected function range left outside it, which neither starts.
uint32_t FunctionBlockAt(uint32_t address, const ScopeRecord** label)
{
    *label = nullptr;
    uint32_t block = FindInnermostScope(address);
    while (uint32_t outer = FindEnclosingScope(block)) block = outer;
    if (!block) return 0;
    const uint32_t start = GetScopeRecord(block - 1)->value;
    if (block >= 2) {
        const ScopeRecord* before = GetScopeRecord(block - 2);
        if (before->kind == kScopeStatic && before->value == start) *label = before;
    }
    return *label || SymbolStartingAt(start) ? block : 0;
}

// The name of the function that starts at start and holds pc: its global symbol's, else its
// label's.
void FunctionName(uint32_t pc, uint32_t start, char* name, size_t size)
{
    name[0] = 0;
    const ScopeRecord* label = nullptr;
    if (const SymbolRecord* r = SymbolStartingAt(start))
        GetSymbolName(r, name, static_cast<uint32_t>(size));
    else if (FunctionBlockAt(pc, &label) && label)
        GetScopeName(label, name, static_cast<uint32_t>(size));
}

// The parameter count of a procedure type ("u" 0x80, its result type, "d" and the count); 0 for
// any other type.
uint16_t ProcedureArgumentCount(uint32_t type)
{
    uint32_t length = 0;
    const uint8_t* t = type ? GetTypeString(type, &length) : nullptr;
    if (!t || length < 2 || t[0] != kTypeProcedure || t[1] != kLeafProcArgs) return 0;
    uint32_t at = 2;
    if (at < length && t[at] == kLeafType) at += 5;
    return at + 1 < length && t[at] == 'd' ? t[at + 1] : 0;
}

// While a frame's arguments print: the evaluator reads that frame, variables print inline and
// only the parameters are listed. Everything is put back also when the listing is aborted.
class ArgumentListing {
public:
    ArgumentListing(const CallerRegisters& own, uint32_t base, uint16_t mode, uint16_t count)
        : selected_(gSelected), printMode_(gValuePrintMode), argumentMode_(gArgumentMode),
          argumentCount_(gArgumentCount)
    {
        gSelected.outer = true;
        gSelected.walked = true;
        gSelected.base = base;
        gSelected.registers = own;
        gValuePrintMode = kPrintInline;
        gArgumentMode = mode;
        gArgumentCount = count;
    }
    ~ArgumentListing()
    {
        gSelected = selected_;
        gValuePrintMode = printMode_;
        gArgumentMode = argumentMode_;
        gArgumentCount = argumentCount_;
    }
    ArgumentListing(const ArgumentListing&) = delete;
    ArgumentListing& operator=(const ArgumentListing&) = delete;

private:
    SelectedFrame selected_;
    uint16_t printMode_, argumentMode_, argumentCount_;
};

// The parameters of the frame just left, as name=value, read through its own registers. At the
// function's first instruction they are still in their argument registers; after it GCC's code
// keeps them where its debug information says. False (nothing printed) when the function has no
// procedure type or no scope.
bool PrintFrameArguments(const CallerRegisters& own, uint32_t pc)
{
    const StackWalkState& s = gStackWalk;
    if (!s.functionType) return false;
    uint32_t block = FindInnermostScope(pc);
    while (uint32_t outer = FindEnclosingScope(block)) block = outer;
    if (!block) return false;
    const bool gcc = ObjectFormat == kFormatXG || ObjectFormat == kFormatXCW;
    ArgumentListing listing(own, s.frameBase, s.atEntry || !gcc ? kArgumentsInRegisters : kArgumentsInPlace,
                            s.argumentWords);
    PrintScopeVariables(block - 1, nullptr, pc);
    return true;
}

// main, _main or MAIN: the walk ends with its frame.
bool IsMainName(const char* name)
{
    const char* bare = name[0] == '_' ? name + 1 : name;
    return (bare[0] == 'm' || bare[0] == 'M') && (bare[1] == 'a' || bare[1] == 'A') &&
           (bare[2] == 'i' || bare[2] == 'I') && (bare[3] == 'n' || bare[3] == 'N') && bare[4] == 0;
}

}  // namespace

bool LookupFunctionFrameInfo(uint32_t address, uint32_t* start, uint32_t* type)
{
    bool found = false;
    if (uint32_t p = FindSymbolByAddress(address)) {
        const SymbolRecord* r = GetSymbolAtRank(p - 1);
        *start = r->address;
        *type = r->type >= 512 ? r->type : 0;
        found = true;
    }
    const ScopeRecord* label = nullptr;
    if (uint32_t block = FunctionBlockAt(address, &label)) {
        const ScopeRecord* body = GetScopeRecord(block - 1);
        const uint32_t labelType = label && label->type >= 512 ? label->type : 0;
        // Where both name the same code, an untyped symbol gives way to the typed label. Past the
        // highest symbol only the block finds the function its symbol starts.
        if (!found || body->value > *start || (body->value == *start && *type == 0 && labelType)) {
            const SymbolRecord* symbol = label ? nullptr : SymbolStartingAt(body->value);
            *start = body->value;
            *type = symbol ? (symbol->type >= 512 ? symbol->type : 0) : labelType;
            found = true;
        }
    }
    return found;
}

const char* FunctionTextAt(uint32_t address)
{
    uint32_t start = 0, type = 0;
    if (!LookupFunctionFrameInfo(address, &start, &type)) return nullptr;
    char name[kBackTraceLineSize];
    FunctionName(address, start, name, sizeof name);
    return FormatNameText(name, static_cast<int32_t>(address - start), false, address);
}

namespace {

// The frame pointer the -X option chose; 3 (sp) means the frames have none.
unsigned FramePointerRegister() { return gFramePointerRegister ? gFramePointerRegister & 31 : kSp; }

}  // namespace

void BeginStackWalk()
{
    gStackWalk = StackWalkState{};
    gFramesUnwound = 0;
    for (unsigned r = 0; r < 32; ++r) gCallerRegisters.value[r] = gTargetRegs[r];
    std::memset(gCallerRegisters.slot, 0, sizeof gCallerRegisters.slot);
    gStackWalk.framePc = gTargetRegs[kRowPc];
    gStackWalk.frameSp = gTargetRegs[kSp];
    gStackWalk.frameFp = gTargetRegs[FramePointerRegister()];
}

int UnwindStackFrame(uint16_t mode)
{
    StackWalkState& s = gStackWalk;
    uint16_t kind = mode & 0xF;
    uint32_t start = 0, type = 0;
    if (!LookupFunctionFrameInfo(s.framePc, &start, &type)) return 0;
    s.functionStart = start;
    s.functionType = type;
    s.argumentWords = ProcedureArgumentCount(type);
    s.atEntry = s.framePc == start;
    if (kind == kUnwindEntry && !s.atEntry) return 0;
    char name[kBackTraceLineSize];
    FunctionName(s.framePc, start, name, sizeof name);
    // The walk ends with main, and with the program's entry, whose lp is left from an earlier run.
    const bool outermost = IsMainName(name) || start == gProgramEntry;
    // An outer frame stands at a return address: the call before it is what runs there, and its
    // line is the frame's line.
    const bool innermost = gFramesUnwound++ == 0;
    const uint32_t ownPc = innermost ? s.framePc : s.framePc - 1;
    // Only the lines that print it need the text (made in the shared dispatch-line buffer).
    char text[kBackTraceLineSize] = "";
    if (kind != kUnwindFrameSearch && kind != kUnwindReturn)
        CopyString(text, sizeof text,
                   FormatNameText(name, static_cast<int32_t>(s.framePc - start), (mode & kUnwindWithPosition) != 0,
                                  s.framePc, ownPc));

    // The frame as it is before its caller's is restored: where its arguments are read.
    CallerRegisters own = gCallerRegisters;
    if (innermost) TakePrologueRegisters(start, s.framePc, own);
    const uint32_t base = FrameBaseAt(start, s.framePc, s.frameSp, s.frameFp, &s.returnAdjust);

    // At a function's first instruction lp is the return address, unless the code is a shared
    // epilogue routine of -XG, which is jumped to.
    FrameRecovery f;
    if ((s.atEntry && ObjectFormat != kFormatXG) || !ReadEpilogue(f)) {
        f = FrameRecovery{};
        ReadPrologue(f);
    }
    if (f.callerPc == s.framePc && f.callerSp == s.frameSp) {
        // Nothing of the frame can be undone (the outermost code, past its last call): no caller.
        f.callerPc = 0;
        s.walkEnded = 1;
    }
    for (unsigned r = 0; r < 32; ++r) {
        if (!f.slot[r]) continue;
        gCallerRegisters.value[r] = Word(f.slot[r]);
        gCallerRegisters.slot[r] = f.slot[r];
    }
    s.frameBase = base;
    s.framePc = f.callerPc;
    s.frameSp = f.callerSp;
    gCallerRegisters.value[kSp] = s.frameSp;
    gCallerRegisters.slot[kSp] = 0;
    s.frameFp = gCallerRegisters.value[FramePointerRegister()];
    if (outermost) s.walkEnded = 1;

    // A return address outside the code: the next word on the stack that could be one.
    for (int words = 0; !s.walkEnded && !InLoadedCode(s.framePc); ++words) {
        if (words == kMaxStackScanWords) {
            s.walkEnded = 1;
            break;
        }
        if (s.frameSp & 3) {
            s.framePc = 0xFFFFFFFC;
        } else {
            gMemoryAccessError = 0;
            if (!CheckMemoryMap(s.frameSp)) {
                gMemoryAccessError = 0;
                s.walkEnded = 1;
                break;
            }
            s.framePc = Word(s.frameSp);
        }
        s.frameSp += 4;
    }

    if (kind == kUnwindFrameSearch) return 1;
    if (kind == kUnwindReturn) return s.argumentWords + 1;
    if (kind == kUnwindEntry) PrintIndent(0);
    ConsolePutString(text);
    ConsolePutChar('(');
    if (!PrintFrameArguments(own, ownPc)) {
        for (int i = 0; i < kMaxArgumentWords; ++i) {
            if (gCursorX + 10 >= gCaptureLimit) break;
            if (i) ConsolePutChar(',');
            uint32_t word = 0;
            if (ReadShownWord(s.frameSp + 4u * i, &word))
                ConsolePrintf("%08lx", word);
            else
                ConsolePutString(kUnreadableWord);
        }
    }
    ConsolePutChar(')');
    if (kind == kUnwindEntry) ConsolePutChar('\r');
    return 1;
}

uint32_t GetFramePC() { return gStackWalk.framePc; }
uint32_t ReadFrameSlot(uint32_t n) { return Word(gStackWalk.frameSp + 4 * n); }

void FindReturnAddress()
{
    BeginStackWalk();
    UnwindStackFrame(kUnwindReturn);
}

bool ShowCallAtEntry()
{
    BeginStackWalk();
    return UnwindStackFrame(kUnwindEntry) != 0;
}

bool CurrentReturnAddress(uint32_t* address, uint32_t* callerSp)
{
    BeginStackWalk();
    // The outermost frame (main, the entry) has no caller to return to.
    if (!UnwindStackFrame(kUnwindReturn) || gStackWalk.walkEnded || !InLoadedCode(gStackWalk.framePc))
        return false;
    *address = gStackWalk.framePc;
    *callerSp = gStackWalk.frameSp;
    return true;
}

namespace {

// Ends the line capture also when the walk is aborted.
class LineCaptureScope {
public:
    LineCaptureScope(char* buffer, size_t size) { BeginLineCapture(buffer, size); }
    ~LineCaptureScope() { if (gLineCapture) EndLineCapture(); }
    LineCaptureScope(const LineCaptureScope&) = delete;
    LineCaptureScope& operator=(const LineCaptureScope&) = delete;
    uint32_t End() { return EndLineCapture(); }
};

}  // namespace

int BuildBackTrace()
{
    gBackTraceCount = 0;
    if ((gRunState & 1) || ObjectFormat == kFormatPlain) return 0;
    static char captured[kBackTraceLines * kBackTraceLineSize];
    uint32_t lines = 0;
    {
        LineCaptureScope capture(captured, sizeof captured);
        BeginStackWalk();
        for (int n = 0; n < kBackTraceLines; ++n) {
            ConsolePutChar(' ');
            int unwound = UnwindStackFrame(kUnwindBackTrace | kUnwindWithPosition);
            ConsolePutChar('\n');
            if (!unwound || gStackWalk.walkEnded) break;
        }
        lines = capture.End();
    }
    const char* line = captured;
    for (uint32_t n = 0; n < lines && gBackTraceCount < kBackTraceLines; ++n) {
        if (std::strcmp(line, " ") != 0) {  // the blank of a frame that could not be unwound
            CopyString(gBackTrace[gBackTraceCount++], kBackTraceLineSize, line);
        }
        line += std::strlen(line) + 1;
    }
    return gBackTraceCount;
}

void GetBackTraceLine(char* buffer, int n)
{
    if (n < 0 || n >= gBackTraceCount) {
        buffer[0] = 0;
        return;
    }
    // Without the console's colour escapes that K left in the lines it built.
    char* out = buffer;
    for (const char* in = gBackTrace[n]; *in && in < gBackTrace[n] + kBackTraceLineSize; ++in)
        if (static_cast<uint8_t>(*in) != 0xFE && static_cast<uint8_t>(*in) != 0xFF) *out++ = *in;
    *out = 0;
}

void CallStackCommand()
{
    if (ObjectFormat == kFormatPlain || gSymbolCount == 0) return;
    int count = BuildBackTrace();
    if (count == 0) ConsolePutChar('\n');
    // Outermost frame first, paged like every listing, down to the frame where the target stopped.
    ResetPagedLines();
    for (int n = count - 1; n >= 0; --n) {
        if (PagedNewline()) break;
        ConsolePutString(gBackTrace[n]);
    }
}

namespace {

uint32_t SelectedBase()
{
    return gSelected.walked ? gSelected.base : gTargetRegs[FramePointerRegister()];
}
// The innermost frame reads the live registers, except SP and r29 while it is in its prologue.
uint32_t SelectedRegister(unsigned n)
{
    n &= 31;
    if (gSelected.outer || (gSelected.prologue && (n == kSp || n == kFp))) return gSelected.registers.value[n];
    return gTargetRegs[n];
}
uint32_t SelectedSlot(unsigned n) { return gSelected.outer ? gSelected.registers.slot[n & 31] : 0; }

}  // namespace

uint32_t FindFrameOfFunction(uint32_t address, uint32_t* framePc)
{
    gSelected = SelectedFrame{};
    *framePc = address;
    uint32_t wanted = 0, type = 0;
    // Without a walk (a running target, plain -X, code of no function) the scope is the
    // address's own and the registers are the live ones; in the current function's prologue, as
    // the prologue will leave them.
    if ((gRunState & 1) || !LookupFunctionFrameInfo(address, &wanted, &type)) return FindInnermostScope(address);
    if (ObjectFormat == kFormatPlain) {
        uint32_t start = 0;
        const uint32_t pc = gTargetRegs[kRowPc];
        if (LookupFunctionFrameInfo(pc, &start, &type) && start == wanted) {
            for (unsigned r = 0; r < 32; ++r) gSelected.registers.value[r] = gTargetRegs[r];
            gSelected.prologue = TakePrologueRegisters(start, pc, gSelected.registers);
        }
        return FindInnermostScope(address);
    }
    BeginStackWalk();
    for (int frame = 0; frame < kMaxSearchedFrames; ++frame) {
        uint32_t start = 0;
        if (!LookupFunctionFrameInfo(gStackWalk.framePc, &start, &type)) return 0;
        if (start == wanted) {
            // Outer frames stand at a return address: the call before it is what runs there.
            uint32_t pc = frame == 0 ? gStackWalk.framePc : gStackWalk.framePc - 1;
            gSelected.outer = frame > 0;
            gSelected.walked = true;
            gSelected.registers = gCallerRegisters;
            gSelected.base = FrameBaseAt(start, gStackWalk.framePc, gStackWalk.frameSp, gStackWalk.frameFp);
            if (frame == 0) gSelected.prologue = TakePrologueRegisters(start, pc, gSelected.registers);
            *framePc = pc;
            return FindInnermostScope(pc);
        }
        // A recursive call returns to the same PC: only a step that moves neither PC nor SP is
        // stuck.
        uint32_t pcBefore = gStackWalk.framePc, spBefore = gStackWalk.frameSp;
        if (!UnwindStackFrame(kUnwindFrameSearch)) return 0;
        if (gStackWalk.framePc == pcBefore && gStackWalk.frameSp == spBefore) return 0;
        if (gStackWalk.walkEnded && !InLoadedCode(gStackWalk.framePc)) return 0;
    }
    return 0;
}

void ResetFrameSelection() { gSelected = SelectedFrame{}; }

namespace {

unsigned EntryArgumentRegister(uint32_t record)
{
    if (gSelected.outer) return 0;
    const uint32_t pc = gTargetRegs[kRowPc];
    // The parameters follow their function's block record at once; no scope search here, its
    // callers keep their found scope.
    const ScopeRecord* own = GetScopeRecord(record);
    if (!own || !IsVariableKind(own->kind)) return 0;
    uint32_t block = record;
    unsigned position = 0;
    while (block > 0) {
        const ScopeRecord* r = GetScopeRecord(--block);
        if (!IsVariableKind(r->kind)) break;
        if (GetTypeSize(r->type) != 0) ++position;
    }
    const ScopeRecord* b = GetScopeRecord(block);
    if (b->kind != kScopeBlock || b->value != pc) return 0;
    // Only the function's own block holds its parameters: a block inlined at its entry lies
    // inside an earlier block of the unit that also starts there.
    for (uint32_t r = block; r-- > 0;) {
        const ScopeRecord* outer = GetScopeRecord(r);
        if (outer->kind == kScopeUnit) break;
        if (outer->kind == kScopeBlock && AddressInRange(pc, outer->value, outer->size)) return 0;
    }
    // The function's procedure type: its symbol's, else its label's.
    uint32_t type = 0;
    if (uint32_t p = FindSymbolByAddress(pc)) {
        const SymbolRecord* symbol = GetSymbolAtRank(p - 1);
        if (symbol->address == pc && symbol->type >= 512) type = symbol->type;
    }
    if (!type && block > 0) {
        const ScopeRecord* label = GetScopeRecord(block - 1);
        if (label->kind == kScopeStatic && label->value == pc && label->type >= 512) type = label->type;
    }
    const unsigned count = std::min<unsigned>(ProcedureArgumentCount(type), kArgumentRegisters);
    const uint32_t size = GetTypeSize(own->type);
    return position < count && size != 0 && size <= 4 ? kFirstArgumentRegister + position : 0;
}

}  // namespace

void InstallCallStackLinks()
{
    gSelectedFrameLinks.frameBase = SelectedBase;
    gSelectedFrameLinks.registerValue = SelectedRegister;
    gSelectedFrameLinks.savedRegisterSlot = SelectedSlot;
    gSelectedFrameLinks.findFrameOfFunction = FindFrameOfFunction;
    gSelectedFrameLinks.entryArgumentRegister = EntryArgumentRegister;
}

void GetStackWindowCell(char* buffer, int n, uint16_t flags)
{
    buffer[0] = 0;
    if (gPendingMessage) return;
    RunGuardedRegion(AfterAbort::Skip, [&] {
        const uint32_t address = gTargetRegs[kSp] + 4u * static_cast<uint32_t>(n);
        char offset[8] = "    ";
        if (n) FormatToBuffer(offset, sizeof offset, "+%3x", 4 * n);
        char where[16] = "";
        if (flags & kStackShowAddress) FormatToBuffer(where, sizeof where, "[%08lx]", address);
        char word[12];
        uint32_t value = 0;
        bool readable = false;
        if (gRunState & 1) {
            CopyString(word, sizeof word, "FFFFFFFF");
        } else if (!gEmuLinkLost && ReadShownWord(address, &value)) {
            readable = true;
            FormatToBuffer(word, sizeof word, "%08lx", value);
        } else {
            CopyString(word, sizeof word, kUnreadableWord);
        }
        int used = FormatToBuffer(buffer, kBackTraceLineSize, " SP%s%s : %s", offset, where, word);
        if ((flags & kStackShowSymbol) && readable) {
            if (const char* symbol = AddressToSymbolText(value, true))
                FormatToBuffer(buffer + used, kBackTraceLineSize - static_cast<size_t>(used), " %s", symbol);
        }
    });
}
