// The front end's modal dialogs: the entry dialogs of the views, the module and history pickers
// that the engine asks for, the option dialog, the find dialog and the window colours. Each runs
// through the window layer's dialog service, so a test answers it.
#pragma once
#include <cstddef>

class QWidget;
class TOVWindow;

// Fills the views' dialog hooks; mainWindow is what the dialogs centre on.
void InstallDialogs(QWidget* mainWindow);

// 108, for REQ_OPTION_DIALOG and command 404: the case-sensitivity of names.
void RunOptionDialog(QWidget* parent);
// 114: a line of the shown file (source mode) or an address to show; true after OK.
bool RunCodeLineDialog(QWidget* parent);
// 115: an expression to inspect (inspect set) or watch into text (size bytes); empty when
// cancelled. True after OK.
bool RunExpressionDialog(QWidget* parent, bool inspect, char* text, size_t size);
// REQ_MODULE_DIALOG: the answer goes to gModuleDialogAnswer.
void RunModuleDialog(QWidget* parent);
// REQ_HISTORY_DIALOG: collects the engine's entries, one resume each, and leaves the choice in
// its buffer (gRequestArg3 cleared when cancelled).
void RunHistoryDialog(QWidget* parent);
// 106, command 400: the windows' colours, applied on OK.
void RunColourDialog(QWidget* parent);
// 403: the current window's font.
void RunFontDialog(QWidget* parent);
