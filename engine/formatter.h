// The engine's printf: 32-bit integer, character and string conversions, written through a sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

extern uint16_t gTargetStringFormat;  // 1 while PRINTF formats: escape "&", strings in target memory

// One argument word. Integers of any width are taken as 32 bits ("l" changes nothing); a text
// argument carries its pointer (a target string takes the word as a target address).
class FormatArg {
 public:
  template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FormatArg(T value) : word_(static_cast<uint32_t>(value)) {}
  FormatArg(const char* text) : text_(text) {}
  FormatArg(char* text) : text_(text) {}
  FormatArg(const unsigned char* text) : text_(reinterpret_cast<const char*>(text)) {}
  FormatArg(unsigned char* text) : text_(reinterpret_cast<const char*>(text)) {}

  uint32_t Word() const { return word_; }
  const char* Text() const { return text_; }

 private:
  uint32_t word_ = 0;
  const char* text_ = nullptr;
};

using FormatSink = void (*)(uint8_t c, void* context);

// Missing arguments count as 0 (and as an empty text).
void FormatEngine(FormatSink sink, void* context, const char* format, const FormatArg* args, size_t count);
void ConsolePrintfArgs(const char* format, const FormatArg* args, size_t count);
// Writes at most size - 1 characters and a NUL; returns the number written without the NUL.
int FormatToBufferArgs(char* buffer, size_t size, const char* format, const FormatArg* args, size_t count);

template <class... A>
void ConsolePrintf(const char* format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  ConsolePrintfArgs(format, list, sizeof...(A));
}

template <class... A>
int FormatToBuffer(char* buffer, size_t size, const char* format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatToBufferArgs(buffer, size, format, list, sizeof...(A));
}

// Digits of value in radix (2..16) written backwards before end; returns the first digit.
char* FormatUnsigned(uint32_t value, unsigned radix, char* end);
