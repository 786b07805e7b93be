/*
 * Ties command names to code bytes and code bytes to handlers. The definitions only give names
 * their codes; what a code does is decided by the slot a subsystem fills through
 * SetCommandHandler, directly or by a table of rows. DispatchCommand then looks the code up and
 * runs the handler between two activity changes, or reports the command error if there is none.
 * Handlers must therefore be installed before their commands are dispatched.
 */
#include "engine/command_table.h"

#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/messages.h"

namespace {
// Slot code - 0x80 for every code byte.
CommandHandler gHandlers[0x80];
}  // namespace

// Several names may share one code, as "D", "DB" and "DW" share CMD_D, so a single handler serves
// them all. "Q" is the one row with a macro body: its code is 0 and it expands to "EXIT %0". A new
// command needs a row here, a code from 0xA0 up and an installed handler; without the handler its
// name leads to the command error.
const BuiltinDefinition kBuiltinDefinitions[] = {
    // Statements of the macro language and of the command files.
    {"WHILE{", STMT_WHILE, nullptr}, {"DO{", STMT_DO, nullptr}, {"REPEAT{", STMT_REPEAT, nullptr},
    {"IF{", STMT_IF, nullptr}, {"}ELSE{", STMT_ELSE, nullptr}, {"}ELSEIF{", STMT_ELSEIF, nullptr},
    {"FOR{", STMT_FOR, nullptr}, {"KILL", STMT_KILL, nullptr}, {"MLIST", STMT_MLIST, nullptr},
    {"BREAK", STMT_BREAK, nullptr}, {".", STMT_SYMBOL, nullptr}, {"WAIT", STMT_WAIT, nullptr},
    {"SALL", STMT_SALL, nullptr}, {"LALL", STMT_LALL, nullptr}, {"PRINTF", STMT_PRINTF, nullptr},
    {"PF", STMT_PRINTF, nullptr}, {"*", STMT_COMMENT, nullptr}, {"LIST", STMT_LIST, nullptr},
    {"NLIST", STMT_NLIST, nullptr}, {"BEL", STMT_BEL, nullptr}, {"HOME", STMT_HOME, nullptr},
    {"LOCATE", STMT_LOCATE, nullptr}, {"CLS", STMT_CLS, nullptr}, {">>", STMT_LOG_APPEND, nullptr},
    {">", STMT_LOG, nullptr}, {"<", STMT_INPUT_FILE, nullptr},
    // Small built-in commands of the engine.
    {"PRMPT", CMD_PRMPT, nullptr}, {"H", CMD_H, nullptr}, {"U", CMD_U, nullptr},
    {"EXIT", CMD_EXIT, nullptr}, {"OPTION", CMD_OPTION, nullptr}, {"HELP", CMD_HELP, nullptr},
    {"VER", CMD_VER, nullptr}, {"UPUSH", CMD_UPUSH, nullptr}, {"UPOP", CMD_UPOP, nullptr},
    {"UEND", CMD_UEND, nullptr}, {"N", CMD_N, nullptr}, {"MEM", CMD_MEM, nullptr},
    {"TIME", CMD_TIME, nullptr}, {"V", CMD_V, nullptr}, {"Q", 0, "EXIT %0"},
    // Names without a command.
    {"!", CMD_BANG, nullptr}, {"FS", CMD_FS, nullptr}, {"TASK", CMD_TASK, nullptr},
    // Memory commands.
    {"D", CMD_D, nullptr}, {"DB", CMD_D, nullptr}, {"DW", CMD_D, nullptr}, {"DL", CMD_D, nullptr},
    {"DS", CMD_D, nullptr}, {"DD", CMD_D, nullptr}, {"DT", CMD_D, nullptr},
    {"S", CMD_S, nullptr}, {"SB", CMD_S, nullptr}, {"SW", CMD_S, nullptr}, {"SL", CMD_S, nullptr},
    {"F", CMD_F, nullptr}, {"FB", CMD_F, nullptr}, {"FW", CMD_F, nullptr}, {"FL", CMD_F, nullptr},
    {"M", CMD_M, nullptr}, {"PI", CMD_PI, nullptr}, {"PIB", CMD_PI, nullptr}, {"PIW", CMD_PI, nullptr},
    {"PO", CMD_PO, nullptr}, {"POB", CMD_PO, nullptr}, {"POW", CMD_PO, nullptr},
    {"E", CMD_E, nullptr}, {"EB", CMD_E, nullptr}, {"EW", CMD_E, nullptr}, {"EL", CMD_E, nullptr},
    {"ES", CMD_E, nullptr}, {"ED", CMD_E, nullptr}, {"ET", CMD_E, nullptr}, {"C", CMD_C, nullptr},
    // Software breakpoints.
    {"BP", CMD_BP, nullptr}, {"BE", CMD_BREAK_LIST, nullptr}, {"BD", CMD_BREAK_LIST, nullptr},
    {"BS", CMD_BREAK_LIST, nullptr}, {"BL", CMD_BREAK_LIST, nullptr}, {"BC", CMD_BREAK_LIST, nullptr},
    // Run control.
    {"G", CMD_G, nullptr}, {"T", CMD_T, nullptr}, {"P", CMD_P, nullptr},
    // Target start-up and memory map.
    {"RESET", CMD_RESET, nullptr}, {"INIT", CMD_INIT, nullptr}, {"MAP", CMD_MAP, nullptr},
    {"SYSC", CMD_SYSC, nullptr},
    // Other target commands.
    {"BH", CMD_BH, nullptr}, {"EV", CMD_EV, nullptr}, {"EP", CMD_EP, nullptr}, {"TRC", CMD_TRC, nullptr},
    {"TRG", CMD_TRG, nullptr}, {"BTRC", CMD_BTRC, nullptr}, {"PROF", CMD_PROF, nullptr},
    {"RTM", CMD_RTM, nullptr}, {"%ZNQ", CMD_ZNQ, nullptr}, {"RTC", CMD_RTC, nullptr},
    {"TS", CMD_TS, nullptr}, {"TG", CMD_TG, nullptr}, {"ESC", CMD_ESC, nullptr},
    {"K", CMD_K, nullptr},
    // Registers, trace, flash.
    {"R", CMD_R, nullptr}, {"NDP", CMD_NDP, nullptr}, {"STAT", CMD_STAT, nullptr}, {"CPR", CMD_CPR, nullptr},
    {"TD", CMD_TD, nullptr}, {"Z", CMD_Z, nullptr},
    // Pass-through probe commands and masked values.
    {"PATH", CMD_PATH, nullptr}, {"ROM", CMD_ROM, nullptr}, {"ENV", CMD_ENV, nullptr}, {"NC", CMD_NC, nullptr},
    {"NROM", CMD_NROM, nullptr}, {"NROMD", CMD_NROMD, nullptr}, {"NSBP", CMD_NSBP, nullptr},
    {"NSBPD", CMD_NSBPD, nullptr},
    // Debug information and expressions.
    {"L", CMD_L, nullptr}, {"LS", CMD_L, nullptr}, {"LA", CMD_L, nullptr}, {"X", CMD_X, nullptr},
    {"?", CMD_VAL, nullptr}, {"VAL", CMD_VAL, nullptr}, {"DEF", CMD_DEF, nullptr},
    {"#DEFINE", CMD_DEF, nullptr}, {"W", CMD_W, nullptr}, {"Y", CMD_Y, nullptr}, {"INS", CMD_INS, nullptr},
    {"WR", CMD_WR, nullptr}, {"RD", CMD_RD, nullptr},
    // Line assembler.
    {"A", CMD_A, nullptr},
};
// The header declares the array without a size, so the count can be taken only here, where the
// rows are visible, and other code has to use this constant.
const size_t kBuiltinDefinitionCount = sizeof kBuiltinDefinitions / sizeof kBuiltinDefinitions[0];

// Rows are applied in order, so a later row, or a later call, replaces the handler of an earlier
// one with the same code. Rows with a code below 0x80 have no effect.
void InstallCommandHandlers(const CommandHandlerRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) SetCommandHandler(rows[i].code, rows[i].handler);
}

// The 128 slots cover the codes 0x80 to 0xFF. The old handler is returned so that a caller can put
// it back or call it; nullptr means either an empty slot or a code below 0x80. Passing nullptr as
// the handler empties the slot.
CommandHandler SetCommandHandler(uint8_t code, CommandHandler handler) {
  if (code < 0x80) return nullptr;
  CommandHandler old = gHandlers[code - 0x80];
  gHandlers[code - 0x80] = handler;
  return old;
}

// Also returns what is stored for statement codes, which DispatchCommand does not run.
CommandHandler GetCommandHandler(uint8_t code) { return code >= 0x80 ? gHandlers[code - 0x80] : nullptr; }

// Has the signature of a CommandHandler, so it can be put into a slot as well as called directly.
void ReportCommandError() {
  gHelpContext = 0;
  ReportError(MSG_COMMAND_ERROR);
}

void DispatchCommand(uint8_t code) {
  // An empty line runs no handler and reports no error, but still reaches the afterDispatch call
  // below.
  if (gDispatchLine[0] != 0) {
    // The limit is 0xA0, not 0x80: a statement code such as 0x85 gives the command error here even
    // if its slot is filled. For CMD_D, 0xA3, the slot is 35.
    CommandHandler handler = code >= 0xA0 ? gHandlers[code - 0x80] : nullptr;
    if (handler) {
      gStatusHeld = 0;
      ChangeActivity(kActivityCommand);
      // What follows runs only if the handler returns. An AbortSignal thrown out of it skips both
      // the change back to idle and afterDispatch, and CommandLoop catches it.
      handler();
      ChangeActivity(kActivityIdle);
    } else {
      ReportCommandError();
    }
  }
  if (gEngineSeams.afterDispatch) gEngineSeams.afterDispatch();
}
