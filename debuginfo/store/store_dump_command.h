// The X command: listings of the global symbols, scope records, type table and line tables.
#pragma once
#include <cstdint>

void StoreDumpCommand();
void InstallStoreDumpCommand();
// A "%%S" name becomes the name its type string carries behind a type reference (size bytes).
void ResolveTypedefName(char* name, uint32_t type, uint32_t size);
