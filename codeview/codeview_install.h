// Installs the code view's command handlers and the seams it fills into the engine and the
// target modules.
#pragma once

void InstallCodeView();
