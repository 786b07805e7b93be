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

// Bytes of the range through a window of block reads.
class RangeReader {
 public:
  explicit RangeReader(uint32_t last) : last_(last) {}
  // False when the bytes cannot be read.
  bool Read(uint32_t address, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t a = address + i;
      if (!loaded_ || a < base_ || a - base_ >= size_) {
        size_ = static_cast<uint32_t>(std::min<uint64_t>(kSearchWindow, uint64_t{last_} - a + 1));
        base_ = a;
        loaded_ = ReadTargetBlock(window_, base_, size_) == 0 && !gErrorFlag;
        if (!loaded_) return false;
      }
      out[i] = window_[a - base_];
    }
    return true;
  }

 private:
  uint32_t last_;
  uint32_t base_ = 0, size_ = 0;
  bool loaded_ = false;
  uint8_t window_[kSearchWindow];
};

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
  // A range that cannot be read further ends the search like its end does.
  for (uint64_t at = op.start; at + patternLength - 1 <= op.end;) {
    if (!reader.Read(static_cast<uint32_t>(at), candidate, static_cast<uint32_t>(patternLength))) break;
    if (std::equal(pattern, pattern + patternLength, candidate)) {
      found = true;
      if (PagedNewline()) return;
      PrintHex32(static_cast<uint32_t>(at));
      at += patternLength;
    } else {
      at += step;
    }
  }
  if (!found) ReportError(MSG_SEARCH_NOT_FOUND);
}

void Compare(const BlockOperands& op) {
  ShowMessage(MSG_COMPARE_START);
  const uint64_t length = uint64_t{op.end} - op.start + 1;
  uint8_t a[kComparePiece], b[kComparePiece];
  // A piece that cannot be read ends the compare, which then is not OK.
  bool differs = false;
  for (uint64_t done = 0; done < length;) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kComparePiece, length - done));
    uint32_t first = static_cast<uint32_t>(op.start + done), second = static_cast<uint32_t>(op.destination + done);
    if (!ReadPiece(a, first, n) || !ReadPiece(b, second, n)) {
      differs = true;
      break;
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i] == b[i]) continue;
      differs = true;
      ConsolePrintf("\n%08lx %02x  %02x  %08lx", first + i, a[i], b[i], second + i);
    }
    if (CheckBreakKey()) break;
    done += n;
  }
  ShowMessage(differs ? MSG_COMPARE_END : MSG_COMPARE_OK);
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
