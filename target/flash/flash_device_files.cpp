#include "target/flash/flash_device_files.h"

#include <cstring>
#include <string>

#include "engine/command_lexer.h"
#include "engine/host_services.h"
#include "engine/sjis.h"
#include "engine/text_routines.h"

namespace {

constexpr uint32_t kReadBlock = 4096;
constexpr char kFormatText[] = "FROM Data File Format 1.00";
constexpr char kFillLabel[] = "FENROHIDDEN";

enum FdtKeyword { kFormat, kName, kAtype, kInfo, kSector, kNoKeyword };
struct KeywordRow {
  const char* text;
  FdtKeyword keyword;
};
constexpr KeywordRow kKeywords[] = {{"FORMAT", kFormat}, {"NAME", kName},  {"ALIAS", kName},
                                    {"ATYPE", kAtype},   {"INFO", kInfo},  {"SECTOR", kSector}};

enum State { kStart, kSearching, kNameMatched, kTypeRead, kSectorsRead };

// Lines of the file: LF, CR or CR LF ends one; only printable ASCII, tab and whole Shift-JIS
// pairs stay. Another byte ends its line, or the file when a line begins with it.
class FdtLineReader {
 public:
  explicit FdtLineReader(host::FileHandle file) : file_(file) {}

  // False at the end of the file; failed() tells a read error from the end.
  bool Next(char* line, int* length) {
    int n = 0;
    for (;;) {
      int c = Peek();
      if (c < 0) {
        line[n] = 0;
        *length = n;
        return n > 0;
      }
      if (c == '\n' || c == '\r') {
        ++pos_;
        if (c == '\r' && Peek() == '\n') ++pos_;
        break;
      }
      if (n >= kFdtLineLimit) break;  // a full line ends; the byte begins the next one
      if (c == '\t' || (c >= 0x20 && c <= 0x7E)) {
        line[n++] = static_cast<char>(c);
        ++pos_;
        continue;
      }
      if (IsSjisLeadByte(static_cast<uint8_t>(c))) {
        if (n + 2 > kFdtLineLimit) break;  // the pair begins the next line
        ++pos_;
        int trail = Peek();
        if (trail < 0x40 || trail > 0xFC) break;
        line[n++] = static_cast<char>(c);
        line[n++] = static_cast<char>(trail);
        ++pos_;
        continue;
      }
      ++pos_;
      if (n == 0) {
        ended_ = true;
        size_ = pos_ = 0;
        *length = 0;
        line[0] = 0;
        return false;
      }
      break;
    }
    line[n] = 0;
    *length = n;
    return true;
  }
  bool failed() const { return failed_; }

 private:
  int Peek() {
    if (pos_ == size_) {
      if (ended_) return -1;
      int32_t got = ReadFileBytes(file_, block_, kReadBlock);
      if (got < 0) failed_ = true;
      if (got <= 0) {
        ended_ = true;
        return -1;
      }
      size_ = static_cast<uint32_t>(got);
      pos_ = 0;
    }
    return block_[pos_];
  }

  host::FileHandle file_;
  uint8_t block_[kReadBlock];
  uint32_t pos_ = 0, size_ = 0;
  bool ended_ = false, failed_ = false;
};

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ',' || IsBlankOrTab(c); }
bool StartsComment(const char* p) { return p[0] == '#' || (p[0] == '/' && p[1] == '/'); }

// The values after "=": separated by "," or blanks; a comment ends them, and a value that the
// comment follows with no blank between is missing.
struct Values {
  static constexpr int kMax = 3;
  const char* text[kMax];
  int length[kMax];
  int count = 0;
};

Values SplitValues(const char* p) {
  Values v;
  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (*p == 0 || StartsComment(p)) return v;
    const char* start = p;
    while (*p && !IsSeparator(*p) && !StartsComment(p)) ++p;
    if (StartsComment(p)) return v;
    if (v.count < Values::kMax) {
      v.text[v.count] = start;
      v.length[v.count] = static_cast<int>(p - start);
      ++v.count;
    }
  }
}

// "0x" and hexadecimal digits, or decimal digits with an optional "-" (which wraps). False for
// anything else ("0X" included) or a number wider than 32 bits; *negative tells a "-".
bool ParseFdtNumber(const char* text, int length, uint32_t* value, bool* negative) {
  const bool hex = length >= 2 && text[0] == '0' && text[1] == 'x';
  *negative = !hex && length > 0 && text[0] == '-';
  const int first = hex ? 2 : *negative ? 1 : 0;
  const uint64_t radix = hex ? 16 : 10;
  uint64_t v = 0;
  for (int i = first; i < length; ++i) {
    const char c = static_cast<char>(UpperAscii(text[i]));
    const int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    v = v * radix + static_cast<uint64_t>(digit);
    if (v > 0xFFFFFFFFu) return false;
  }
  *value = *negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return true;
}

// A value where any text other than a number reads as 0.
uint32_t FdtNumberOrZero(const char* text, int length) {
  uint32_t value = 0;
  bool negative = false;
  return ParseFdtNumber(text, length, &value, &negative) ? value : 0;
}

// A size or count of a sector group: a number that is not negative.
bool ParseFdtCount(const char* text, int length, uint32_t* value) {
  bool negative = false;
  return ParseFdtNumber(text, length, value, &negative) && !negative;
}

bool ValueEquals(const Values& v, int i, const char* text) {
  return static_cast<int>(std::strlen(text)) == v.length[i] &&
         CompareStringsNoCase(std::string(v.text[i], v.length[i]).c_str(), text) == 0;
}

FdtKeyword KeywordOf(const char* line, const char** values) {
  const char* p = line;
  while (IsBlankOrTab(*p)) ++p;
  for (const KeywordRow& row : kKeywords) {
    const char* after = MatchPrefix(row.text, p);
    if (!after) continue;
    while (IsBlankOrTab(*after)) ++after;
    if (*after != '=') return kNoKeyword;
    *values = after + 1;
    return row.keyword;
  }
  return kNoKeyword;
}

// One file's reading: its state, the groups counted and the record it fills.
class FdtParser {
 public:
  FdtParser(const char* name, FlashDeviceLookup& record) : name_(name), record_(record) {}

  // False when the reading stops.
  bool Line(const char* line) {
    const char* rest = nullptr;
    switch (KeywordOf(line, &rest)) {
      case kFormat: return Format(rest);
      case kName: return Name(SplitValues(rest));
      case kAtype: AccessType(SplitValues(rest)); return true;
      case kSector: return Sector(SplitValues(rest));
      case kInfo:
      case kNoKeyword: return true;
    }
    return true;
  }
  bool Defined() const { return state_ == kSectorsRead; }
  bool Refused() const { return refused_; }

 private:
  bool Format(const char* rest) {
    while (IsBlankOrTab(*rest)) ++rest;
    if (state_ != kStart || std::strcmp(rest, kFormatText) != 0) return false;
    state_ = kSearching;
    return true;
  }
  bool Name(const Values& v) {
    switch (state_) {
      case kStart:
      case kTypeRead: state_ = kSearching; return true;
      case kSearching:
        if (v.count >= 2 && ValueEquals(v, 1, name_)) {
          std::memset(record_.groups, 0, sizeof record_.groups);
          groups_ = 0;
          total_ = 0;
          bytes_ = 0;
          record_.fill = ValueEquals(v, 0, kFillLabel) ? 1 : 0;
          state_ = kNameMatched;
        }
        return true;
      case kNameMatched: return true;
      case kSectorsRead: return false;
    }
    return true;
  }
  void AccessType(const Values& v) {
    if (state_ != kNameMatched) {
      state_ = kSearching;
      return;
    }
    if (v.count < 1) return;
    record_.accessType = FdtNumberOrZero(v.text[0], v.length[0]);
    state_ = kTypeRead;
  }
  bool Sector(const Values& v) {
    if (state_ != kTypeRead && state_ != kSectorsRead) {
      state_ = kSearching;
      return true;
    }
    if (groups_ >= kFlashSectorGroups) return false;
    if (v.count < 1) return true;
    // A size that is no number, not above 0, or a layout of 4 GiB or more cannot be the device's.
    uint32_t size = 0;
    if (!ParseFdtCount(v.text[0], v.length[0], &size) || size == 0) return Refuse();
    if (size > record_.largestSector) record_.largestSector = size;
    if (v.count < 2) return true;
    uint32_t count = 0;
    if (!ParseFdtCount(v.text[1], v.length[1], &count)) return Refuse();
    if (uint64_t{total_} + count > kFlashSectorStates) return false;
    bytes_ += uint64_t{size} * count;
    if (bytes_ > 0xFFFFFFFFu) return Refuse();
    record_.groups[groups_++] = {size, count};
    total_ += count;
    if (groups_ < kFlashSectorGroups) record_.groups[groups_] = {0, 0};
    state_ = kSectorsRead;
    return true;
  }
  bool Refuse() {
    refused_ = true;
    return false;
  }

  const char* name_;
  FlashDeviceLookup& record_;
  State state_ = kStart;
  int groups_ = 0;
  uint32_t total_ = 0;
  uint64_t bytes_ = 0;  // of one device
  bool refused_ = false;
};

}  // namespace

int ParseFdtFile(const char* path, const char* name, FlashDeviceLookup& record, char* badLine) {
  host::FileHandle file = OpenFileHandle(path, 0);
  if (file == host::kNoFile || file == host::kFileError) return -1;
  FdtLineReader reader(file);
  FdtParser parser(name, record);
  char line[kFdtLineLimit + 1];
  int length = 0;
  while (reader.Next(line, &length))
    if (!parser.Line(line)) break;
  const bool failed = reader.failed();
  CloseFileHandle(file);
  if (failed) return -1;
  if (parser.Refused()) {
    std::memcpy(badLine, line, static_cast<size_t>(length) + 1);
    return kFdtFormatError;
  }
  return parser.Defined() ? 0 : 1;
}
