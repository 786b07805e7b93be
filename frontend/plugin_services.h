// The services the plug-in calls: target memory and registers, symbols and source lines, and
// the requests that show code or memory, run, step, stop and change breakpoints.
#pragma once
#include "frontend/daxdbg.h"

extern const DaxServiceTable gDaxServiceTable;
