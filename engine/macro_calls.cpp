/*
 * Feeds macro bodies to the line executor one line at a time. CallMacro and RunMacroBlock build a
 * frame with the parameters and a pointer into the body. RunMacroBody then alternates
 * NextInputLine, which comes back to ExpandParameters for the next body line, with RunLine, which
 * may start another body. gCurrentFrame and gMacroDepth describe the innermost body and are
 * restored when it ends.
 */
#include "engine/macro_calls.h"

#include <string>

#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/line_executor.h"
#include "engine/messages.h"

namespace {

struct MacroFrame {
  // Copies, so that the lines the body splits cannot disturb them.
  std::string parameters[kMacroParameters];
  bool present[kMacroParameters] = {};
  // The body is read in place, so its text must stay where it is until the frame is done.
  const char* position = nullptr;  // next line of the body
};

MacroFrame* gCurrentFrame = nullptr;

// Makes a frame current for one body and lowers the depth again, also when an abort leaves.
class RunningFrame {
 public:
  explicit RunningFrame(MacroFrame* frame) : saved_(gCurrentFrame) {
    // Checked before anything changes, since no destructor runs for an object whose constructor
    // did not finish. Depth 14 becomes 15; at 15 nothing starts.
    if (gMacroDepth >= kMaxMacroDepth) AbortCommand(MSG_MACRO_TOO_DEEP);
    gCurrentFrame = frame;
    ++gMacroDepth;
  }
  ~RunningFrame() {
    gCurrentFrame = saved_;
    if (gMacroDepth > 0) --gMacroDepth;
  }
  RunningFrame(const RunningFrame&) = delete;
  RunningFrame& operator=(const RunningFrame&) = delete;

 private:
  MacroFrame* saved_;
};

void RunMacroBody(MacroFrame& frame) {
  RunningFrame running(&frame);
  for (;;) {
    if (gEngineSeams.finishTargetStop) gEngineSeams.finishTargetStop();
    if (*frame.position && gEchoMacroLines) {
      if (gLastCharWritten != '\n') ConsolePutChar('\n');
      ConsolePutChar(gPromptChar);
    }
    if (!NextInputLine()) break;
    RunLine();
  }
}

}  // namespace

void CallMacro(const MacroMatch& match) {
  MacroFrame frame;
  frame.parameters[0] = SkipBlanksFrom(gArgPtrs[0] + match.length);
  frame.present[0] = true;
  for (int i = 1; i < kMacroParameters && i < gArgCount && gArgPtrs[i]; ++i) {
    frame.parameters[i] = gArgPtrs[i];
    frame.present[i] = true;
  }
  frame.position = reinterpret_cast<const char*>(match.body);
  RunMacroBody(frame);
  // BREAK ends just this macro, while 2 stays set to stop the bodies around it. RunMacroBlock
  // leaves both values for the loop statement to judge.
  if (gMacroBreak != 2) gMacroBreak = 0;
}

void RunMacroBlock(const char* body, const char* parameter0) {
  MacroFrame frame;
  if (parameter0) {
    frame.parameters[0] = parameter0;
    frame.present[0] = true;
  }
  frame.position = body;
  RunMacroBody(frame);
}

int ExpandParameters() {
  if (!gCurrentFrame || !*gCurrentFrame->position) return 0;
  const char* p = gCurrentFrame->position;
  size_t used = 0;
  auto put = [&](char c) {
    if (used < kLineSize - 1) gCommandLine[used++] = c;
  };
  while (*p && *p != '\r') {
    // "%1" inserts an argument, "%%" gives "%", and "%10" is parameter 1 followed by "0"; a "%"
    // ending the line stays.
    if (*p != '%' || p[1] == 0 || p[1] == '\r') {
      put(*p++);
      continue;
    }
    char next = p[1];
    p += 2;
    if (next < '0' || next > '9') {
      put(next);
      continue;
    }
    int d = next - '0';
    if (!gCurrentFrame->present[d]) continue;
    const std::string& text = gCurrentFrame->parameters[d];
    // A bracketed argument is inserted without its brackets.
    size_t from = 0, to = text.size();
    if (!text.empty() && text[0] == '[') {
      from = 1;
      // "[a,b]" has size 5, so characters 1 to 3 go in, "a,b"; a lone "[" gives nothing.
      to = to >= 2 ? to - 1 : 1;
    }
    for (size_t i = from; i < to; ++i) put(text[i]);
  }
  gCommandLine[used] = 0;
  gCurrentFrame->position = *p == '\r' ? p + 1 : p;
  return 1;
}
