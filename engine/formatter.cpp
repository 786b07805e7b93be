/*
 * Formats printf-like text one byte at a time into a sink, which is either the console or a
 * bounded buffer. FormatEngine parses each field, fetches its arguments through ArgReader, builds
 * the text in a local buffer or points at the caller's string, and then pads and emits it.
 * Arguments come as a counted array, so a format that asks for too many gets zeros or empty text
 * instead of reading past the end.
 */
#include "engine/formatter.h"

#include "engine/console_output.h"
#include "engine/engine_seams.h"

// Nonzero changes two things in FormatEngine: the escape character becomes "&", and an "s"
// argument is an address in target memory.
uint16_t gTargetStringFormat = 0;

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr uint32_t kUnlimited = 0x7FFF;
// Widths beyond a console line only make the output slow; no caller needs more.
constexpr uint32_t kMaxWidth = 1024;
// A string in target memory is read up to its NUL, its precision or this many bytes.
constexpr uint32_t kMaxTargetString = 1024;

struct FormatSpec {
  bool leftJustify = false;
  char pad = ' ';
  uint32_t width = 0;
  uint32_t precision = kUnlimited;
  char conversion = 0;
};

class ArgReader {
 public:
  ArgReader(const FormatArg* args, size_t count) : args_(args), count_(count) {}
  const FormatArg* Next() { return next_ < count_ ? &args_[next_++] : nullptr; }
  uint32_t NextWord() {
    const FormatArg* a = Next();
    return a ? a->Word() : 0;
  }

 private:
  const FormatArg* args_;
  size_t count_;
  size_t next_ = 0;
};

int ReadTargetByte(uint32_t address) {
  return gEngineSeams.readTargetByte ? gEngineSeams.readTargetByte(address) : -1;
}

// Reads a width or precision: decimal digits or "*" from the next argument.
const char* ReadCount(const char* f, ArgReader& args, uint32_t& out, bool& negative) {
  negative = false;
  if (*f == '*') {
    int32_t v = static_cast<int32_t>(args.NextWord());
    negative = v < 0;
    // Negated as unsigned, because the smallest 32-bit value has no positive signed counterpart.
    out = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return f + 1;
  }
  uint32_t v = 0;
  while (*f >= '0' && *f <= '9') {
    // Further digits are consumed but ignored once the value reaches 100000, so it cannot
    // overflow.
    if (v < 100000) v = v * 10 + static_cast<uint32_t>(*f - '0');
    ++f;
  }
  out = v;
  return f;
}

void Pad(FormatSink sink, void* ctx, char c, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) sink(static_cast<uint8_t>(c), ctx);
}

}  // namespace

// Writes the digits backwards from end, without a NUL, and returns the first one. The caller
// provides the room: up to 32 bytes for radix 2, and 11 for radix 8, the longest used here.
char* FormatUnsigned(uint32_t value, unsigned radix, char* end) {
  char* p = end;
  if (radix < 2 || radix > 16) radix = 10;
  // Runs at least once, so that 0 gives "0".
  do {
    *--p = kDigits[value % radix];
    value /= radix;
  } while (value != 0);
  return p;
}

void FormatEngine(FormatSink sink, void* ctx, const char* format, const FormatArg* argList, size_t count) {
  if (!format) return;
  const char escape = gTargetStringFormat ? '&' : '%';
  ArgReader args(argList, count);
  for (const char* f = format; *f;) {
    if (*f != escape) {
      sink(static_cast<uint8_t>(*f++), ctx);
      continue;
    }
    ++f;
    FormatSpec spec;
    // Only one flag is read. In "%-05d" the 0 after the minus is simply the first digit of the
    // width 5.
    if (*f == '-') {
      spec.leftJustify = true;
      ++f;
    } else if (*f == '0') {
      spec.pad = '0';
      ++f;
    }
    bool negative = false;
    f = ReadCount(f, args, spec.width, negative);
    // A negative "*" width means left justification in its absolute value.
    if (negative) spec.leftJustify = true;
    if (*f == '.') {
      f = ReadCount(f + 1, args, spec.precision, negative);
      if (negative) spec.precision = kUnlimited;
    }
    // Limits the padding only; longer text is still written in full.
    if (spec.width > kMaxWidth) spec.width = kMaxWidth;
    // The letter changes nothing, as every number is read as a 32-bit word.
    if (*f == 'l') ++f;
    spec.conversion = *f;
    if (*f) ++f;

    char digits[16];
    char* end = digits + sizeof digits;
    const char* text = nullptr;   // host text of the field
    char targetBytes[kMaxTargetString];
    bool negativeNumber = false;
    uint32_t length = 0;
    switch (spec.conversion) {
      case 'd': {
        uint32_t w = args.NextWord();
        negativeNumber = static_cast<int32_t>(w) < 0;
        // The unsigned negation also holds for 0x80000000, which prints as -2147483648.
        text = FormatUnsigned(negativeNumber ? 0u - w : w, 10, end);
        break;
      }
      case 'u': text = FormatUnsigned(args.NextWord(), 10, end); break;
      case 'o': text = FormatUnsigned(args.NextWord(), 8, end); break;
      case 'x':
      case 'X': text = FormatUnsigned(args.NextWord(), 16, end); break;
      case 'c':
        digits[0] = static_cast<char>(args.NextWord() & 0xFF);
        text = digits;
        length = 1;
        break;
      case 's': {
        const FormatArg* a = args.Next();
        if (gTargetStringFormat) {
          // Read once, at most kMaxTargetString bytes; an unreadable byte ends the text like a NUL.
          uint32_t address = a ? a->Word() : 0;
          uint32_t limit = spec.precision < kMaxTargetString ? spec.precision : kMaxTargetString;
          while (length < limit) {
            int b = ReadTargetByte(address + length);
            if (b <= 0) break;
            targetBytes[length++] = static_cast<char>(b);
          }
          text = targetBytes;
        } else {
          text = (a && a->Text()) ? a->Text() : "";
        }
        break;
      }
      // f already stands on the NUL here, so the outer loop ends.
      case 0: continue;  // the format ended right after the escape
      default:
        // An unknown conversion prints its own character and uses up no argument for it; this is
        // how a doubled escape prints one.
        digits[0] = spec.conversion;
        text = digits;
        length = 1;
        break;
    }
    // Numbers are built at the tail of digits, so their length is the distance to its end.
    if (text && spec.conversion != 'c' && spec.conversion != 's' && length == 0) length = static_cast<uint32_t>(end - text);
    // The precision is tested before the byte is read, so text without a NUL works when the
    // precision bounds it.
    if (text && spec.conversion == 's' && !gTargetStringFormat)
      while (length < spec.precision && text[length]) ++length;
    if (negativeNumber) ++length;  // the sign is part of the field
    // The precision cuts numbers as well as strings and keeps the front: 1234 with ".2" gives 12,
    // and -1234 gives -1.
    uint32_t shown = length < spec.precision ? length : spec.precision;

    auto emitText = [&](uint32_t n) {
      uint32_t i = 0;
      // n includes the sign, so one digit fewer is taken from text.
      if (negativeNumber && n > 0) {
        sink('-', ctx);
        ++i;
      }
      for (uint32_t k = 0; i < n; ++i, ++k) sink(static_cast<uint8_t>(text[k]), ctx);
    };
    if (spec.leftJustify) {
      emitText(shown);
      // Blanks in every case, since zeros after a number would change its value.
      if (spec.width > shown) Pad(sink, ctx, ' ', spec.width - shown);
    } else if (spec.pad == '0' && negativeNumber && shown > 0) {
      // The sign goes before the zeros: -5 in a field of 5 is -0005.
      sink('-', ctx);
      if (spec.width > shown) Pad(sink, ctx, '0', spec.width - shown);
      // Cleared so that emitText does not write the sign a second time; the sign also accounts for
      // the one taken off shown.
      negativeNumber = false;
      emitText(shown - 1);
    } else {
      if (spec.width > shown) Pad(sink, ctx, spec.pad, spec.width - shown);
      emitText(shown);
    }
  }
}

namespace {
void ConsoleSink(uint8_t c, void*) { ConsolePutChar(c); }

struct BufferSink {
  char* p;
  char* limit;  // last usable byte is limit - 1; limit itself holds the NUL
};
void BufferPut(uint8_t c, void* ctx) {
  auto* b = static_cast<BufferSink*>(ctx);
  // Bytes beyond the limit are dropped while formatting runs on to the end.
  if (b->p < b->limit) *b->p++ = static_cast<char>(c);
}
}  // namespace

void ConsolePrintfArgs(const char* format, const FormatArg* args, size_t count) {
  FormatEngine(ConsoleSink, nullptr, format, args, count);
}

int FormatToBufferArgs(char* buffer, size_t size, const char* format, const FormatArg* args, size_t count) {
  if (!buffer || size == 0) return 0;
  // One byte is held back for the NUL, so a size of 1 yields an empty string.
  BufferSink sink{buffer, buffer + size - 1};
  FormatEngine(BufferPut, &sink, format, args, count);
  *sink.p = 0;
  // Counts the bytes stored, not those the full text needed: "abcdef" into 4 bytes leaves "abc"
  // and returns 3.
  return static_cast<int>(sink.p - buffer);
}
