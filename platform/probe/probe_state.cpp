#include "platform/probe/probe_state.h"

#include "platform/probe/byte_codec.h"

namespace qmx_impl {

using qmx::put_u16;
using qmx::put_u32;

Probe::Probe(const v850sim::BoardConfig& config)
    : board(config), machine(std::make_unique<v850sim::Machine>(config)) {
  env[QMX_ENV_MODEL_BYTE] = 0x90;
  put_u16(env.data(), QMX_ENV_TRACE_HARDWARE, 1);
  put_u16(trigger.data(), QMX_TRIGGER_SELECTOR, 1);
  for (size_t off : {QMX_TRIGGER_ASID, QMX_TRIGGER_DT1_ASID, QMX_TRIGGER_DT2_ASID}) put_u16(trigger.data(), off, 0xFFFF);
  put_u32(trace_mode.data(), QMX_TRC_CONDITIONS, QMX_TRC_ALL);
  for (size_t i = 0; i < emulation_rom.size(); ++i) put_u16(emulation_rom[i].data(), 0, static_cast<uint16_t>(i + 1));
}

namespace {
std::unique_ptr<Probe>& Instance() {
  static std::unique_ptr<Probe> instance;
  return instance;
}
}  // namespace

Probe& probe() {
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<Probe>(v850sim::DefaultBoard());
  return *instance;
}

void ReplaceProbe(const v850sim::BoardConfig& config) { Instance() = std::make_unique<Probe>(config); }

CallScope::CallScope(qmx_test::Call call, uint32_t handle, bool needs_handle) : call_(call) {
  Probe& p = probe();
  CallFault& fault = p.call_faults[static_cast<size_t>(call)];
  if (p.link_lost && call != qmx_test::Call::kGetErrorString) {
    refusal_ = QMX_ERR_LINK_LOST;
  } else if (fault.times > 0) {
    --fault.times;
    refusal_ = fault.code;
  } else if (needs_handle && (!p.open || handle != p.handle)) {
    refusal_ = QMX_ERR_NOT_OPEN;
  }
}

uint32_t CallScope::Done(uint32_t result) {
  probe().journal.push_back({call_, address_, size_, kind_, result});
  return result;
}

void Advance(uint64_t budget) {
  Probe& p = probe();
  if (!p.running) return;
  if (p.power_fault) {
    p.running = false;
    return;
  }
  const bool first = p.first_run_slice;
  p.first_run_slice = false;
  if (p.machine->Execute(budget, first)) p.running = false;
}

void StopRun() {
  Probe& p = probe();
  p.running = false;
  p.first_run_slice = false;
}

}  // namespace qmx_impl
