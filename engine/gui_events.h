// GUI events: input codes from 0x8000 up that the front end leaves in gKeyCode for the engine.
#pragma once

// Runs the event in gKeyCode (called by the key poll while the line editor waits) and clears it.
// Only the quit event is handled so far; every other event is taken and ignored.
void HandleGuiEvent();
