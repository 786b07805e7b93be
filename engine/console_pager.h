// Paged console listings: a pause after each window of lines, which the user may answer with
// Ctrl-C or Esc to stop the listing.
#pragma once

// The pause: message 25, then a key; 1 for Ctrl-C or Esc. A key already waiting is taken as
// the answer without the message.
int AskContinue();
// Starts the line count of a listing.
void ResetPagedLines();
// A new line, or the pause when the window is full of lines; 1 once the user stopped (and at
// once on every later call of the same listing).
int PagedNewline();
