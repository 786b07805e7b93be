// An engine session on a fresh default board, for the target's console tests, and helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "platform/host/host_clock.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

constexpr uint32_t kRam = 0x100000;  // the default board's external RAM

// The simulated target's bytes, read without side effects.
inline std::vector<uint8_t> PeekBytes(uint32_t address, size_t n) {
  std::vector<uint8_t> out(n);
  EXPECT_TRUE(qmx_test::Peek(address, out.data(), n));
  return out;
}

// Each look at the clock is a millisecond later, so a loop that polls the keyboard gets its turn
// without the test waiting.
class StepClock : public host::FakeClock {
 public:
  uint32_t Ticks() override {
    Advance(1);
    return FakeClock::Ticks();
  }
};

// Each look at the clock is 50 ms later: a busy command looks at the keyboard within a few
// steps.
class HurriedClock : public host::FakeClock {
 public:
  uint32_t Ticks() override {
    Advance(50);
    return FakeClock::Ticks();
  }
};

class TargetSessionTest : public testing::Test {
 protected:
  void SetUp() override { qmx_test::ResetProbe(); }

  // Starts the engine (with config, when given, as the configuration file).
  EngineSession& Start(const std::string* config = nullptr) {
    if (config) WriteTestFile("QOVNB85EX.CFG", *config);
    session_ = std::make_unique<EngineSession>();
    session_->Start();
    session_->ClearTranscript();
    return *session_;
  }
  EngineSession& Start(const std::string& config) { return Start(&config); }

  // Types the line and returns what followed its echo, without the next prompt character (the
  // prompt's own line feed stays when the output did not end a line).
  std::string Run(const std::string& line) {
    session_->ClearTranscript();
    session_->TypeLine(line);
    std::string out = session_->TranscriptUtf8();
    if (out.rfind(line, 0) == 0) out.erase(0, line.size());
    if (!out.empty() && out.back() == '>') out.pop_back();
    session_->ClearTranscript();
    return out;
  }

  // The line, then the front end's ticks until the target no longer runs (the stop is shown at
  // the tick that finds it); what the console showed meanwhile.
  std::string RunToStop(const std::string& line) {
    std::string out = Run(line);
    for (int i = 0; i < 1000 && (gRunState & kRunRunning); ++i) {
      session_->Tick();
      out += session_->TranscriptUtf8();
      session_->ClearTranscript();
    }
    return out;
  }

  // A -XG engine with the GCC program of the directory loaded, stopped at the breakpoint once it
  // has been reached this often, then the after line run when there is one.
  void StopGccProgramAt(const std::string& directory, const char* program, const char* stop, int hits,
                        const char* after = nullptr) {
    session_.reset();  // one engine at a time
    qmx_test::ResetProbe();
    session_ = std::make_unique<EngineSession>(std::vector<std::string>{"-XG"});
    session_->Start();
    WriteTestFile(program, ReadTestFile(directory + "/" + program));
    Run(std::string("L ") + program);
    Run(std::string("BP ") + stop);
    for (int i = 0; i < hits; ++i) RunToStop("G");
    if (after) RunToStop(after);
  }

  std::unique_ptr<EngineSession> session_;
};
