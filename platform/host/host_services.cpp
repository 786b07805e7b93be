/*
 * Sends message boxes and beeps to one replaceable service, at first a console one that prints the
 * box and answers at once.
 */
#include "platform/host/host_services.h"

#include <cstdio>

#include "platform/host/host_text.h"

namespace host {
namespace {

class ConsoleServices : public UserServices {
 public:
  int MessageBox(const char* text, const char* caption, unsigned type) override {
    std::fprintf(stderr, "[%s] %s\n", Cp932ToUtf8(caption ? caption : "").c_str(),
                 Cp932ToUtf8(text ? text : "").c_str());
    // The low four bits choose the buttons and the rest are icon and flags. 0x124 is yes/no with a
    // question icon and the second button as default, so the answer is kAnswerNo.
    unsigned buttons = type & 0xF;
    bool second = (type & kBoxDefaultButton2) != 0;
    if (buttons == kBoxOkCancel) return second ? kAnswerCancel : kAnswerOk;
    if (buttons == kBoxYesNo) return second ? kAnswerNo : kAnswerYes;
    return kAnswerOk;
  }
  void Beep() override {}
};

ConsoleServices gConsoleServices;
UserServices* gServices = &gConsoleServices;

}  // namespace

void SetUserServices(UserServices* services) { gServices = services ? services : &gConsoleServices; }
int MessageBox(const char* text, const char* caption, unsigned type) {
  return gServices->MessageBox(text, caption, type);
}
void Beep() { gServices->Beep(); }

}  // namespace host
