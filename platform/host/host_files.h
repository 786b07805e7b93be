// Files behind 16-bit handle words, the way the kernel of the original platform hands them out.
// A handle is never 0 (callers keep 0 for "not open"); -1 is the failure result.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

using FileHandle = int16_t;
constexpr FileHandle kNoFile = 0;
constexpr FileHandle kFileError = -1;

enum class FileAccess { Read, Write, ReadWrite };
// Who else may open the file while this handle is open.
enum class FileShare { Read, Exclusive };

// Regular files only: a FIFO, a device or a directory is refused.
FileHandle OpenFile(const char* name, FileAccess access, FileShare share);
// Creates or truncates; the handle reads and writes.
FileHandle CreateFile(const char* name, FileShare share);
int CloseFile(FileHandle h);                                   // 0 or -1
int32_t ReadFile(FileHandle h, void* buffer, uint32_t count);   // bytes read, 0 at the end, -1
int32_t WriteFile(FileHandle h, const void* buffer, uint32_t count);
int32_t SeekFile(FileHandle h, int32_t distance, int origin);  // 0 start, 1 current, 2 end
int RemoveFile(const char* name);                              // 0 or -1
// Renames from to to, replacing a file to in one step; 0 or -1.
int RenameFile(const char* from, const char* to);
bool FileExists(const char* name);
// Gives an existing file new content in one step: written beside it (beside the file a symbolic
// link names, so the link stays) and renamed over it, with the file's permission bits. A file
// without write permission is refused and stays as it was. 0 or -1.
int ReplaceFileContent(const char* name, const void* data, uint32_t size);

// A new scratch file in the temporary directory (TMP, TEMP, TMPDIR, else /tmp), made under a
// unique name that nothing else could have taken or linked, read-write. Its name is removed at
// once: closing the handle deletes it.
FileHandle CreateScratchFile();

// The host path for a name written with '\' or '/' separators. When the name does not exist as
// written, each component is looked up without regard to case in its directory.
std::string ResolvePath(const char* name);

// The names of the regular files in directory whose names end with suffix (compared without
// regard to case, as "*.FDT" matches on the original platform), sorted so that every run sees
// them in the same order; empty when the directory cannot be read.
std::vector<std::string> ListFilesEndingWith(const char* directory, const char* suffix);

// Number of handles currently open (tests check that nothing leaks).
int OpenFileCount();

}  // namespace host
