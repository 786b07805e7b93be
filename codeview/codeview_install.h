// Installs the code view's command handlers.
#pragma once

void InstallCodeView();
