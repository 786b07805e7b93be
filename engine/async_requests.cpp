#include "engine/async_requests.h"

#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/gui_commands.h"
#include "engine/key_bindings.h"
#include "engine/line_editor.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"

PluginRequest gPluginRequest;

namespace {

constexpr intptr_t kMemoryWindowKind = 1;
constexpr intptr_t kCodeWindowKind = 12;

template <class... A>
void CallSeam(void (*seam)(A...), A... args) {
  if (seam) seam(args...);
}

void ActivateWindow(intptr_t kind, intptr_t address = 0) {
  gRequestCode = REQ_ACTIVATE_WINDOW;
  gRequestArg1 = kind;
  gRequestArg2 = address;
  YieldToGui();
}

// After a breakpoint change: the Break view, then the code view's bars.
void RedrawBreaks() {
  gRequestCode = REQ_REFRESH_BREAKS;
  gRequestArg1 = 1;
  YieldToGui();
  CallSeam(gGuiOperationSeams.redrawCodeView);
}

struct PluginRequestRow {
  uint32_t code;
  void (*carryOut)(const PluginRequest& request);
};
const PluginRequestRow kPluginRequests[] = {
    {PRQ_SHOW_SOURCE,
     [](const PluginRequest& r) {
       ActivateWindow(kCodeWindowKind);
       CallSeam<const char*, uint32_t>(gGuiOperationSeams.markSourceLine, r.file, r.argument);
     }},
    {PRQ_SHOW_ADDRESS,
     [](const PluginRequest& r) {
       ActivateWindow(kCodeWindowKind);
       CallSeam<uint32_t>(gGuiOperationSeams.markAddress, r.argument);
     }},
    {PRQ_SHOW_MEMORY, [](const PluginRequest& r) { ActivateWindow(kMemoryWindowKind, r.argument); }},
    {PRQ_GO, [](const PluginRequest&) { ExecuteRunRequest(0); }},
    {PRQ_STEP,
     [](const PluginRequest&) {
       CallSeam(gGuiOperationSeams.leaveSourceView);
       ExecuteRunRequest(3);
     }},
    {PRQ_STOP, [](const PluginRequest&) { CallSeam(gGuiOperationSeams.requestStop); }},
    {PRQ_ADD_BREAK,
     [](const PluginRequest& r) {
       if (gGuiOperationSeams.addBreakPoint && !gGuiOperationSeams.addBreakPoint(r.argument)) gPluginRequest.failed = true;
       RedrawBreaks();
     }},
    {PRQ_REMOVE_BREAK,
     [](const PluginRequest& r) {
       CallSeam<uint32_t>(gGuiOperationSeams.removeBreakPoint, r.argument);
       RedrawBreaks();
     }},
    {PRQ_REFRESH, [](const PluginRequest&) { RequestRefresh(); }},
    {PRQ_REDRAW,
     [](const PluginRequest&) {
       CallSeam(gGuiOperationSeams.redrawCodeView);
       RequestRefresh();
     }},
};

const PluginRequestRow* FindRequest(uint32_t code) {
  for (const PluginRequestRow& row : kPluginRequests)
    if (row.code == code) return &row;
  return nullptr;
}

}  // namespace

bool PostPluginRequest(uint32_t code, uint32_t argument, const char* file) {
  // A request may come while another runs (a stop while a go waits for the target); the key
  // polls of the running one carry it out.
  bool free = gPluginRequest.code == PRQ_NONE || gPluginRequest.code == PRQ_RUNNING;
  if (!free || !FindRequest(code)) return false;
  gPluginRequest.argument = argument;
  gPluginRequest.failed = false;
  CopyWholeCharacters(gPluginRequest.file, sizeof gPluginRequest.file, file ? file : "");
  gPluginRequest.code = code;
  return true;
}

void PostPluginRefresh(uint32_t code) {
  if (code == PRQ_REDRAW || gPluginRequest.refresh == PRQ_NONE) gPluginRequest.refresh = code;
}

void ExecuteAsyncRequest() {
  // Inside a command the front end runs itself (the start-up program's load, which follows
  // DaxInit) no request of the engine's can be served: the plug-in's waits for a key poll of
  // the engine's own.
  if (gGuiCommandFlag) return;
  if (const PluginRequestRow* row = FindRequest(gPluginRequest.code)) {
    gPluginRequest.code = PRQ_RUNNING;
    // The word is free again however the request ends, an abort to the command loop included;
    // a word left at "running" would refuse every later request. A request posted meanwhile
    // stays for the next poll.
    struct Done {
      ~Done() {
        if (gPluginRequest.code == PRQ_RUNNING) gPluginRequest.code = PRQ_NONE;
      }
    } done;
    // Its own copy: a request posted while this one yields must not change its arguments.
    const PluginRequest request = gPluginRequest;
    WriteBesideEditedLine([&] { row->carryOut(request); });
  }
  if (const PluginRequestRow* row = FindRequest(gPluginRequest.refresh)) {
    gPluginRequest.refresh = PRQ_NONE;
    row->carryOut(gPluginRequest);
  }
}
