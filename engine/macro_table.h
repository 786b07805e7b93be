// The macro area: the name table, where built-in names and user macros live side by side in
// descending byte order (so a longer name comes before a shorter one that is its prefix), and
// the body area behind it. Also the feed that defines the built-in names.
#pragma once
#include <cstdint>
#include <cstring>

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
// The body stored right behind a name of the table.
inline const char* MacroBodyOf(const char* name) { return name + std::strlen(name) + 1; }
// A built-in's body is its one code byte (0x80 and up); a user macro's body is text.
inline bool IsBuiltinBody(const uint8_t* body) { return (body[0] & 0x80) != 0; }
// Body of the user macro named exactly name (upper case), or nullptr.
const char* FindUserMacro(const char* name);
// Removes a user macro and its text from the area; false when name is no user macro.
bool RemoveUserMacro(const char* name);

// A line "{name": defines a macro whose body is read with ReadBlockLine.
void DefineMacro(const char* line);
// Puts the table back as it was before a definition that did not finish.
void UndoUnfinishedDefinition();

// The line opens a block: "{", WHILE{, DO{, IF{, }ELSEIF{, FOR{, }ELSE{ or REPEAT{.
bool IsBlockOpeningLine(const char* line);
// How a line changes the nesting of blocks: an opening line adds one, a line that begins with
// "}" takes one away (so }ELSE{ leaves it as it is).
int BlockNestingChange(const char* line);
// Reads the lines of a block up to the line that closes it and stores them at the free
// position as a body; the closing line stays in gCommandLine.
const char* CollectMacroBody();
// Blocks collected while a mark lives are discarded when it ends (loops run their block from
// the free position and give the space back).
class MacroAreaMark {
 public:
  MacroAreaMark();
  ~MacroAreaMark();
  MacroAreaMark(const MacroAreaMark&) = delete;
  MacroAreaMark& operator=(const MacroAreaMark&) = delete;

 private:
  char* free_;
};

// The next line of the built-in definition feed into line; false when the feed has ended
// (true only while it runs).
bool BuiltinFeedActive();
bool NextFeedLine(char* line, int size);
