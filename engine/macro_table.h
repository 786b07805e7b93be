// The macro area: the name table, where built-in names and user macros live side by side in
// descending byte order (so a longer name comes before a shorter one that is its prefix), and
// the body area behind it. Also the feed that defines the built-in names.
#pragma once
#include <cstdint>

// Allocates the two blocks (sizes from gMacroAreaSetting) and resets them.
void AllocMacroArea();
// Empties both blocks, echo on, console output off, and starts the built-in definition feed.
void ResetMacros();

struct MacroMatch {
  const char* name;         // upper case
  const uint8_t* body;      // the code byte of a built-in, or the CR-separated lines
  int length;               // of the name
};
// The first name of the table that is a prefix of text (without regard to case).
bool FindMacroPrefix(const char* text, MacroMatch* match);
int MacroNameCount();
const char* MacroNameAt(int index);

// A line "{name": defines a macro whose body is read with ReadBlockLine.
void DefineMacro(const char* line);
// Puts the table back as it was before a definition that did not finish.
void UndoUnfinishedDefinition();

// The next line of the built-in definition feed into line; false when the feed has ended
// (true only while it runs).
bool BuiltinFeedActive();
bool NextFeedLine(char* line, int size);
