// Look-ups in a store filled at the scale of a 64-unit program: about four thousand symbols,
// some twenty-five thousand line entries and the scopes of 640 functions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "debuginfo/modules_lines.h"
#include "debuginfo/symbol_store.h"
#include "tests/debuginfo/store_fixture.h"

namespace {

constexpr uint32_t kUnits = 64;
constexpr uint32_t kFunctionsPerUnit = 10;
constexpr uint32_t kDataPerUnit = 50;
constexpr uint32_t kLinesPerFunction = 40;
constexpr uint32_t kFunctionSize = kLinesPerFunction * 6;
constexpr uint32_t kCodeBase = 0x100000;
constexpr uint32_t kDataBase = 0x3FF0000;

std::string FunctionName(uint32_t unit, uint32_t f) { return "func_" + std::to_string(unit) + "_" + std::to_string(f); }
std::string ModuleName(uint32_t unit) { return "module" + std::to_string(unit) + ".c"; }
uint32_t FunctionAddress(uint32_t unit, uint32_t f) { return kCodeBase + (unit * kFunctionsPerUnit + f) * kFunctionSize; }

void FillLargeProgram() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  store_fixture::FreshStore(16);
  store_fixture::SetLoadedCode(kCodeBase, kUnits * kFunctionsPerUnit * kFunctionSize);
  for (uint32_t u = 0; u < kUnits; ++u) {
    uint32_t unitStart = FunctionAddress(u, 0);
    BeginModule(ModuleName(u).c_str(), nullptr);
    for (uint32_t f = 0; f < kFunctionsPerUnit; ++f)
      for (uint32_t l = 0; l < kLinesPerFunction; ++l)
        AddLineEntry(1 + f * (kLinesPerFunction + 3) + l, FunctionAddress(u, f) + l * 6);
    EndModule();
    store_fixture::AddUnit(ModuleName(u).c_str(), unitStart, kFunctionsPerUnit * kFunctionSize);
    for (uint32_t f = 0; f < kFunctionsPerUnit; ++f) {
      std::string name = FunctionName(u, f);
      AddSymbol(("_" + name).c_str(), FunctionAddress(u, f), 0);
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
  SortSymbolsByAddress();
}

// Addresses spread over the code, none exactly on an entry or a symbol.
std::vector<uint32_t> CodeAddresses() {
  std::vector<uint32_t> a;
  uint32_t span = kUnits * kFunctionsPerUnit * kFunctionSize;
  for (uint32_t i = 0; i < 1024; ++i) a.push_back(kCodeBase + (i * 2654435761u) % span);
  return a;
}

void BM_FindSymbolByName(benchmark::State& state) {
  FillLargeProgram();
  std::vector<std::string> names;
  for (uint32_t u = 0; u < kUnits; u += 3)
    for (uint32_t f = 0; f < kFunctionsPerUnit; ++f) names.push_back(FunctionName(u, f));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindSymbolByName(names[i].c_str(), 0));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_FindSymbolByName);

// One look-up per iteration over the spread code addresses.
template <class Lookup>
void OverCodeAddresses(benchmark::State& state, Lookup lookup) {
  FillLargeProgram();
  std::vector<uint32_t> addresses = CodeAddresses();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(addresses[i]));
    i = (i + 1) & 1023;
  }
}

void BM_FindSymbolByAddress(benchmark::State& state) { OverCodeAddresses(state, FindSymbolByAddress); }
BENCHMARK(BM_FindSymbolByAddress);

void BM_AddressToSymbolText(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a) { return AddressToSymbolText(a, true); });
}
BENCHMARK(BM_AddressToSymbolText);

void BM_AddressToLine(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a) {
    uint32_t line = 0;
    return AddressToContainingLine(a, &line);
  });
}
BENCHMARK(BM_AddressToLine);

void BM_LineToAddress(benchmark::State& state) {
  FillLargeProgram();
  uint32_t address = 0;
  uint32_t u = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LineToAddress(ModuleName(u).c_str(), 200, &address));
    u = (u + 7) % kUnits;
  }
}
BENCHMARK(BM_LineToAddress);

void BM_FindLocalByName(benchmark::State& state) {
  OverCodeAddresses(state, [](uint32_t a) { return FindLocalByName("result", a); });
}
BENCHMARK(BM_FindLocalByName);

}  // namespace

BENCHMARK_MAIN();
