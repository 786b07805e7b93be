// Hardware events: what each event action is triggered by, with the sequencer (data kind 19, the
// EV command), and the execution and access event points themselves (data kind 18, EP).
#pragma once
#include <cstdint>

class DialogControls;

// EV. Modes (item, arg): 3 the console tail at gLexPos; 4 the dialog; 5 print, arg 0xFFFFFFFF
// every action and the sequencer, 0 the break action's line alone; 6 with arg 2 clears the break
// action and writes the block; 7 with arg 2: 1 when the break action has a point. 1 done, 0 after
// a probe error, a parse error or a cancelled dialog.
int EventSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// After a probe initialisation the host copy of the actions is forgotten until it is read again.
void ForgetEventActions();

// EP. Modes: 3 the console tail at gLexPos; 4 the dialog; 5 print. 1 done, 0 after a probe or
// parse error.
int EventPointSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
