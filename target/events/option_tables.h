// Option tables: one static table of OptionItem records is at once a settings command's grammar,
// the layout of its dialog and the list of its print and apply callbacks.
#pragma once
#include <cstddef>
#include <cstdint>

class DialogControls;

// What a settings routine is asked to do.
enum SettingsMode : int {
  SETTINGS_INIT_CONTROL = 0,  // write the bound value into its control
  SETTINGS_NOTIFY = 1,        // the control was clicked or its selection changed
  SETTINGS_APPLY = 2,         // store the control, or act on the console keyword
  SETTINGS_CONSOLE = 3,       // parse a console command tail
  SETTINGS_DIALOG = 4,        // run the modal dialog
  SETTINGS_PRINT = 5,
  SETTINGS_REARM = 6,         // re-arm before a run
  SETTINGS_TRANSFER = 7,      // register transfer (register set only)
};

// A settings routine: the dialog (nullptr in the console), the item (control id in its low 16
// bits), the mode and the item's aux word. Results the engine reads are below.
using SettingsRoutine = int (*)(DialogControls* dialog, uint32_t item, int mode, uint32_t arg);
constexpr int kSettingsFailed = 0;           // modes 1 and 2: failure; mode 0: initialise again
constexpr int kSettingsRunDependency = 256;  // mode 0: evaluate the dependency run from here
constexpr int kSettingsNextTakesValue = 4096;  // console: the next item takes the value
// In the item word of a console apply call: the callback is set by the value item after it
// (flag OPTF_SETS_PREVIOUS), not by its keyword.
constexpr uint32_t kOptionSetByValue = 0x10000;

// Item types (the low seven bits of OptionItem::type).
enum OptionType : uint8_t {
  OPT_NONE = 0,
  OPT_MASKED8 = 1, OPT_MASKED16 = 2, OPT_MASKED32 = 3, OPT_MASKED64 = 4,  // mask at auxPointer
  OPT_HEX8 = 5, OPT_HEX16 = 6, OPT_HEX32 = 7,
  OPT_HEX64 = 8,                                  // high word at auxPointer
  OPT_DEC8 = 9, OPT_DEC16 = 10, OPT_DEC32 = 11,
  OPT_DOUBLE = 12,                                // high word in target, low word at auxPointer
  OPT_BITS8 = 13, OPT_BITS16 = 14, OPT_BITS32 = 15,       // check box: aux = mask
  OPT_RADIO8 = 16, OPT_RADIO16 = 17, OPT_RADIO32 = 18,    // radio button: aux = value
  OPT_CHOICE8 = 19, OPT_CHOICE16 = 20, OPT_CHOICE32 = 21, // combo entry: aux = value
  OPT_OFF8 = 22, OPT_OFF16 = 23, OPT_OFF32 = 24,          // check box: aux = the value meaning off
  OPT_ADDRESS_STEP = 25,  // 32-bit expression; the positional group moves on after it
  OPT_CALLBACK = 101,
  OPT_CALLBACK_STORE = 102,   // the dialog stores every item before the notification
  OPT_CALLBACK_SELECT = 103,  // notified on a selection change only
  OPT_TEXT = 127,             // the control shows the label
};

// Item flags.
enum : uint8_t {
  OPTF_ENABLES_NEXT = 0x01,   // the items after this check box are enabled while it is checked
  OPTF_DISABLES_NEXT = 0x02,  // ... while it is not checked
  OPTF_RUN_END = 0x04,        // a dependency run stops before this item
  OPTF_GROUP = 0x08,          // start of a positional group
  OPTF_TAKES_NEXT = 0x10,     // the keyword is followed by the next item's value
  OPTF_SETS_PREVIOUS = 0x40,  // a value here also sets the item before it
  OPTF_DISABLED = 0x80,       // the control is always disabled
};

// Common controls of every settings dialog.
constexpr uint16_t kControlHelp = 9;
constexpr uint16_t kControlOk = 10;
constexpr uint16_t kControlCancel = 11;

struct OptionItem {
  const char* keyword;      // upper case; nullptr for a positional item
  uint16_t controlId;       // 0 none; kControlOk marks the table's apply callback
  const char* label;        // value prefix, choice text, or the text of an OPT_TEXT item
  uint8_t type;             // OptionType in the low seven bits
  uint8_t flags;
  void* target;             // the bound variable, of the type's width
  SettingsRoutine routine;  // types 101-103
  uint32_t aux;             // mask, value, display width, or the routine's argument
  void* auxPointer;         // masked types: the mask; 64-bit and double: the second word
};

// 1, or 0 after "!": the keyword now being applied was negated. Settings routines read it.
extern uint16_t gOptionPositive;

// 0 with gLexPos past the keyword on a match, else 1 (also for an empty keyword). One leading
// "," is skipped; the keyword ends at NUL, a blank or control byte, "," or "="; one ending in P
// also at ":", which is consumed.
int MatchOptionKeyword(const char* keyword);

// Parses the text at gLexPos with the table, then calls its apply callback. 1 done (or the apply
// callback's result), 0 error (message 1 already reported).
int ParseOptionTable(uint16_t count, const OptionItem* items);
// A settings command's tail at gLexPos: parsed with the table (and applied by its apply
// callback) unless it is empty. False after an error.
bool ParseSettingsTail(uint16_t count, const OptionItem* items);
// For a callback that selects a record while a console line is parsed (a break point, an event
// point): the positional values that follow go to the items from index on, and with keywords
// the keyword search starts there too, so that names several records share reach this one.
void MoveOptionParseTo(uint16_t index, bool keywords);

// With high: up to 16 hex digits ending at ",", a blank or the end, the last eight into *low.
// Without: an argument expression into *low. Returns gErrorFlag.
int16_t ParseHex64(uint32_t* high, uint32_t* low);

// Labels are written in UTF-8 in the tables; dialogs compare and show CP932. Converts the labels
// of a table in place, once (converted is its guard).
void ConvertOptionLabels(OptionItem* items, uint16_t count, bool* converted);

// For printers and dialogs: whether the item's control shows checked (bit items: any mask bit
// set; radio and choice items: the variable equals aux; off items: it differs from aux).
bool OptionItemChecked(const OptionItem& item);
// The first radio or choice item bound to variable that is selected, or nullptr.
const OptionItem* FindSelectedOption(uint16_t count, const OptionItem* items, const void* variable);

// Shared with the dialog: reads the console text at gLexPos into a value item (types 1-12, 25),
// a "P" expression included. Errors go to gErrorFlag, also for a value outside the item's field
// (a "P" expression is cut to it instead).
void ReadOptionValue(const OptionItem& item);
bool IsOptionValueType(uint8_t type);
inline uint8_t OptionTypeOf(const OptionItem& item) { return item.type & 0x7F; }
// The families of item types by their widths 8, 16 and 32 (callbacks: the three kinds); the
// 64-bit masked pair is not among the masked ones.
inline bool IsOptionMasked32(uint8_t t) { return t >= OPT_MASKED8 && t <= OPT_MASKED32; }
inline bool IsOptionBits(uint8_t t) { return t >= OPT_BITS8 && t <= OPT_BITS32; }
inline bool IsOptionRadio(uint8_t t) { return t >= OPT_RADIO8 && t <= OPT_RADIO32; }
inline bool IsOptionChoice(uint8_t t) { return t >= OPT_CHOICE8 && t <= OPT_CHOICE32; }
inline bool IsOptionOff(uint8_t t) { return t >= OPT_OFF8 && t <= OPT_OFF32; }
inline bool IsOptionCallback(uint8_t t) { return t >= OPT_CALLBACK && t <= OPT_CALLBACK_SELECT; }
// Radio buttons and combo entries: the variable takes aux when the item is chosen.
inline bool IsOptionSelection(uint8_t t) { return IsOptionRadio(t) || IsOptionChoice(t); }
// The variable of an item as a 32-bit value, by the type's width.
uint32_t LoadOptionVariable(const OptionItem& item);
void StoreOptionVariable(const OptionItem& item, uint32_t value);
// The mask of a masked item of 8 to 32 bits, by the type's width; all ones when it has none.
uint32_t LoadOptionMask(const OptionItem& item);
