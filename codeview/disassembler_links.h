// What the disassembler reads of the rest of the debugger: the target's memory and registers
// (for the CALLT table entry and gp-relative operands) and the symbol store and scope table (for
// names after operands). A record, so that the disassembler's tests can stand in for the target
// and the symbols. InstallDisassemblerLinks fills the target's part, InstallDebugInfoSeams
// nearestSymbols and registerVariable. The defaults describe a target that is not stopped and a
// program without symbols.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SymbolCandidate {
    uint32_t address;  // where the symbol starts
    std::string text;  // the name as the symbol store prints it
};

struct DisassemblerLinks {
    // The target is stopped, so its memory may be read for an annotation.
    std::function<bool()> targetStopped = [] { return false; };
    // A halfword of target memory through the memory map (all ones outside it).
    std::function<uint16_t(uint32_t address)> readTargetWord = [](uint32_t) -> uint16_t {
        return 0xFFFF;
    };
    // The debugger's copy of general register n (0-31) and of system register n (by number).
    std::function<uint32_t(unsigned n)> generalRegister = [](unsigned) -> uint32_t { return 0; };
    std::function<uint32_t(unsigned n)> systemRegister = [](unsigned) -> uint32_t { return 0; };
    // For the code at `pc`: the nearest symbol at or below `address` from each store that has one
    // (global symbols, the current function's statics and labels, local labels).
    std::function<void(uint32_t pc, uint32_t address, std::vector<SymbolCandidate>& out)>
        nearestSymbols = [](uint32_t, uint32_t, std::vector<SymbolCandidate>&) {};
    // The name of the current function's variable that lives in register n at `pc`, or "".
    std::function<std::string(uint32_t pc, unsigned n)> registerVariable =
        [](uint32_t, unsigned) { return std::string(); };
};

extern DisassemblerLinks gDisassemblerLinks;

// Links the disassembler to the target's run state, memory and registers.
void InstallDisassemblerLinks();
