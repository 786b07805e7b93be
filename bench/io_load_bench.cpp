// Loading a peripheral definition file of 5,000 registers (goal: under 50 ms): 100 groups of 50
// registers, each register with a flag field of two choices, a field of four choices with its
// help, and a value field, and a help text of its own; a few preprocessor lines on the way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/engine_state.h"
#include "ioview/io_library.h"
#include "tests/drive/temp_directory.h"

namespace {

constexpr int kGroups = 100;
constexpr int kRegistersPerGroup = 50;

std::string GeneratedFile() {
  std::string text = "// generated: " + std::to_string(kGroups * kRegistersPerGroup) + " registers\r\n#define WIDE 1\r\n";
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = "G" + std::to_string(g);
    text += "$" + group + ":\"group " + group + "\"={\r\n";
    for (int r = 0; r < kRegistersPerGroup; ++r) {
      const std::string name = group + "R" + std::to_string(r);
      const int offset = (g * kRegistersPerGroup + r) * 2;
      text += "#if WIDE\r\n";
      text += "  " + name + ":\"register " + name + "\"={ size word; offset " + std::to_string(offset) +
              "; valid 0xFFFF,0xFFFF; default 0x0000; },{\r\n";
      text += "    flag:S (0) \"EN\"=0:\"disabled\",1:\"enabled\";\r\n";
      text += "    flag (2-3) \"MODE\"=title:\"operating\",\"mode\",0:\"stop\",1:\"single\",2:\"repeat\",3:\"external\";\r\n";
      text += "    help=\"how the counter runs\",\"after a start\";\r\n";
      text += "    value (8-15) \"COUNT\"=put:[%3d],get:[D:8-15];\r\n";
      text += "  };\r\n";
      text += "  help=\"register " + name + " of the generated board\";\r\n";
      text += "#endif\r\n";
    }
    text += "};\r\n";
  }
  return text;
}

void BM_LoadFiveThousandRegisters(benchmark::State& state) {
  TempDirectory directory;
  std::snprintf(gExeDirectory, sizeof gExeDirectory, "%s/", directory.Path().c_str());
  WriteTestFile(IoDefinitionFileName(), GeneratedFile());
  for (auto _ : state) {
    if (IoLoadDefinitions() != kGroups) state.SkipWithError("the generated file did not load");
  }
  IoCloseDefinitions();
}
BENCHMARK(BM_LoadFiveThousandRegisters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
