// A scope table as a reader may write it from a damaged file: the input is a run of 12-byte
// records (kind, link, value, size as bytes and halfwords), with links and ranges pointing
// anywhere. Every scope search over it must end and stay inside the table.
#include <cstddef>
#include <cstdint>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "tests/debuginfo/store_fixture.h"

namespace {

uint32_t Word(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

constexpr uint16_t kKinds[9] = {kScopeUnit, kScopeBlock,    kScopeStatic,   kScopeFrame, kScopeRegister,
                                kScopeOther, kScopeConstant, kScopeEnd, 7};
constexpr const char* kNames[4] = {"a", "b", "%%S", "longer_name"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store_fixture::EmptyStore();
  store_fixture::SetLoadedCode(0, 0x10000);
  for (size_t at = 0; at + 12 <= size && gScopeCount < 2000; at += 12) {
    const uint8_t* p = data + at;
    ScopeRecord r{kKinds[p[0] % 9], Word(p + 2), p[1], Word(p + 4), Word(p + 6) % 64u,
                  InternName(kNames[p[8] & 3]), static_cast<uint32_t>(p[9] & 3)};
    if (p[10] & 1) r.value = kChainedRange;
    if (AddScopeRecord(r) != 0) break;
    if (p[10] & 2) AddAddressRange(&GetScopeRecord(gScopeCount - 1)->value, &GetScopeRecord(gScopeCount - 1)->size,
                                   Word(p + 2), Word(p + 2) + p[11]);
  }
  for (uint32_t a = 0; a < 0x10000; a += 0x0FF1) {
    FindInnermostScope(a);
    FindLocalByName("a", a);
    FindLocalByName("%%S", a);
    FindStaticByName("b", a);
    FindNearestStatic(a, a + 8);
    FindLocalSymbol(a, a + 4, 129);
    FindLocalSymbol(a, 0, 6);
    FormatLocalSymbol(a, a, 128);
  }
  gArgumentMode = 1;
  gArgumentCount = 6;
  FindLocalByName("b", 0x20);
  gArgumentMode = 0;
  return 0;
}
