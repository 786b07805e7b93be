// The application's own menu, accelerator and bar commands: loading a program, run control,
// settings and look of the front end, user layouts, help, the about box, the window bar and the
// setup program started at exit.
#pragma once
#include <string>
#include <vector>

namespace gui {
class ResponseTable;
}
class TMDIApp;

// The target runs, or the engine runs a command that runs it.
bool TargetExecuting();
bool TargetBusy();

// Set by the environment-setup command: the setup program starts when the program ends.
extern bool gRunSetupAtExit;

// The setup program's argument vector: with the edition option "/NB85EX" first, then the project
// file's path in directory.
std::vector<std::string> SetupArguments(bool edition, const std::string& directory);
// The directory the setup program runs in: the debugger's own program directory.
std::string SetupDirectory();
// Starts the setup program without waiting; a program that is missing or cannot start gives the
// box "ZEZAVIRE.EXEが実行できませんでした" and false.
bool LaunchSetup(bool edition);

void InstallAppCommands(gui::ResponseTable& commands, TMDIApp& app);
