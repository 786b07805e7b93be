// The string table: texts by string number, Japanese and English, kept in UTF-8 and handed out
// in CP932. Message n of the engine is string n + 1.
#pragma once

namespace resources {

struct StringRow {
  int id;
  const char* japanese;  // UTF-8
  const char* english;   // UTF-8; nullptr when the text has no English twin
};

// language 1 Japanese, 0 English (falls back to Japanese). nullptr for a number without a text.
const char* LoadString(int id, int language);

}  // namespace resources
