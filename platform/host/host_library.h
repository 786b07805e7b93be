// Dynamic libraries: a library is opened by an absolute path only, so that no search path
// (LD_LIBRARY_PATH, the current directory) can change which file is loaded, and only when no
// user but the one running the program and root can replace it.
#pragma once
#include <string>

namespace host {

// nullptr when the path is not absolute, there is no such file, or the library does not load:
// refusal stays empty. nullptr with the reason in refusal when the file is a symbolic link or no
// regular file, or another user owns or may write it or its directory. Every symbol is bound at
// once, so a library with an unresolved reference is refused here rather than failing later.
void* OpenLibrary(const std::string& path, std::string* refusal);
// nullptr when the library has no such entry.
void* LibraryEntry(void* library, const char* name);
void CloseLibrary(void* library);

}  // namespace host
