/*
 * Fetches single lines of source text by file name and 1-based number, and prints them, keeps them
 * in a ring cache or hands them over in gDispatchLine, as gSourceReadMode says. ReadSourceLine
 * drives it: a new name goes through OpenSourceFile, which tries remembered places, the object
 * directory, the plain name and the OVSRC path; PositionAt then moves to the line and ReadLineText
 * converts it. One file is open at a time, held in gSource and read through gRead, so switching
 * names closes one file and opens another. ResetSourceLineCache must run before the cache can hold
 * anything, and again for a new program.
 */
#include "debuginfo/store/source_files.h"

#include <cstring>
#include <string>

#include "debuginfo/store/modules_lines.h"
#include "debuginfo/store/source_encoding.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/console_output.h"
#include "engine/coroutine.h"
#include "engine/engine_seams.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/host_services.h"
#include "engine/sjis.h"
#include "engine/startup_options.h"
#include "engine/text_page.h"
#include "engine/gui_commands.h"
#include "engine/text_routines.h"
#include "platform/host/host_text.h"

// 0 prints a line, 1 prints and caches it, 2 and 3 copy it to gDispatchLine. For a file that
// cannot be found, 2 fails while 3 gives empty lines.
uint16_t gSourceReadMode;
char gWorkDirectory[kPathSize];
char gObjectDirectory[kPathSize];
char gCurrentModuleFile[kPathSize];

uint16_t gCodeViewScrollColumn;
// Set when reading a line's text meets the end of the file; lines merely skipped by PositionAt do
// not change it.
uint32_t gEndOfFileLine;

namespace {

constexpr uint32_t kReadBufferSize = 4096;
constexpr uint32_t kLineBytesMax = 4 * kSourceLineMax;  // room for a line of UTF-8 characters
// Doubles as the line number SourceLineCount asks for to run past the end.
constexpr uint32_t kUnknownLineCount = 0x7FFF;
constexpr uint32_t kNotFoundExtraLines = 9;
constexpr int kOpenFileSlots = 8;
constexpr uint8_t kCtrlZ = 0x1A;

// State of the file named last, which outlives its handle: handle 0 with a known line count means
// it was read to its end and closed, and notFound stops further searches for the same name.
struct SourceFile {
  host::FileHandle handle;
  char name[kPathSize];
  uint32_t nextLine;     // 0-based line the next read returns
  uint32_t knownLines;   // kUnknownLineCount until the end is seen
  uint32_t lineLimit;    // file-offset slots x 20 of its module
  int32_t module;        // -1 none
  bool notFound;
  bool utf8;             // its lines are converted to CP932
};
SourceFile gSource;

// The next byte to hand out lies at fileOffset + cursor; cursor == count means the buffer is used
// up. Once set, atEnd holds until ResetReadBuffer.
struct ReadBuffer {
  uint8_t bytes[kReadBufferSize];
  uint32_t cursor, count;
  uint32_t fileOffset;   // of bytes[0]
  bool atEnd;
};
ReadBuffer gRead;

// The outcome of one path search. Failures are kept too (notFound 1, path empty), so a missing
// file does not cost a walk over all directories each time.
struct OpenFileSlot {
  bool used;
  char key[kPathSize];   // the name searched for
  char path[kPathSize];  // where it was found
  uint32_t useCount;
  uint32_t notFound;
};
OpenFileSlot gSlots[kOpenFileSlots];
int gRotatingSlot;

// The line cache: a ring of slots, each a length byte (length + 1), the text and its NUL.
uint8_t* gLineCache;
// The cached lines are one unbroken run, first to last, so a line's slot follows from its distance
// to gCacheFirst.
uint32_t gCacheFirst, gCacheLast;   // line numbers, 0 = empty
uint32_t gCacheFirstSlot, gCacheLastSlot;
char gCacheFile[kPathSize];

const char* gPathCursor;

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
    if (*a == 0) return true;
  }
}

// dir + name into out; false when it does not fit (the file is then "not found").
bool JoinPath(char* out, const char* dir, const char* name) {
  // No separator is put between the two; NextPathDirectory already ends its directories with one
  // where needed.
  size_t d = std::strlen(dir), n = std::strlen(name);
  if (d + n + 1 > kPathSize) return false;
  std::memcpy(out, dir, d);
  std::memcpy(out + d, name, n + 1);
  return true;
}

bool HasDrive(const char* name) { return name[0] && name[1] == ':'; }

// Must go with each seek of the handle: bytes left in the buffer would otherwise be taken for
// those at the new place.
void ResetReadBuffer(uint32_t offset) {
  gRead.cursor = gRead.count = 0;
  gRead.fileOffset = offset;
  gRead.atEnd = false;
}

// The next byte of the open source file; -1 at its end.
int NextByte() {
  if (gRead.cursor == gRead.count) {
    if (gRead.atEnd) return -1;
    // Moves past the block just used up before the next one overwrites it, so that FileOffset
    // stays right across refills.
    gRead.fileOffset += gRead.count;
    int32_t n = ReadFileBytes(gSource.handle, gRead.bytes, kReadBufferSize);
    gRead.cursor = 0;
    gRead.count = n > 0 ? static_cast<uint32_t>(n) : 0;
    if (gRead.count == 0) {
      gRead.atEnd = true;
      return -1;
    }
  }
  return gRead.bytes[gRead.cursor++];
}

// Where the next byte comes from, not where the handle stands: the handle is ahead by whatever is
// still buffered.
uint32_t FileOffset() { return gRead.fileOffset + gRead.cursor; }

void CloseSourceHandle() {
  if (gSource.handle > 0) CloseFileHandle(gSource.handle);
  gSource.handle = 0;
}

// GetLineOffsetSlot works on the current module, so the source's module is made current first, and
// stays so afterwards.
uint32_t* OffsetSlot(uint32_t k) {
  if (gSource.module < 0 || !GetModuleRecord(static_cast<uint32_t>(gSource.module))) return nullptr;
  return GetLineOffsetSlot(k);
}

// Skips one line; false at the end of the file.
bool SkipLine() {
  for (;;) {
    int c = NextByte();
    // Ctrl-Z ends a text file, as under DOS, even when bytes follow it.
    if (c < 0 || c == kCtrlZ) return false;
    if (c == '\n') return true;
  }
}

// Moves the file to line n; false when the file ends before it.
bool PositionAt(uint32_t n) {
  if (gSource.nextLine > n || n - gSource.nextLine >= kLinesPerOffsetSlot) {
    uint32_t k = (n < gSource.lineLimit ? n : gSource.lineLimit) / kLinesPerOffsetSlot;
    uint32_t used = 0, offset = 0;
    for (uint32_t j = k; j-- > 0;) {
      uint32_t* slot = OffsetSlot(j);
      // 0 means not recorded yet; it cannot be a real offset, as 20 line ends come before the
      // first recorded line.
      if (slot && *slot) {
        used = j + 1;
        offset = *slot;
        break;
      }
    }
    // Seeks only when it helps: if the file already stands between the recorded line and n,
    // reading on is shorter. With no slot filled, a move back starts from offset 0.
    if (gSource.nextLine > n || gSource.nextLine < used * kLinesPerOffsetSlot) {
      SeekFileHandle(gSource.handle, static_cast<int32_t>(offset), 0);
      ResetReadBuffer(offset);
      gSource.nextLine = used * kLinesPerOffsetSlot;
    }
  }
  while (gSource.nextLine < n) {
    if (!SkipLine()) {
      gSource.knownLines = gSource.nextLine;
      return false;
    }
    ++gSource.nextLine;
    uint32_t line = gSource.nextLine;
    if (line % kLinesPerOffsetSlot == 0 && line < gSource.lineLimit) {
      uint32_t* slot = OffsetSlot(line / kLinesPerOffsetSlot - 1);
      if (slot) *slot = FileOffset();
    }
  }
  return true;
}

// The bytes of the next line, without its end (at most kLineBytesMax; the rest is dropped);
// false when the file has ended before it.
bool ReadLineBytes(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    int c = NextByte();
    if (c < 0 || c == kCtrlZ) {
      // An unfinished last line still counts: when the end comes after some bytes with nextLine 2,
      // the file has 3 lines; with no bytes it has 2.
      gSource.knownLines = gSource.nextLine + (any ? 1 : 0);
      gEndOfFileLine = gSource.knownLines;
      return any;
    }
    any = true;
    if (c == '\r') {
      // Drops everything up to the newline, so a CR within a line does not start a new one and
      // numbering agrees with SkipLine, which counts newlines only.
      SkipLine();
      return true;
    }
    if (c == '\n') return true;
    if (line.size() < kLineBytesMax) line.push_back(static_cast<char>(c));
  }
}

// Reads the text of the next line, in CP932 and with tabs expanded; false when the file has
// ended before it.
bool ReadLineText(char* text) {
  std::string line;
  bool any = ReadLineBytes(line);
  if (gSource.utf8) line = host::Utf8ToCp932(line);
  uint32_t n = 0;
  for (char c : line) {
    if (n == kSourceLineMax) break;
    if (c != '\t') {
      text[n++] = c;
      continue;
    }
    uint32_t tab = gTabSize ? gTabSize : 8;
    // A tab gives at least one space and runs to the next multiple of the tab size: with 8, a tab
    // at column 3 fills to 8 and one at column 8 fills to 16.
    do text[n++] = ' ';
    while (n < kSourceLineMax && n % tab != 0);
  }
  text[n] = 0;
  return any;
}

void PrintPosition(const char* fileName, uint32_t line) {
  if (gCurrentViewport >= 2) ConsolePutChar('\n');
  // In the code view the file name is left out: only the number and a bar precede the text.
  if (gSourceReadMode == 1 && gCodeViewSourceMode) {
    PrintLineNumber(line, 3);
    uint16_t saved = gTextAttribute;
    gTextAttribute = 3;
    ConsolePutChar('|');
    gTextAttribute = saved;
    return;
  }
  if (gInConsole || gGuiCommandFlag) ConsolePutChar(0xFF);  // the position in colour, as in the console
  ConsolePutString(fileName);
  ConsolePutChar(':');
  PrintLineNumber(line, 3);
  ConsolePutChar(':');
}

// The slot for name: a slot that holds it, else a free one, else the one used least.
int ChooseSlot(const char* name, bool* holdsName) {
  int reuse = -1;
  *holdsName = false;
  for (int i = 0; i < kOpenFileSlots; ++i) {
    int s = (gRotatingSlot + i) % kOpenFileSlots;
    if (gSlots[s].used && SameName(gSlots[s].key, name)) {
      *holdsName = true;
      return s;
    }
    if (!gSlots[s].used) {
      if (reuse < 0 || gSlots[reuse].used) reuse = s;
    } else if (reuse < 0 || (gSlots[reuse].used && gSlots[s].useCount < gSlots[reuse].useCount)) {
      reuse = s;
    }
  }
  return reuse;
}

void CopyBounded(char* out, const char* text) {
  size_t n = std::strlen(text);
  if (n >= kPathSize) n = kPathSize - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Returns an open handle or -1, and overwrites slot with the outcome, keyed by the name searched
// for. The walk uses the shared gPathCursor, so no other path list may be walked meanwhile.
int SearchSourcePath(const char* name, const char* variable, OpenFileSlot* slot) {
  char dir[kPathSize];
  char path[kPathSize];
  BeginPathList(variable);
  while (NextPathDirectory(dir)) {
    if (!JoinPath(path, dir, name)) continue;
    host::FileHandle h = OpenFileHandle(path, 0);
    if (h > 0) {
      if (slot) *slot = OpenFileSlot{true, {}, {}, 1, 0};
      if (slot) CopyBounded(slot->key, name), CopyBounded(slot->path, path);
      return h;
    }
  }
  if (slot) {
    *slot = OpenFileSlot{true, {}, {}, 1, 1};
    CopyBounded(slot->key, name);
  }
  return -1;
}

// Changes path in place, only when it is relative and the result with its NUL fits in size;
// otherwise it stays untouched. "src/a.c" under "/work" becomes "/work/src/a.c" and needs 14
// bytes.
bool PrefixWorkDirectory(char* path, uint32_t size) {
  if (!gWorkDirectory[0]) return false;
  bool relative = (path[0] != '\\' && path[0] != '/' && !HasDrive(path)) || path[0] == '.';
  if (!relative) return false;
  size_t d = std::strlen(gWorkDirectory), n = std::strlen(path);
  bool separator = d && gWorkDirectory[d - 1] != '\\' && gWorkDirectory[d - 1] != '/';
  if (d + separator + n + 1 > size) return false;
  // The name moves up first, as the directory is then written over its old place; the two ranges
  // may overlap, hence memmove.
  std::memmove(path + d + separator, path, n + 1);
  std::memcpy(path, gWorkDirectory, d);
  if (separator) path[d] = '/';
  return true;
}

void EnginePrefixSourceDirectory(char* path, unsigned size) { PrefixWorkDirectory(path, size); }

}  // namespace

int ReadSourceLine(const char* fileName, uint32_t line) {
  uint32_t n = line ? line - 1 : 0;
  bool sameName = SameName(fileName, gSource.name);
  bool skipText = false;
  if (!sameName || (gSource.handle == 0 && !gSource.notFound)) {
    bool endSeen = gSource.knownLines != kUnknownLineCount;
    // The file was closed at its end and the line asked for is the next in turn: modes 0 and 1
    // show it empty without opening the file again, the others report no line.
    if (gSource.handle == 0 && sameName && endSeen && gSource.nextLine == n) {
      if (gSourceReadMode >= 2) return 0;
      skipText = true;
    } else {
      CopyBounded(gSource.name, fileName);
      ModuleRecord* m = FindModuleByName(fileName);
      // Taken straight after the lookup by name, before anything else can change the current
      // module.
      gSource.module = m ? gCurrentModule : -1;
      gSource.lineLimit = m ? m->offsetSlotCount * kLinesPerOffsetSlot : 0;
      gSource.knownLines = kUnknownLineCount;
      int h = OpenSourceFile(fileName);
      if (h <= 0) {
        gSource.notFound = true;
        // A missing file still shows numbered empty lines, as many as its module's slots cover
        // plus 9: 3 slots give 69 lines, no module gives 9.
        gSource.lineLimit += kNotFoundExtraLines;
        if (gSourceReadMode == 2) return 0;
      } else {
        gSource.notFound = false;
        gSource.handle = static_cast<host::FileHandle>(h);
        gSource.utf8 = IsUtf8Source(gSource.handle);
        // The encoding check has read through the handle and put it back at the start, so buffer
        // and line count start there too.
        ResetReadBuffer(0);
        gSource.nextLine = 0;
        if (gSourceReadMode == 1 || gSourceReadMode == 3) ResetLineCacheOnFileChange();
      }
    }
  }
  char text[kSourceLineMax + 1] = "";
  if (gSource.notFound) {
    if (gSourceReadMode == 2) return 0;
    if (n >= gSource.lineLimit) {
      gSource.knownLines = gSource.lineLimit;
      return 0;
    }
    skipText = true;
  }
  bool lastLine = false;
  if (!skipText) {
    if (!PositionAt(n) || !ReadLineText(text)) {
      CloseSourceHandle();
      return 0;
    }
    // True only if the end was met while reading this line, that is, when it has no newline. After
    // a final newline the end shows at the next read.
    lastLine = gSource.knownLines != kUnknownLineCount;
    if (lastLine) CloseSourceHandle();
  }
  // Also advanced for empty lines that read nothing, so a run of them keeps taking the short way
  // above.
  gSource.nextLine = n + 1;
  if (gSourceReadMode <= 1) {
    PrintPosition(fileName, n + 1);
    ConsolePutStringFrom(text, gCodeViewScrollColumn);
    if (gSourceReadMode == 0 && lastLine && gInConsole) {
      ConsolePutChar(0xFF);
      ConsolePutString("[EOF]");
      ConsolePutChar(0xFE);
    }
    if (gSourceReadMode == 1) CacheSourceLine(n + 1, text);
  } else {
    std::memcpy(gDispatchLine, text, std::strlen(text) + 1);
  }
  return 1;
}

// The pointer leads into the ring and holds only until its slot is reused or the cache is reset;
// nullptr when n is not cached.
const char* GetCachedSourceLine(uint32_t n) {
  if (!gLineCache || gCacheFirst == 0 || n < gCacheFirst || n > gCacheLast) return nullptr;
  uint32_t slot = (gCacheFirstSlot + (n - gCacheFirst)) % kLineCacheSlots;
  return reinterpret_cast<const char*>(gLineCache + slot * kLineCacheSlotSize + 1);
}

void CacheSourceLine(uint32_t n, const char* text) {
  if (!gLineCache || n == 0) return;
  uint32_t slot;
  if (gCacheFirst == 0 || n + 1 < gCacheFirst || n > gCacheLast + 1) {
    gCacheFirst = gCacheLast = n;
    gCacheFirstSlot = gCacheLastSlot = slot = 0;
  } else if (n >= gCacheFirst && n <= gCacheLast) {
    return;
  } else {
    bool full = gCacheLast - gCacheFirst + 1 == kLineCacheSlots;
    if (n + 1 == gCacheFirst) {
      gCacheFirstSlot = (gCacheFirstSlot + kLineCacheSlots - 1) % kLineCacheSlots;
      gCacheFirst = n;
      slot = gCacheFirstSlot;
      // When full, the slot before the first is the last line's, which was just taken over, so the
      // run loses its last line; appending below loses its first in the same way.
      if (full) {
        gCacheLastSlot = (gCacheLastSlot + kLineCacheSlots - 1) % kLineCacheSlots;
        --gCacheLast;
      }
    } else {
      gCacheLastSlot = (gCacheLastSlot + 1) % kLineCacheSlots;
      gCacheLast = n;
      slot = gCacheLastSlot;
      if (full) {
        gCacheFirstSlot = (gCacheFirstSlot + 1) % kLineCacheSlots;
        ++gCacheFirst;
      }
    }
  }
  uint8_t* p = gLineCache + slot * kLineCacheSlotSize;
  size_t length = std::strlen(text);
  if (length > kSourceLineMax) length = kSourceLineMax;
  // The stored length counts the NUL as well, so an empty line has 1.
  p[0] = static_cast<uint8_t>(length + 1);
  std::memcpy(p + 1, text, length);
  p[1 + length] = 0;
}

// Cached lines are known by number alone, so those of another file must go before new ones come
// in.
void ResetLineCacheOnFileChange() {
  if (std::strcmp(gCurrentModuleFile, gCacheFile) == 0) return;
  gCacheFirst = gCacheLast = 0;
  CopyBounded(gCacheFile, gCurrentModuleFile);
}

// The ring is allocated once and reused. Without it, caching does nothing and lookups return
// nullptr.
void ResetSourceLineCache() {
  if (!gLineCache) gLineCache = static_cast<uint8_t*>(AllocBlock(kLineCacheSlots * kLineCacheSlotSize));
  gCacheFirst = gCacheLast = 0;
  gCacheFile[0] = 0;
  // A new program brings its own files: where the last one's were found says nothing.
  CloseSourceHandle();
  // The handle is closed before this, since clearing gSource would lose it.
  gSource = SourceFile{};
  for (OpenFileSlot& slot : gSlots) slot.used = false;
}

// Returns an open handle, or a value of 0 or less. The caller's previous source file is closed
// first, even when the new one is not found.
int OpenSourceFile(const char* name) {
  CloseSourceFiles();
  bool holdsName = false;
  int s = ChooseSlot(name, &holdsName);
  while (holdsName) {
    if (gSlots[s].notFound) return -1;
    host::FileHandle h = OpenFileHandle(gSlots[s].path, 0);
    if (h > 0) {
      ++gSlots[s].useCount;
      return h;
    }
    // The file has gone from its remembered place: the slot is freed and chosen anew, which ends
    // the loop and leads to a full search.
    gSlots[s].used = false;
    s = ChooseSlot(name, &holdsName);
  }
  gRotatingSlot = (gRotatingSlot + 1) % kOpenFileSlots;
  char path[kPathSize];
  if (gObjectDirectory[0] && !HasDrive(name) && JoinPath(path, gObjectDirectory, name)) {
    host::FileHandle h = OpenFileHandle(path, 0);
    // Files found here or under their plain name take no slot; only path searches are remembered.
    if (h > 0) return h;
  }
  if (std::strlen(name) < kPathSize) {
    host::FileHandle h = OpenFileHandle(name, 0);
    if (h > 0) return h;
  }
  const char* searched = gModulePathMode ? GetFileNamePart(name) : name;
  return SearchSourcePath(searched, "OVSRC", s >= 0 ? &gSlots[s] : nullptr);
}

void CloseSourceFiles() { CloseSourceHandle(); }

// Names compare without case, and a given gSourcePathList goes before the environment's OVSRC. The
// result points into the list or block itself, past leading blanks; nullptr when the name is not
// set.
const char* GetEnvironmentValue(const char* name) {
  if (SameName(name, "OVSRC") && gSourcePathList) return gSourcePathList;
  size_t n = std::strlen(name);
  for (const char* e = GetEnvironmentBlock(); e && *e; e += std::strlen(e) + 1) {
    size_t k = 0;
    while (k < n && e[k] && UpperAscii(e[k]) == UpperAscii(name[k])) ++k;
    // The '=' must follow at once, or a longer name that starts with this one would match.
    if (k < n || e[k] != '=') continue;
    const char* value = e + k + 1;
    while (*value && static_cast<uint8_t>(*value) <= ' ') ++value;
    return value;
  }
  return nullptr;
}

void BeginPathList(const char* name) { gPathCursor = GetEnvironmentValue(name); }

// buffer must hold kPathSize bytes. "src;C:" gives "src/" and then "C:"; an empty entry gives an
// empty string, so the bare name is tried. nullptr at the end of the list or when the variable is
// not set.
char* NextPathDirectory(char* buffer) {
  for (;;) {
    if (!gPathCursor || *gPathCursor == 0) return nullptr;
    while (*gPathCursor == ' ') ++gPathCursor;
    const char* start = gPathCursor;
    while (*gPathCursor && *gPathCursor != ';' && *gPathCursor != '\r' && *gPathCursor != '\n') ++gPathCursor;
    size_t n = static_cast<size_t>(gPathCursor - start);
    while (*gPathCursor == '\r' || *gPathCursor == '\n') ++gPathCursor;
    if (*gPathCursor == ';') ++gPathCursor;
    // A directory too long for a path is not searched; it cannot hold the file.
    if (n + 2 > kPathSize) continue;
    std::memcpy(buffer, start, n);
    if (n && buffer[n - 1] != ':' && buffer[n - 1] != '\\' && buffer[n - 1] != '/') buffer[n++] = '/';
    buffer[n] = 0;
    return buffer;
  }
}

int PrefixSourceDirectory(char* path, uint32_t size) { return PrefixWorkDirectory(path, size) ? 1 : 0; }

void SetProgramDirectory(const char* directory) {
  char saved[kPathSize];
  GetCurrentDir(saved);
  // Entering the directory and asking for the current one gives the host's own form of its path;
  // the former current directory is then restored. If it cannot be entered, the text is stored as
  // given.
  if (SetCurrentDir(directory)) {
    GetCurrentDir(gWorkDirectory);
    SetCurrentDir(saved);
  } else {
    CopyBounded(gWorkDirectory, directory);
  }
}

const char* GetFileNamePart(const char* path) {
  const char* part = path;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(path); *p; ++p) {
    // The second byte of a Shift-JIS character can be 0x5C, the backslash code, so both bytes are
    // passed over. The p[1] test keeps a stray lead byte at the end from skipping the NUL.
    if (IsSjisLeadByte(*p) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '/' || *p == ':' || *p == '\\') part = reinterpret_cast<const char*>(p + 1);
  }
  return part;
}

uint32_t SourceLineCount(const char* fileName) {
  if (!SameName(fileName, gSource.name) || gSource.knownLines == kUnknownLineCount) {
    // Reading past any line a file can have walks it to its end, which counts its lines.
    uint16_t mode = gSourceReadMode;
    // Mode 2 prints nothing and leaves the line cache alone. If the file cannot be opened the
    // count stays unknown and the result is 0.
    gSourceReadMode = 2;
    ReadSourceLine(fileName, kUnknownLineCount);
    gSourceReadMode = mode;
  }
  if (!SameName(fileName, gSource.name) || gSource.knownLines == kUnknownLineCount) return 0;
  return gSource.knownLines;
}

void PrintLineNumber(uint32_t n, uint8_t attribute) {
  uint16_t saved = gTextAttribute;
  gTextAttribute = attribute;
  ConsolePrintf("%04u", n);
  gTextAttribute = saved;
}

void PrintIndent(uint32_t depth) {
  ConsolePutChar('\n');
  // One step more than depth: depth 0 indents by two spaces, depth 2 by six.
  for (uint32_t i = 0; i <= depth; ++i) ConsolePutString("  ");
}

// Lets engine code reach these two functions through gEngineSeams; until this has run, its entries
// do not lead here.
void InstallSourceFileSeams() {
  gEngineSeams.prefixSourceDirectory = EnginePrefixSourceDirectory;
  gEngineSeams.closeSourceFiles = CloseSourceFiles;
}
