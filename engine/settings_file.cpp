/*
 * Converts the command history, the key strings and the #define texts to and from one flat byte
 * image, and holds the #define texts in memory. Loading runs in file order: the size is checked,
 * ReadHistory takes the fixed part, and ReadStrings carries on from the file position it leaves.
 * If either step fails, history and key strings are emptied. Saving encodes the whole image into a
 * buffer first, writes it under a temporary name and then renames it.
 */
#include "engine/settings_file.h"

#include <cstring>

#include "engine/command_history.h"
#include "engine/engine_state.h"
#include "engine/host_services.h"
#include "engine/key_input.h"
#include "engine/text_routines.h"

namespace {

// The ring has to end exactly where the strings begin (6 + 1400 = 1406), because ReadHistory reads
// both blocks into one buffer of that length.
static_assert(kSettingsRingOffset + kHistoryRingSize == kSettingsStringsOffset);
constexpr int kFirstBlock = kSettingsHeaderSize + kHistoryRingSize / 2;  // 706
constexpr int kSecondBlock = kHistoryRingSize / 2;                       // 700
// Below the 1406 bytes of the fixed part, so a file of 1400 to 1405 bytes is not deleted; its
// second block comes up short and ReadHistory refuses it.
constexpr int kMinimumFileSize = 1400;
// Every string the program writes fits, with its NUL.
constexpr int kMaxStringBytes = kSettingsStringCount * kLineSize;
constexpr const char* kTemporaryName = "QOVNB85EX.$$$";

TextSlots<kDefineTextCount, kLineSize> gDefineTexts;
int gMemoUnavailable = 0;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The cast to unsigned comes before the shift so that a negative value keeps its bit pattern: -1
// is stored as FF FF.
void Put16(uint8_t* p, int16_t value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF);
}

// Creation is tried only when opening fails. The handle is closed at once, since only the file's
// presence matters here.
void EnsureMemoFile() {
  gMemoUnavailable = 0;
  host::FileHandle h = OpenFileHandle(kMemoFileName, 0);
  if (h < 0) h = CreateFileHandle(kMemoFileName);
  if (h < 0) {
    gMemoUnavailable = 1;
    return;
  }
  CloseFileHandle(h);
}

// What a short or malformed file leaves.
void ForgetHistoryAndKeyStrings() {
  HistoryClear();
  ClearKeyStrings();
}

// The history part of the file; false (nothing changed) when it is short or not sound.
bool ReadHistory(host::FileHandle h) {
  static uint8_t block[kSettingsStringsOffset];
  if (ReadFileBytes(h, block, kFirstBlock) != kFirstBlock) return false;
  if (ReadFileBytes(h, block + kFirstBlock, kSecondBlock) != kSecondBlock) return false;
  static HistoryRing ring;
  ring.write = static_cast<int16_t>(Get16(block));
  ring.oldest = static_cast<int16_t>(Get16(block + 2));
  ring.nonEmpty = static_cast<int16_t>(Get16(block + 4));
  // The browse position is not in the file, so it starts at 0.
  ring.browse = 0;
  std::memcpy(ring.bytes, block + kSettingsRingOffset, kHistoryRingSize);
  // The checks run on a separate copy, so a refused ring leaves gHistory untouched.
  if (!HistoryRingIsSound(ring)) return false;
  gHistory = ring;
  if (!gHistory.nonEmpty) HistoryClear();
  return true;
}

// The 42 strings; false when one runs past what the file holds.
bool ReadStrings(host::FileHandle h) {
  static char strings[kMaxStringBytes];
  int32_t n = ReadFileBytes(h, strings, sizeof strings);
  if (n <= 0) return false;
  int32_t pos = 0;
  for (int i = 0; i < kSettingsStringCount; ++i) {
    // The search covers only the bytes still unread. When they run out before string 42, the
    // length is 0, nothing is found and the read fails.
    const void* nul = std::memchr(strings + pos, 0, static_cast<size_t>(n - pos));
    if (!nul) return false;
    const char* text = strings + pos;
    if (i < kKeyStringCount)
      SetKeyString(i, text);
    else
      SetDefineText(i - kKeyStringCount, text);
    pos = static_cast<int32_t>(static_cast<const char*>(nul) - strings) + 1;
  }
  return true;
}

// The file's bytes as the program writes them; returns the length.
uint32_t EncodeSettings(uint8_t* out) {
  Put16(out, gHistory.write);
  Put16(out + 2, gHistory.oldest);
  Put16(out + 4, gHistory.nonEmpty);
  std::memcpy(out + kSettingsRingOffset, gHistory.bytes, kHistoryRingSize);
  uint32_t used = kSettingsStringsOffset;
  // Copies the NUL too, so an empty text still takes one byte and the strings after it keep their
  // number.
  auto put = [&](const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(out + used, text, n + 1);
    used += static_cast<uint32_t>(n + 1);
  };
  for (int i = 0; i < kKeyStringCount; ++i) put(KeyStringText(i));
  // Once one text is empty, the later ones are written empty as well: with texts 1 and 3 set and 2
  // empty, only text 1 is stored.
  bool ended = false;
  for (int i = 0; i < kDefineTextCount; ++i) {
    ended = ended || *DefineText(i) == 0;
    put(ended ? "" : DefineText(i));
  }
  return used;
}

// Chunks of at most 0x8000 bytes keep the count within 16 bits: 40000 bytes go out as 32768 and
// 7232. A short write ends the loop with false.
bool WriteAll(host::FileHandle h, const uint8_t* bytes, uint32_t length) {
  constexpr uint32_t kChunk = 0x8000;
  for (uint32_t done = 0; done < length;) {
    uint16_t n = static_cast<uint16_t>(length - done < kChunk ? length - done : kChunk);
    if (WriteFileBytes(h, bytes + done, n) != n) return false;
    done += n;
  }
  return true;
}

}  // namespace

const char* DefineText(int index) { return gDefineTexts.Get(index); }
void SetDefineText(int index, const char* text) { gDefineTexts.Set(index, text); }
void ClearDefineTexts() { gDefineTexts.Clear(); }

void LoadSettingsFile() {
  EnsureMemoFile();
  host::FileHandle h = OpenFileHandle(kSettingsFileName, 0);
  if (h < 0) return;
  int32_t size = SeekFileHandle(h, 0, 2);
  SeekFileHandle(h, 0, 0);
  if (size < kMinimumFileSize) {
    CloseFileHandle(h);
    RemoveFileName(kSettingsFileName);
    return;
  }
  bool whole = ReadHistory(h) && ReadStrings(h);
  CloseFileHandle(h);
  if (!whole) ForgetHistoryAndKeyStrings();
}

void SaveSettingsFile() {
  static uint8_t bytes[kSettingsStringsOffset + kMaxStringBytes];
  uint32_t length = EncodeSettings(bytes);
  host::FileHandle h = CreateFileHandle(kTemporaryName);
  if (h < 0) return;
  bool written = WriteAll(h, bytes, length);
  // The close stands first in the expression so that it also runs after a failed write; a failing
  // close counts as a failed write.
  written = CloseFileHandle(h) == 0 && written;
  if (!written || host::RenameFile(kTemporaryName, kSettingsFileName) != 0) RemoveFileName(kTemporaryName);
}

int IsMemoFileUnavailable() { return gMemoUnavailable; }
