// engine_drive [engine options...] < lines
// Runs the engine with no window in the current directory, against the simulated probe (the
// configuration file QOVNB85EX.CFG is read from the current directory). Each line of standard
// input is typed as keys followed by Enter. At the end it prints what the engine wrote to the
// console (UTF-8), then each message box it asked for as "[box] <caption>: <text>". The exit
// code is -1 when start-up failed.
#include <iostream>
#include <string>
#include <vector>

#include "platform/host/host_text.h"
#include "tests/drive/engine_session.h"

int main(int argc, char** argv) {
  std::vector<std::string> options(argv + 1, argv + argc);
  EngineSession session(options);
  session.Start();
  std::string line;
  while (!session.Ended() && std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    session.TypeLine(host::Utf8ToCp932(line));
  }
  std::string console = session.TranscriptUtf8();
  std::cout << console;
  if (console.empty() || console.back() != '\n') std::cout << '\n';
  std::cout << session.BoxLinesUtf8();
  return session.ExitCode();
}
