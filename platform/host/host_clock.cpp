/*
 * Routes ticks, local time and sleep through one process-wide clock pointer, which starts at the
 * system clock and can be swapped for a fake one. System ticks come from the steady clock, so
 * setting the wall clock does not move them.
 */
#include "platform/host/host_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace host {
namespace {

class SystemClock : public Clock {
 public:
  uint32_t Ticks() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
  }
  LocalTime Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local;
    localtime_r(&ts.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
  }
  void Sleep(uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

SystemClock gSystemClock;
Clock* gClock = &gSystemClock;

}  // namespace

LocalTime FakeClock::Now() {
  // 3723004 ms gives 1 h, 62 % 60 = 2 min, 3723 % 60 = 3 s and 4 ms.
  uint32_t ms = dayMs_;
  return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
          static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

void FakeClock::Advance(uint32_t milliseconds) {
  ticks_ += milliseconds;
  // The sum is taken in 64 bits, since a 32-bit wrap would spoil the remainder. 86399000 + 2000
  // passes midnight and gives 1000.
  dayMs_ = static_cast<uint32_t>((uint64_t{dayMs_} + milliseconds) % kDayMs);
}

void SetClock(Clock* clock) { gClock = clock ? clock : &gSystemClock; }
Clock& CurrentClock() { return *gClock; }

}  // namespace host
