// Console output: where each byte of engine output goes (line capture, a caller's capture
// buffer, another view's viewport, or the console screen with its log file).
#pragma once
#include <cstddef>
#include <cstdint>

extern uint8_t gOutputOn;          // console screen output on (LIST) or off (NLIST)
extern uint8_t gLastCharWritten;   // last byte that reached the console screen
extern uint16_t gLineCapture;      // set while output goes only to the line capture
extern uint16_t gTypeLetter;       // width letter of the current command: B D L S W

void ConsolePutChar(uint8_t c);
void ConsolePutString(const char* s);
// Writes s from its n-th character (a double-byte character counts two; a cut through one
// writes a blank for its second byte).
void ConsolePutStringFrom(const char* s, int n);
// Four blanks, a blank unless s begins with "-", then s.
void ConsolePutNumberField(const char* s);
void PrintHex32(uint32_t value);        // "%08lx "
void PrintAddressLine(uint32_t value);  // new line, then "%08lx "

// Line capture: every line of output becomes a NUL-terminated entry of buffer, tabs expanded,
// empty lines dropped. Output beyond capacity is dropped.
void BeginLineCapture(char* buffer, size_t capacity);
// Ends the capture; returns the number of completed lines.
uint32_t EndLineCapture();
void CaptureLineChar(uint8_t c);

// Output capture into a caller's buffer of at least kCaptureBufferSize bytes; at most
// kCaptureBufferSize - 1 bytes are kept. End NUL-terminates the text and returns its length.
constexpr size_t kCaptureBufferSize = 200;
void StartOutputCapture(char* buffer);
uint16_t EndOutputCapture();
bool OutputCaptureActive();
// Bytes kept by the output capture so far.
uint16_t OutputCaptureLength();
