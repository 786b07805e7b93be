// The software breakpoint table: at most 15 user points, each an execution break in the probe,
// with a pass count and an optional command text; one further record holds the temporary break
// of G. Commands BP, BE, BD, BC, BS, BL and the lines of the Break view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct BreakPointEntry {
  uint32_t address = 0;
  int16_t module = -1;  // source module of the address (of the line set by), -1 none
  uint16_t line = 0;
  uint16_t passCount = 1;
  uint8_t state = 1;    // 1 enabled, 0 disabled, 2 to be cleared (inside BC only)
  std::string command;  // "" none
  // Set by a source line rather than at an address: module and line are the line's, and the
  // point is listed, marked and saved as that line wherever its code lies.
  bool byLine = false;
  // The line's places after the address (where its code begins at several places).
  std::vector<uint32_t> morePlaces;
  bool At(uint32_t place) const {
    return place == address || std::find(morePlaces.begin(), morePlaces.end(), place) != morePlaces.end();
  }
};

constexpr int kMaxBreakPoints = 15;
// Entry kMaxBreakPoints or below, right after the user points, is G's temporary break while set.
extern BreakPointEntry gBreakPoints[kMaxBreakPoints + 1];
extern uint16_t gBreakPointCount;
// 1-based number of the point whose pass count ran out at the last stop, 0 none.
extern uint16_t gBreakHitNumber;
extern std::string gSavedBreakText;

void BpCommand();         // BP
// Operands naming entries of a table of count entries: "*" gives 0; else the 1-based decimal
// numbers (separated by commas) read into out as indexes, or -1 after message 13.
int ParseEntryNumbers(int* out, int capacity, uint32_t count);
void BreakListCommand();  // BE, BD, BC, BS, BL

// A point set at the address: it replaces the point set there before, and no other. 0 added;
// otherwise the error word is set (an odd address: message 0; the table full, or the probe
// refused) and nothing changed.
int AddBreakPoint(uint32_t address, uint16_t passCount, const char* command);
// Where a point set by a source line goes: the line's places (FoundLineAddresses), in address
// order, and the line.
struct LinePlaces {
  std::vector<uint32_t> addresses;
  int16_t module = -1;
  uint16_t line = 0;
};
// Of the line found by the last LineToAddress.
LinePlaces FoundLinePlaces();
// A point set by the line, armed at each of its places, one entry that removes and saves as a
// whole; it replaces the line's own point, and no other. 0 added; otherwise the error word is
// set and nothing changed.
int AddLineBreakPoint(const LinePlaces& places, uint16_t passCount, const char* command);
// The line's own point removed: 0 removed, 1 it has none.
int RemoveLineBreakPoint(const LinePlaces& places);
// F9 and a click in the code view's margin on a line: its own point is removed, or else set.
// 1 set, 0 removed, -1 refused (the error word is set).
int ToggleLineBreakPoint(const LinePlaces& places);
// The same on a disassembly row: the point held there is removed (as RemoveBreakPointAt), or
// else one is set at the address.
int ToggleBreakPointAt(uint32_t address);
// The point set at the address goes; where only points set by lines hold it, the first of them
// goes whole. 0 removed, 1 no point there.
int RemoveBreakPointAt(uint32_t address);
void DeleteBreakPointEntry(int index);
// The enabled user point with a place at the address (0-based), -1 none.
int FindEnabledBreakPoint(uint32_t address);
// Empties the table (INIT, a program load).
void ClearBreakPoints();
// From the console: the Break view is refreshed (full: its lines changed in number) and the
// code view's marks redrawn.
void RefreshBreakViews(int full);
// Engine start-up: no points, no hook, no saved text, no probe break owned.
void ResetBreakPoints();

// G's temporary break: armed at each of the addresses (the places of a line's code) and kept as
// the record after the user points, which holds the first. False when the probe refused one;
// none is armed then.
bool SetTemporaryBreak(const std::vector<uint32_t>& addresses);
void DropTemporaryBreak();
// Whether the temporary break is armed at the address.
bool TemporaryBreakAt(uint32_t address);
bool TemporaryBreakSet();
// Points the pass-count walk looks at: the user points and the temporary break.
int ActiveBreakEntries();

// The stop's command text (a point with a command text that stopped the target), once.
const char* TakeBreakCommand();
// Run control marks the hit point's command text as due.
void MarkBreakCommandDue();

// 1 saving, 2 showing (with the address), 0 the Break view's padded column. Saved, an address
// reads back as that address alone: the symbol there, else the one below and the distance, never
// the line that begins there (a line stands for every place where its code begins).
void FormatBreakLocation(char* buffer, int size, uint32_t address, int mode);
void ListBreakPoints();
// Quiet: no message and no heading. 0 saved, 1 nothing to save.
int SaveBreakPoints(bool quiet);
// BL has a saved text for the loaded program (one saved from another program is not its).
bool HaveBreakTextToLoad();
void LoadBreakPoints();
// A load (not LP) is about to empty the table: its points are saved quietly and become the
// project file's group of the program they were set in (an emptied table drops the group).
void SetBreakPointsAside();
// A load (not LP) has emptied the table for the program at path (nullptr: the load failed): the
// points set from now on belong to that program (to the one loaded before when the file was
// added to it), and when it is another program than before, the points of its group in the
// project file are set again; BL still gives back points set aside from no program.
void RestoreProjectBreakPoints(const char* path, bool added);
// A text from the project file is kept as groups of points, each after a line that names their
// program; without one, the groups go back, the loaded program's being the table's points.
std::string TransferBreakSettingsText(const char* text);

// The Break view's operations on its rows: bits 12-15 of the selector the operation, bits 0-7
// a 1-based row. On the hardware rows after the user points only delete acts; delete all also
// clears the access breaks and the break event.
constexpr uint16_t kBreakOpMask = 0xF000;
constexpr uint16_t kBreakOpToggle = 0x0000;
constexpr uint16_t kBreakOpSelect = 0x2000;
constexpr uint16_t kBreakOpDelete = 0x4000;
constexpr uint16_t kBreakOpDeleteAll = 0x8000;
// The row the Break view selected last (1-based, 0 none).
extern uint16_t gBreakViewRow;
void BreakViewOperation(uint16_t selector);
// Whether delete has something to clear on a hardware row (an access break point or the break
// event that is set), and whether delete all has on any of them.
bool HardwareBreakRowSet(int row);
bool AnyHardwareBreakSet();

// The Break view's lines: 0 the heading, 1..gBreakPointCount the software points, then (once the
// probe was initialised) the access break heading, the two access break points and the break
// event line, each printed by its settings routine.
int CountBreakWindowLines();
void GetBreakWindowLine(char* buffer, int size, int line);
