// From process start to the first painted main window: the program runs offscreen in a sample
// directory with a key playback file whose only line is EXIT, so it ends right after its first
// paint has built the windows. Each iteration's wall time (start, first paint, saving the project
// file, end) is an upper bound of the start-up time; the goal is under 300 ms.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void StartToFirstPaint(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("orv-startup-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* f : {"QOVNB85EX.CFG", "QOVNB85EX.XPJ"})
    fs::copy_file(fs::path(ORV_SAMPLES) / f, dir / f, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "exit.key") << "EXIT\r\n";
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::string program = ORVENTA_PATH, directory = "-D" + dir.string(), option = "-KEY", key = "exit.key";
  char* argv[] = {program.data(), directory.data(), option.data(), key.data(), nullptr};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not end cleanly");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  fs::remove_all(dir);
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
