// Current directory and the environment block.
#pragma once
#include <cstddef>
#include <string>

namespace host {

bool SetCurrentDir(const char* path);  // '\' or '/' separators, case-insensitive fallback
// Fills buffer (NUL-terminated, cut to size); false when it does not fit or cannot be read.
bool GetCurrentDir(char* buffer, size_t size);
// "NAME=value" texts one after another, each NUL-terminated, the block ended by an empty text.
const char* EnvironmentBlock();
// The directory of the running program, with its trailing '/'; empty when it cannot be read.
std::string ProgramDirectory();

}  // namespace host
