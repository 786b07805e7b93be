// The message box and the beep: one replaceable service, so that a program without windows
// (tests, the engine driver) answers instead of blocking.
#pragma once

namespace host {

// Box types and answers keep the values of the original platform.
enum : unsigned {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxYesNo = 0x4,
  kBoxIconStop = 0x10,
  kBoxIconQuestion = 0x20,
  kBoxIconExclamation = 0x30,
  kBoxIconInformation = 0x40,
  kBoxDefaultButton2 = 0x100,
  kBoxTaskModal = 0x2000,
};
enum : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class UserServices {
 public:
  virtual ~UserServices() = default;
  // Text and caption are CP932.
  virtual int MessageBox(const char* text, const char* caption, unsigned type) = 0;
  virtual void Beep() = 0;
};

// nullptr restores the default: boxes go to standard error and take their default button.
void SetUserServices(UserServices* services);
int MessageBox(const char* text, const char* caption, unsigned type);
void Beep();

}  // namespace host
