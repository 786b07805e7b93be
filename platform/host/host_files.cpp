/*
 * Maps positive 16-bit handles to POSIX descriptors through one slot table, and turns names with
 * backslashes or another letter case into host paths. Opening or creating a file resolves the
 * name, opens a descriptor, takes a lock and only then gives it a slot; reads, writes and seeks
 * find the descriptor again by its handle. Closing frees the slot for the next file, so a handle
 * kept after its close may come to mean a different file.
 */
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host {
namespace {

// Slot i holds the descriptor of handle i + 1; -1 marks a free slot.
std::vector<int>& Slots() {
  static std::vector<int> slots;
  return slots;
}

// Takes over fd: it goes into the lowest free slot or a new one, and is closed when the table is
// full. With slots {5, -1, 7} it lands at index 1 and becomes handle 2.
FileHandle AdoptDescriptor(int fd) {
  auto& slots = Slots();
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] < 0) {
      slots[i] = fd;
      return static_cast<FileHandle>(i + 1);
    }
  }
  // A handle is an int16_t, so 32767 is the highest one that fits.
  if (slots.size() >= 32767) {
    ::close(fd);
    return kFileError;
  }
  slots.push_back(fd);
  return static_cast<FileHandle>(slots.size());
}

// Zero, negative, out-of-range and closed handles all end as -1, because a freed slot already
// holds -1.
int DescriptorOf(FileHandle h) {
  auto& slots = Slots();
  if (h <= 0 || static_cast<size_t>(h) > slots.size()) return -1;
  return slots[h - 1];
}

bool TakeLock(int fd, FileShare share) {
  // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to the open file,
  // so two opens within this process can conflict as well.
  int op = (share == FileShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  return ::flock(fd, op) == 0;
}

std::string ToSlashes(const char* name) {
  std::string s(name ? name : "");
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
  // existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// Finds an entry of dir whose name equals part without regard to ASCII case.
bool FindNoCase(const std::string& dir, const std::string& part, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, part.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

// dir/name; a dir that is empty (the current one) or "/" takes no extra slash.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

// With a directory Data that holds Font.fdt, "data\FONT.FDT" becomes "data/FONT.FDT", and the walk
// then matches Data and Font.fdt to give "Data/Font.fdt".
std::string ResolvePath(const char* name) {
  std::string path = ToSlashes(name);
  if (path.empty() || Exists(path)) return path;
  // Walk the components, keeping each one that exists and matching the others without case.
  std::string result;
  size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  // After the last component pos is size + 1, which ends the loop. A trailing or doubled slash
  // gives an empty part, which is skipped.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = Join(result, part);
    if (!Exists(candidate) && part != "." && part != "..") {
      std::string found;
      std::string dir = result.empty() ? "." : result;
      // One unmatched component gives back the whole name as written, with its slashes converted,
      // so a file about to be created keeps its spelling.
      if (!FindNoCase(dir, part, found)) return path;  // not there in any case
      candidate = Join(result, found);
    }
    result = candidate;
  }
  return result.empty() ? path : result;
}

std::vector<std::string> ListFilesEndingWith(const char* directory, const char* suffix) {
  std::vector<std::string> names;
  const std::string dir = ResolvePath(directory);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  const size_t n = std::strlen(suffix);
  while (dirent* e = ::readdir(d)) {
    const size_t length = std::strlen(e->d_name);
    // The length test comes first, as a name shorter than the suffix would put the pointer before
    // its start.
    if (length < n || ::strcasecmp(e->d_name + length - n, suffix) != 0) continue;
    struct stat st;
    if (::stat(Join(dir, e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

FileHandle OpenFile(const char* name, FileAccess access, FileShare share) {
  if (!name || !*name) return kFileError;
  int flags = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
  // Only regular files: a FIFO would block the open (or a read) for ever, and a device such as
  // /dev/zero never ends. Without O_NONBLOCK the open of a FIFO waits for its other end.
  int fd = ::open(ResolvePath(name).c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kFileError;
  struct stat st;
  // O_NONBLOCK was needed for the open alone; setting the flags without it brings back ordinary
  // blocking reads and writes.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, flags) != 0 ||
      !TakeLock(fd, share)) {
    ::close(fd);
    return kFileError;
  }
  return AdoptDescriptor(fd);
}

FileHandle CreateFile(const char* name, FileShare share) {
  if (!name || !*name) return kFileError;
  std::string path = ResolvePath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return kFileError;
  // Lock before truncating so that a file another handle holds exclusively stays intact.
  if (!TakeLock(fd, share) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kFileError;
  }
  return AdoptDescriptor(fd);
}

int CloseFile(FileHandle h) {
  int fd = DescriptorOf(h);
  if (fd < 0) return -1;
  // The slot is freed before the close, so the handle is gone whatever close reports, and closing
  // it again returns -1.
  Slots()[h - 1] = -1;
  return ::close(fd) == 0 ? 0 : -1;
}

int32_t ReadFile(FileHandle h, void* buffer, uint32_t count) {
  int fd = DescriptorOf(h);
  if (fd < 0 || (!buffer && count)) return -1;
  uint32_t done = 0;
  // read may deliver less than asked, so the loop goes on to the full count or the end of the
  // file. Asking for 100 bytes with 60 left returns 60, and the next call returns 0. An error
  // after a partial read returns -1, although the position has moved.
  while (done < count) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t WriteFile(FileHandle h, const void* buffer, uint32_t count) {
  int fd = DescriptorOf(h);
  if (fd < 0 || (!buffer && count)) return -1;
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as a failure, otherwise the loop could spin without
    // progress.
    if (n <= 0) return -1;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t SeekFile(FileHandle h, int32_t distance, int origin) {
  int fd = DescriptorOf(h);
  if (fd < 0 || origin < 0 || origin > 2) return -1;
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t pos = ::lseek(fd, distance, kWhence[origin]);
  return pos < 0 ? -1 : static_cast<int32_t>(pos);
}

int RemoveFile(const char* name) {
  if (!name || !*name) return -1;
  return ::unlink(ResolvePath(name).c_str()) == 0 ? 0 : -1;
}

int RenameFile(const char* from, const char* to) {
  if (!from || !*from || !to || !*to) return -1;
  return ::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0 ? 0 : -1;
}

FileHandle CreateScratchFile() {
  const char* dir = nullptr;
  for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
    const char* value = ::getenv(variable);
    if (value && *value) {
      dir = value;
      break;
    }
  }
  std::string pattern = Join(ToSlashes(dir ? dir : "/tmp"), "orvXXXXXX");
  // mkostemp creates with O_EXCL: an existing name or a planted link makes it pick another.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return kFileError;
  ::unlink(pattern.c_str());
  return AdoptDescriptor(fd);
}

int ReplaceFileContent(const char* name, const void* data, uint32_t size) {
  if (!name || !*name || (!data && size)) return -1;
  std::string path = ResolvePath(name);
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real)) path = real;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // No write bit at all is read-only for everybody, the superuser included.
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return -1;
  // The temporary file lies in the target's own directory because rename cannot cross file
  // systems.
  std::string temporary = path + ".$$$";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  // The old permission bits are set through the descriptor, since the mode given to open is cut by
  // the umask.
  bool ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  for (uint32_t done = 0; ok && done < size;) {
    ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<uint32_t>(n);
  }
  // close stands first in the expression so that it runs even after a failed write. Its own result
  // counts too, as a write error may be reported only there.
  ok = ::close(fd) == 0 && ok;
  // Up to this rename the old content is untouched, so a failure only has the temporary file to
  // remove.
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok ? 0 : -1;
}

bool FileExists(const char* name) {
  return name && *name && Exists(ResolvePath(name));
}

int OpenFileCount() {
  int n = 0;
  for (int fd : Slots())
    if (fd >= 0) ++n;
  return n;
}

}  // namespace host
