// Built-in commands: their codes, the definitions that give them names, and the 96-slot handler
// table that the subsystems fill with their handlers.
#pragma once
#include <cstddef>
#include <cstdint>

// Codes 0x82-0x9F are statements the line executor runs; 0xA0-0xFF index the handler table.
enum CommandCode : uint8_t {
  // Statements of the macro language.
  STMT_WHILE = 0x82, STMT_DO = 0x83, STMT_REPEAT = 0x84, STMT_IF = 0x85, STMT_ELSE = 0x86,
  STMT_ELSEIF = 0x87, STMT_FOR = 0x88, STMT_KILL = 0x89, STMT_MLIST = 0x8A, STMT_BREAK = 0x8B,
  STMT_SYMBOL = 0x8C, STMT_WAIT = 0x8F, STMT_SALL = 0x92, STMT_LALL = 0x93, STMT_PRINTF = 0x95,
  STMT_COMMENT = 0x96, STMT_LIST = 0x97, STMT_NLIST = 0x98, STMT_BEL = 0x99, STMT_HOME = 0x9A,
  STMT_LOCATE = 0x9B, STMT_CLS = 0x9C, STMT_LOG_APPEND = 0x9D, STMT_LOG = 0x9E, STMT_INPUT_FILE = 0x9F,
  // Built-in commands.
  CMD_A = 0xA0, CMD_BP = 0xA1, CMD_PRMPT = 0xA2, CMD_D = 0xA3, CMD_X = 0xA4, CMD_S = 0xA5,
  CMD_F = 0xA6, CMD_G = 0xA7, CMD_H = 0xA8, CMD_K = 0xA9, CMD_U = 0xAA, CMD_M = 0xAB,
  CMD_PI = 0xAC, CMD_PO = 0xAD, CMD_EXIT = 0xAE, CMD_L = 0xAF, CMD_E = 0xB0, CMD_T = 0xB1,
  CMD_C = 0xB2, CMD_R = 0xB3, CMD_OPTION = 0xB4, CMD_HELP = 0xB5, CMD_BANG = 0xB6, CMD_VAL = 0xB9,
  CMD_INS = 0xBA, CMD_VER = 0xBB, CMD_PROF = 0xBD, CMD_RESET = 0xBF, CMD_BH = 0xC0, CMD_RTM = 0xC1,
  CMD_TD = 0xC2, CMD_INIT = 0xC3, CMD_FS = 0xC4, CMD_ZNQ = 0xC5, CMD_RTC = 0xC6, CMD_NDP = 0xC7,
  CMD_UPUSH = 0xC8, CMD_UPOP = 0xC9, CMD_UEND = 0xCA, CMD_DEF = 0xCB, CMD_N = 0xCC,
  CMD_BREAK_LIST = 0xCD, CMD_WR = 0xCE, CMD_RD = 0xCF, CMD_MEM = 0xD0, CMD_TASK = 0xD1,
  CMD_TIME = 0xD2, CMD_V = 0xD3, CMD_P = 0xD5, CMD_W = 0xD6, CMD_Y = 0xD7, CMD_STAT = 0xD8,
  CMD_SECOND_REGS = 0xDA, CMD_TS = 0xDB, CMD_TG = 0xDC, CMD_CPR = 0xDD, CMD_ESC = 0xDF,
  CMD_MAP = 0xE1, CMD_PATH = 0xE2, CMD_EV = 0xE3, CMD_EP = 0xE4, CMD_TRC = 0xE5, CMD_TRG = 0xE6,
  CMD_SYSC = 0xE7, CMD_ROM = 0xE8, CMD_ENV = 0xE9, CMD_NC = 0xEA, CMD_BTRC = 0xED, CMD_Z = 0xEF,
  CMD_NROM = 0xF0, CMD_NROMD = 0xF1, CMD_NSBP = 0xF2, CMD_NSBPD = 0xF3,
  CMD_NONE = 0xFF,  // no command: the command error
};

// A handler reads its operands at gLexPos (just past the command name) and reports errors by
// message number.
using CommandHandler = void (*)();

struct CommandHandlerRow {
  uint8_t code;  // 0x82-0x9F statement, 0xA0-0xFF command
  CommandHandler handler;
};

// A subsystem installs its handlers as one table of rows at start-up.
void InstallCommandHandlers(const CommandHandlerRow* rows, size_t count);
template <size_t N>
void InstallCommandHandlers(const CommandHandlerRow (&rows)[N]) {
  InstallCommandHandlers(rows, N);
}
// Sets one slot and returns what it held (nullptr: the slot reports the command error).
CommandHandler SetCommandHandler(uint8_t code, CommandHandler handler);
CommandHandler GetCommandHandler(uint8_t code);

// A built-in name: "{" name CR body CR "}" fed through the macro definition path. The body is
// the one code byte, or for an ordinary macro its text.
struct BuiltinDefinition {
  const char* name;
  uint8_t code;
  const char* macroBody;  // nullptr for a built-in command or statement
};
extern const BuiltinDefinition kBuiltinDefinitions[];
extern const size_t kBuiltinDefinitionCount;

// Runs the handler of code over gDispatchLine.
void DispatchCommand(uint8_t code);
// "\n コマンド エラー": the handler of FS, TASK, ! and of every code without a command.
void ReportCommandError();
