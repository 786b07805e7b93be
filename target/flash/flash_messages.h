// What the flash operations tell the user: the console while ZF runs (and a failure in any
// console command), else the status line, or a progress display of their own when they run
// outside the console.
#pragma once
#include <cstdint>

// Message n (1-12) with its two addresses; a result (11, 12) also names the operation.
void ShowFlashMessage(int n, uint32_t first, uint32_t last);
void ShowFlashResult(int n, uint32_t first, uint32_t last, const char* operation);
// Shows the message of an address error, device error, abort or probe error (1, 2, 3, 9), in the
// console on the console; outside the console it also leaves the verify error for the front end.
// Returns code.
int ReportFlashError(int code);
// Esc or space since the last look (only the console looks).
bool IsAbortKeyPressed();
