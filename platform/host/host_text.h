// Code page 932 (Shift-JIS) text: the engine's bytes. Sources and resources are UTF-8.
#pragma once
#include <string>

namespace host {

// Characters that have no counterpart are replaced by '?'.
std::string Utf8ToCp932(const std::string& utf8);
std::string Cp932ToUtf8(const std::string& cp932);
// The CP932 form of a UTF-8 literal, converted once and kept for the life of the program.
const char* Cp932Literal(const char* utf8);

}  // namespace host
