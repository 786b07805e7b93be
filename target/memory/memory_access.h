// The layers through which the engine reaches target memory. Top: the memory map, the read
// cache and the suspension of a running target. Middle: flash-area addresses to the flash
// write-back buffer, others to the probe. Bottom: probe calls. Values are little-endian, as in
// the target.
#pragma once
#include <cstdint>

constexpr uint16_t kAccessOutsideMap = 3;
// A value of size (1-4) bytes in target order, and back.
uint32_t GetLittle(const uint8_t* bytes, int size);
void PutLittle(uint8_t* bytes, uint32_t value, int size);

// 0 none; 3 the last address CheckMemoryMap tested lay outside the map (message 108 for the
// command that reads and clears it).
extern uint16_t gMemoryAccessError;

constexpr uint32_t kReadCacheEmpty = 0xFFFFFFFF;
constexpr uint32_t kReadCacheLine = 16;
extern uint32_t gReadCacheBase;  // aligned line held while the target runs, or kReadCacheEmpty
extern uint8_t gReadCache[kReadCacheLine];
void EmptyReadCache();

// The first difference met by a block write in compare mode (image compare).
struct CompareMismatch {
  uint32_t address;
  uint8_t expected;
  uint8_t found;
  uint32_t flag;
};
extern CompareMismatch gCompareMismatch;
extern uint16_t gBlockCompareMode;  // set by the image compare: block writes compare instead

// ---- Top layer.
// 1 when no map is configured, 2i + 1 for range i, 0 outside (and gMemoryAccessError = 3).
int CheckMemoryMap(uint32_t address);
// The end of the stretch from address up to last that lies wholly inside the map, or wholly
// outside it (*inMap tells which); gMemoryAccessError stays as it was.
uint32_t MapStretchEnd(uint32_t address, uint32_t last, bool* inMap);
// All ones of their width outside the map.
uint8_t ReadTargetByte(uint32_t address);
uint16_t ReadTargetWord(uint32_t address);
uint32_t ReadTargetDword(uint32_t address);
// size bytes (1-8) in target order, with no map check: through the read cache while the target
// runs, else in one access. false when the target could not give them all.
bool ReadTargetUnit(uint32_t address, uint8_t* bytes, uint32_t size);
// A unit is written whole or not at all (nothing outside the map); 0, or non-zero when it was
// not written.
int WriteTargetByte(uint32_t address, uint8_t value);
int WriteTargetWord(uint32_t address, uint16_t value);
int WriteTargetDword(uint32_t address, uint32_t value);
// Write, read back and compare (not in a flash area): gErrorFlag = 1 when the write failed or
// the value differs.
void WriteVerifyTargetByte(uint32_t address, uint8_t value);
void WriteVerifyTargetWord(uint32_t address, uint16_t value);
void WriteVerifyTargetDword(uint32_t address, uint32_t value);
// Eight bytes as one unit of two words, the low word at the lower address.
void WriteVerifyTargetQword(uint32_t address, uint64_t value);
// No map check. While the target runs a block is read with the target stopped for it; from the
// front end (engine not running) the buffer gets 0xFF bytes instead. 0 when the bytes were
// read; otherwise the buffer holds no target data.
int ReadTargetBlock(uint8_t* buffer, uint32_t address, uint32_t length);
int WriteTargetBlock(const uint8_t* data, uint32_t address, uint32_t length);

// ---- Middle layer. Ranges are split at flash-area boundaries; a write that cannot be done
// whole changes nothing.
enum BlockResult { kBlockDone = 0, kBlockCancelled = 1, kBlockFailed = 2 };
// Whether length bytes from address end at or below the top of the address space: a range that
// would run on past 0xFFFFFFFF never wraps to address 0, it fails (kBlockFailed) instead.
constexpr bool FitsAddressSpace(uint64_t address, uint64_t length) { return address + length <= 0x100000000u; }
uint32_t ReadMemoryUnit(uint32_t address, int size);
// 0, or non-zero when nothing was written.
int WriteMemoryUnit(uint32_t address, uint32_t value, int size);
int ReadMemoryBlock(uint8_t* buffer, uint32_t address, uint32_t length);
int WriteMemoryBlock(const uint8_t* data, uint32_t address, uint32_t length);
// values: count items (1-16) of the unit (code 0 byte, 1 halfword, 2 word), repeated over
// length bytes (up to the whole 4 GiB). 0, or 1 after a failure.
int FillMemoryRange(uint32_t address, uint64_t length, int count, const uint32_t* values, int unitCode);

// ---- Bottom layer. Units: failures in the status bar only, result 0. Blocks: failures set
// the error word; the probe's result is returned. Blocks go in the widest unit that their
// address and length allow, as the I/O area needs.
uint8_t ReadProbeByte(uint32_t address);
uint16_t ReadProbeWord(uint32_t address);
uint32_t ReadProbeDword(uint32_t address);
void WriteProbeByte(uint32_t address, uint8_t value);
void WriteProbeWord(uint32_t address, uint16_t value);
void WriteProbeDword(uint32_t address, uint32_t value);
uint32_t ReadProbeBlock(uint8_t* buffer, uint32_t address, uint32_t length);
uint32_t WriteProbeBlock(const uint8_t* data, uint32_t address, uint32_t length);
