#include "frontend/plugin_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/async_requests.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/text_routines.h"
#include "frontend/plugin_interface.h"
#include "target/memory/memory_access.h"
#include "target/probe/probe_run.h"
#include "target/probe/registers.h"

namespace {

template <class T>
void Put(T* out, T value) {
  if (out) *out = value;
}

bool TargetRunning() { return gTargetStarted != 0; }

// Hands the request to the engine and waits for it; when the engine cannot carry it out now,
// it stays for the engine's next key poll.
uint32_t Request(uint32_t code, uint32_t argument, const char* file = nullptr) {
  if (DaxExitRunning()) return DAX_UNSUPPORTED;
  if (!PostPluginRequest(code, argument, file)) return DAX_E_BUSY;
  if (PluginRequestPump() != 0) return DAX_QUEUED;
  return gPluginRequest.failed ? DAX_E_FAILED : DAX_OK;
}

// The views follow a change; it does not hold up the plug-in's own requests.
void Refresh(uint32_t code) {
  if (DaxExitRunning()) return;  // the views are going
  PostPluginRefresh(code);
  PluginRequestPump();
}

// Target access under a recovery point of its own, so that an abort stays inside the service;
// the engine's error word is its own again afterwards. False when the access failed or left a
// message.
template <class Access>
bool GuardedAccess(Access&& access) {
  const int16_t savedError = gErrorFlag;
  gErrorFlag = 0;
  bool succeeded = false;
  bool completed = RunGuardedRegion(AfterAbort::Skip, [&] {
    if (!gPendingMessage) succeeded = access();
  });
  bool failed = !completed || !succeeded || gErrorFlag != 0 || gPendingMessage != 0;
  gErrorFlag = savedError;
  return !failed;
}

// R0-R31 and PC by their row; system register n (0x100 + n) by the row that carries n as its
// alias. -1 for a number the target has no register for.
int RegisterRowOf(uint16_t number) {
  if (number < kGeneralRegisterCount) return number;
  if (number < DAX_REG_SYSTEM) return -1;
  char alias[8];
  std::snprintf(alias, sizeof alias, "%u", static_cast<unsigned>(number - DAX_REG_SYSTEM));
  for (int row = kGeneralRegisterCount; row < kRegisterCount; ++row)
    if (std::strcmp(gRegisterTable[row].alias, alias) == 0) return row;
  return -1;
}

// The line look-ups leave their results in the store's globals, which the engine may be using
// (a service called from a notice in the middle of a step).
class LineLookupScope {
 public:
  LineLookupScope()
      : line_(gFoundLine), nextModule_(gNextEntryModule), next_(gNextEntry) {
    std::memcpy(module_, gFoundLineModule, sizeof module_);
  }
  ~LineLookupScope() {
    gFoundLine = line_;
    gNextEntryModule = nextModule_;
    gNextEntry = next_;
    std::memcpy(gFoundLineModule, module_, sizeof module_);
  }

 private:
  uint32_t line_;
  uint16_t nextModule_;
  uint32_t next_;
  char module_[sizeof gFoundLineModule];
};

// The stored name of the last symbol at or below the address; false outside the symbols.
bool SymbolAtOrBelow(uint32_t address, char (&name)[kLineSize], uint32_t* offset) {
  uint32_t p = FindSymbolByAddress(address);
  const SymbolRecord* r = p ? GetSymbolAtRank(p - 1) : nullptr;
  if (!r) return false;
  GetSymbolName(r, name, sizeof name);
  Put(offset, address - r->address);
  return true;
}

void PutText(char* out, size_t size, const char* text) {
  if (out) CopyWholeCharacters(out, size, text);
}

uint32_t Answer0() { return DAX_OK; }
uint32_t Unsupported() { return DAX_UNSUPPORTED; }

uint32_t Query(uint32_t, uint32_t, uint32_t* answer) {
  return RunOnProgramThread([=] {
    Put(answer, 1u);
    return DAX_OK;
  });
}

uint32_t ReadMemory(uint32_t address, uint16_t count, uint16_t* countRead, uint8_t* buffer) {
  return RunOnProgramThread([=] {
    Put(countRead, uint16_t{0});
    if (TargetRunning()) return DAX_E_RUNNING;
    if (!buffer && count) return DAX_E_READ_MEMORY;
    // Read aside: a failed read leaves the plug-in's buffer as it was.
    std::vector<uint8_t> bytes(count);
    if (!GuardedAccess([&] { return ReadTargetBlock(bytes.data(), address, count) == 0; })) return DAX_E_READ_MEMORY;
    std::copy(bytes.begin(), bytes.end(), buffer);
    Put(countRead, count);
    return DAX_OK;
  });
}

uint32_t WriteMemory(uint32_t address, uint16_t count, const uint8_t* buffer, uint16_t* countWritten) {
  return RunOnProgramThread([=] {
    Put(countWritten, uint16_t{0});
    if (TargetRunning()) return DAX_E_RUNNING;
    if (!buffer && count) return DAX_E_WRITE_MEMORY;
    if (!GuardedAccess([&] { return WriteTargetBlock(buffer, address, count) == 0; })) return DAX_E_WRITE_MEMORY;
    Put(countWritten, count);
    Refresh(PRQ_REFRESH);
    return DAX_OK;
  });
}

uint32_t ReadRegister(uint16_t number, uint32_t* value) {
  return RunOnProgramThread([=] {
    if (TargetRunning()) return DAX_E_RUNNING;
    int row = RegisterRowOf(number);
    if (row < 0) return DAX_E_REGISTER;
    Put(value, gTargetRegs[row]);
    return DAX_OK;
  });
}

// Into the register copy, which reaches the target when it next runs.
uint32_t WriteRegister(uint16_t number, uint32_t value) {
  return RunOnProgramThread([=] {
    if (TargetRunning()) return DAX_E_RUNNING;
    int row = RegisterRowOf(number);
    if (row < 0) return DAX_E_REGISTER;
    if (IsReadOnlyRegister(row)) return DAX_E_WRITE_REGISTER;
    gTargetRegs[row] = value;
    Refresh(row == kRowPc ? PRQ_REDRAW : PRQ_REFRESH);
    return DAX_OK;
  });
}

uint32_t SymbolToAddress(const char* name, uint32_t* address) {
  return RunOnProgramThread([=] {
    uint32_t found = 0;
    if (!name || !LookupSymbolAddress(name, &found)) return DAX_E_NOT_FOUND;
    Put(address, found);
    return DAX_OK;
  });
}

uint32_t AddressToSymbol(uint32_t address, char* name, uint32_t* offset) {
  return RunOnProgramThread([=] {
    char stored[kLineSize];
    if (!SymbolAtOrBelow(address, stored, offset)) return DAX_E_NOT_FOUND;
    PutText(name, DAX_NAME_SIZE, stored);
    return DAX_OK;
  });
}

uint32_t TargetState(uint16_t* running) {
  return RunOnProgramThread([=] {
    Put(running, static_cast<uint16_t>(TargetRunning() ? 1 : 0));
    return DAX_OK;
  });
}

uint32_t ShowSource(uint32_t address) {
  return RunOnProgramThread([=] {
    char file[kPluginFileSize];
    uint32_t line = 0;
    {
      LineLookupScope scope;
      const char* found = AddressToContainingLine(address, &line);
      if (!found) return DAX_E_NO_LINE;
      CopyWholeCharacters(file, sizeof file, found);
    }
    return Request(PRQ_SHOW_SOURCE, line, file);
  });
}

uint32_t ShowDisassembly(uint32_t address) {
  return RunOnProgramThread([=] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_SHOW_ADDRESS, address); });
}

uint32_t ShowMemory(uint32_t address) {
  return RunOnProgramThread([=] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_SHOW_MEMORY, address); });
}

uint32_t AddressToSource(uint32_t address, char* file, char* function, uint16_t* line) {
  return RunOnProgramThread([=] {
    uint32_t found = 0;
    {
      LineLookupScope scope;
      const char* module = AddressToLine(address, &found);
      if (!module) return DAX_E_NOT_FOUND;
      PutText(file, DAX_FILE_SIZE, module);
    }
    char name[kLineSize];
    bool named = SymbolAtOrBelow(address, name, nullptr) && name[0] == '_';
    PutText(function, DAX_NAME_SIZE, named ? name + 1 : "");
    Put(line, static_cast<uint16_t>(found));
    return DAX_OK;
  });
}

uint32_t Go() {
  return RunOnProgramThread([] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_GO, 0); });
}

uint32_t Step() {
  return RunOnProgramThread([] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_STEP, 0); });
}

uint32_t Stop() {
  return RunOnProgramThread([] { return Request(PRQ_STOP, 0); });
}

uint32_t Reserved18(uint16_t* value) {
  return RunOnProgramThread([=] {
    Put(value, uint16_t{0});
    return DAX_OK;
  });
}

uint32_t SetBreakPoint(uint32_t address) {
  return RunOnProgramThread([=] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_ADD_BREAK, address); });
}

uint32_t RemoveBreakPoint(uint32_t address) {
  return RunOnProgramThread([=] { return TargetRunning() ? DAX_E_RUNNING : Request(PRQ_REMOVE_BREAK, address); });
}

DaxServiceTable MakeServiceTable() {
  DaxServiceTable t{};
  t.Reserved0 = Answer0;
  t.Reserved1 = Answer0;
  t.Query = Query;
  t.ReadMemory = ReadMemory;
  t.WriteMemory = WriteMemory;
  t.ReadRegister = ReadRegister;
  t.WriteRegister = WriteRegister;
  t.SymbolToAddress = SymbolToAddress;
  t.AddressToSymbol = AddressToSymbol;
  t.TargetState = TargetState;
  t.ShowSource = ShowSource;
  t.ShowDisassembly = ShowDisassembly;
  t.ShowMemory = ShowMemory;
  t.AddressToSource = AddressToSource;
  t.Go = Go;
  t.Step = Step;
  t.Stop = Stop;
  t.Unsupported17 = Unsupported;
  t.Reserved18 = Reserved18;
  t.SetBreakPoint = SetBreakPoint;
  t.RemoveBreakPoint = RemoveBreakPoint;
  t.Reserved21 = Answer0;
  for (DaxNoArguments& s : t.Unsupported22To42) s = Unsupported;
  return t;
}

}  // namespace

static_assert(sizeof(DaxServiceTable) == 43 * sizeof(void*));
const DaxServiceTable gDaxServiceTable = MakeServiceTable();
