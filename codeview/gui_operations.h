// The front end's operations and the plug-in's requests that act on the code view and the
// target: this module fills the engine's GuiOperationSeams.
#pragma once

void InstallGuiOperations();
