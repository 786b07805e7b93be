/*
 * Converts the UTF-8 rows of the .inc files to CP932 once, on first use, and answers lookups from
 * that map.
 */
#include "resources/string_table.h"

#include <string>
#include <unordered_map>

#include "platform/host/host_text.h"

namespace resources {
namespace {

// MSG(n, ...) is message n (string n + 1); STR(id, ...) a string by its own number.
#define MSG(n, ja, en) {(n) + 1, ja, en},
#define STR(id, ja, en) {(id), ja, en},
const StringRow kRows[] = {
#include "resources/strings_engine.inc"
#include "resources/strings_target.inc"
#include "resources/strings_debuginfo.inc"
#include "resources/strings_frontend.inc"
#include "resources/strings_hints.inc"
#include "resources/strings_ioview.inc"
};
#undef MSG
#undef STR

struct Converted {
  std::string japanese, english;
  // A missing English text is stored as an empty one, so this flag decides the fallback.
  bool hasEnglish;
};

const std::unordered_map<int, Converted>& Table() {
  static const std::unordered_map<int, Converted> table = [] {
    std::unordered_map<int, Converted> t;
    // A repeated id overwrites the earlier row.
    for (const StringRow& row : kRows)
      t[row.id] = {host::Utf8ToCp932(row.japanese), row.english ? host::Utf8ToCp932(row.english) : "",
                   row.english != nullptr};
    return t;
  }();
  return table;
}

}  // namespace

const char* LoadString(int id, int language) {
  auto it = Table().find(id);
  if (it == Table().end()) return nullptr;
  const Converted& c = it->second;
  // The pointer belongs to the static map, which is not changed after it is built.
  return (language == 0 && c.hasEnglish) ? c.english.c_str() : c.japanese.c_str();
}

}  // namespace resources
