// Built-in commands of the engine itself.
#pragma once

// EXIT: the flash write-back buffers are written, then the front end is asked to end the program.
void ExitCommand();
void InstallSmallCommands();
