/*
 * Opens one program file under several handles, so that each reader keeps a file position of its
 * own, and reports loading progress from the bytes read. OpenReaderFiles must run first, since it
 * sets the size that the progress and the seek limit depend on.
 */
#include "debuginfo/loader_files.h"

#include "engine/startup_options.h"
#include "target/progress.h"

host::FileHandle gReaderHandles[kReaderHandles];
uint32_t gLoaderFileSize = 0;
uint32_t gLoaderBytesRead = 0;

namespace {

void ReportReadProgress() {
  uint32_t size = gLoaderFileSize;
  if (size == 0) return;
  // Small files multiply first, as size / 100 would be a zero divisor: 30 of 60 bytes gives 50.
  // Larger ones divide first, so 50000 of 200000 gives 50000 / 2000 = 25.
  if (size < 100) {
    UpdateProgress(static_cast<int>(static_cast<uint64_t>(gLoaderBytesRead) * 100 / size));
  } else if (gLoaderBytesRead < size) {
    UpdateProgress(static_cast<int>(gLoaderBytesRead / (size / 100)));
  }
}

}  // namespace

int OpenReaderFiles(const char* path) {
  CloseReaderFiles();
  for (int i = 0; i < kReaderHandles; ++i) {
    host::FileHandle h = OpenFileHandle(path, 0);
    // One failed open closes the handles already opened, so the set is either complete or empty.
    if (h <= 0) {
      CloseReaderFiles();
      return kReadNoFile;
    }
    gReaderHandles[i] = h;
  }
  int32_t end = SeekFileHandle(gReaderHandles[0], 0, 2);
  gLoaderFileSize = end > 0 ? static_cast<uint32_t>(end) : 0;
  SeekFileHandle(gReaderHandles[0], 0, 0);
  gLoaderBytesRead = 0;
  return 0;
}

void CloseReaderFiles() {
  for (host::FileHandle& h : gReaderHandles) {
    if (h > 0) CloseFileHandle(h);
    h = 0;
  }
}

uint32_t ReadLoaderBytes(int handle, void* buffer, uint32_t count) {
  if (gProgressCancel || handle < 0 || handle >= kReaderHandles || gReaderHandles[handle] <= 0) return 0;
  int32_t n = ReadFileBytes(gReaderHandles[handle], buffer, count);
  if (n <= 0) return 0;
  // Only these two handles count towards the progress.
  if (handle == 1 || handle == 2) {
    gLoaderBytesRead += static_cast<uint32_t>(n);
    ReportReadProgress();
  }
  return static_cast<uint32_t>(n);
}

void SeekLoaderFile(int handle, uint32_t offset, uint32_t extra) {
  if (handle < 0 || handle >= kReaderHandles || gReaderHandles[handle] <= 0) return;
  // Added in 64 bits, as 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32; the result is then held to
  // the file's end.
  uint64_t at = static_cast<uint64_t>(offset) + extra;
  if (at > gLoaderFileSize) at = gLoaderFileSize;
  SeekFileHandle(gReaderHandles[handle], static_cast<int32_t>(at), 0);
}

