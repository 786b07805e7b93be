// The records of the peripheral tree in paged tables of their own, and the string pool their
// texts live in. The pages are taken once and kept for the life of the program, so a reset of
// the symbol store leaves the tree as it is.
#pragma once
#include <cstdint>

// IoNode flags.
constexpr uint16_t kIoGroup = 0x01;
constexpr uint16_t kIoHasSecondAddress = 0x02;
constexpr uint16_t kIoTextRecord = 0x04;
constexpr uint16_t kIoNotReadable = 0x10;   // not read automatically
constexpr uint16_t kIoValueUnknown = 0x20;

// A group, a register or a text record. Index 0 means no node; the root list starts at node 1.
struct IoNode {
  uint16_t flags;
  uint32_t address;
  uint32_t secondAddress;   // read from, and written too
  uint32_t value;           // "default" from the file; the current value in CurrentIoRegister
  uint32_t name;            // string handles
  uint32_t title;
  uint16_t size;            // 1, 2 or 4 bytes (0 when the file gives none)
  uint32_t readableBits;
  uint32_t writableBits;
  uint16_t next;            // next sibling
  uint16_t firstChild;
  uint16_t back;            // previous sibling, or the parent of a first child
  uint32_t filePosition;    // where the definition's name begins in the preprocessed file
  uint32_t line;            // and its line in the definition file
  uint16_t collapsed;       // a group's children are hidden
  uint16_t depth;           // 0 for the root list
  uint32_t helpPosition;    // 0: no help
  uint16_t helpColumn;
  uint16_t helpRow;
  uint16_t helpWidth;       // the longest help string
  uint16_t helpLines;
  uint16_t itemCount;       // set by each detail parse
  uint16_t firstTextItem;   // text records: the first "str" item
  uint16_t extraNameWidth;  // the largest excess over 15 characters of a field name
};

// IoItem kinds.
enum IoItemKind : uint16_t {
  kIoFlagSelect = 1,  // flag field with the S mark: every choice shown
  kIoFlagField = 2,
  kIoValueField = 3,
  kIoTextField = 4,   // "str"
  kIoLiteralText = 5,
  kIoTextFieldD = 6,  // "strd"
};

// A field of the selected register or an item of the selected text record; numbered from 0 at
// every detail parse.
struct IoItem {
  uint16_t kind;
  uint32_t mask;
  uint16_t column;          // text records
  uint16_t row;             // registers: the detail row; text records: the line
  uint16_t firstTitleRow;
  uint16_t textFieldNumber;
  uint16_t firstChoice;     // IoValue index
  uint16_t endChoice;       // one past the last choice
  uint32_t name;            // for kIoLiteralText the text itself
  uint32_t titles;          // packed: length byte and text for each title, then NUL
  uint32_t helpPosition;
  uint16_t helpColumn;
  uint16_t helpRow;
  uint16_t helpWidth;
  uint16_t helpLines;
  uint16_t width;           // text records: columns
  uint32_t putFormat;
  uint32_t getFormat;
  uint16_t currentChoice;   // starts as the first choice
};

// One choice of a flag field.
struct IoValue {
  uint16_t textOffset;      // sum of (text length + 2) over the field's earlier choices
  uint16_t row;
  uint32_t value;
  uint32_t text;
  uint16_t next;            // set when a ',' followed the choice
};

constexpr uint32_t kIoPageSlots = 16;
constexpr uint32_t kIoPageBytes = 32768;
constexpr uint32_t kIoNodesPerPage = 512;
constexpr uint32_t kIoItemsPerPage = 655;
constexpr uint32_t kIoValuesPerPage = 2340;
constexpr uint32_t kIoMaxNodes = kIoPageSlots * kIoNodesPerPage;
constexpr uint32_t kIoMaxItems = kIoPageSlots * kIoItemsPerPage;
constexpr uint32_t kIoMaxValues = kIoPageSlots * kIoValuesPerPage;
constexpr uint32_t kIoNoString = 0;  // reads as the empty text

// Records by index, their page taken when missing; nullptr for node 0 and for any index past
// its table. Asking for a node raises the highest node index.
IoNode* IoGetNode(uint32_t index);
IoItem* IoGetItem(uint32_t index);
IoValue* IoGetValue(uint32_t index);
uint32_t IoHighestNode();

// Counters of the records made since the load (nodes) or the detail parse (items, choices).
extern uint32_t gIoNodeCount;
extern uint32_t gIoItemCount;
extern uint32_t gIoValueCount;
// A new zeroed node (collapsed) and its index; 0 when the table is full.
uint32_t NewIoNode();
// A new zeroed item or choice, whose index is the counter less one; nullptr when full.
IoItem* NewIoItem();
IoValue* NewIoValue();
// Forgets every node (a new load) or every item and choice (a new detail parse).
void ResetIoNodes();
void ResetIoDetail();

// The string pool: a handle is page * 65536 + offset. A load starts it afresh.
void ResetIoStrings();
// Stores length bytes and a NUL; its handle, or kIoNoString when the pool is full.
uint32_t AddIoString(const char* text, uint32_t length);
// The text of a handle; "" for a handle that names nothing.
const char* IoStringText(uint32_t handle);
// Copies the text (cut to size - 1 bytes) and returns buffer.
char* IoGetString(uint32_t handle, char* buffer, uint32_t size);
// The tree's strings end at the mark; every detail parse and help read starts after it.
void MarkIoTreeStrings();
void RewindIoStringsToMark();
// Whether texts of bytes in all (each with its NUL), none longer than longest, surely fit after
// the mark.
bool IoStringsFitAfterMark(uint32_t bytes, uint32_t longest);
