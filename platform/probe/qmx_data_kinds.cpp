// The probe's data blocks (QmxGetDataEx / QmxSetDataEx), the environment records and
// the trigger point record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

using qmx::get_u16;
using qmx::get_u32;
using qmx::put_u16;
using qmx::put_u32;
using qmx_impl::CallScope;
using qmx_impl::Probe;
using qmx_impl::probe;
using qmx_test::Call;

namespace {

// ---------------------------------------------------------------- record codecs

// Sizes other than byte, halfword and word compare with any access.
uint16_t AccessSize(uint16_t size) { return size == 1 || size == 2 || size == 4 ? size : v850sim::kAnySize; }

// Checks nothing itself: SetKind calls AccessBreaksValid on the block first. The two entries share
// one layout and differ only in their offset.
v850sim::AccessBreakConfig DecodeAccessBreaks(const uint8_t* block) {
  v850sim::AccessBreakConfig config;
  config.combination = get_u16(block, QMX_ABP_COMBINATION);
  const size_t offsets[2] = {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2};
  for (int i = 0; i < 2; ++i) {
    const uint8_t* e = block + offsets[i];
    v850sim::AccessBreakPoint& p = config.points[i];
    p.kind = get_u16(e, QMX_ABP_KIND);
    p.asid = get_u16(e, QMX_ABP_ASID);
    p.address = get_u32(e, QMX_ABP_ADDRESS);
    p.address_mask = get_u32(e, QMX_ABP_ADDRESS_MASK);
    p.size = AccessSize(get_u16(e, QMX_ABP_ACCESS_SIZE));
    p.data = get_u32(e, QMX_ABP_DATA);
    p.data_mask = get_u32(e, QMX_ABP_DATA_MASK);
    p.invert = get_u16(e, QMX_ABP_INVERT);
  }
  return config;
}

// Tests the combination and the two kinds, the fields with a highest accepted value; addresses,
// masks and data may hold anything. SetKind calls it before storing, so a refused block leaves the
// earlier one in force.
bool AccessBreaksValid(const uint8_t* block) {
  if (get_u16(block, QMX_ABP_COMBINATION) > QMX_ABP_AND) return false;
  for (size_t off : {QMX_ABP_ENTRY_1, QMX_ABP_ENTRY_2})
    if (get_u16(block + off, QMX_ABP_KIND) > QMX_ABP_ANY) return false;
  return true;
}

v850sim::TraceSettings DecodeTraceMode(const uint8_t* block) {
  v850sim::TraceSettings s;
  // The switches are halfwords, and any nonzero value turns them on.
  s.start_on_condition = get_u16(block, QMX_TRC_START_MODE) != 0;
  s.start_at_address = get_u16(block, QMX_TRC_START_AT_ADDRESS) != 0;
  s.start_address = get_u32(block, QMX_TRC_START_ADDRESS);
  s.stop_at_address = get_u16(block, QMX_TRC_STOP_AT_ADDRESS) != 0;
  s.stop_address = get_u32(block, QMX_TRC_STOP_ADDRESS);
  s.conditions = get_u32(block, QMX_TRC_CONDITIONS);
  s.delay = get_u16(block, QMX_TRC_DELAY_ENABLE) != 0;
  s.delay_count = get_u32(block, QMX_TRC_DELAY_COUNT);
  // Only the section bit of this field is used; the other bits stay in the stored block but do not
  // reach the trace settings.
  s.section = (get_u16(block, QMX_TRC_TEU) & QMX_TRC_TEU_SECTION) != 0;
  return s;
}

// Decodes one slot. An unused slot still gets its other fields filled, so users of the result must
// look at in_use first.
v850sim::EventPoint DecodeEventPoint(const uint8_t* e) {
  v850sim::EventPoint p;
  // A point in another address space never matches, alone or as a range end.
  p.in_use = get_u16(e, QMX_EVP_IN_USE) != 0 && v850sim::AsidMatches(get_u16(e, QMX_EVP_ASID));
  p.address = get_u32(e, QMX_EVP_ADDRESS);
  p.compare = get_u16(e, QMX_EVP_COMPARE);
  p.access = get_u16(e, QMX_EVP_ACCESS_KIND);
  p.data = get_u32(e, QMX_EVP_DATA);
  p.data_mask = get_u32(e, QMX_EVP_DATA_MASK);
  p.data_compare = get_u16(e, QMX_EVP_DATA_COMPARE);
  p.size = AccessSize(get_u16(e, QMX_EVP_ACCESS_SIZE));
  return p;
}

// The configuration spans two data blocks that the host writes separately, so both are needed for
// each decode, even when just one has changed.
v850sim::EventConfig DecodeEvents(const uint8_t* points, const uint8_t* actions) {
  v850sim::EventConfig config;
  // Execution and access points have the same record layout and lie in two arrays within the
  // points block, each with its own start offset.
  for (uint32_t i = 0; i < QMX_EVP_EXECUTION_SLOTS; ++i)
    config.execution[i] = DecodeEventPoint(points + QMX_EVP_EXECUTION + i * QMX_EVP_SIZE);
  for (uint32_t i = 0; i < QMX_EVP_ACCESS_SLOTS; ++i)
    config.access[i] = DecodeEventPoint(points + QMX_EVP_ACCESS + i * QMX_EVP_SIZE);
  // The action slots start at offset 0 of their block; the sequencer fields below are read from
  // fixed offsets in the same block.
  for (size_t i = 0; i < config.actions.size(); ++i) {
    const uint8_t* a = actions + i * QMX_EVA_SLOT_SIZE;
    config.actions[i] = {get_u16(a, QMX_EVA_IP), get_u16(a, QMX_EVA_IR), get_u16(a, QMX_EVA_AP),
                         get_u16(a, QMX_EVA_AR), get_u16(a, QMX_EVA_SEQ)};
  }
  config.sequencer = get_u16(actions, QMX_EVA_SEQUENCER) != 0;
  config.first_switch = get_u16(actions, QMX_EVA_FIRST_SWITCH);
  config.pass_count = get_u16(actions, QMX_EVA_PASS_COUNT);
  return config;
}

v850sim::TriggerSettings DecodeTrigger(const uint8_t* record) {
  v850sim::TriggerSettings t;
  // A condition counts as on only if it is enabled and its address space matches; otherwise it is
  // decoded as off, with its address still filled in.
  const auto on = [&](size_t enable, size_t asid) {
    return get_u16(record, enable) != 0 && v850sim::AsidMatches(get_u16(record, asid));
  };
  t.trigger_enabled = on(QMX_TRIGGER_ENABLE, QMX_TRIGGER_ASID);
  t.trigger_address = get_u32(record, QMX_TRIGGER_ADDRESS);
  t.data[0] = {on(QMX_TRIGGER_DT1_ENABLE, QMX_TRIGGER_DT1_ASID), get_u32(record, QMX_TRIGGER_DT1_ADDRESS),
               get_u32(record, QMX_TRIGGER_DT1_MASK)};
  t.data[1] = {on(QMX_TRIGGER_DT2_ENABLE, QMX_TRIGGER_DT2_ASID), get_u32(record, QMX_TRIGGER_DT2_ADDRESS),
               get_u32(record, QMX_TRIGGER_DT2_MASK)};
  return t;
}

// ---------------------------------------------------------------- flash requests

uint32_t FlashResultCode(v850sim::FlashResult result) {
  switch (result) {
    case v850sim::FlashResult::kOk: return QMX_OK;
    case v850sim::FlashResult::kOutsideArea: return QMX_ERR_FLASH_AREA;
    case v850sim::FlashResult::kNotErased: return QMX_ERR_FLASH_NOT_ERASED;
  }
  // Reached only by a value outside the three cases above.
  return QMX_ERR_PARAMETER;
}

uint32_t SetFlashAreas(Probe& p, const uint8_t* block) {
  const uint32_t count = get_u32(block, QMX_FLASH_COUNT);
  // Bounds the loop below, which would otherwise read slots past the end of the block.
  if (count > QMX_FLASH_SLOTS) return QMX_ERR_PARAMETER;
  std::vector<v850sim::FlashArea> areas;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* slot = block + QMX_FLASH_SLOT + i * QMX_FLASH_SLOT_SIZE;
    v850sim::FlashArea area;
    area.type = get_u32(slot, QMX_FLASH_TYPE);
    area.start = get_u32(slot, QMX_FLASH_START);
    area.size = get_u32(slot, QMX_FLASH_LENGTH);
    area.device_width = get_u32(slot, QMX_FLASH_DEVICE_WIDTH);
    area.bus_width = get_u32(slot, QMX_FLASH_BUS_WIDTH);
    areas.push_back(area);
  }
  // The block is stored only after the flash has accepted the areas, so a refusal leaves the block
  // that QmxGetDataEx returns unchanged. A count of 0 passes an empty list.
  if (!p.machine->flash().SetAreas(areas)) return QMX_ERR_FLASH_AREA;
  std::memcpy(p.flash_areas.data(), block, QMX_FLASH_AREAS_SIZE);
  return QMX_OK;
}

// The emulation ROM record named by the area number (1-8) at the head of a block; null for others.
std::array<uint8_t, QMX_EMULATION_ROM_SIZE>* EmulationRom(Probe& p, const uint8_t* block) {
  const uint16_t area = get_u16(block, QMX_ROM_AREA);
  // Area 1 is element 0. The lower bound is tested first, since area 0 would give the index -1.
  return area >= 1 && area <= p.emulation_rom.size() ? &p.emulation_rom[area - 1] : nullptr;
}

// ---------------------------------------------------------------- trace event names

// Names by block (kind 61): the bus cycles, then the regions of the external bus twice.
constexpr const char* kEventNames[QMX_EVENT_NAME_BLOCKS][3] = {
    {"FCH", "RD", "WR"}, {"EXTRAM", "EXTROM", nullptr}, {"EXTRAM", "EXTROM", nullptr}};

void PutEventNames(uint32_t block, uint8_t* buf) {
  // Clearing starts at the names, so the bytes before them stay as the caller sent them and unused
  // name slots read as empty strings.
  std::fill(buf + QMX_EVENT_NAMES, buf + QMX_EVENT_NAMES_SIZE, 0);
  // A null name ends the list: block 1 writes EXTRAM to slot 0 and EXTROM to slot 1 and leaves
  // slot 2 zero. Every name must fit its slot with its NUL, because strcpy does not check; the
  // longest now takes 7 bytes.
  for (size_t i = 0; i < std::size(kEventNames[block]) && kEventNames[block][i]; ++i)
    std::strcpy(reinterpret_cast<char*>(buf + QMX_EVENT_NAMES + i * QMX_EVENT_NAME_SIZE), kEventNames[block][i]);
}

// ---------------------------------------------------------------- kinds table

enum Direction : uint8_t { kGet = 1, kSet = 2, kBoth = 3 };

// What QmxGetDataEx and QmxSetDataEx check before they pass a request on. The direction is a set
// of bits, so kBoth (3) matches both kGet and kSet.
struct KindRow {
  uint32_t kind;
  uint32_t size;  // 0: variable (flash program)
  Direction direction;
};

// A new kind needs a row here and a case in GetKind or SetKind, or both, to match its direction.
// Without the row the request is refused before either switch is reached.
constexpr KindRow kKinds[] = {
    {QMX_KIND_ACCESS_BREAK, QMX_ACCESS_BREAK_SIZE, kBoth},
    {QMX_KIND_TRACE_MODE, QMX_TRACE_MODE_SIZE, kBoth},
    {QMX_KIND_EVENT_POINTS, QMX_EVENT_POINTS_SIZE, kBoth},
    {QMX_KIND_EVENT_ACTIONS, QMX_EVENT_ACTIONS_SIZE, kBoth},
    {QMX_KIND_RESOURCES, QMX_RESOURCES_SIZE, kGet},
    {QMX_KIND_FLASH_AREAS, QMX_FLASH_AREAS_SIZE, kBoth},
    {QMX_KIND_FLASH_PROGRAM, 0, kSet},
    {QMX_KIND_FLASH_ERASE, QMX_FLASH_ERASE_SIZE, kSet},
    {QMX_KIND_ERASE_STATE, QMX_ERASE_STATE_SIZE, kGet},
    {QMX_KIND_FLASH_CANCEL, QMX_FLASH_CANCEL_SIZE, kSet},
    {QMX_KIND_CAPABILITY, QMX_CAPABILITY_SIZE, kGet},
    {QMX_KIND_EMULATION_ROM, QMX_EMULATION_ROM_SIZE, kBoth},
    {QMX_KIND_BUS_TRACE, QMX_BUS_TRACE_SIZE, kBoth},
    {QMX_KIND_EVENT_NAMES, QMX_EVENT_NAMES_SIZE, kGet},
    {QMX_KIND_FEATURES, QMX_FEATURES_SIZE, kGet},
};

// A known kind asked for in the wrong direction gives null just like an unknown kind, so the
// caller sees QMX_ERR_DATA_KIND for both.
const KindRow* FindKind(uint32_t kind, Direction direction) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return (row.direction & direction) ? &row : nullptr;
  return nullptr;
}

// Expects a kind that passed FindKind and a buffer with room for the whole block, as the size is
// not passed on. For two kinds the buffer is also input and names the part wanted.
uint32_t GetKind(Probe& p, uint32_t kind, uint8_t* buf) {
  // The length comes from the stored array itself, so that array must be as long as the size in
  // the kind's row.
  auto copy = [&](const auto& block) { std::memcpy(buf, block.data(), block.size()); };
  switch (kind) {
    case QMX_KIND_ACCESS_BREAK: copy(p.access_break); break;
    case QMX_KIND_TRACE_MODE: copy(p.trace_mode); break;
    case QMX_KIND_EVENT_POINTS: copy(p.event_points); break;
    case QMX_KIND_EVENT_ACTIONS: copy(p.event_actions); break;
    case QMX_KIND_RESOURCES:
      put_u16(buf, 0, p.machine->board().execution_points);
      put_u16(buf, 2, p.machine->board().access_points);
      break;
    case QMX_KIND_FLASH_AREAS: copy(p.flash_areas); break;
    case QMX_KIND_ERASE_STATE: put_u32(buf, 0, p.machine->flash().ReadState()); break;
    case QMX_KIND_CAPABILITY: {
      std::fill(buf, buf + QMX_CAPABILITY_SIZE, 0);
      const auto& units = p.machine->board().emulation_memory_mbytes;
      // A board with more units than the record has slots is cut to the slots, and the count
      // written matches the entries that follow. With two units the count is 2 and the sizes lie 2
      // bytes apart.
      const size_t n = std::min<size_t>(units.size(), QMX_CAP_UNIT_SLOTS);
      put_u16(buf, QMX_CAP_UNITS, static_cast<uint16_t>(n));
      for (size_t i = 0; i < n; ++i) put_u16(buf, QMX_CAP_UNIT_MBYTES + 2 * i, units[i]);
      break;
    }
    case QMX_KIND_EMULATION_ROM: {
      // The area number is read from the caller's buffer before the copy below overwrites it.
      const auto* rom = EmulationRom(p, buf);
      if (!rom) return QMX_ERR_PARAMETER;
      copy(*rom);
      break;
    }
    case QMX_KIND_BUS_TRACE: copy(p.bus_trace); break;
    case QMX_KIND_EVENT_NAMES: {
      const uint32_t block = get_u32(buf, 0);
      // Must come before PutEventNames, which uses the block number as a table index without a
      // test.
      if (block >= QMX_EVENT_NAME_BLOCKS) return QMX_ERR_PARAMETER;
      PutEventNames(block, buf);
      break;
    }
    case QMX_KIND_FEATURES:
      std::fill(buf, buf + QMX_FEATURES_SIZE, 0);
      // Without the bus trace the caller gets a block of zeros, not an error.
      if (p.has_bus_trace) buf[0] = QMX_FEATURE_BUS_TRACE;
      break;
    default: return QMX_ERR_DATA_KIND;
  }
  return QMX_OK;
}

// Cases that check their block do so before storing it, so a refused request changes neither the
// stored copy nor the machine. Only the flash program uses size, because its row gives no fixed
// one.
uint32_t SetKind(Probe& p, uint32_t kind, const uint8_t* buf, uint32_t size) {
  v850sim::Machine& m = *p.machine;
  switch (kind) {
    case QMX_KIND_ACCESS_BREAK:
      if (!AccessBreaksValid(buf)) return QMX_ERR_PARAMETER;
      // The same contents again (the debugger writes them before each run) keep the state of an
      // AFTER pair.
      if (std::memcmp(p.access_break.data(), buf, QMX_ACCESS_BREAK_SIZE) == 0) return QMX_OK;
      std::memcpy(p.access_break.data(), buf, QMX_ACCESS_BREAK_SIZE);
      m.SetAccessBreaks(DecodeAccessBreaks(buf));
      return QMX_OK;
    case QMX_KIND_TRACE_MODE:
      // Unlike the access break and event blocks, equal contents are not filtered out here: each
      // write reaches the machine again.
      std::memcpy(p.trace_mode.data(), buf, QMX_TRACE_MODE_SIZE);
      m.SetTraceSettings(DecodeTraceMode(buf));
      return QMX_OK;
    case QMX_KIND_EVENT_POINTS:
    case QMX_KIND_EVENT_ACTIONS: {
      // The two kinds differ only in which stored block they replace and how long it is.
      const bool points = kind == QMX_KIND_EVENT_POINTS;
      uint8_t* block = points ? p.event_points.data() : p.event_actions.data();
      const size_t n = points ? QMX_EVENT_POINTS_SIZE : QMX_EVENT_ACTIONS_SIZE;
      // The same contents again keep the sequencer's state and passes, as kind 16 keeps its
      // AFTER state.
      if (std::memcmp(block, buf, n) == 0) return QMX_OK;
      std::memcpy(block, buf, n);
      // Decoded from the stored blocks, not from buf, because buf holds only one of the two
      // halves.
      m.SetEvents(DecodeEvents(p.event_points.data(), p.event_actions.data()));
      return QMX_OK;
    }
    case QMX_KIND_FLASH_AREAS: return SetFlashAreas(p, buf);
    case QMX_KIND_FLASH_PROGRAM: {
      const uint32_t n = get_u32(buf, 0);
      // The count is limited before it is added to the header size in the next check, so a huge
      // value cannot wrap that sum.
      if (n == 0 || n > QMX_FLASH_PROGRAM_MAX) return QMX_ERR_PARAMETER;
      // With n = 16 the size must be the header plus 16, or 0 when the caller states none.
      if (size != 0 && size != QMX_FLASH_PROGRAM_HEADER + n) return QMX_ERR_DATA_KIND;
      // Tested after the shape of the request, so a malformed block reports its own error even
      // while the target runs.
      if (p.running) return QMX_ERR_RUNNING;
      return FlashResultCode(m.flash().Program(get_u32(buf, 8), buf + QMX_FLASH_PROGRAM_HEADER, n));
    }
    case QMX_KIND_FLASH_ERASE: {
      const uint32_t op = get_u32(buf, 0);
      // Operations are numbered up to QMX_ERASE_SECTOR; Erase gets the number unchanged.
      if (op > QMX_ERASE_SECTOR) return QMX_ERR_PARAMETER;
      if (p.running) return QMX_ERR_RUNNING;
      return FlashResultCode(m.flash().Erase(op, get_u32(buf, 8)));
    }
    // Accepted while the target runs, unlike programming and erasing.
    case QMX_KIND_FLASH_CANCEL: m.flash().Cancel(); return QMX_OK;
    case QMX_KIND_EMULATION_ROM: {
      auto* rom = EmulationRom(p, buf);
      if (!rom) return QMX_ERR_PARAMETER;
      // The record is kept whole, with its area number, so a later read returns the same bytes.
      // Nothing is passed to the machine here.
      std::memcpy(rom->data(), buf, QMX_EMULATION_ROM_SIZE);
      return QMX_OK;
    }
    case QMX_KIND_BUS_TRACE:
      std::memcpy(p.bus_trace.data(), buf, QMX_BUS_TRACE_SIZE);
      // Takes no argument, so the block must already be in the probe state when it is called.
      qmx_impl::ApplyBusTrace();
      return QMX_OK;
    default: return QMX_ERR_DATA_KIND;
  }
}

// The address a flash request names, for the journal.
uint32_t RequestAddress(uint32_t kind, const uint8_t* buffer) {
  switch (kind) {
    case QMX_KIND_FLASH_PROGRAM:
    case QMX_KIND_FLASH_ERASE: return get_u32(buffer, 8);
    // The cancel block is read at offset 4, while the other two hold their address at offset 8.
    case QMX_KIND_FLASH_CANCEL: return get_u32(buffer, 4);
    default: return 0;
  }
}

// A fault injected for the kind: its code, counted down.
uint32_t KindFault(uint32_t kind) {
  auto& faults = probe().kind_faults;
  auto it = faults.find(kind);
  // No entry, or one that is used up, lets the call go on normally. An entry with times = 2 fails
  // two calls and lets the third pass; it stays in the map at 0.
  if (it == faults.end() || it->second.times == 0) return 0;
  --it->second.times;
  return it->second.code;
}

}  // namespace

uint32_t QmxGetDataEx(uint32_t handle, uint32_t kind, uint8_t* buffer, uint32_t size) {
  CallScope call(Call::kGetDataEx, handle);
  if (call.refusal()) return call.Done(call.refusal());
  call.Note(0, size, kind);
  // Comes after the note and before the kind check, so an injected failure is noted with its
  // arguments and works even for a kind without a row.
  if (uint32_t code = KindFault(kind)) return call.Done(code);
  const KindRow* row = FindKind(kind, kGet);
  // A size of 0 means the caller states none; any other value must equal the block size exactly.
  if (!row || (size != 0 && size != row->size)) return call.Done(QMX_ERR_DATA_KIND);
  if (!buffer) return call.Done(QMX_ERR_PARAMETER);
  return call.Done(GetKind(probe(), kind, buffer));
}

uint32_t QmxSetDataEx(uint32_t handle, uint32_t kind, const uint8_t* buffer, uint32_t size) {
  CallScope call(Call::kSetDataEx, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // The note is made before the null check further down, so the buffer has to be tested here
  // before an address is read from it.
  call.Note(buffer ? RequestAddress(kind, buffer) : 0, size, kind);
  if (uint32_t code = KindFault(kind)) return call.Done(code);
  const KindRow* row = FindKind(kind, kSet);
  // The flash program has size 0 in its row and passes here; SetKind compares its size with the
  // count in the header.
  if (!row || (size != 0 && row->size != 0 && size != row->size)) return call.Done(QMX_ERR_DATA_KIND);
  if (!buffer) return call.Done(QMX_ERR_PARAMETER);
  const uint32_t n = get_u32(buffer, 0);
  // For a flash program the count is capped, so an oversized value does not stretch the noted data
  // beyond the largest program; SetKind then refuses it. For fixed sizes n has no effect.
  call.NoteData(buffer, row->size != 0 ? row->size : QMX_FLASH_PROGRAM_HEADER + std::min(n, QMX_FLASH_PROGRAM_MAX));
  return call.Done(SetKind(probe(), kind, buffer, size));
}

uint32_t QmxGetEnv(uint32_t handle, uint8_t* info, uint8_t* settings) {
  CallScope call(Call::kGetEnv, handle);
  if (call.refusal()) return call.Done(call.refusal());
  const Probe& p = probe();
  // Either pointer may be null and its record is then skipped; with both null the call still
  // succeeds.
  if (info) {
    std::fill(info, info + QMX_ENV_INFO_SIZE, 0);
    put_u16(info, QMX_ENV_INFO_RECORD_SIZE, QMX_ENV_INFO_SIZE);
    put_u16(info, QMX_ENV_INFO_MODEL, QMX_PROBE_MODEL_2000);
    put_u16(info, QMX_ENV_INFO_CPU_CODE, p.machine->board().cpu_code);
    put_u16(info, QMX_ENV_INFO_INTERFACE, static_cast<uint16_t>(p.interface_number));
  }
  if (settings) std::memcpy(settings, p.env.data(), QMX_ENV_SETTINGS_SIZE);
  return call.Done(QMX_OK);
}

uint32_t QmxSetEnv(uint32_t handle, const uint8_t* settings) {
  CallScope call(Call::kSetEnv, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!settings) return call.Done(QMX_ERR_PARAMETER);
  call.NoteData(settings, QMX_ENV_SETTINGS_SIZE);
  Probe& p = probe();
  // The old settings are saved because some fields are not the host's to change: after the copy,
  // three halfwords and the model byte are put back. The caller gets QMX_OK and sees the old
  // values in QmxGetEnv.
  auto kept = p.env;
  std::memcpy(p.env.data(), settings, QMX_ENV_SETTINGS_SIZE);
  for (size_t off : {QMX_ENV_CNMI, QMX_ENV_TRACE_HARDWARE, QMX_ENV_COMBO}) put_u16(p.env.data(), off, get_u16(kept.data(), off));
  p.env[QMX_ENV_MODEL_BYTE] = kept[QMX_ENV_MODEL_BYTE];
  return call.Done(QMX_OK);
}

uint32_t QmxSetTrigPointEx(uint32_t handle, const uint8_t* record) {
  CallScope call(Call::kSetTrigPointEx, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!record) return call.Done(QMX_ERR_PARAMETER);
  call.NoteData(record, QMX_TRIGGER_SIZE);
  // Tested after the data is noted, so a record with a wrong selector is noted too, but the stored
  // trigger keeps its contents.
  if (get_u16(record, QMX_TRIGGER_SELECTOR) != 1) return call.Done(QMX_ERR_PARAMETER);
  Probe& p = probe();
  std::memcpy(p.trigger.data(), record, QMX_TRIGGER_SIZE);
  // The masks are trimmed in the stored copy, and the machine is set from that copy, so
  // QmxGetTrigPointEx returns the same masks that are in force.
  for (size_t off : {QMX_TRIGGER_DT1_MASK, QMX_TRIGGER_DT2_MASK})
    put_u32(p.trigger.data(), off, get_u32(record, off) & QMX_TRIGGER_MASK_BITS);
  p.machine->SetTrigger(DecodeTrigger(p.trigger.data()));
  return call.Done(QMX_OK);
}

uint32_t QmxGetTrigPointEx(uint32_t handle, uint8_t* record) {
  CallScope call(Call::kGetTrigPointEx, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // The record is input as well as output: it must arrive with selector 1, and is then overwritten
  // in full.
  if (!record || get_u16(record, QMX_TRIGGER_SELECTOR) != 1) return call.Done(QMX_ERR_PARAMETER);
  std::memcpy(record, probe().trigger.data(), QMX_TRIGGER_SIZE);
  return call.Done(QMX_OK);
}
