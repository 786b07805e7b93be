// Dynamic libraries: a library is opened by an absolute path only, so that no search path
// (LD_LIBRARY_PATH, the current directory) can change which file is loaded.
#pragma once
#include <string>

namespace host {

// nullptr when the path is not absolute or the library does not load. Every symbol is bound at
// once, so a library with an unresolved reference is refused here rather than failing later.
void* OpenLibrary(const std::string& path);
// nullptr when the library has no such entry.
void* LibraryEntry(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace host
