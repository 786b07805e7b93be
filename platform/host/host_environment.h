// Current directory and the environment block.
#pragma once
#include <cstddef>

namespace host {

bool SetCurrentDir(const char* path);  // '\' or '/' separators, case-insensitive fallback
// Fills buffer (NUL-terminated, cut to size); false when it does not fit or cannot be read.
bool GetCurrentDir(char* buffer, size_t size);
// "NAME=value" texts one after another, each NUL-terminated, the block ended by an empty text.
const char* EnvironmentBlock();

}  // namespace host
