// From process start to the first painted main window, offscreen, in a copy of the sample
// directory (the sample project and configuration). The goal: under 150 ms.
//
// StartToFirstPaint: each iteration starts this program again as a child, which starts the
// debugger as its main() does, runs events until the main window's first paint has built the
// debugger windows and they have painted, and then ends at once. The child reports where the
// time went, in milliseconds since the parent started it: main (the program loaded and linked),
// qt (the application object: Qt's platform start), frame (the main window with its bars, the
// project file, the engine's start-up) and the first paint (the debugger windows, the rest of
// the project file).
//
// StartToExit: the real program with a key playback file whose only line is EXIT; its wall time
// adds the playback, the exit question and the save of the project file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "frontend/front_command_line.h"
#include "frontend/mdi_app.h"
#include "frontend/subsystem_startup.h"
#include "platform/gui/gui_services.h"
#include "platform/host/host_instance.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr const char* kChildOption = "--first-paint";

long long NowNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// A start that asks the user anything is no start to measure.
class NoBoxes : public gui::Services {
 public:
  int MessageBox(QWidget*, const char* text, const char*, unsigned) override {
    std::fprintf(stderr, "box: %s\n", text);
    std::_Exit(2);
  }
};

// The child: the debugger's start as main() runs it, up to its first paint. startNs: when the
// parent started it (the monotonic clock is the same in both).
int FirstPaint(char* program, long long startNs) {
  auto since = [startNs] { return static_cast<double>(NowNs() - startNs) / 1e6; };
  double main = since();
  int argc = 1;
  char* argv[] = {program, nullptr};
  TMDIApp app(argc, argv);
  double qt = since();
  NoBoxes boxes;
  gui::SetServices(&boxes);
  gui::RouteHostServices(nullptr);
  if (host::AcquireInstanceLock(kProductTitle) == host::InstanceLock::HeldElsewhere) return 3;
  if (TakeFrontEndOptions(argv[0], {}) != 0) return 4;
  InstallSubsystems();
  app.InitMainWindow();
  double frame = since();
  while (!gWindowsBuilt) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QApplication::processEvents();  // the debugger windows paint
  double painted = since();
  std::printf("%f %f %f %f\n", main, qt, frame, painted);
  std::fflush(stdout);
  std::_Exit(0);  // the end of the program is not start-up
}

// A copy of the sample directory, gone with the object.
struct SampleDirectory {
  SampleDirectory() {
    for (const char* f : {"QOVNB85EX.CFG", "QOVNB85EX.XPJ"})
      fs::copy_file(fs::path(ORV_SAMPLES) / f, path / f, fs::copy_options::overwrite_existing);
    std::ofstream(path / "exit.key") << "EXIT\r\n";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~SampleDirectory() { fs::remove_all(path); }
  fs::path path = [] {
    fs::path p = fs::temp_directory_path() / ("orv-startup-bench-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
};

// Starts a program in a directory with its standard output into *out; its pid, -1 on failure.
pid_t Spawn(std::vector<std::string> words, const fs::path& directory, int* out) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (!ok) {
    close(pipeEnds[0]);
    return -1;
  }
  *out = pipeEnds[0];
  return pid;
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

bool EndedCleanly(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void StartToFirstPaint(benchmark::State& state) {
  SampleDirectory dir;
  std::string self = fs::read_symlink("/proc/self/exe").string();
  double main = 0, qt = 0, frame = 0;
  for (auto _ : state) {
    int out;
    pid_t pid = Spawn({self, kChildOption, std::to_string(NowNs())}, dir.path, &out);
    if (pid < 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    std::string report = ReadAll(out);
    double m, q, f, painted;
    if (!EndedCleanly(pid) || std::sscanf(report.c_str(), "%lf %lf %lf %lf", &m, &q, &f, &painted) != 4) {
      state.SkipWithError("the program did not reach its first paint");
      break;
    }
    main += m;
    qt += q;
    frame += f;
    state.SetIterationTime(painted / 1000);
  }
  double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["main_ms"] = main / n;
    state.counters["qt_ms"] = qt / n;
    state.counters["frame_ms"] = frame / n;
  }
}
BENCHMARK(StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void StartToExit(benchmark::State& state) {
  SampleDirectory dir;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    int out;
    pid_t pid = Spawn({ORVENTA_PATH, "-KEY", "exit.key"}, dir.path, &out);
    if (pid < 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    ReadAll(out);
    bool clean = EndedCleanly(pid);
    auto end = std::chrono::steady_clock::now();
    if (!clean) {
      state.SkipWithError("the program did not end cleanly");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(StartToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kChildOption) == 0) return FirstPaint(argv[0], std::atoll(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
