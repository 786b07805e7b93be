// Installs the target modules' seams and command handlers into the engine.
#pragma once

void InstallTargetSeams();
