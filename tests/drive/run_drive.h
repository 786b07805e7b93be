// Runs the program engine_drive (ENGINE_DRIVE_PATH, set by the test's CMakeLists) in the current
// directory (given the default board's configuration when it has none) with the given arguments
// and standard input; returns what it printed after the start-up banner (*banner: whether the
// banner came first).
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/drive/engine_session.h"

inline std::string RunEngineDrive(const std::string& args, const std::string& input, int* exitCode = nullptr,
                                  bool* banner = nullptr) {
  ProvideSampleConfig();
  {
    std::ofstream in("drive-input.txt", std::ios::binary);
    in << input;
  }
  std::string command = std::string(ENGINE_DRIVE_PATH) + " " + args + " < drive-input.txt 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int status = pclose(p);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  bool shown = out.rfind(kStartBanner, 0) == 0;
  if (banner) *banner = shown;
  return shown ? out.substr(sizeof kStartBanner - 1) : out;
}
