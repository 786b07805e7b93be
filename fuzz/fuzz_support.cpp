#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/engine_state.h"
#include "platform/host/host_services.h"
#include "tests/drive/temp_directory.h"

namespace {

class QuietServices : public host::UserServices {
 public:
  int MessageBox(const char*, const char*, unsigned type) override {
    unsigned buttons = type & 0xF;
    bool second = (type & host::kBoxDefaultButton2) != 0;
    if (buttons == host::kBoxOkCancel) return second ? host::kAnswerCancel : host::kAnswerOk;
    if (buttons == host::kBoxYesNo) return second ? host::kAnswerNo : host::kAnswerYes;
    return host::kAnswerOk;
  }
  void Beep() override {}
};

}  // namespace

void EnterCleanDirectory() {
  static TempDirectory directory;  // removed when the fuzzer exits
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory.Path(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void WriteInputFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadWholeFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string InputText(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  return text.c_str();
}

void AnswerBoxesQuietly() {
  static QuietServices services;
  host::SetUserServices(&services);
}

uint32_t ImpatientClock::Ticks() {
  Advance(150);
  if (++looks_ > patience_ && gKeyChar == 0) gKeyChar = 27;
  return FakeClock::Ticks();
}
