// OPTION ON | OFF: symbol names compare case-sensitively (ON, the start-up state) or not.
#pragma once

void CaseOptionCommand();
