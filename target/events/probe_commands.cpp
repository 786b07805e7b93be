/*
 * Turns short console commands into calls on other modules: five rebuild their line with a leading
 * "&" and hand it to PassThroughCommand, ENV and ROM run a settings routine in console mode, and
 * PATH sets and shows the work directory. PATH and the passed-through commands take their
 * arguments from gLexPos. InstallProbeCommands registers the handlers.
 */
#include "target/events/probe_commands.h"

#include <cstring>

#include "debuginfo/store/source_files.h"
#include "engine/command_lexer.h"
#include "engine/command_table.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/text_routines.h"
#include "target/events/environment_settings.h"
#include "target/events/option_tables.h"
#include "target/events/target_commands.h"

namespace {

constexpr size_t kBuiltLineSize = 1025;  // at most 1024 characters
constexpr size_t kWorkDirectoryKept = 255;

// "&" with the probe's command name and the rest of the line as it was typed.
void PassToProbe(const char* name) {
  char line[kBuiltLineSize];
  // With " 5" left at gLexPos, "nc" gives "&nc 5". The name keeps the text after "&" from being
  // empty, so PassThroughCommand sends it at once and does not ask for lines.
  FormatToBuffer(line, sizeof line, "&%s%s", name, gLexPos);
  gLexPos = line;
  PassThroughCommand();
}

void NcCommand() { PassToProbe("nc"); }
void NromCommand() { PassToProbe("nrom"); }
void NromdCommand() { PassToProbe("nromd"); }
void NsbpCommand() { PassToProbe("nsbp"); }
void NsbpdCommand() { PassToProbe("nsbpd"); }

void EnvCommand() { CpuEnvironmentSettings(nullptr, 0, SETTINGS_CONSOLE, 0); }
void RomCommand() { EmulationRomSettings(nullptr, 0, SETTINGS_CONSOLE, 0); }

void PathCommand() {
  SkipBlanks();
  // Without an argument the directory stays as it is and is only shown.
  if (*gLexPos != 0) {
    // Taken as typed: the first 255 characters.
    size_t n = strnlen(gLexPos, kWorkDirectoryKept);
    std::memcpy(gWorkDirectory, gLexPos, n);
    gWorkDirectory[n] = 0;
  }
  char shown[kPathSize + 2] = "";  // the longest directory and its separator
  PrefixSourceDirectory(shown, sizeof shown);
  ConsolePrintf("\n %s\n", shown);
}

constexpr CommandHandlerRow kHandlers[] = {
    {CMD_NC, NcCommand},     {CMD_NROM, NromCommand}, {CMD_NROMD, NromdCommand}, {CMD_NSBP, NsbpCommand},
    {CMD_NSBPD, NsbpdCommand}, {CMD_ENV, EnvCommand},  {CMD_ROM, RomCommand},     {CMD_PATH, PathCommand},
};

}  // namespace

void InstallProbeCommands() { InstallCommandHandlers(kHandlers); }
