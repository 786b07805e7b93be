// Host accesses to a running target: it is stopped for the access (run state 4), then started
// again (8, then 1). Both do nothing in any other run state.
#pragma once

void SuspendTarget();
void ResumeTarget();
