// The engine coroutine's entry: start-up in its fixed order, then the command loop forever.
#pragma once

// Entry of the engine coroutine; never returns.
[[noreturn]] void ConsoleMain();
// Prompts, reads a line and runs it, forever; every abort inside the engine lands at its top.
[[noreturn]] void CommandLoop();
// After the quit event: every resume is answered with REQ_QUIT and status 5.
[[noreturn]] void ConsoleFinished();
// The front end's part: the engine stack with ConsoleMain as its entry, ready for EnterConsole.
void CreateConsole();
