#include "frontend/front_command_line.h"

#include <unistd.h>

#include <cstring>

#include "engine/command_files.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/host/host_environment.h"
#include "platform/host/host_services.h"

namespace {

constexpr int kStrDirectoryMissing = 630;

void OptionErrorBox(const std::string& text) {
  host::MessageBox(text.c_str(), "OPTION ERROR", host::kBoxIconStop);
}

// Finds the first occurrence of option (any case; with wordStart only where a word begins) and
// blanks it and its argument out of line. The argument is quoted ("...") or runs to the first
// blank or control character. False when its closing quote is missing.
bool TakeOption(std::string& line, const char* option, bool wordStart, bool* found, std::string* argument) {
  *found = false;
  argument->clear();
  size_t n = std::strlen(option);
  size_t at = std::string::npos;
  for (size_t i = 0; i + n <= line.size() && at == std::string::npos; ++i)
    if ((!wordStart || i == 0 || line[i - 1] == ' ') && strncasecmp(line.c_str() + i, option, n) == 0) at = i;
  if (at == std::string::npos) return true;
  *found = true;
  size_t start = at + n, end;
  if (start < line.size() && line[start] == '"') {
    size_t close = line.find('"', start + 1);
    if (close == std::string::npos) return false;
    *argument = line.substr(start + 1, close - start - 1);
    end = close + 1;
  } else {
    end = start;
    while (end < line.size() && static_cast<unsigned char>(line[end]) >= '!') ++end;
    *argument = line.substr(start, end - start);
  }
  for (size_t i = at; i < end; ++i) line[i] = ' ';
  return true;
}

void SetExeDirectory(const char* programPath) {
  std::string directory = host::ProgramDirectory();
  if (directory.empty() && programPath) {
    directory = programPath;
    directory.erase(directory.rfind('/') + 1);  // no slash: npos + 1 erases all
  }
  std::memset(gExeDirectory, 0, sizeof gExeDirectory);
  directory.copy(gExeDirectory, sizeof gExeDirectory - 1);
}

}  // namespace

int TakeFrontEndOptions(const char* programPath, const std::vector<std::string>& words) {
  SetExeDirectory(programPath);
  gStartupOptions[0] = 0;
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  if (line.empty()) return 0;
  std::string directory, responseFile;
  bool found;
  // "-d" inside a word ("run-demo.key", a path) is no option.
  if (!TakeOption(line, "-D", true, &found, &directory)) {
    OptionErrorBox(line);
    return -1;
  }
  // A directory that cannot be entered is refused: the engine would read and write the files
  // of another directory without a word.
  if (found && !directory.empty() && !host::SetCurrentDir(directory.c_str())) {
    char text[600];
    FormatToBuffer(text, sizeof text, LoadStringText(kStrDirectoryMissing), directory.c_str());
    OptionErrorBox(text);
    return -1;
  }
  bool hasFile;
  if (!TakeOption(line, "@", false, &hasFile, &responseFile)) {
    OptionErrorBox(line);
    return -1;
  }
  std::string text = " " + line + " ";
  std::strncpy(gStartupOptions, text.c_str(), kStartupOptionsSize - 1);
  gStartupOptions[kStartupOptionsSize - 1] = 0;
  if (hasFile && !responseFile.empty()) AppendResponseFile(responseFile.c_str());
  return 0;
}
