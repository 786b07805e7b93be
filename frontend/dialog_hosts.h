// The window layer's forms of the option-table dialogs and of the progress window.
#pragma once
class QWidget;

// Installs both hosts with the main window as the dialogs' parent.
void InstallDialogHosts(QWidget* mainWindow);
