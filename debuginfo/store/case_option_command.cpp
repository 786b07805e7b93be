/*
 * Sets gCaseSensitive from an ON or OFF operand; anything else, trailing text included, aborts the
 * command with the flag unchanged.
 */
#include "debuginfo/store/case_option_command.h"

#include "debuginfo/store/symbol_store.h"
#include "engine/command_lexer.h"
#include "engine/messages.h"

namespace {

// The keyword and nothing but blanks after it.
bool WholeKeyword(const char* keyword) {
  const char* saved = gLexPos;
  if (MatchKeyword(keyword) == 0 && *SkipBlanksFrom(gLexPos) == '\0') return true;
  // A match followed by more text has already advanced gLexPos, so rewind for the next keyword
  // tried.
  gLexPos = saved;
  return false;
}

}  // namespace

void CaseOptionCommand() {
  SkipBlanks();
  if (WholeKeyword("ON")) gCaseSensitive = 1;
  else if (WholeKeyword("OFF")) gCaseSensitive = 0;
  else AbortCommand(MSG_DATA_ERROR);
}
