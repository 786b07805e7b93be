#include "fuzz/fuzz_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/engine_state.h"
#include "platform/host/host_clock.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/temp_directory.h"

namespace {

constexpr int kResumeBudget = 2000;

class ImpatientClock : public host::FakeClock {
 public:
  uint32_t Ticks() override {
    Advance(150);
    if (++looks_ > kPatience && gKeyChar == 0) gKeyChar = 27;
    return FakeClock::Ticks();
  }
  void Restart() { looks_ = 0; }

 private:
  uint32_t looks_ = 0;
};

}  // namespace

void EnterCleanDirectory() {
  static TempDirectory directory;  // removed when the fuzzer exits
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory.Path(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void WriteInputFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadWholeFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool HasPathSeparator(const uint8_t* data, size_t size) {
  return std::memchr(data, '/', size) || std::memchr(data, '\\', size);
}

std::unique_ptr<EngineSession> StartSession(const std::vector<std::string>& options) {
  static ImpatientClock clock;
  host::SetClock(&clock);
  clock.Restart();
  qmx_test::ResetProbe();
  auto session = std::make_unique<EngineSession>(options);
  // A long command (a step count in the millions) is legitimate input: the harness takes its
  // turn back and goes on with its keys and events, the quit among them, which end it.
  session->SetResumeBudget(kResumeBudget);
  session->Start();
  clock.Restart();
  return session;
}

EngineSession& RunSession() {
  static std::unique_ptr<EngineSession> session = [] {
    EnterCleanDirectory();
    return StartSession();
  }();
  return *session;
}

void QueryLoadedStore() {
  if (gLoadedCodeStart != 0) gLoadedCodeSize -= gLoadedCodeStart;
  SortSymbolsByAddress();
  for (uint32_t t = kFirstTableType; t < kFirstTableType + gTypeCount; ++t) GetTypeSize(t);
  for (uint32_t n = 0; n < gScopeCount && n < 256; ++n) {
    const ScopeRecord r = *GetScopeRecord(n);
    if (r.kind != kScopeUnit && r.kind != kScopeBlock) continue;
    for (uint32_t address : {r.value, r.value + r.size / 2}) {
      uint32_t line = 0;
      AddressToLine(address, &line);
      FindInnermostScope(address);
      FindLocalByName("i", address);
    }
  }
  // The places of a few lines of each module, as a point set by a line takes them.
  for (uint32_t i = 0; i < gModuleCount && i < 16; ++i) {
    char name[256];
    GetModuleName(GetModuleRecord(i), name, sizeof name);
    const uint32_t highest = GetModuleRecord(i)->highestLine;
    for (uint32_t line : {1u, highest / 2, highest}) {
      uint32_t address = 0;
      if (LineToAddress(name, line, &address) > 0) FoundLineAddresses();
    }
  }
}
