// Text search from the console's keys: in the source view, the disassembly rows or the command
// window's scroll-back, through the front end's find (REQ_FIND_TEXT), with the match shown.
#pragma once

enum SearchMode {
  kSearchNew = 0,    // the front end asks for the text
  kSearchAgain = 1,  // the last text again, from after the last match
};
// The code view is searched while its cursor bar is on and it shows something, else the
// command window.
void SearchSourceText(int mode);
