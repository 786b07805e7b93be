// GUI events: input codes from 0x8000 up that the front end leaves in gKeyCode for the engine.
#pragma once

// Runs the event in gKeyCode (called by the key poll while the line editor waits) and clears it.
// Handled: the scroll-bar actions of the command window (gGuiEventKind says which window posted
// one) and quit; every other event is taken and ignored.
void HandleGuiEvent();
