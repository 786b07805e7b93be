// The plug-in's asynchronous requests: the plug-in leaves one, and the engine carries it out the
// next time its key poll is resumed.
#pragma once
#include <cstdint>

enum PluginRequestCode : uint32_t {
  PRQ_NONE = 0,
  PRQ_SHOW_SOURCE = 1,     // the file at the line, under the jump bar
  PRQ_SHOW_ADDRESS = 2,    // the address in disassembly, under the jump bar
  PRQ_SHOW_MEMORY = 3,     // the Memory view at the address
  PRQ_GO = 4,
  PRQ_STEP = 5,            // one instruction
  PRQ_STOP = 6,
  PRQ_ADD_BREAK = 7,       // at the address
  PRQ_REMOVE_BREAK = 8,    // at the address
  PRQ_REFRESH = 9,         // the views
  PRQ_REDRAW = 10,         // the code view, then the views
  PRQ_RUNNING = 0xFF,      // being carried out
};

constexpr int kPluginFileSize = 256;

struct PluginRequest {
  uint32_t code = PRQ_NONE;    // PluginRequestCode
  uint32_t argument = 0;       // the address, or the line of PRQ_SHOW_SOURCE
  char file[kPluginFileSize] = {};
  // PRQ_REFRESH or PRQ_REDRAW after a write to the target, beside the request: a write never
  // takes the request word from the plug-in's next request.
  uint32_t refresh = PRQ_NONE;
  bool failed = false;  // the request was carried out and did not succeed (a breakpoint not set)
};
extern PluginRequest gPluginRequest;

// Leaves a request (1-10) for the engine; false, and nothing changes, while another is pending
// (one being carried out does not count) or the code is no request. file: for PRQ_SHOW_SOURCE,
// cut to whole characters.
bool PostPluginRequest(uint32_t code, uint32_t argument, const char* file = nullptr);
// PRQ_REFRESH or PRQ_REDRAW; a redraw includes the refresh.
void PostPluginRefresh(uint32_t code);

// Inside the engine: carries out the pending request and then the pending refresh, if any, and
// clears their words; inside a command the front end runs (ExecuteGuiCommand), nothing.
void ExecuteAsyncRequest();
