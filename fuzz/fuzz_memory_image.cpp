// A memory-image file read by RD: the input's first byte chooses how (S-records, compared,
// with an offset, or a raw image at one of a few addresses, the I/O area's among them), the rest
// is the file. One console for the whole run: target memory and the flash buffer carry over from
// input to input.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_clock.h"
#include "platform/probe/qmx_test_control.h"

namespace {

struct Form {
  const char* file;
  const char* line;
};
constexpr Form kForms[] = {
    {"IMG.S", "RD IMG.S"},
    {"IMG.S", "RD IMG.S,/V"},
    {"IMG.MX", "RD IMG.MX,FFF00000,/F"},
    {"IMG.BIN", "RD IMG.BIN,100000"},
    {"IMG.BIN", "RD IMG.BIN,7FF00"},
    {"IMG.BIN", "RD IMG.BIN,1FFF00,/V"},
    {"IMG.BIN", "RD IMG.BIN,FFFFF001"},
};
constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// A reading ends with its file, so no impatient user is needed: each look at the clock is a
// millisecond, and the front end gets its turn (a costly switch) once every hundred records.
class SteadyClock : public host::FakeClock {
 public:
  uint32_t Ticks() override {
    Advance(1);
    return FakeClock::Ticks();
  }
};

EngineSession& Session() {
  static EngineSession& session = [] () -> EngineSession& {
    EngineSession& s = RunSession();
    static SteadyClock clock;
    host::SetClock(&clock);
    return s;
  }();
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EngineSession& session = Session();
  if (size == 0 || session.Ended()) return 0;
  qmx_test::ClearJournal();
  const Form& form = kForms[data[0] % kFormCount];
  WriteInputFile(form.file, data + 1, size - 1);
  session.TypeLine(form.line);
  session.ClearRecords();
  return 0;
}
