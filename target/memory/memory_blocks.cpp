#include "target/memory/memory_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/command_files.h"
#include "engine/command_lexer.h"
#include "engine/console_input.h"
#include "engine/console_output.h"
#include "engine/console_pager.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/line_executor.h"
#include "engine/messages.h"
#include "engine/text_page.h"
#include "engine/text_routines.h"
#include "target/memory/memory_access.h"
#include "target/memory/memory_values.h"
#include "target/flash/flash_programming.h"
#include "target/probe/probe_connection.h"

namespace {

constexpr MessageNumber MSG_SEARCH_NOT_FOUND = 28;
constexpr MessageNumber MSG_COMPARE_START = 29;
constexpr MessageNumber MSG_COMPARE_END = 30;
constexpr MessageNumber MSG_COMPARE_OK = 31;
constexpr uint32_t kMovePiece = 256;
constexpr uint32_t kComparePiece = 1024;
constexpr uint32_t kSearchWindow = 1024;

struct BlockOperands {
  uint16_t type;
  uint32_t start, end;
  uint32_t destination;
  ValueList values;
};

// An address outside the map, or one the target refused to write (flash): message 108.
void AbortOnAccessError() {
  if (!gMemoryAccessError) return;
  gMemoryAccessError = 0;
  ConsolePutChar('\n');
  AbortCommand(MSG_BUS_ERROR);
}

// The flash buffers go back to the flash after M and F.
void FlushFlashAfterChange() {
  FlushFlashBuffers(kFlushAfterChange);
}

// A block transfer of a piece that left no error behind.
bool ReadPiece(uint8_t* buffer, uint32_t address, uint32_t length) {
  gErrorFlag = 0;
  return ReadTargetBlock(buffer, address, length) == 0 && !gErrorFlag;
}
bool WritePiece(const uint8_t* data, uint32_t address, uint32_t length) {
  gErrorFlag = 0;
  return WriteTargetBlock(data, address, length) == 0 && !gErrorFlag;
}

// Copies length bytes (>= 1) piece by piece; stops at the first failed read or write, and then
// returns false.
bool MoveBytes(uint32_t source, uint32_t destination, uint64_t length) {
  uint8_t piece[kMovePiece];
  const bool upwards = destination <= source;
  // Only a copy downwards can reach past the top of the address space; its first piece would.
  if (!FitsAddressSpace(destination, length)) return false;
  uint64_t done = 0;
  while (done < length) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kMovePiece, length - done));
    // Downwards the pieces are taken from the high end, so that an overlap is copied intact.
    uint64_t offset = upwards ? done : length - done - n;
    if (!ReadPiece(piece, static_cast<uint32_t>(source + offset), n)) return false;
    if (!WritePiece(piece, static_cast<uint32_t>(destination + offset), n)) return false;
    done += n;
  }
  return true;
}

// Bytes of a range through a window of block reads, each byte marked as read or not. Bytes
// outside the map are not read; a stretch the target refuses as one block is read again line by
// line, so that what lies beside memory that is not there still counts.
class RangeReader {
 public:
  explicit RangeReader(uint32_t last) : last_(last) {}

  // The count bytes from address (none past the range's end). False when one cannot be read;
  // *resume is then the first address past the unreadable stretch that holds it.
  bool Read(uint32_t address, uint8_t* out, uint32_t count, uint64_t* resume = nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t a = address + i;
      if (!loaded_ || a < base_ || a - base_ >= size_) Load(a);
      if (!readable_[a - base_]) {
        if (resume) *resume = ResumeAfter(a);
        return false;
      }
      out[i] = window_[a - base_];
    }
    return true;
  }

  // Whether some byte of the windows loaded could not be read.
  bool Incomplete() const { return incomplete_; }

 private:
  void Load(uint32_t base) {
    base_ = base;
    size_ = static_cast<uint32_t>(std::min<uint64_t>(kSearchWindow, uint64_t{last_} - base + 1));
    loaded_ = true;
    for (uint32_t done = 0; done < size_;) {
      bool inMap = false;
      const uint32_t n = MapStretchEnd(base_ + done, base_ + size_ - 1, &inMap) - (base_ + done) + 1;
      if (inMap) {
        ReadStretch(done, n);
      } else {
        std::fill(readable_ + done, readable_ + done + n, false);
        incomplete_ = true;
      }
      done += n;
    }
  }

  void ReadStretch(uint32_t offset, uint32_t length) {
    if (ReadPiece(window_ + offset, base_ + offset, length)) {
      std::fill(readable_ + offset, readable_ + offset + length, true);
      return;
    }
    incomplete_ = true;
    for (uint32_t done = 0; done < length;) {
      const uint32_t at = base_ + offset + done;
      const uint32_t n = std::min(kLine - at % kLine, length - done);
      const bool read = ReadPiece(window_ + offset + done, at, n);
      std::fill(readable_ + offset + done, readable_ + offset + done + n, read);
      done += n;
    }
  }

  // Outside the map: past the map's gap; else past what the target refused in the window.
  uint64_t ResumeAfter(uint32_t address) const {
    bool inMap = false;
    const uint32_t end = MapStretchEnd(address, last_, &inMap);
    if (!inMap) return uint64_t{end} + 1;
    uint32_t i = address - base_;
    while (i < size_ && !readable_[i]) ++i;
    return uint64_t{base_} + i;
  }

  static constexpr uint32_t kLine = 16;
  uint32_t last_;
  uint32_t base_ = 0, size_ = 0;
  bool loaded_ = false;
  bool incomplete_ = false;
  uint8_t window_[kSearchWindow];
  bool readable_[kSearchWindow];
};

// What could not be read is reported after what was found in the rest.
void ReportUnreadRange() {
  gMemoryAccessError = kAccessOutsideMap;
  AbortOnAccessError();
}

void Search(const BlockOperands& op) {
  const int size = UnitSizeOf(op.type);
  const uint64_t patternLength = static_cast<uint64_t>(op.values.count) * size;
  uint8_t pattern[kMaxValues * 4];
  for (int i = 0; i < op.values.count; ++i)
    PutLittle(pattern + i * size, static_cast<uint32_t>(op.values.units[i]), size);
  const uint32_t step = op.type == 'B' ? 1 : 2;
  RangeReader reader(op.end);
  bool found = false;
  uint8_t candidate[kMaxValues * 4];
  ResetPagedLines();
  // Without a map, memory that is not there is found only by reading it: a long range may take
  // a while, and the break key ends it.
  uint64_t breakCheck = uint64_t{op.start} + kSearchWindow;
  for (uint64_t at = op.start; at + patternLength - 1 <= op.end;) {
    if (at >= breakCheck) {
      if (CheckBreakKey()) return;
      breakCheck = at + kSearchWindow;
    }
    uint64_t resume = 0;
    if (!reader.Read(static_cast<uint32_t>(at), candidate, static_cast<uint32_t>(patternLength), &resume)) {
      // The next candidate at the step that lies past what cannot be read.
      at += (resume - at + step - 1) / step * step;
      continue;
    }
    if (std::equal(pattern, pattern + patternLength, candidate)) {
      found = true;
      if (PagedNewline()) return;
      PrintHex32(static_cast<uint32_t>(at));
      at += patternLength;
    } else {
      at += step;
    }
  }
  if (reader.Incomplete()) ReportUnreadRange();
  if (!found) ReportError(MSG_SEARCH_NOT_FOUND);
}

// Differences are listed up to the first byte of either range that cannot be read, which ends
// the compare, as the break key does; "OK" only for ranges compared to their end.
void Compare(const BlockOperands& op) {
  ShowMessage(MSG_COMPARE_START);
  const uint64_t length = uint64_t{op.end} - op.start + 1;
  RangeReader first(op.end), second(static_cast<uint32_t>(op.destination + length - 1));
  bool differs = false, unreadable = false;
  uint64_t done = 0;
  while (done < length) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kComparePiece, length - done));
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = static_cast<uint32_t>(op.start + done + i), b = static_cast<uint32_t>(op.destination + done + i);
      uint8_t x = 0, y = 0;
      if (!first.Read(a, &x, 1) || !second.Read(b, &y, 1)) {
        unreadable = true;
        break;
      }
      if (x == y) continue;
      differs = true;
      ConsolePrintf("\n%08lx %02x  %02x  %08lx", a, x, y, b);
    }
    if (unreadable) break;
    done += n;
    if (done < length && CheckBreakKey()) break;
  }
  if (differs) ShowMessage(MSG_COMPARE_END);
  else if (done == length) ShowMessage(MSG_COMPARE_OK);
  if (unreadable) ReportUnreadRange();
}

}  // namespace

void RefreshViewsAfterChange() {
  if (gMacroDepth > 0 || gCommandFileHandle != 0) return;
  RequestRefresh();  // only inside the engine: the front end's own writes refresh their view
}

namespace {

// The type letter right after the command's name: B, W or D (M and C take one and work in bytes);
// any other is refused there. After a blank a letter is the start address's ("F A,1F,0" fills
// from address A).
uint16_t ReadBlockType() {
  const char letter = UpperAscii(*gLexPos);
  if (letter == 0 || !std::strchr("BWDSLTA", letter)) return 'B';
  ++gLexPos;
  if (!IsIntegerType(static_cast<uint16_t>(letter))) AbortCommand(MSG_DATA_ERROR);
  return static_cast<uint16_t>(letter);
}

}  // namespace

void RunMemoryBlockCommand(BlockCommandMode mode) {
  if (gRunState & 1) AbortCommand(MSG_TARGET_RUNNING);
  BlockOperands op{};
  SkipCommandName(1);
  op.type = ReadBlockType();
  gErrorFlag = 0;
  op.start = GetArgument();
  op.end = GetNextArgument();
  if (gErrorFlag || *gLexPos != ',') AbortCommand(MSG_ADDRESS_ERROR);
  if (!CheckMemoryMap(op.start) || !CheckMemoryMap(op.end)) AbortOnAccessError();
  ++gLexPos;
  if (mode == kBlockMove || mode == kBlockCompare) {
    op.destination = GetArgument();
    SkipBlanks();
    if (*gLexPos != 0) gErrorFlag = 1;
  } else {
    ParseValueList(op.type, op.values);
  }
  if (gErrorFlag || op.end < op.start) AbortCommand(MSG_ADDRESS_ERROR);

  const uint64_t length = uint64_t{op.end} - op.start + 1;
  // The compared range as the first one: below the top of the address space, its ends mapped.
  if (mode == kBlockCompare) {
    const uint64_t last = op.destination + length - 1;
    if (last > 0xFFFFFFFF || !CheckMemoryMap(op.destination) || !CheckMemoryMap(static_cast<uint32_t>(last))) {
      gMemoryAccessError = kAccessOutsideMap;
      AbortOnAccessError();
    }
  }
  gMemoryAccessError = 0;
  switch (mode) {
    case kBlockMove: {
      const bool copied = MoveBytes(op.start, op.destination, length);
      FlushFlashAfterChange();
      RefreshViewsAfterChange();
      // Whatever stopped the copy (memory the probe refused, the end of the address space).
      if (!copied) gMemoryAccessError = kAccessOutsideMap;
      AbortOnAccessError();
      break;
    }
    case kBlockFill: {
      uint32_t values[kMaxValues];
      for (int i = 0; i < op.values.count; ++i) values[i] = static_cast<uint32_t>(op.values.units[i]);
      const int unitCode = op.type == 'D' ? 2 : op.type == 'W' ? 1 : 0;
      const bool refused = FillMemoryRange(op.start, length, op.values.count, values, unitCode) != 0;
      const int16_t probeError = gErrorFlag;
      FlushFlashAfterChange();
      RefreshViewsAfterChange();
      AbortOnAccessError();
      // What the probe refused (memory that is not there, past the part filled) stays in view
      // after the flash write-back's own texts.
      if (refused && probeError) ReportEmuError(static_cast<uint16_t>(probeError));
      break;
    }
    case kBlockSearch: Search(op); break;
    case kBlockCompare: Compare(op); break;
  }
}

void MoveCommand() { RunMemoryBlockCommand(kBlockMove); }
void FillCommand() { RunMemoryBlockCommand(kBlockFill); }
void SearchCommand() { RunMemoryBlockCommand(kBlockSearch); }
void CompareCommand() { RunMemoryBlockCommand(kBlockCompare); }
