/*
 * Performs the requests of a target stopped at the system-call hook, and keeps the hook itself.
 * ServiceSystemCall recognises such a stop, serves console requests directly and passes file
 * requests to ServiceSystemCallFile, which fetches three parameter words from target memory. The
 * file requests share one transfer buffer and one table of host handles, whose index is the handle
 * the target sees. SYSC and a program load both set the hook through MoveSysCallHook, so that
 * gSysCallEntry and its probe break change together; an entry of 0 means no hook.
 */
#include "target/run/system_calls.h"

#include <cstring>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "platform/host/host_files.h"
#include "platform/host/host_text.h"
#include "target/run/breakpoints.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_breaks.h"
#include "target/probe/probe_run.h"
#include "target/probe/registers.h"
#include "target/run/run_control.h"

namespace {

constexpr MessageNumber MSG_BAD_ADDRESS = 0;
constexpr uint32_t kFailure = 0xFFFFFFFF;

host::FileHandle gHostFiles[kSysCallFiles];
int gOpenFiles = 0;
bool gTableReady = false;
uint8_t gTransfer[kTransferBufferSize];

void PrepareTable() {
  if (gTableReady) return;
  for (host::FileHandle& h : gHostFiles) h = host::kNoFile;
  gTableReady = true;
}

// The host handle behind a target's handle; kNoFile for anything that is no open slot.
host::FileHandle SlotFile(uint32_t handle) {
  PrepareTable();
  return handle < kSysCallFiles ? gHostFiles[handle] : host::kNoFile;
}

// Takes over the host handle: it goes to the lowest free slot, whose index is returned, or is
// closed when no slot is free. The caller must not use it after kFailure.
uint32_t TakeSlot(host::FileHandle h) {
  if (h == host::kNoFile || h == host::kFileError) return kFailure;
  for (uint32_t i = 0; i < kSysCallFiles; ++i) {
    if (gHostFiles[i] != host::kNoFile) continue;
    gHostFiles[i] = h;
    ++gOpenFiles;
    return i;
  }
  host::CloseFile(h);
  return kFailure;
}

// A NUL-terminated target string into the transfer buffer; false at a memory access error.
bool ReadTargetString(uint32_t address, char* out, uint32_t size) {
  // The bound keeps one byte for the NUL: a string without one in its first 4095 bytes is cut
  // there and still counts as read.
  for (uint32_t i = 0; i + 1 < size; ++i) {
    uint8_t c = 0;
    if (ReadMemoryBlock(&c, address + i, 1) != 0) {
      gMemoryAccessError = 0;
      return false;
    }
    out[i] = static_cast<char>(c);
    if (c == 0) return true;
  }
  out[size - 1] = 0;
  return true;
}

std::string TargetFileName(uint32_t address) {
  char name[kTransferBufferSize];
  if (!ReadTargetString(address, name, sizeof name)) return "";
  return MapTargetPath(name);
}

uint32_t CreateTargetFile(uint32_t nameAddress) {
  PrepareTable();
  if (gOpenFiles >= kSysCallFiles) return kFailure;
  std::string path = TargetFileName(nameAddress);
  if (path.empty()) return kFailure;
  return TakeSlot(host::CreateFile(path.c_str(), host::FileShare::Read));
}

// Mode bits 0-1 ask for writing and bit 3 for append; bits 8-10 are create, truncate and
// exclusive. With 0x0301 both a missing and an existing file go through CreateFile; 0x0101 opens
// an existing one for reading and writing instead. Exclusive counts only together with create,
// truncate of an existing file only with writing.
uint32_t OpenTargetFile(uint32_t nameAddress, uint32_t mode) {
  PrepareTable();
  if (gOpenFiles >= kSysCallFiles) return kFailure;
  std::string path = TargetFileName(nameAddress);
  if (path.empty()) return kFailure;
  bool write = (mode & 3) != 0;
  uint32_t flags = (mode >> 8) & 0xFF;
  bool create = flags & 0x01, truncate = flags & 0x02, exclusive = flags & 0x04;
  bool append = (mode & 8) != 0;
  bool exists = host::FileExists(path.c_str());
  // Stays an error when no branch below opens anything (a missing file without create, an existing
  // one with exclusive create); TakeSlot turns it into kFailure.
  host::FileHandle h = host::kFileError;
  if (create && exclusive) {
    if (!exists) h = host::CreateFile(path.c_str(), host::FileShare::Read);
  } else if ((create && !exists) || (exists && truncate && write)) {
    h = host::CreateFile(path.c_str(), host::FileShare::Read);
  } else if (exists) {
    h = host::OpenFile(path.c_str(), write ? host::FileAccess::ReadWrite : host::FileAccess::Read,
                       host::FileShare::Read);
  }
  uint32_t slot = TakeSlot(h);
  if (slot != kFailure && append && write) host::SeekFile(h, 0, 2);
  return slot;
}

uint32_t CloseTargetFile(uint32_t handle) {
  if (handle == kFailure) {
    CloseSystemCallFiles();
    return 0;
  }
  host::FileHandle h = SlotFile(handle);
  if (h == host::kNoFile) return kFailure;
  // The slot is given up before the host closes the file, so it is free again even when that close
  // fails.
  gHostFiles[handle] = host::kNoFile;
  --gOpenFiles;
  return host::CloseFile(h) == 0 ? 0 : kFailure;
}

// Reads and writes stop at the first failed transfer on either side; the bytes moved so far
// are the result, or -1 when the first chunk already failed.
uint32_t ReadTargetFile(uint32_t handle, uint32_t address, uint32_t length) {
  host::FileHandle h = SlotFile(handle);
  if (h == host::kNoFile) return kFailure;
  uint32_t done = 0;
  while (done < length) {
    uint32_t chunk = length - done < kTransferBufferSize ? length - done : kTransferBufferSize;
    int32_t got = host::ReadFile(h, gTransfer, chunk);
    if (got < 0) return done ? done : kFailure;
    if (got > 0 && WriteMemoryBlock(gTransfer, address + done, static_cast<uint32_t>(got)) != 0) {
      // The target took only the bytes before the first one it cannot hold: the file position
      // goes back to the first byte not delivered.
      uint32_t delivered = 0;
      // Repeats the failed block byte by byte to find how much the target takes. With 4096 bytes
      // done, 4096 more read and the byte at offset 100 refused, delivered is 100, the file goes
      // back by 3996 and the result is 4196.
      while (delivered < static_cast<uint32_t>(got) &&
             WriteMemoryBlock(gTransfer + delivered, address + done + delivered, 1) == 0)
        ++delivered;
      gMemoryAccessError = 0;
      host::SeekFile(h, -static_cast<int32_t>(static_cast<uint32_t>(got) - delivered), 1);
      done += delivered;
      return done ? done : kFailure;
    }
    done += static_cast<uint32_t>(got);
    if (static_cast<uint32_t>(got) < chunk) break;
  }
  return done;
}

// Unlike in reading, a chunk whose target memory cannot be read in full is dropped whole: none of
// it reaches the file.
uint32_t WriteTargetFile(uint32_t handle, uint32_t address, uint32_t length) {
  host::FileHandle h = SlotFile(handle);
  if (h == host::kNoFile) return kFailure;
  uint32_t done = 0;
  while (done < length) {
    uint32_t chunk = length - done < kTransferBufferSize ? length - done : kTransferBufferSize;
    if (ReadMemoryBlock(gTransfer, address + done, chunk) != 0) {
      gMemoryAccessError = 0;
      return done ? done : kFailure;
    }
    int32_t put = host::WriteFile(h, gTransfer, chunk);
    if (put < 0) return done ? done : kFailure;
    done += static_cast<uint32_t>(put);
    if (static_cast<uint32_t>(put) < chunk) break;
  }
  return done;
}

// The distance is signed: 0xFFFFFFF0 moves back by 16 bytes.
uint32_t SeekTargetFile(uint32_t handle, uint32_t distance, uint32_t origin) {
  host::FileHandle h = SlotFile(handle);
  if (h == host::kNoFile || origin > 2) return kFailure;
  return static_cast<uint32_t>(host::SeekFile(h, static_cast<int32_t>(distance), static_cast<int>(origin)));
}

// A target string on the console: it ends at its NUL, at a memory access error, or after the
// transfer buffer's length.
void PutTargetString(uint32_t address) {
  for (uint32_t i = 0; i < kTransferBufferSize; ++i) {
    uint8_t c = 0;
    if (ReadMemoryBlock(&c, address + i, 1) != 0) {
      gMemoryAccessError = 0;
      return;
    }
    if (c == 0) return;
    ConsolePutChar(c);
    if (c == '\r') ConsolePutChar('\n');
  }
}

// Blocks until ReadKey gives something other than 0. Esc does two things: it asks for a stop and
// is still handed to the target as 27.
uint32_t GetCharacter() {
  for (;;) {
    uint8_t c = ReadKey();
    if (c == 0) continue;
    // Esc stays a stop request for run control.
    if (c == 27) RequestStopFromKey();
    return c;
  }
}

}  // namespace

std::string MapTargetPath(const char* name) {
  std::string path = name;
  if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) path.erase(0, 2);
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t first = path.find_first_not_of('/');
  path = first == std::string::npos ? "" : path.substr(first);
  // No component may climb out of the working directory.
  size_t start = 0;
  // Must run after '\' has become '/', or a ".." between backslashes would be missed. Components
  // are compared whole: "a/../b" is refused, "..b" is not.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return "";
    start = end + 1;
  }
  return path;
}

// All 12 bytes must be readable whatever the request, even for a close, which uses just the first
// word. The words are a name address (3), name address and mode (4), handle (5), handle, address
// and length (6, 7), or handle, distance and origin (8).
uint32_t ServiceSystemCallFile(int n, uint32_t block) {
  uint8_t words[12];
  if (ReadMemoryBlock(words, block, sizeof words) != 0) {
    gMemoryAccessError = 0;
    return kFailure;
  }
  uint32_t w0 = GetLittle(words, 4), w1 = GetLittle(words + 4, 4), w2 = GetLittle(words + 8, 4);
  switch (n) {
    case 3: return CreateTargetFile(w0);
    case 4: return OpenTargetFile(w0, w1);
    case 5: return CloseTargetFile(w0);
    case 6: return ReadTargetFile(w0, w1, w2);
    case 7: return WriteTargetFile(w0, w1, w2);
    case 8: return SeekTargetFile(w0, w1, w2);
    default: return kFailure;
  }
}

// The low byte of r1 is the request and the byte above it must be 0xFE; the upper half is ignored.
// So 0xFE06 is a read whose block is at r2. At any other stop no register changes.
int ServiceSystemCall() {
  uint32_t r1 = gTargetRegs[kRowR1];
  if (gSysCallEntry == 0 || (r1 & 0xFF00) != 0xFE00 || gTargetRegs[kRowPc] != gSysCallEntry) return 0;
  uint32_t r2 = gTargetRegs[kRowR2];
  int n = static_cast<int>(r1 & 0xFF);
  switch (n) {
    case 0: ConsolePutChar(static_cast<uint8_t>(r2)); break;
    case 1: gTargetRegs[kRowR2] = GetCharacter(); break;
    case 2: PutTargetString(r2); break;
    case 3: case 4: case 5: case 6: case 7: case 8:
      gTargetRegs[kRowR2] = ServiceSystemCallFile(n, r2);
      break;
    default: break;
  }
  // Tested after the service: with an enabled breakpoint at the hook too, the request is done and
  // r2 set before the stop stands.
  if (FindEnabledBreakPoint(gSysCallEntry) >= 0) {
    ForceBreakEmulator();
    return 0;
  }
  if (gSysCallState == 2) return 0;
  return 1;
}

int CloseSystemCallFiles() {
  PrepareTable();
  for (host::FileHandle& h : gHostFiles) {
    if (h != host::kNoFile) host::CloseFile(h);
    h = host::kNoFile;
  }
  gOpenFiles = 0;
  return 0;
}

void SysCallHookOff() {
  if (gSysCallEntry == 0) return;
  ReleaseProbeBreak(gSysCallEntry, kOwnerSysCallHook);
  gSysCallState = 0;
  gSysCallEntry = 0;
}

// The new break is acquired before the old one is released, so that a failure leaves the former
// hook in place. Clears gErrorFlag; a caller that needs the old value must save it.
bool MoveSysCallHook(uint32_t address) {
  gErrorFlag = 0;
  gMemoryAccessError = 0;
  uint16_t first = ReadTargetWord(address);
  if (gMemoryAccessError || first != 0) {
    gMemoryAccessError = 0;
    return false;
  }
  if (address == gSysCallEntry) return true;
  if (!AcquireProbeBreak(address, kOwnerSysCallHook)) return false;
  if (gSysCallEntry) ReleaseProbeBreak(gSysCallEntry, kOwnerSysCallHook);
  gSysCallEntry = address;
  return true;
}

// The name counts as found only when the evaluation consumed all of it without an error. The
// caller's gErrorFlag is put back after the lookup and again after MoveSysCallHook, which clears
// it. A program without the name leaves the present hook alone.
void AdoptProgramSysCallHook() {
  const char* name = "fenro_syscall";
  int16_t pending = gErrorFlag;
  gErrorFlag = 0;
  uint32_t address = EvaluateNumber(&name);
  bool found = gErrorFlag == 0 && *name == 0;
  gErrorFlag = pending;
  if (!found || (address & ~1u) == gSysCallEntry) return;
  if (MoveSysCallHook(address & ~1u)) ReportTextMessage(host::Cp932Literal("Sysc ON：fenro_syscallを登録しました"));
  gErrorFlag = pending;
}

void SyscCommand() {
  if (gRunState & kRunRunning) AbortCommand(MSG_TARGET_RUNNING);
  SkipBlanks();
  if (*gLexPos == 0) {
    ConsolePrintf("\nSYSTEM CALL = %s", gSysCallEntry ? "ON" : "OFF");
    if (gSysCallEntry) ConsolePrintf(" Entry Point=%08lx", gSysCallEntry);
    return;
  }
  // OFF counts only when nothing follows it; other text is taken as an address expression.
  if (MatchKeyword("OFF") == 0 && *SkipBlanksFrom(gLexPos) == 0) {
    SysCallHookOff();
    return;
  }
  gErrorFlag = 0;
  uint32_t address = GetArgument();
  if (gErrorFlag || !MoveSysCallHook(address & ~1u)) ReportError(MSG_BAD_ADDRESS);
}
