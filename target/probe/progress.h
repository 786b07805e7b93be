// The progress display of long transfers (program loading, memory images, flash): a modeless
// window when one was asked for, else percentages on the console line.
#pragma once
#include <cstdint>

// The window layer's progress window (dialog template kProgressDialogId): bar 101, text 102.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void SetText(const char* text) = 0;  // CP932
  virtual void SetPercent(int percent) = 0;
  // Closes the window and lets it go away; the window object is not used again.
  virtual void Close() = 0;
};

// Opens the window titled title (the file name without directory); nullptr when it cannot be
// created. Esc in the window sets gProgressCancel.
class ProgressWindowHost {
 public:
  virtual ~ProgressWindowHost() = default;
  virtual ProgressWindow* OpenProgressWindow(const char* title) = 0;
};
void SetProgressWindowHost(ProgressWindowHost* host);

constexpr uint16_t kProgressDialogId = 200;
constexpr uint16_t kProgressBarId = 101;
constexpr uint16_t kProgressTextId = 102;

enum : uint16_t {
  kProgressNone = 0,
  kProgressDialogWanted = 1,  // set by the front end before a transfer it starts
  kProgressOpen = 2,
  kProgressFlashOpen = 3,     // opened by a flash operation, which closes it without a write-back
};
extern uint16_t gProgressMode;
// Set by Esc; the transfers poll it and stop themselves.
extern uint16_t gProgressCancel;

// What a finished, uncancelled load does before its display closes: the flash write-back
// buffers are written (flash programming) and the system-call hook moves to "fenro_syscall"
// (system-call service). Their subsystems fill these in; an empty one is skipped.
struct ProgressSeams {
  void (*flushFlashBuffers)() = nullptr;
  void (*registerSyscallHook)() = nullptr;
};
extern ProgressSeams gProgressSeams;

// 1, or 0 when the window was wanted but cannot be created (no display then).
int OpenProgress(const char* fileName);
// 1 when cancelled, else 0.
int UpdateProgress(int percent);
int ShowProgressText(const char* text);
int CloseProgress(int error);
// Percentages of memory-image transfers, always on the console.
void ResetConsoleProgress();
int PrintConsoleProgress(int percent);
