// Opening, closing, initialising and resetting the probe, its error texts and its
// command interpreter.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/probe/byte_codec.h"
#include "platform/probe/probe_state.h"

using qmx_impl::CallScope;
using qmx_impl::probe;
using qmx_test::Call;

namespace {

// One row of the table QmxGetErrorString searches; text points to a string literal, so a row owns
// nothing.
struct ErrorText {
  uint32_t code;
  const char* text;
};

// Searched from the top by code, so the order is free but a code should appear once: the first
// match wins. Break causes and trace states have rows next to the errors. A code without a row
// still gets a text, made from its number.
constexpr ErrorText kErrorTexts[] = {
    {QMX_OK, "No error"},
    {QMX_ERR_NOT_OPEN, "Probe is not open"},
    {QMX_ERR_PARAMETER, "Parameter error"},
    {QMX_ERR_ADDRESS, "Address is not in probe memory"},
    {QMX_ERR_IO_ACCESS, "Access size or alignment not allowed in the I/O area"},
    {QMX_ERR_RUNNING, "Target is running"},
    {QMX_ERR_FLASH_WRITE, "Flash or ROM cannot be written directly"},
    {QMX_ERR_BREAK_FULL, "Breakpoint table is full"},
    {QMX_ERR_REGISTER, "Register number error"},
    {QMX_ERR_DATA_KIND, "Data kind or size error"},
    {QMX_ERR_FLASH_AREA, "Flash area is outside the flash memory"},
    {QMX_ERR_FLASH_NOT_ERASED, "Flash is not erased"},
    {QMX_ERR_STEP_ABNORMAL, "Step ended abnormally"},
    {QMX_TRACE_EMPTY, "Trace memory is empty"},
    {QMX_TRACE_RECORDING, "Trace is recording"},
    {QMX_ERR_LINK_LOST, "Communication with the probe was lost"},
    {QMX_NOTICE, "Probe notice"},
    {QMX_ERR_LINK_LOST_2, "Probe does not respond"},
    {QMX_ERR_NO_PROBE, "No probe on this interface"},
    {QMX_ERR_BAD_INTERFACE, "Interface number error"},
    {QMX_CAUSE_ACCESS_BREAK, "Break by access break"},
    {QMX_CAUSE_EVENT_BREAK, "Break by event"},
    {QMX_CAUSE_SOFTWARE_BREAK, "Break by software breakpoint"},
    {173, "Break (cause 173)"},
    {QMX_CAUSE_STEP_END, "Step end"},
    {QMX_CAUSE_FORCED_BREAK, "Forced break"},
    {QMX_CAUSE_ILLEGAL_INSTRUCTION, "Illegal instruction"},
    {QMX_CAUSE_ACCESS_ERROR, "Memory access error"},
    {QMX_CAUSE_HALT, "HALT instruction executed"},
    {QMX_CAUSE_DBTRAP, "DBTRAP instruction executed"},
    {180, "Break (cause 180)"},
    {181, "Break (cause 181)"},
    {182, "Break (cause 182)"},
    {183, "Break (cause 183)"},
    {QMX_TRACE_END, "End of trace"},
};

// The "ver" command cuts the closing CR and LF by a fixed count, so a change to the line end here
// must be matched there.
constexpr char kBanner[] = "QMX-2000-LX SIM V1.00 ZO85R\r\n";

// Copies text into a NUL-terminated buffer of `size` bytes, cutting what does not fit.
void CopyText(char* out, size_t size, const std::string& text) {
  // With no room even for the terminator nothing is written; size - 1 below would wrap around to a
  // huge length.
  if (size == 0) return;
  // One byte stays free for the NUL: "No error" has 8 characters, so a buffer of 8 receives "No
  // erro".
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so a char above 0x7F must become
  // unsigned first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// The probe's own commands; the reply is plain text lines.
std::string RunProbeCommand(const std::string& line) {
  qmx_impl::Probe& p = probe();
  size_t start = line.find_first_not_of(" \t");
  // A blank line gives an empty word and ends at the unknown command reply; substr would throw if
  // start stayed npos.
  if (start == std::string::npos) start = line.size();
  const size_t end = line.find_first_of(" \t", start);
  // Only the first word selects the command, in any case, and the rest is ignored: "  VER x" runs
  // "ver".
  const std::string word = Lower(line.substr(start, end == std::string::npos ? std::string::npos : end - start));

  // sizeof counts the NUL, so minus 3 drops CR, LF and NUL; replies end their lines with LF alone.
  if (word == "ver") return std::string(kBanner, sizeof kBanner - 3) + "\n";
  if (word == "help")
    return "ver    version\nhelp   this list\nnc     connection\nnrom   emulation ROM areas\n"
           "nromd  delete the emulation ROM areas\nnsbp   probe breakpoints\nnsbpd  delete the probe breakpoints\n";
  if (word == "nc")
    return "Interface " + std::to_string(p.interface_number) + ": QMX-2000-LX connected, CPU code " +
           std::to_string(p.machine->board().cpu_code) + "\n";
  // Listing and deleting share one loop, and both skip records whose length is 0, which count as
  // unused.
  if (word == "nrom" || word == "nromd") {
    std::string reply;
    for (auto& entry : p.emulation_rom) {
      const uint32_t length = qmx::get_u32(entry.data(), QMX_ROM_LENGTH);
      if (length == 0) continue;
      if (word == "nromd") {
        // The area number must survive the wipe, because reading an emulation ROM block copies the
        // whole record, number included, back to the caller.
        const uint16_t area = qmx::get_u16(entry.data(), QMX_ROM_AREA);
        entry.fill(0);
        qmx::put_u16(entry.data(), QMX_ROM_AREA, area);
        continue;
      }
      reply += "ROM" + std::to_string(qmx::get_u16(entry.data(), QMX_ROM_AREA)) + " " + Hex8(qmx::get_u32(entry.data(), QMX_ROM_START)) +
               " " + Hex8(length) + "\n";
    }
    if (word == "nromd") return "ROM areas deleted\n";
    return reply.empty() ? "No ROM area\n" : reply;
  }
  if (word == "nsbp") {
    std::string reply;
    // Large enough for any counter: 4 characters, up to 10 digits, a space, 8 hex digits, LF and
    // NUL make 25 bytes.
    char buf[32];
    int n = 0;
    for (uint32_t address : p.machine->breakpoints().addresses()) {
      std::snprintf(buf, sizeof buf, "SBP %02d %08X\n", n++, address);
      reply += buf;
    }
    return reply.empty() ? "No breakpoint\n" : reply;
  }
  if (word == "nsbpd") {
    // The refusal is reply text only; QmxCommand still returns QMX_OK.
    if (p.running) return "Target is running\n";
    p.machine->breakpoints().Clear();
    // Called after the table is emptied, so that the machine is notified with the new contents in
    // place.
    p.machine->BreakpointsChanged();
    return "Breakpoints deleted\n";
  }
  return "Unknown command: " + line + "\n";
}

}  // namespace

uint32_t QmxSetIFNo(uint32_t interfaceNumber) {
  CallScope call(Call::kSetIFNo, 0, false);
  if (call.refusal()) return call.Done(call.refusal());
  // Only the range 0 to 3 is checked here; whether a probe sits on the interface is decided in
  // QmxOpen.
  if (interfaceNumber > 3) return call.Done(QMX_ERR_BAD_INTERFACE);
  probe().interface_number = interfaceNumber;
  return call.Done(QMX_OK);
}

// Returns a handle, not an error code: 0 means failure, and the reason is then in the record's
// error field.
uint32_t QmxOpen(uint8_t* openRecord) {
  CallScope call(Call::kOpen, 0, false);
  qmx_impl::Probe& p = probe();
  // Each check runs only while error is still 0, so the first failure is the one reported.
  uint32_t error = call.refusal();
  if (!error && qmx::get_u32(openRecord, QMX_OPEN_SELECTOR) != 1) error = QMX_ERR_PARAMETER;
  // Bit n stands for interface n: with probe_interfaces 0b0101, interface 2 passes and interface 1
  // gives QMX_ERR_NO_PROBE.
  if (!error && !((p.probe_interfaces >> p.interface_number) & 1)) error = QMX_ERR_NO_PROBE;
  if (error) {
    qmx::put_u16(openRecord, QMX_OPEN_ERROR, static_cast<uint16_t>(error));
    call.Done(error);
    return 0;
  }
  // Opening an open probe returns the current handle again; a new number is taken only after
  // QmxClose.
  if (!p.open) {
    p.open = true;
    p.handle = p.next_handle++;
  }
  call.Done(QMX_OK);
  return p.handle;
}

uint32_t QmxGetErrorString(uint32_t handle, uint32_t code, char* buffer, uint32_t size) {
  CallScope call(Call::kGetErrorString, handle, false);
  if (call.refusal()) return call.Done(call.refusal());
  call.Note(0, size, code);
  if (!buffer || size == 0) return call.Done(QMX_ERR_PARAMETER);
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) {
      CopyText(buffer, size, entry.text);
      return call.Done(QMX_OK);
    }
  }
  CopyText(buffer, size, "QMX error " + std::to_string(code));
  return call.Done(QMX_OK);
}

uint32_t QmxInit(uint32_t handle) {
  CallScope call(Call::kInit, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // Init clears the power fault and the break status but does not call ResetCpu; QmxReset does the
  // reverse. Both drop the trace first.
  qmx_impl::StopAndClearTrace();
  probe().power_fault = false;
  probe().machine->set_break_status(0);
  return call.Done(QMX_OK);
}

uint32_t QmxReset(uint32_t handle) {
  CallScope call(Call::kReset, handle);
  if (call.refusal()) return call.Done(call.refusal());
  qmx_impl::StopAndClearTrace();
  probe().machine->ResetCpu();
  return call.Done(QMX_OK);
}

uint32_t QmxClose(uint32_t handle) {
  CallScope call(Call::kClose, handle);
  if (call.refusal()) return call.Done(call.refusal());
  // Only the flag changes; the stored blocks and settings stay in the probe state for the next
  // QmxOpen.
  probe().open = false;
  return call.Done(QMX_OK);
}

uint32_t QmxCommand(uint32_t handle, uint8_t* buffer, uint32_t mode) {
  CallScope call(Call::kCommand, handle);
  if (call.refusal()) return call.Done(call.refusal());
  if (!buffer || mode != 1) return call.Done(QMX_ERR_PARAMETER);
  // The buffer carries both request and reply. The banner overwrites it from byte 0, while a text
  // reply starts at byte 1 and leaves the selector in place.
  if (buffer[0] == QMX_CMD_BANNER) {
    CopyText(reinterpret_cast<char*>(buffer), QMX_CMD_BUF_SIZE, kBanner);
    return call.Done(QMX_OK);
  }
  if (buffer[0] != QMX_CMD_TEXT) return call.Done(QMX_ERR_PARAMETER);
  const char* text = reinterpret_cast<const char*>(buffer + 1);
  // The length is bounded by the buffer, so the text need not be terminated. The copy is needed
  // because the reply is written over the same bytes.
  const std::string line(text, strnlen(text, QMX_CMD_BUF_SIZE - 1));
  call.NoteData(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  CopyText(reinterpret_cast<char*>(buffer + 1), QMX_CMD_BUF_SIZE - 1, RunProbeCommand(line));
  return call.Done(QMX_OK);
}
