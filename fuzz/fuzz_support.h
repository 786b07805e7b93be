// What the fuzz targets share: a private temporary directory that is the current directory for
// the whole run, the input written as a file, and engine sessions whose long commands end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/drive/engine_session.h"

// Makes the private directory the current one (the first call) and empties it, so that each
// input starts from the same files.
void EnterCleanDirectory();
void WriteInputFile(const char* name, const uint8_t* data, size_t size);
std::string ReadWholeFile(const char* name);
// Inputs that name a file by a path are passed over by the targets whose input can make files
// (logs, key recordings), so that everything they write stays in the private directory.
bool HasPathSeparator(const uint8_t* data, size_t size);

// A fresh session on a fresh simulated board, started up to its first prompt. Its clock is an
// impatient user's: every look moves it 150 ms, and after kPatience looks the user presses Esc
// again and again, so that long commands (dumps of the whole address space, endless macro
// loops, WAIT) end as they would at a keyboard. A command file is looked at once a character:
// the patience outlasts the longest command file that build.sh lets the fuzzer make.
constexpr uint32_t kPatience = 20000;
std::unique_ptr<EngineSession> StartSession(const std::vector<std::string>& options = {});
// The one session of a target whose inputs all go to the same console, started in the clean
// directory on first use and kept for the whole run (ClearRecords after each input).
EngineSession& RunSession();

// What the debugger asks of the store after a reader ran on an input: the loaded code range
// made a size (as the load does), the symbols sorted and the line tables finished, every stored
// type sized, and the line, scope and local look-ups at the start and middle of each unit and
// block. All of it must end and stay inside the store.
void QueryLoadedStore();
