/*
 * Copies target memory to and from host files, as raw bytes or as S-records, and can compare
 * memory with a file instead of writing it. A read settles the format, parses its options, feeds
 * blocks to WriteMemoryBlock and turns the outcome into an ImageEnd that picks the closing
 * message. A write runs the other way: ReadRange fetches pieces and a sink passes them, formatted
 * if need be, to a buffered FileWriter. Cancel, compare and flash state live in globals, so the
 * commands reset them before a transfer starts.
 */
#include "debuginfo/images/image_files.h"

#include <algorithm>
#include <cstring>

#include "debuginfo/store/source_files.h"
#include "debuginfo/images/srecords.h"
#include "engine/command_lexer.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "target/flash/flash_buffers.h"
#include "target/flash/flash_programming.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_blocks.h"
#include "target/probe/progress.h"

namespace {

constexpr uint32_t kBinaryBlock = 512;
constexpr uint32_t kFileBuffer = 4096;
// Size of ReadRange's buffer, so no caller may ask for pieces larger than this.
constexpr uint32_t kReadChunk = 1024;
constexpr MessageNumber kMessageChecksum = 3;
constexpr MessageNumber kMessageVerify = 8;
constexpr MessageNumber kMessageWriteFormat = 16;
constexpr MessageNumber kMessageFileFormat = 38;
constexpr MessageNumber kMessageTargetRunning = 125;

// How a transfer ended.
enum class ImageEnd {
  kDone,
  kCancelled,
  kRecordError,  // an S-record's type, count, digits or checksum
  kFileFormat,   // the file ended before its end record
  kAccess,       // target memory refused a write or a read
  kMismatch,     // compare: memory differs from the file
  kDiskFull,
};

struct ImageFile {
  char name[kPathSize];
  bool srecords;
};

// The first argument up to the end of the line or a ",", blanks around it dropped; S-records
// when its extension (or the whole name, without one) is S or MX.
void ParseFileNameArgument(ImageFile& file) {
  // Leaves the lexer on the comma or the end of the line, where the option parsing goes on. A name
  // too long for the buffer leaves it inside the name, and that parsing then fails.
  SkipBlanks();
  size_t n = 0;
  while (*gLexPos && *gLexPos != ',' && n + 1 < sizeof file.name) file.name[n++] = *gLexPos++;
  while (n > 0 && (file.name[n - 1] == ' ' || file.name[n - 1] == '\t')) --n;
  file.name[n] = 0;
  const char* part = GetFileNamePart(file.name);
  const char* dot = std::strrchr(part, '.');
  // The dot is looked for in the last path component, so "a.b/demo.mx" yields "mx" and a file
  // named just "S" counts as its own extension.
  const char* extension = dot ? dot + 1 : part;
  file.srecords = CompareStringsNoCase(extension, "S") == 0 || CompareStringsNoCase(extension, "MX") == 0;
  // Comes last because part and extension point into file.name, which this call may rewrite.
  PrefixSourceDirectory(file.name, sizeof file.name);
}

// A pending Esc cancels: the front end gets its turn at the same time.
bool EscPressed() {
  // The flag stays set once Esc is seen, so later checks in the same transfer also report the
  // cancel.
  if (ReadKey() == 27) gProgressCancel = 1;
  return gProgressCancel != 0;
}

void ShowPercent(uint64_t done, uint64_t total) {
  // Dividing total first loses precision: with total 199 the divisor is 1, so done 150 gives 150,
  // hence the cap at 100 below. Totals under 100 multiply first to avoid a zero divisor, and an
  // empty file shows 100.
  const uint64_t percent = total >= 100 ? done / (total / 100) : total ? done * 100 / total : 100;
  PrintConsoleProgress(static_cast<int>(std::min<uint64_t>(percent, 100)));
}

// The end of a block write: cancelled (also a flash step stopped by Esc), a compare difference,
// or memory that refused it.
ImageEnd BlockEnd(int result) {
  if (result == kBlockDone) return ImageEnd::kDone;
  // An abort left in gFlashStatus from earlier work would turn a refused write into a cancel here,
  // so the status must be reset before the transfer.
  if (result == kBlockCancelled || gFlashStatus == kFlashAborted) return ImageEnd::kCancelled;
  return gBlockCompareMode && gCompareMismatch.flag ? ImageEnd::kMismatch : ImageEnd::kAccess;
}

class FileBytes : public ByteSource {
 public:
  explicit FileBytes(host::FileHandle file) : file_(file) {}
  int Next() override {
    if (pos_ == fill_) {
      const int32_t got = ReadFileBytes(file_, buffer_, kFileBuffer);
      // End of file and a failed read look the same to the record parser.
      if (got <= 0) return -1;
      fill_ = static_cast<uint32_t>(got);
      pos_ = 0;
    }
    // Counts bytes handed out, not bytes buffered, so progress follows the parser instead of
    // jumping by 4096.
    ++read_;
    return buffer_[pos_++];
  }
  uint64_t read() const { return read_; }

 private:
  host::FileHandle file_;
  uint8_t buffer_[kFileBuffer];
  uint32_t pos_ = 0, fill_ = 0;
  uint64_t read_ = 0;
};

struct Range {
  // Both ends are inclusive. For S-records, first is where the first data record went and last is
  // the end of the latest one, not the lowest and highest address.
  uint32_t first = 0, last = 0;
  uint64_t bytes = 0;  // 0: the image held no data
};

uint64_t FileSize(host::FileHandle file) {
  // Seeks to the end for the size, then rewinds, so it has to run before any data is read. A
  // failed seek counts as size 0.
  const int32_t size = SeekFileHandle(file, 0, 2);
  SeekFileHandle(file, 0, 0);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

ImageEnd ReadBinaryImage(host::FileHandle file, uint32_t start, Range& range) {
  const uint64_t total = FileSize(file);
  uint64_t done = 0;
  uint8_t block[kBinaryBlock];
  range.first = start;
  // A placeholder that wraps to ffffffff for start 0; it is not printed while bytes is 0.
  range.last = start - 1;
  for (;;) {
    if (EscPressed()) return ImageEnd::kCancelled;
    const int32_t got = ReadFileBytes(file, block, kBinaryBlock);
    if (got <= 0) return ImageEnd::kDone;
    // The image ends at the top of the address space: its next block does not start at 0.
    const uint64_t address = uint64_t{start} + range.bytes;
    // With start fffffe00 the first 512 bytes end at ffffffff, and the next address is 100000000
    // in 64 bits, where a 32-bit sum would give 0.
    if (!FitsAddressSpace(address, static_cast<uint32_t>(got))) return ImageEnd::kAccess;
    done += static_cast<uint32_t>(got);
    ShowPercent(done, total);
    const ImageEnd end =
        BlockEnd(WriteMemoryBlock(block, static_cast<uint32_t>(address), static_cast<uint32_t>(got)));
    if (end != ImageEnd::kDone) return end;
    // Advances after a successful block, because the next address is computed from it.
    range.bytes += static_cast<uint32_t>(got);
    range.last = static_cast<uint32_t>(address + static_cast<uint32_t>(got) - 1);
  }
}

struct SRecordProgress {
  const FileBytes* bytes;
  uint64_t total;
};

void BeforeRecord(void* context) {
  const auto* p = static_cast<const SRecordProgress*>(context);
  ShowPercent(p->bytes->read(), p->total);
  // The callback returns nothing, so the cancel travels through gProgressCancel to the check after
  // ReadSRecord.
  EscPressed();
}

ImageEnd ReadSRecordImage(host::FileHandle file, uint32_t offset, Range& range) {
  FileBytes bytes(file);
  SRecordProgress progress{&bytes, FileSize(file)};
  bool first = true;
  for (;;) {
    SRecord record;
    const SRecordRead read = ReadSRecord(bytes, record, BeforeRecord, &progress);
    // Tested before the result, so a record read while Esc was pressed is dropped, not written.
    if (gProgressCancel) return ImageEnd::kCancelled;
    switch (read) {
      case SRecordRead::kNoEnd: return ImageEnd::kFileFormat;
      case SRecordRead::kBad: return ImageEnd::kRecordError;
      case SRecordRead::kEnd: return ImageEnd::kDone;
      case SRecordRead::kSkip: continue;
      case SRecordRead::kData: break;
    }
    // An empty record would otherwise claim range.first and set range.last one below its own
    // address.
    if (record.count == 0) continue;
    // An offset never carries a record past the top of the address space round to 0.
    const uint64_t at = uint64_t{record.address} + offset;
    if (!FitsAddressSpace(at, static_cast<uint32_t>(record.count))) return ImageEnd::kAccess;
    if (first) range.first = static_cast<uint32_t>(at);
    first = false;
    const ImageEnd end =
        BlockEnd(WriteMemoryBlock(record.data, static_cast<uint32_t>(at), static_cast<uint32_t>(record.count)));
    if (end != ImageEnd::kDone) return end;
    range.last = static_cast<uint32_t>(at + static_cast<uint32_t>(record.count) - 1);
    range.bytes += static_cast<uint32_t>(record.count);
  }
}

// What follows the file name of RD: the offset or load address and the options.
struct ReadOptions {
  // Kept apart from value because 0 is a valid address; a raw image insists on one, S-records do
  // without.
  bool haveValue = false;
  uint32_t value = 0;
  bool verify = false;
  bool flush = true;
};

// Accepts an optional ",value" followed by any number of ",/V" and ",/F" in either case. Any text
// left over makes the whole line invalid.
bool ParseReadOptions(ReadOptions& o) {
  gErrorFlag = 0;
  SkipBlanks();
  if (gLexPos[0] == ',' && gLexPos[1] != '/') {
    o.value = GetNextArgument();
    o.haveValue = true;
    if (gErrorFlag) return false;
    SkipBlanks();
  }
  while (gLexPos[0] == ',' && gLexPos[1] == '/') {
    const char option = static_cast<char>(UpperAscii(gLexPos[2]));
    if (option == 'V') o.verify = true;
    else if (option == 'F') o.flush = false;
    else return false;
    gLexPos += 3;
    SkipBlanks();
  }
  return *gLexPos == 0;
}

void ReportReadEnd(ImageEnd end, const Range& range, bool flush) {
  switch (end) {
    case ImageEnd::kFileFormat: ReportError(kMessageFileFormat); return;
    case ImageEnd::kRecordError: ReportError(kMessageChecksum); return;
    case ImageEnd::kAccess:
      ConsolePutChar('\n');
      ReportError(MSG_BUS_ERROR);
      return;
    case ImageEnd::kMismatch:
      ReportError(kMessageVerify);
      ConsolePrintf("\n  Address  : %08x\n", gCompareMismatch.address);
      ConsolePrintf("  File data: %02x\n", gCompareMismatch.expected);
      ConsolePrintf("  Read data: %02x\n", gCompareMismatch.found);
      return;
    // The blanks cover longer text left on the line. Blocks written before the cancel stay in
    // memory, so this case goes on to the flush, while the error cases above return without it.
    case ImageEnd::kCancelled: ConsolePutString("\rCancel                         "); break;
    case ImageEnd::kDone:
    // Neither reader returns this value; it is listed to complete the switch.
    case ImageEnd::kDiskFull:
      if (range.bytes == 0) ConsolePutString("\rComplete: no data");
      else ConsolePrintf("\rComplete: %08lx-%08lx", range.first, range.last);
      break;
  }
  if (flush) FlushFlashBuffers(kFlushAfterChange);
}

// Output through a 4096-byte buffer; a short write ends the file's writing.
class FileWriter {
 public:
  explicit FileWriter(host::FileHandle file) : file_(file) {}
  void Put(const void* data, uint32_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    // After a failed write the remaining data is dropped silently; callers learn of it through
    // full() or Flush().
    while (n > 0 && !full_) {
      // With 4000 bytes waiting and 512 arriving, 96 fill the buffer and are flushed, and the
      // other 416 start the next one.
      const uint32_t k = std::min(n, kFileBuffer - fill_);
      std::memcpy(buffer_ + fill_, p, k);
      fill_ += k;
      p += k;
      n -= k;
      // Flushing at once keeps fill_ below kFileBuffer on entry to the loop, so k is at least 1
      // and the loop advances.
      if (fill_ == kFileBuffer) Flush();
    }
  }
  // There is no destructor to do this: the owner must call it before closing the file, or the last
  // partial buffer is lost.
  bool Flush() {
    if (fill_ > 0 && !full_ && WriteFileBytes(file_, buffer_, static_cast<uint16_t>(fill_)) != static_cast<int32_t>(fill_))
      full_ = true;
    fill_ = 0;
    return !full_;
  }
  bool full() const { return full_; }

 private:
  host::FileHandle file_;
  uint8_t buffer_[kFileBuffer];
  uint32_t fill_ = 0;
  bool full_ = false;
};

// The range, piece by piece (at most piece bytes), each read from the target and handed on.
template <class Sink>
ImageEnd ReadRange(uint32_t start, uint32_t end, uint32_t piece, Sink sink) {
  ConsolePutChar('\n');
  YieldToGui();
  // The end is inclusive and the sum is 64 bits wide: 0 to ffffffff is 100000000 bytes, which
  // would be 0 in 32 bits. The caller must ensure start does not exceed end.
  const uint64_t total = uint64_t{end} - start + 1;
  uint8_t buffer[kReadChunk];
  for (uint64_t done = 0; done < total;) {
    if (EscPressed()) return ImageEnd::kCancelled;
    ShowPercent(done, total);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(piece, total - done));
    const uint32_t address = static_cast<uint32_t>(start + done);
    if (ReadMemoryBlock(buffer, address, n) != kBlockDone) return ImageEnd::kAccess;
    // A sink has one reason to return false, a failed file write.
    if (!sink(address, buffer, n)) return ImageEnd::kDiskFull;
    done += n;
  }
  return ImageEnd::kDone;
}

ImageEnd WriteBinaryImage(FileWriter& out, uint32_t start, uint32_t end) {
  return ReadRange(start, end, kBinaryBlock, [&](uint32_t, const uint8_t* data, uint32_t n) {
    out.Put(data, n);
    return !out.full();
  });
}

ImageEnd WriteSRecordImage(FileWriter& out, uint32_t start, uint32_t end, uint32_t offset) {
  const ImageEnd result = ReadRange(start, end, kReadChunk, [&](uint32_t address, const uint8_t* data, uint32_t n) {
    char line[kSRecordLineSize];
    for (uint32_t i = 0; i < n; i += kSRecordWriteData) {
      const int count = static_cast<int>(std::min<uint32_t>(kSRecordWriteData, n - i));
      // The offset is subtracted here and added on reading, so the same offset restores the place:
      // memory at 8000 with offset 1000 is recorded as 7000 and read back to 8000.
      out.Put(line, static_cast<uint32_t>(FormatS3Record(address + i - offset, data + i, count, line)));
    }
    return !out.full();
  });
  // A cancelled or failed dump gets no end record, so reading it back ends as a file format error.
  // The minus 1 leaves out the terminating NUL.
  if (result == ImageEnd::kDone) out.Put(kSRecordEnd, sizeof kSRecordEnd - 1);
  return result;
}

}  // namespace

void ReadImageCommand() {
  if (gRunState & 1) {
    ReportError(kMessageTargetRunning);
    return;
  }
  gBlockCompareMode = 0;
  gCompareMismatch = {};
  CloseSourceFiles();
  gErrorFlag = 0;
  ImageFile file;
  ParseFileNameArgument(file);
  host::FileHandle handle = OpenFileHandle(file.name, 0);
  if (handle == host::kNoFile || handle == host::kFileError) {
    ReportError(MSG_FILE_NOT_FOUND);
    return;
  }
  // Without a telling extension the first 512 bytes decide, and the rewind lets the reader start
  // from the beginning. This precedes the option check, which depends on the format.
  if (!file.srecords) {
    uint8_t head[kBinaryBlock];
    const int32_t got = ReadFileBytes(handle, head, sizeof head);
    SeekFileHandle(handle, 0, 0);
    file.srecords = got > 0 && LooksLikeSRecords(head, static_cast<size_t>(got));
  }
  ReadOptions options;
  if (!ParseReadOptions(options) || (!file.srecords && !options.haveValue)) {
    CloseFileHandle(handle);
    ReportError(MSG_COMMAND_FORMAT);
    return;
  }
  ConsolePrintf("\n%s%s\n", options.verify ? "Verify " : "Read ", file.name);
  YieldToGui();
  // Switches WriteMemoryBlock from writing to comparing, so both readers serve verify unchanged.
  // It is cleared right after the transfer so that later block writes really write.
  gBlockCompareMode = options.verify ? 1 : 0;
  // A cancel left set would end the new transfer at its first check.
  gProgressCancel = 0;
  gFlashStatus = kFlashDone;
  ResetConsoleProgress();
  Range range;
  const ImageEnd end = file.srecords ? ReadSRecordImage(handle, options.value, range)
                                     : ReadBinaryImage(handle, options.value, range);
  gBlockCompareMode = 0;
  RefreshViewsAfterChange();
  CloseFileHandle(handle);
  // A verify changes nothing, so it never flushes. The report must run before gCompareMismatch is
  // cleared, since it prints from it.
  ReportReadEnd(end, range, options.flush && !options.verify);
  gProgressCancel = 0;
  gCompareMismatch = {};
}

void WriteImageCommand() {
  gErrorFlag = 0;
  ImageFile file;
  ParseFileNameArgument(file);
  uint32_t start = 0, end = 0, offset = 0;
  if (*gLexPos == ',') {
    start = GetNextArgument();
    end = GetNextArgumentAlt();
    SkipBlanks();
    if (*gLexPos == ',') offset = GetNextArgument();
    SkipBlanks();
  } else {
    gErrorFlag = 1;
  }
  // Checked before the file is created, so a malformed command leaves no file behind. Equal
  // addresses are refused too, so the smallest range is two bytes.
  if (gErrorFlag || start >= end || *gLexPos != 0) {
    ReportError(kMessageWriteFormat);
    return;
  }
  host::FileHandle handle = CreateFileHandle(file.name);
  if (handle == host::kNoFile || handle == host::kFileError) {
    ReportError(kMessageWriteFormat);
    return;
  }
  ConsolePrintf("\nWrite %s", file.name);
  YieldToGui();
  gProgressCancel = 0;
  ResetConsoleProgress();
  FileWriter out(handle);
  ImageEnd result =
      file.srecords ? WriteSRecordImage(out, start, end, offset) : WriteBinaryImage(out, start, end);
  // Runs even after a cancel or a failed read, so the file keeps what was gathered; a write
  // failure here replaces the earlier result.
  if (!out.Flush()) result = ImageEnd::kDiskFull;
  CloseFileHandle(handle);
  switch (result) {
    case ImageEnd::kDiskFull: ReportError(MSG_DISK_FULL); break;
    case ImageEnd::kAccess:
      ConsolePutChar('\n');
      ReportError(MSG_BUS_ERROR);
      break;
    case ImageEnd::kCancelled: ConsolePutString("\rCancel                         "); break;
    // Prints the memory range as typed, without the S-record offset.
    default: ConsolePrintf("\rComplete: %08lx-%08lx", start, end); break;
  }
  gProgressCancel = 0;
}
