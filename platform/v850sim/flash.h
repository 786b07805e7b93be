// The internal flash as the probe programs it: declared areas, erase, program.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/v850sim/memory.h"

namespace v850sim {

struct FlashArea {
  uint32_t type = 0;
  uint32_t start = 0;
  uint32_t size = 0;
  uint32_t device_width = 0;
  uint32_t bus_width = 0;
};

enum class FlashResult { kOk, kOutsideArea, kNotErased };
enum EraseState : uint32_t { kEraseBusy = 0, kEraseDone = 1, kEraseDeviceError = 2 };

class FlashController {
 public:
  explicit FlashController(Memory& memory) : memory_(memory) {}

  // Refused (nothing changes) when an area does not lie wholly in flash.
  bool SetAreas(const std::vector<FlashArea>& areas);
  const std::vector<FlashArea>& areas() const { return areas_; }

  // Flash becomes old AND new; a bit that would go from 0 to 1 refuses the whole request.
  FlashResult Program(uint32_t address, const uint8_t* data, uint32_t count);
  // op 1 erases the sector starting at address, op 0 the declared area starting there.
  FlashResult Erase(uint32_t op, uint32_t address);
  // Busy for two reads after an erase, then done or device error.
  uint32_t ReadState();
  void Cancel();

  // Fault injection: the next erase reports a device error and erases nothing.
  void FailNextErase() { fail_next_erase_ = true; }
  void Reset();

 private:
  const FlashArea* AreaOf(uint32_t address, uint32_t count) const;
  void Fill(uint32_t address, uint32_t count);

  Memory& memory_;
  std::vector<FlashArea> areas_;
  uint32_t state_ = kEraseDone;
  uint32_t busy_reads_ = 0;
  bool fail_next_erase_ = false;
};

}  // namespace v850sim
