// The engine reaches this subsystem through its seams; the program's start-up fills them in
// before the engine runs.
#pragma once

void InstallDebugInfoSeams();
