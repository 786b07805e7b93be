// Small commands beside the settings commands: the probe's own commands passed through (NC,
// NROM, NROMD, NSBP, NSBPD), the console forms of ENV and ROM, and PATH.
#pragma once

void InstallProbeCommands();
