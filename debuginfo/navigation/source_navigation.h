// Acting on what lies under the code view's cursor: inspecting or watching the expression there,
// running to the cursor line, a breakpoint toggled on it, the INS command, and the module list.
#pragma once
#include <cstddef>
#include <cstdint>

// The text to inspect: the word at the cursor or INS's argument.
constexpr size_t kInspectTextSize = 200;

// The code address of the cursor row. exact: a source line without code of its own fails
// (rather than giving the next line's); without beep a line whose code lies at several places
// fails too; with beep every failure beeps. 1 with *address set, or 0.
int GetCursorAddress(uint32_t* address, bool exact, bool beep);

enum InspectMode { kInspectView = 0, kInspectConsole = 1, kInspectBoth = 2 };
// Bit 15 of the mode word: inspect the text already in the inspect buffer.
constexpr int kInspectGivenText = 0x8000;
// The expression at the cursor, evaluated in the scope of the cursor's function. 0 when the
// cursor stands on none (status 2 of class 1).
int InspectWordAtCursor(int mode);
// The inspect buffer's text in scope: a variable's value line goes to an Inspect view and/or the
// console line; any other text is taken as a function name whose definition the source view
// shows. 255.
int InspectExpression(int mode, uint32_t scope);
// INS expression [, scope address].
void InspectCommand();
// The expression at the cursor becomes a watch (status 4 of class 1 when refused).
void AddWatchFromCursor();

// Runs the target to the cursor line's code (status 3 of class 1 when it has none).
void RunToCursorLine();
// Sets or removes the breakpoint at the cursor line's code.
void ToggleBreakAtCursor();

// The file name of module n as lists show it (under -XGX only its file-name part).
void GetModuleFileText(int module, char* buffer, size_t size);
// The module dialog over the modules sorted by file name; the chosen one's source is shown.
void SelectModuleFromList();
void ShowModuleSource(int module);
// The source of the module after the shown one (source view only).
void ShowNextModule();

// The key actions of the code view that act on its cursor; -1 when the action is not one of
// them here (the caller then gives it its other meaning).
int NavigationKeyAction(int action, bool prefix, bool withCharacter);
// The engine's entries: INS, the module event, the double click, the run to the cursor.
void InstallSourceNavigation();
