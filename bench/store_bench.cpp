// Look-ups in a store at the scale of a 64-unit program. Argument 0: a store made up directly
// (about four thousand symbols, some twenty-five thousand line entries, the scopes of 640
// functions); argument 1: the store that loading large.elf (64 units) leaves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/debuginfo/store_fixture.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

// Times name, address, line and local look-ups against one global symbol store, filled in one of
// two ways. Register lists each look-up twice, and Use fills the store for the argument given and
// hands back a Workload of names, modules and addresses known to suit it. The fill happens before
// the timed loop and is kept until the argument changes, so the order of registration decides how
// often it is paid.
constexpr uint32_t kUnits = 64;
constexpr uint32_t kFunctionsPerUnit = 10;
constexpr uint32_t kDataPerUnit = 50;
constexpr uint32_t kLinesPerFunction = 40;
constexpr uint32_t kFunctionSize = kLinesPerFunction * 6;
constexpr uint32_t kCodeBase = 0x100000;
constexpr uint32_t kDataBase = 0x3FF0000;
constexpr size_t kAddressCount = 1024;

// What the look-ups ask for, taken from the store that is loaded.
struct Workload {
  std::vector<std::string> names;
  std::vector<std::string> modules;
  std::vector<uint32_t> addresses;  // spread over the code, mostly between entries
  std::string local;
};

std::string FunctionName(uint32_t unit, uint32_t f) { return "func_" + std::to_string(unit) + "_" + std::to_string(f); }
std::string ModuleName(uint32_t unit) { return "module" + std::to_string(unit) + ".c"; }
// Functions lie end to end with no gap: unit 1, function 2 is number 12, at 0x100000 + 12 * 240 =
// 0x100B40.
uint32_t FunctionAddress(uint32_t unit, uint32_t f) { return kCodeBase + (unit * kFunctionsPerUnit + f) * kFunctionSize; }

std::vector<uint32_t> SpreadAddresses(uint32_t start, uint32_t span) {
  std::vector<uint32_t> a;
  // The product wraps at 32 bits, which scatters successive i in a repeatable order. With the
  // made-up span of 153,600, i = 1 gives offset 74,161: one byte into function 309, between two
  // line entries. span must not be 0.
  for (uint32_t i = 0; i < kAddressCount; ++i) a.push_back(start + (i * 2654435761u) % span);
  return a;
}

Workload FillSynthetic() {
  store_fixture::FreshStore(16);
  store_fixture::SetLoadedCode(kCodeBase, kUnits * kFunctionsPerUnit * kFunctionSize);
  Workload w;
  for (uint32_t u = 0; u < kUnits; ++u) {
    BeginModule(ModuleName(u).c_str(), nullptr);
    for (uint32_t f = 0; f < kFunctionsPerUnit; ++f)
      for (uint32_t l = 0; l < kLinesPerFunction; ++l)
        AddLineEntry(1 + f * (kLinesPerFunction + 3) + l, FunctionAddress(u, f) + l * 6);
    EndModule();
    w.modules.push_back(ModuleName(u));
    store_fixture::AddUnit(ModuleName(u).c_str(), FunctionAddress(u, 0), kFunctionsPerUnit * kFunctionSize);
    for (uint32_t f = 0; f < kFunctionsPerUnit; ++f) {
      std::string name = FunctionName(u, f);
      AddSymbol(("_" + name).c_str(), FunctionAddress(u, f), 0);
      // Every third unit gives its names, 220 in all, without the underscore that the stored
      // symbols carry.
      if (u % 3 == 0) w.names.push_back(name);
      store_fixture::AddFunction(name.c_str(), FunctionAddress(u, f), kFunctionSize);
      for (const char* v : {"i", "count", "buffer", "result"})
        store_fixture::AddVariable(kScopeFrame, v, 0x82, 0xFFFFFFF0);
      store_fixture::EndFunction();
    }
    for (uint32_t d = 0; d < kDataPerUnit; ++d) {
      std::string name = "_data_" + std::to_string(u) + "_" + std::to_string(d);
      AddSymbol(name.c_str(), kDataBase + (u * kDataPerUnit + d) * 8, 0x82);
    }
  }
  // Symbols went in unit by unit, code and then data, so their addresses are out of order until
  // this sort.
  SortSymbolsByAddress();
  w.addresses = SpreadAddresses(kCodeBase, kUnits * kFunctionsPerUnit * kFunctionSize);
  // Every made-up function has this variable and the functions leave no gaps, so each spread
  // address lies in a scope that holds it.
  w.local = "result";
  return w;
}

// The engine that loads large.elf; it ends before the program's statics do.
std::unique_ptr<EngineSession> gSession;

Workload LoadLargeElf() {
  static TempDirectory directory;
  std::unique_ptr<EngineSession>& session = gSession;
  // The session is made once and kept; a later call only repeats the LS.
  if (!session) {
    WriteTestFile("large.elf", ReadTestFile(std::string(ORV_DEBUGINFO_DATA) + "/large.elf"));
    qmx_test::ResetProbe();
    session = std::make_unique<EngineSession>();
    session->Start();
  }
  session->TypeLine("LS large.elf");
  Workload w;
  char name[256];
  for (uint32_t p = 0; p < gSymbolCount; p += 5) {
    GetSymbolName(GetSymbolAtRank(p), name, sizeof name);
    if (name[0]) w.names.push_back(name);
  }
  // Starting from reversed extremes lets the first module with lines set both bounds. Modules
  // without lines are left out, so their bounds cannot stretch the range.
  uint32_t low = 0xFFFFFFFF, high = 0;
  for (uint32_t m = 0; m < gModuleCount; ++m) {
    const ModuleRecord* r = GetModuleRecord(m);
    GetModuleName(r, name, sizeof name);
    w.modules.push_back(name);
    if (r->lineCount && r->lowestAddress < low) low = r->lowestAddress;
    if (r->lineCount && r->highestAddress > high) high = r->highestAddress;
  }
  // If no module has lines, high stays below low and the span becomes 1, which avoids a division
  // by zero in SpreadAddresses.
  w.addresses = SpreadAddresses(low, high > low ? high - low : 1);
  w.local = "i";
  // The first frame scope names the local to look for; "i" stands if there is none. Unlike in the
  // made-up store, the name need not be in scope at a given address.
  for (uint32_t r = 0; r < gScopeCount; ++r) {
    if (GetScopeRecord(r)->kind != kScopeFrame) continue;
    GetScopeName(GetScopeRecord(r), name, sizeof name);
    w.local = name;
    break;
  }
  return w;
}

// The workload of store kind 0 or 1, filling the store when the kind changes.
const Workload* Use(benchmark::State& state) {
  // Both statics outlive the call, because the library may run a benchmark function several times
  // while it settles the iteration count.
  static int loaded = -1;
  static Workload workload;
  int kind = static_cast<int>(state.range(0));
  if (kind != loaded) {
    workload = kind == 0 ? FillSynthetic() : LoadLargeElf();
    loaded = kind;
  }
  // A load that left nothing ends here, before a caller indexes an empty vector or takes a
  // remainder by its size.
  if (workload.names.empty() || workload.modules.empty()) {
    state.SkipWithError("the store holds no symbols or modules");
    return nullptr;
  }
  return &workload;
}

void BM_FindSymbolByName(benchmark::State& state) {
  const Workload* w = Use(state);
  if (!w) return;
  size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the otherwise unused result, so the look-up cannot be dropped from the
    // loop.
    benchmark::DoNotOptimize(FindSymbolByName(w->names[i].c_str(), 0));
    if (++i == w->names.size()) i = 0;
  }
}

// One look-up per iteration over the spread code addresses.
template <class Lookup>
void OverCodeAddresses(benchmark::State& state, Lookup lookup) {
  const Workload* w = Use(state);
  if (!w) return;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(w->addresses[i], *w));
    i = (i + 1) % kAddressCount;
  }
}

void BM_FindSymbolByAddress(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a, const Workload&) { return FindSymbolByAddress(a); });
}

void BM_AddressToSymbolText(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a, const Workload&) { return AddressToSymbolText(a, true); });
}

void BM_AddressToLine(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a, const Workload&) {
    uint32_t line = 0;
    return AddressToContainingLine(a, &line);
  });
}

void BM_FindLocalByName(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a, const Workload& w) { return FindLocalByName(w.local.c_str(), a); });
}

void BM_LineToAddress(benchmark::State& state) {
  const Workload* w = Use(state);
  if (!w) return;
  uint32_t address = 0;
  size_t m = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LineToAddress(w->modules[m].c_str(), 200, &address));
    // A step of 7 reaches all 64 made-up modules (63 is followed by 6), as it does for any count
    // that is not a multiple of 7.
    m = (m + 7) % w->modules.size();
  }
}

// Each look-up on both stores: all on the made-up store first, then all on large.elf's.
void Register() {
  const std::pair<const char*, void (*)(benchmark::State&)> lookups[] = {
      {"FindSymbolByName", BM_FindSymbolByName},     {"FindSymbolByAddress", BM_FindSymbolByAddress},
      {"AddressToSymbolText", BM_AddressToSymbolText}, {"AddressToLine", BM_AddressToLine},
      {"LineToAddress", BM_LineToAddress},           {"FindLocalByName", BM_FindLocalByName}};
  // The kind is the outer loop so that a full run fills the store twice; alternating kinds would
  // refill it for each of the 12 benchmarks.
  for (int kind : {0, 1})
    for (const auto& [name, function] : lookups)
      benchmark::RegisterBenchmark((std::string(name) + (kind ? "/large.elf" : "/made-up")).c_str(), function)->Arg(kind);
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // gSession was constructed before LoadLargeElf's static directory and would otherwise be
  // destroyed after it, leaving the engine running without its directory.
  gSession.reset();
  return 0;
}
