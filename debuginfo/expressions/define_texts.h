// The #define texts of DEF and #DEFINE: names that C expressions may use in place of a text.
// The table is the settings file's (kept from one run to the next): each entry is the name, a
// blank and the replacement.
#pragma once

// DEF / #DEFINE: no operand lists the table, "*" empties it, a name alone deletes its entry,
// a name and a text (up to "/*", trailing blanks dropped) defines it.
void DefineCommand();
// The text with every defined identifier replaced by its text (replacements are not scanned
// again), in a buffer of its own that the next call overwrites; the text itself when the table
// is empty or the result would not fit.
const char* SubstituteDefines(const char* text);
