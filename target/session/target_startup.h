// Target start-up (engine start, INIT, re-initialisation after a fault) and the commands INIT,
// RESET and MAP.
#pragma once

// reset 0 at engine start-up, 1 for INIT and after a fault.
void StartUpTarget(int reset);
void InitCommand();
void ResetCommand();
void MapCommand();
