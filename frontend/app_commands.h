// The application's own menu, accelerator and bar commands: loading a program, run control,
// the tick, the look of the front end, user layouts, help and the window bar.
#pragma once
namespace gui {
class ResponseTable;
}
class TMDIApp;

// The target runs, or the engine runs a command that runs it.
bool TargetExecuting();
bool TargetBusy();

void InstallAppCommands(gui::ResponseTable& commands, TMDIApp& app);
