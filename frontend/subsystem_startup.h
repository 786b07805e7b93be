// The one start-up of the subsystems: their seams into the engine, their command handlers and
// the disassembler's links. The program calls it before the engine runs, and so does every
// test session, so that the console under test is the one users get.
#pragma once

void InstallSubsystems();
