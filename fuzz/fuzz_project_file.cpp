// The project file QOVNB85EX.XPJ as the front end reads and rewrites it: every section is read
// and applied, then each one is saved in turn. A save changes its own section only: every other
// section keeps its text to the byte, a save that fails leaves the file as it was, and a file
// that read without a format error still does after all the saves.
#include <cstring>
#include <map>
#include <string>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "frontend/project_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_services.h"
#include "target/run/breakpoints.h"

namespace {

constexpr const char* kMarkers[] = {"%SYS", "%USR1", "%USR2", "%USR3", "%BRK", "%OPT", "%DIR", "%PRJ", "%TRC", "%END"};
constexpr int kSections = 10;

class CountedBoxes : public host::UserServices {
 public:
  int MessageBox(const char*, const char*, unsigned) override {
    ++count;
    return host::kAnswerOk;
  }
  void Beep() override {}
  int count = 0;
};

// The file's sections by their first marker line, each from that line up to the next marker
// line (the end of the file for one without a later marker). Lines end with CR LF, LF or CR;
// a trailing run of Ctrl-Z is not part of any section.
std::map<int, std::string> SplitSections(std::string text) {
  while (!text.empty() && text.back() == '\x1A') text.pop_back();
  std::map<int, std::string> sections;
  int open = -1;
  size_t openAt = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    size_t next = end == text.size() ? end : end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    std::string line = text.substr(pos, end - pos);
    for (int s = 0; s < kSections; ++s)
      if (line == kMarkers[s]) {
        if (open >= 0) sections.emplace(open, text.substr(openAt, pos - openAt));
        open = s;
        openAt = pos;
      }
    pos = next;
  }
  if (open >= 0) sections.emplace(open, text.substr(openAt));
  return sections;
}

void ReadEverySection() {
  for (int s : {kSectionOpt, kSectionSys, kSectionTrc, kSectionBrk, kSectionDir, kSectionPrj, kSectionUsr1,
                kSectionUsr2, kSectionUsr3, kSectionEnd})
    LoadProjectSection(s);
}

void Forget() {
  ResetProjectState();
  gStartupOptions[0] = 0;
  ResetBreakPoints();
  gFatalExit = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CountedBoxes boxes;
  host::SetUserServices(&boxes);
  EnterCleanDirectory();
  WriteInputFile(kProjectFileName, data, size);
  Forget();
  boxes.count = 0;
  ReadEverySection();
  bool readClean = boxes.count == 0;
  std::string before = ReadWholeFile(kProjectFileName);
  std::map<int, std::string> old = SplitSections(before);
  for (int section = 0; section < kSections; ++section) {
    bool saved = SaveProjectSection(section);
    std::string after = ReadWholeFile(kProjectFileName);
    if (!saved && after != before) __builtin_trap();
    std::map<int, std::string> now = SplitSections(after);
    for (const auto& [other, text] : old) {
      if (other == section) continue;
      auto it = now.find(other);
      if (it == now.end() || it->second != text) __builtin_trap();
    }
    before = std::move(after);
    old = std::move(now);
  }
  if (readClean) {
    Forget();
    boxes.count = 0;
    ReadEverySection();
    if (boxes.count != 0) __builtin_trap();
  }
  Forget();
  host::SetUserServices(nullptr);
  return 0;
}
