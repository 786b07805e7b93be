// The two access break points of the probe (data kind 16): the BH command, its dialog, the
// Break view's lines and the re-arming before every run.
#pragma once
#include <cstdint>

#include "platform/probe/qmx.h"

class DialogControls;

struct AccessBreakPoint {
  uint16_t kind;  // 0 off, 1 IE, 2 DR, 3 DW, 4 DA
  uint16_t asid;  // 0xFFFF any
  uint32_t address, addressMask;
  uint16_t size;  // 1, 2, 4, 0xFFFF all
  uint32_t data, dataMask;
  uint16_t invert;  // 0 none, 1 address, 2 data, 3 both
};

struct AccessBreakBlock {
  uint16_t combination;  // 0 OR, 1 AFTER, 2 AND
  AccessBreakPoint points[2];
  uint8_t raw[QMX_ACCESS_BREAK_SIZE];  // the probe's bytes, the unused ones written back as read
};

// The host copy, valid after its first successful read.
extern AccessBreakBlock gAccessBreaks;
extern bool gAccessBreaksValid;

// Modes (item, arg): 3 the console tail at gLexPos; 4 the dialog; 5 print, arg 0xFFFFFFFF both
// points (with the mode line in the console), 0 the header, 1 or 2 that point; 6 with arg 2
// switches point item (1, 2, or 0xFFFFFFFF both) off and writes the block, with any other arg
// re-arms the probe from the host copy; 7 with arg 2: 1 when point item (or either) is set.
// 1 done, 0 after a probe error or a parse error.
int AccessBreakSettings(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);

// After a probe initialisation the host copy is forgotten until it is read again.
void ForgetAccessBreaks();
