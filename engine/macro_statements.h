// The statements of the macro language (WHILE{, IF{, KILL, PRINTF, ...) and of the command
// files ("<", ">", ">>"): the handlers of codes 0x82-0x9F.
#pragma once

// Puts the statement handlers into the handler table.
void InstallMacroStatements();
