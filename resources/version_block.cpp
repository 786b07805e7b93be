/*
 * Keeps the version block as key and text pairs, found by exact, case-sensitive comparison.
 */
#include "resources/version_block.h"

#include <cstring>

namespace resources {
namespace {

// 041103a4 in the keys is language 0411 and code page 03a4 (932), matching kVersionTranslation;
// change them together.
const VersionValue kVersionBlock[] = {
    {"\\VarFileInfo\\Translation", nullptr},
    {"\\StringFileInfo\\041103a4\\CompanyName", "Orventa Tools"},
    {"\\StringFileInfo\\041103a4\\FileDescription", "V850/V850E ソースレベルデバッガ"},
    {"\\StringFileInfo\\041103a4\\ProductName", "ORVENTA-ZO85R-LX"},
    {"\\StringFileInfo\\041103a4\\FileVersion", "1.00"},
    {"\\StringFileInfo\\041103a4\\LegalCopyright", "Copyright (C) 2026 Orventa Tools"},
};

}  // namespace

const VersionValue* FindVersionValue(const char* key) {
  for (const VersionValue& v : kVersionBlock)
    if (std::strcmp(v.key, key) == 0) return &v;
  return nullptr;
}

}  // namespace resources
