// The peripheral definition library: loads the definition file of the target into a tree of
// records and answers everything the I/O window asks of it: the visible lines of the tree, the
// node on a line, the fields of the selected register, its help text, reading and writing it on
// the target, and the check of typed values. Entries that do real work run under a recovery
// point of their own, with the error word saved around them.
#pragma once
#include <cstdint>

#include "ioview/io_store.h"

// The window's copy of the selected register; its value is the register's current value.
extern IoNode CurrentIoRegister;

// Loads the definition file; the number of visible lines, 0 after an error.
int IoLoadDefinitions();
// Closes and deletes the preprocessed file; the tree is gone.
void IoCloseDefinitions();
// The definition file of the target's CPU code.
const char* IoDefinitionFileName();

// Visible lines: the root list from line 1, a group's children right after it unless it is
// collapsed. 0 while an error is recorded.
int IoCountLines();
// Expands every group above node; its line in *line (0 when it is not in the tree). The number
// of visible lines (0 with *line 0 while an error is recorded).
int IoRevealNode(uint32_t node, int* line);
// Show or hide the children of the group on line; the number of visible lines.
int IoExpandNode(int line);
int IoCollapseNode(int line);
// The node on a visible line (and its index), or nullptr (index 0).
IoNode* IoNodeAtLine(int line, uint32_t* index);

// Reads the fields of the register (or the items of the text record) on line, or of the node
// with that index: IoGetItem and IoGetValue then give them, numbered from 0. 0, or -1 with
// error 2 recorded when there is no such node or it is a group.
int IoSelectRegister(uint32_t lineOrNode, bool byNode);

// Help texts: IoSeekHelp at a help position, then IoReadHelpText for each string; it returns 1
// with the last one.
void IoSeekHelp(uint32_t position);
int IoReadHelpText(char* buffer, uint32_t size);

// A typed value as a console argument: radix 16, or decimal unless a prefix says otherwise.
// 1 when the text is no valid value, else 0.
int IoEvaluateValue(const char* text, uint32_t* value, int radix);

// Target memory by the register's size (1, 2 or 4 bytes; any other size does nothing and reads
// 0). Nothing is done while a message waits from an earlier abort. *failed (when given) tells
// whether the probe refused the access, which it has then reported.
uint32_t IoReadTarget(uint32_t address, uint16_t size, bool* failed = nullptr);
void IoWriteTarget(uint32_t address, uint32_t value, uint16_t size, bool* failed = nullptr);

// CurrentIoRegister against the target. A register marked not readable is read only when
// forced; a forced read makes its value known, a read the probe refuses makes it unknown. A
// write goes to the address (and the second address); without a second address a readable
// register is read back from its address. False when the probe refused an access.
bool ReadCurrentIoRegister();
bool ForceReadCurrentIoRegister();
bool WriteCurrentIoRegister();

// The recorded error's code (0 none), with its value and line.
uint16_t IoGetLastError(uint16_t* value, uint32_t* line);

// The text shared by the text fields of text records: 8 characters, "12345678" at first.
constexpr int kIoTextFieldSize = 8;
void IoGetTextField(int field, char buffer[kIoTextFieldSize + 1]);
void IoSetTextField(int field, const char* text);
