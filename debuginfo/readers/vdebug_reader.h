// The readers of the -XN dialect's debug information: the ".vdebug" records (source files,
// functions and their blocks, variables, structures, enumerations, arrays and aliases, names in
// ".vdbstrtab") and the ".vline" line entries.
//
// A record: u16 tag, u32 length of the record with this 6-byte header (its low 16 bits count),
// then attributes, each a u16 code and a value of 2 bytes (codes 1, 3, 8, 9, 18, 20, 22, 33, 38,
// 39, 42, 43, 45), 6 bytes (24), none (0) or 4 bytes (every other code up to 49). The codes read:
// 2 name (offset in ".vdbstrtab"); 4, 6, 7, 27, 28 start address or value; 15, 16, 31, 40 end
// address; 21 end address, giving the size; 5, 29 size (low 16 bits); 20 fundamental type;
// 44 type (offset of the record that defines it); 43 value 1: a pointer to that type;
// 23 static address; 24 frame-relative (byte 1 the base register, bytes 2-5 the offset);
// 25 register; 38 and 39 a bit field's bit offset from its structure's start and its width.
// The loader table has a slot for every 16 bytes of ".vdebug": records begin at multiples of 16.
#pragma once

// Reads ".vdebug" (the ELF reader has located it and ".vdbstrtab"; nothing to do without them).
// Result: 0 ok, 2 format error (a record or value outside its section, an attribute code above
// 49, more than 256 open blocks or 32 open structures), 3 store full.
int ReadVdebug();

// Reads ".vline": 16-byte entries {line, address, offset, unused}; a line 0 marks the code
// position that the offsets of the entries after it count from. Result 0, 2 (a marker in no
// unit, a section that is no whole number of entries) or 3.
int ReadVline();
