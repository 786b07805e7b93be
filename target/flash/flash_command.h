// The console command ZF: erase a flash area, write the buffers back, show or clear their
// sector states.
#pragma once

// Z: the next letter must be F.
void ZCommand();
