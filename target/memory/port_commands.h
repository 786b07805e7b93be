// The port commands PI (read) and PO (write): units of the I/O area, past the memory map.
#pragma once
#include <cstdint>

void PortInCommand();
void PortOutCommand();
// Sleeps ms milliseconds, 1 ms at a time, polling the keyboard after each; 1 when a key came.
int WaitMillisecondsOrKey(uint32_t ms);
