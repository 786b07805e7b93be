// The watch table: up to 16 watches, each a memory range shown as one dump line or a C
// expression shown with its type and value; the W and Y commands.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMaxWatches = 16;

struct WatchEntry {
  uint32_t lowAddress = 0;   // memory: the first address; expression: 0
  uint32_t highAddress = 0;  // memory: 0; expression: the top of its valid range
  int16_t elementCount = 0;  // memory: units a line; expression: -1
  uint32_t unit = 0;         // memory: the dump's type letter; expression: its type when added
  uint16_t radix = 0;        // memory: the dump radix
  std::string text;          // expression: its text
  bool IsExpression() const { return elementCount < 0; }
  bool operator==(const WatchEntry&) const = default;
};
extern WatchEntry gWatchTable[kMaxWatches];
extern uint16_t gWatchCount;

// Where AddWatch takes its text from.
enum WatchSource { kWatchFromCommand = 0, kWatchFromCursor = 1, kWatchFromText = 2 };
// The W command's operand ("?" and an expression, else dump operands) or a given expression.
// 0 added (the Watch view is brought up), 1 refused (with a message for the command only).
int AddWatch(int source, const char* text);
// W.
void WatchCommand();
// Y: no operand deletes every watch, else "*" or a list of 1-based numbers.
void DeleteWatchCommand();
// Every watch goes (a program load, INIT).
void DeleteAllWatches();
// The line of watch entry into out (at least 200 bytes): its number, "|", and its dump line or
// its type, text and value. 1 the value is current; 0 it could not be evaluated, or its type
// changed, and shows as "????".
int FormatWatchLine(char* out, int entry);
