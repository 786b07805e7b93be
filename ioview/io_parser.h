// The parser of peripheral definition files. The tree pass reads the whole preprocessed file
// into nodes (groups, registers, text records) and checks everything; the detail pass reads one
// register's fields or one text record's items into IoItem and IoValue records.
#pragma once
#include <cstdint>

#include "ioview/io_store.h"

// The tree pass from the start of the scratch file; node 1 is the root. False after an error.
bool ParseIoFile();
// The detail pass of node, with the lexer started at its name. False after an error.
bool ParseIoDetail(IoNode* node);
