// The program's version block as data: its translation entry and its named string values,
// looked up by the same keys the block's readers form.
#pragma once
#include <cstdint>

namespace resources {

struct VersionValue {
  const char* key;    // "\VarFileInfo\Translation" or "\StringFileInfo\<lang><cp>\<name>"
  const char* text;   // UTF-8; nullptr for the binary translation value
};

// The translation entry as the block stores it: language in the low half, code page in the high.
constexpr uint32_t kVersionTranslation = 0x03A40411;  // Japanese, code page 932

// The value stored under key (compared exactly), or nullptr; translation gets the translation
// entry when key names it.
const VersionValue* FindVersionValue(const char* key);

}  // namespace resources
