#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codeview/disassembler.h"

struct Disassembled {
    std::string text;
    int length;
};

// Places up to four halfwords in the shared state and disassembles them at `address`.
inline Disassembled DisassembleWords(uint32_t address, const std::vector<uint16_t>& words)
{
    uint16_t hw[4] = {};
    for (size_t i = 0; i < words.size() && i < 4; ++i) hw[i] = words[i];
    gInstruction.hw1 = hw[0];
    gInstruction.hw2 = hw[1];
    gInstruction.hw3 = hw[2];
    gInstruction.hw4 = hw[3];
    Disassembled d;
    d.length = DisassembleInstruction(address, d.text);
    return d;
}
