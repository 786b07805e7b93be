// Definition files for the I/O library tests: written into the test's own directory under the
// name the loader asks for, and read from there.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "ioview/io_library.h"
#include "ioview/io_preprocessor.h"
#include "platform/host/host_text.h"
#include "tests/drive/temp_directory.h"

// Definition files are read from directory, as from the program's own.
inline void SetDefinitionDirectory(const std::string& directory) {
  std::snprintf(gExeDirectory, sizeof gExeDirectory, "%s/", directory.c_str());
}

// Lines joined with CR LF (each line UTF-8, written as CP932).
inline std::string DefinitionText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += host::Utf8ToCp932(line) + "\r\n";
  return text;
}

// Loads text as the target's definition file; the number of visible lines.
inline int LoadDefinitionText(const std::string& text) {
  SetDefinitionDirectory(std::filesystem::current_path().string());
  WriteTestFile(IoDefinitionFileName(), text);
  return IoLoadDefinitions();
}

inline int LoadDefinitionLines(const std::vector<std::string>& lines) { return LoadDefinitionText(DefinitionText(lines)); }

// The name of a node (UTF-8).
inline std::string NodeName(uint32_t index) {
  const IoNode* node = IoGetNode(index);
  return node ? host::Cp932ToUtf8(IoStringText(node->name)) : "";
}
