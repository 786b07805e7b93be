// Type strings as the readers store them from a file: the input is a run of entries, each a
// length byte and that many bytes, stored at consecutive type indexes from 512 (so they can refer
// to each other and to themselves). Its first byte chooses the ELF rules. Every operation over
// every type must stay inside the strings and end.
#include <cstddef>
#include <cstdint>

#include "debuginfo/store/store_dump_command.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/console_output.h"
#include "tests/debuginfo/store_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store_fixture::EmptyStore();
  if (size == 0) return 0;
  gDebugInfoKind = data[0] & 1;
  size_t at = 1;
  uint32_t count = 0;
  while (at < size && count < 64) {
    size_t n = data[at++];
    if (n > size - at) n = size - at;
    if (StoreTypeRecord(count, data + at + n, data + at, 0) != 0) break;
    at += n;
    ++count;
  }
  char text[kCaptureBufferSize];
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t t = kFirstTableType + i;
    ValueRecord r;
    r.type = t;
    GetTypeSize(t);
    GetTypeClass(r);
    FollowTypeReference(t);
    TypesEqual(t, kFirstTableType + (i * 7 + 3) % count, 0);
    StartOutputCapture(text);
    PrintTypeName(r);
    EndOutputCapture();
    char name[256] = "%%S";
    ResolveTypedefName(name, t, sizeof name);
    uint32_t length = 0;
    const uint8_t* s = GetTypeString(t, &length);
    MemberList list;
    if (s && length && BeginMemberList(s, length, list)) {
      for (uint32_t m = 0; m < list.count && list.names.pos < list.names.end; ++m) {
        SkipTypeIndexLeaf(list.types);
        SkipMemberNameLeaves(list.names);
      }
    }
  }
  ValueRecord cast;
  ParseCastType(cast, "struct a *[2])", 0);
  gDebugInfoKind = 0;
  return 0;
}
