// The block commands: M (move), F (fill), S (search) and C (compare).
#pragma once

enum BlockCommandMode { kBlockMove, kBlockFill, kBlockSearch, kBlockCompare };

void MoveCommand();
void FillCommand();
void SearchCommand();
void CompareCommand();
void RunMemoryBlockCommand(BlockCommandMode mode);

// Refreshes the views after a change of memory, unless a macro or a command file runs.
void RefreshViewsAfterChange();
