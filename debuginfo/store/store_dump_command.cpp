/*
 * Prints raw listings of the symbol store on the console. The command handler first puts the
 * symbol index in address order, then picks a listing by the keyword at the input position, or
 * lists symbols filtered by a wildcard pattern when no keyword matches. The listings only read the
 * store; they ask PagedNewline before starting a line and return at once when it reports a stop. A
 * separate helper swaps a placeholder typedef name for the one held in the type string.
 */
#include "debuginfo/store/store_dump_command.h"

#include <cstring>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/symbol_store.h"
#include "debuginfo/store/type_strings.h"
#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/console_pager.h"
#include "engine/engine_state.h"
#include "engine/console_output.h"
#include "engine/formatter.h"
#include "engine/messages.h"

namespace {

constexpr MessageNumber kMsgNoDebugInfo = 43;
constexpr uint32_t kTypeBytesShown = 32;
constexpr size_t kNameSize = 1024;

// Walks ranks instead of record numbers, so the output is in address order. Removed symbols have
// an empty name and are skipped; an empty pattern lets every named symbol through.
void ListSymbols(const char* pattern, bool withTypes) {
  char name[kNameSize];
  for (uint32_t p = 0; p < gSymbolCount; ++p) {
    const SymbolRecord* r = GetSymbolAtRank(p);
    GetSymbolName(r, name, sizeof name);
    if (!name[0] || (pattern[0] && !WildcardMatch(pattern, name))) continue;
    if (PagedNewline()) return;
    ConsolePrintf("%08lx %s", r->address, name);
    if (withTypes) ConsolePrintf(" CHAIN=%ld(%08lx)", r->type, r->type);
  }
}

void ListScopes() {
  char name[kNameSize];
  for (uint32_t n = 0; n < gScopeCount; ++n) {
    const ScopeRecord* r = GetScopeRecord(n);
    if (PagedNewline()) return;
    ConsolePrintf("%4u ", n);
    // Copies, so that a case below can blank a column without changing the record.
    uint32_t type = r->type, size = r->size, link = r->link, value = r->value;
    name[0] = 0;
    switch (r->kind) {
      case kScopeUnit:
        ConsolePutString("t:1        ");
        type = 0;
        GetScopeName(r, name, sizeof name);
        break;
      case kScopeBlock:
        ConsolePutString("   t:2     ");
        type = 0;
        GetScopeName(r, name, sizeof name);
        break;
      case kScopeEnd:
        ConsolePutString("   t:ff    ");
        type = size = link = value = 0;
        break;
      default:
        ConsolePrintf("       t:%d ", r->kind);
        GetScopeName(r, name, sizeof name);
        break;
    }
    ConsolePrintf("c:%-8lx s:%-4x n:%-5u ", type, size, link);
    ConsolePrintf("%08lx %s", value, name);
  }
}

void ListTypes() {
  for (uint32_t t = kFirstTableType; t < kFirstTableType + gTypeCount; ++t) {
    if (PagedNewline()) return;
    uint32_t length = 0;
    const uint8_t* s = GetTypeString(t, &length);
    if (!s) {
      ConsolePrintf("%08lx NULL", t);
      continue;
    }
    ConsolePrintf("%08lx %5d", t, length);
    // A 40-byte string shows its first 32 bytes and then " .." for the rest.
    for (uint32_t i = 0; i < length && i < kTypeBytesShown; ++i) ConsolePrintf(" %02x", s[i]);
    if (length > kTypeBytesShown) ConsolePutString(" ..");
  }
}

void ListLines() {
  char name[kNameSize];
  for (uint32_t m = 0; m < gModuleCount; ++m) {
    const ModuleRecord* module = GetModuleRecord(m);
    GetModuleName(module, name, sizeof name);
    if (PagedNewline()) return;
    ConsolePrintf(" %s", name);
    for (uint32_t i = 0; i < module->lineCount; ++i) {
      // GetLineEntry is given only the entry's index, so the module has to be selected through
      // this global first.
      gCurrentModule = static_cast<uint16_t>(m);
      const LineEntry* e = GetLineEntry(i);
      if (PagedNewline()) return;
      ConsolePrintf("\t%08lx %u", e->address, e->line);
    }
  }
}

// The pattern word at the input position (blanks before it skipped).
void ReadPattern(char* pattern, size_t size) {
  SkipBlanks();
  // One byte is held back for the NUL; a longer word is cut and its remainder stays at the input
  // position.
  size_t n = 0;
  while (*gLexPos && *gLexPos != ' ' && *gLexPos != '\t' && n + 1 < size) pattern[n++] = *gLexPos++;
  pattern[n] = 0;
}

}  // namespace

void StoreDumpCommand() {
  ResetPagedLines();
  // Listing by rank needs the sorted index, and the sort also finishes line tables that are still
  // pending.
  SortSymbolsByAddress();
  if (gSymbolCount == 0 && gModuleCount == 0 && gScopeCount == 0 && gTypeCount == 0) ShowMessage(kMsgNoDebugInfo);
  SkipBlanks();
  char pattern[kNameSize];
  if (MatchKeyword("%%LOCAL%%") == 0) {
    ListScopes();
  } else if (MatchKeyword("%%CHAIN%%") == 0) {
    ListTypes();
  } else if (MatchKeyword("%%LINE%%") == 0) {
    ListLines();
  } else if (MatchKeyword("%%GLOBAL%%") == 0) {
    ReadPattern(pattern, sizeof pattern);
    ListSymbols(pattern, true);
  } else {
    ReadPattern(pattern, sizeof pattern);
    ListSymbols(pattern, false);
  }
}

void InstallStoreDumpCommand() { SetCommandHandler(CMD_X, StoreDumpCommand); }

void ResolveTypedefName(char* name, uint32_t type, uint32_t size) {
  if (size == 0 || std::strcmp(name, "%%S") != 0) return;
  uint32_t length = 0;
  const uint8_t* s = GetTypeString(type, &length);
  // The name leaf holds the name's id, as the reader interned it.
  if (!s || length < 10 || s[0] != kLeafType || s[5] != kLeafTypedefName) return;
  uint32_t id = 0;
  // The ten bytes required above are a type leaf with its 4-byte operand (0 to 4), the name leaf
  // (5) and the id (6 to 9). The id is not aligned, hence the copy.
  std::memcpy(&id, s + 6, 4);
  GetNameText(id, name, size);
}
