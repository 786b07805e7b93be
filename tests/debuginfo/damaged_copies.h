// Damaged copies of a good object file: each must be refused with message 44 and leave the
// store empty, and the good file must load again afterwards.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"

struct Damage {
  const char* what;
  std::vector<std::pair<size_t, std::string>> patches;  // file offset, the bytes written there
};

inline const char kBadFormatMessage[] = "デバッグ情報のフォーマットが不正です";

inline bool StoreIsEmpty() { return gSymbolCount == 0 && gScopeCount == 0 && gModuleCount == 0; }

// load writes the bytes as the program file, loads it and returns what the console showed.
inline void ExpectDamagedCopiesRefused(const std::string& good, const std::vector<Damage>& damages,
                                       const std::function<std::string(const std::string&)>& load) {
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string bad = good;
    for (const auto& [at, bytes] : d.patches) bad.replace(at, bytes.size(), bytes);
    EXPECT_NE(load(bad).find(kBadFormatMessage), std::string::npos);
    EXPECT_TRUE(StoreIsEmpty());
    ASSERT_EQ(load(good).find(kBadFormatMessage), std::string::npos);
    EXPECT_NE(FindSymbolByName("walk", 0), 0u);
  }
}
