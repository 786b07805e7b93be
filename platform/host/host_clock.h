// The millisecond tick, local time and sleep, behind a clock that tests replace.
#pragma once
#include <cstdint>

namespace host {

struct LocalTime {
  int hour, minute, second, millisecond;
};
constexpr uint32_t kDayMs = 24u * 60 * 60 * 1000;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t Ticks() = 0;  // milliseconds, wrapping at 2^32
  virtual LocalTime Now() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// A clock that only moves when told to; Sleep advances it instead of waiting.
class FakeClock : public Clock {
 public:
  uint32_t Ticks() override { return ticks_; }
  LocalTime Now() override;
  void Sleep(uint32_t milliseconds) override { Advance(milliseconds); }
  void Advance(uint32_t milliseconds);
  // Milliseconds since midnight of the local time.
  void SetTimeOfDay(uint32_t milliseconds) { dayMs_ = milliseconds % kDayMs; }

 private:
  uint32_t ticks_ = 0;
  uint32_t dayMs_ = 0;
};

// nullptr puts the system clock back.
void SetClock(Clock* clock);
Clock& CurrentClock();

inline uint32_t TickCount() { return CurrentClock().Ticks(); }
inline LocalTime Now() { return CurrentClock().Now(); }
inline void Sleep(uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }

}  // namespace host
