// Installs the code view's command handlers and the engine's entry into the view.
#pragma once

void InstallCodeView();
