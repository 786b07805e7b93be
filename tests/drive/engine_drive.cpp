// engine_drive [engine options...] < input
// Runs the engine with no window in the current directory, against the simulated probe (the
// configuration file QOVNB85EX.CFG is read from the current directory). Each line of standard
// input is typed as keys followed by Enter; a line that begins with a backslash is a command of
// the driver (see README.md beside this file). At the end of the input the engine gets the front
// end's quit event, so it saves its settings file. Then the program prints what the engine wrote
// to the console (UTF-8), then each message box it asked for as "[box] <caption>: <text>". The
// exit code is -1 when start-up failed, 2 after an input line the driver does not understand.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_text.h"
#include "tests/drive/engine_session.h"

namespace {

// One input line; false (after a note on standard error) for a driver command it does not know.
bool RunInputLine(EngineSession& session, const std::string& line) {
  if (line.empty() || line[0] != '\\') {
    session.TypeLine(host::Utf8ToCp932(line));
    return true;
  }
  if (line.size() > 1 && line[1] == '\\') {
    session.TypeLine(host::Utf8ToCp932(line.substr(1)));
    return true;
  }
  std::istringstream words(line.substr(1));
  std::string command;
  words >> command;
  if (command == "type") {
    std::string text = line.substr(1 + command.size());
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    session.TypeText(host::Utf8ToCp932(text));
    return true;
  }
  if (command == "key") {
    std::string name;
    bool any = false;
    while (words >> name) {
      if (!session.TypeNamedKey(name)) {
        std::cerr << "engine_drive: unknown key " << name << "\n";
        return false;
      }
      any = true;
    }
    if (!any) std::cerr << "engine_drive: \\key needs a key name\n";
    return any;
  }
  if (command == "tick") {
    std::string count;
    int n = 1;
    if (words >> count) {
      char* end = nullptr;
      long v = std::strtol(count.c_str(), &end, 10);
      if (*end != 0 || v < 0 || v > 1000000) {
        std::cerr << "engine_drive: bad tick count " << count << "\n";
        return false;
      }
      n = static_cast<int>(v);
    }
    session.Tick(n);
    return true;
  }
  std::cerr << "engine_drive: unknown command \\" << command << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> options(argv + 1, argv + argc);
  EngineSession session(options, EngineSession::MissingConfig::kLeave);
  session.Start();
  std::string line;
  int status = 0;
  while (!session.Ended() && std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!RunInputLine(session, line)) {
      status = 2;
      break;
    }
  }
  session.Quit();
  std::string console = (session.StartBannerShown() ? kStartBanner : "") + session.TranscriptUtf8();
  std::cout << console;
  if (console.empty() || console.back() != '\n') std::cout << '\n';
  std::cout << session.BoxLinesUtf8();
  return status != 0 ? status : session.ExitCode();
}
