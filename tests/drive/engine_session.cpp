/*
 * Stands in for the front end: it resumes the engine's console coroutine, answers its requests and
 * records what it puts out. The two sides talk through global words: a key goes into gKeyChar,
 * gKeyCode and gKeyModifiers, a request comes back in gRequestCode and its arguments. Every key or
 * tick ends in Pump, which resumes the engine until it is idle, has ended or has used up the
 * resume budget. Console bytes arrive by way of Observe. Because this state is global, sessions
 * must follow one another, not overlap; each is constructed, started, fed with keys and then quit.
 */
#include "tests/drive/engine_session.h"

#include <cstdlib>
#include <cstring>

#include "debuginfo/navigation/source_navigation.h"
#include "engine/command_files.h"
#include "engine/console_main.h"
#include "engine/text_page.h"
#include "engine/coroutine.h"
#include "engine/host_services.h"
#include "engine/engine_state.h"
#include "engine/key_files.h"
#include "engine/messages.h"
#include "frontend/subsystem_startup.h"
#include "platform/host/host_text.h"
#include "target/session/config_file.h"
#include "target/probe/probe_connection.h"
#include "target/probe/probe_run.h"
#include "tests/drive/temp_directory.h"

namespace {

// The console observer is a plain function without a context argument, so it finds its session
// here.
EngineSession* gCurrent = nullptr;
// Resumes without the engine asking for a key: a busy engine gets this many turns per key.

void ResetHandOverWords() {
  // These words outlive a session. Without the reset, a request or fatal flag left by one session
  // would act on the next; a leftover bit 1 in gFatalExit, for instance, would turn its ExitCode
  // into -1.
  gRequestCode = REQ_NONE;
  gRequestArg1 = gRequestArg2 = gRequestArg3 = gRequestResult = 0;
  gInterpreterStatus = 0;
  gPendingMessage = 0;
  gStatusCode = 0;
  gFatalExit = 0;
  gUseMessageBox = 0;
  gEmuErrorFlag = 0;
  gKeyChar = gKeyCode = gKeyModifiers = 0;
  ResetRunState();
  ChangeActivity(kActivityIdle);
  gWindowsBuilt = 1;  // the session stands in for a front end whose windows exist
  gCodeRows = 10;
  gCommandRows = 10;
}

}  // namespace

// A test that wants another configuration (or none) writes (or removes) it before Start.
void ProvideSampleConfig() {
  if (!host::FileExists(kConfigFileName)) WriteTestFile(kConfigFileName, ReadTestFile(ORV_SAMPLE_CONFIG));
}

// The hand-over words are reset before the probe is opened, because a failure there sets a bit in
// gFatalExit that must last until ExitCode reads it.
EngineSession::EngineSession(const std::vector<std::string>& options, MissingConfig missingConfig) {
  gCurrent = this;
  InstallSubsystems();
  host::SetUserServices(this);
  SetConsoleScreenObserver(&EngineSession::Observe);
  ResetHandOverWords();
  CloseCommandFile();
  CloseLogFile(false);
  // The front end's option text: a blank, the words, a blank, then the "@" file's text.
  std::string text = " ";
  std::string responseFile;
  for (const std::string& word : options) {
    // Only the first "@" word names the file; a later one stays in the text. The words -a @x -b
    // give " -a -b ", to which the text of x is added.
    if (!word.empty() && word[0] == '@' && responseFile.empty()) {
      responseFile = word.substr(1);
      continue;
    }
    text += word + " ";
  }
  std::strncpy(gStartupOptions, text.c_str(), kStartupOptionsSize - 1);
  // strncpy writes no terminator when the text fills the buffer; longer text is cut.
  gStartupOptions[kStartupOptionsSize - 1] = 0;
  if (!responseFile.empty()) AppendResponseFile(responseFile.c_str());
  if (missingConfig == MissingConfig::kWriteSample) ProvideSampleConfig();
  // The front end opens the probe before the engine exists; without a probe it ends start-up.
  if (OpenEmulator() != 0) {
    // With ended_ set and no coroutine created, later keys and ticks do nothing, and ExitCode
    // gives -1.
    gFatalExit |= 1;
    ended_ = true;
    return;
  }
  CreateConsole();
}

// The coroutine goes first, while the probe and the files it works with are still open. The
// observer and the user services must be unhooked, or they would lead to a destroyed session.
EngineSession::~EngineSession() {
  DestroyConsoleCoroutine();
  ShutDownEmulator();
  CloseKeyPlayback();
  CloseKeyRecording();
  CloseCommandFile();
  CloseLogFile(false);
  SetConsoleScreenObserver(nullptr);
  host::SetUserServices(nullptr);
  if (gCurrent == this) gCurrent = nullptr;
}

// Keeps the bytes as they come, in CP932 with the attribute escapes, which TranscriptUtf8 later
// drops.
void EngineSession::Observe(uint8_t c) {
  if (!gCurrent) return;
  if (c == '\b') {
    // A backspace takes back one cell: the attribute escapes behind it go with it.
    std::string& t = gCurrent->transcript_;
    // Escapes are 0xFE alone, or 0xFF with a colour byte from 1 to 7. After 'a' 0xFF 2, a
    // backspace removes the pair first and then the 'a'.
    for (;;) {
      size_t n = t.size();
      if (n >= 1 && static_cast<uint8_t>(t[n - 1]) == 0xFE) {
        t.pop_back();
      } else if (n >= 2 && static_cast<uint8_t>(t[n - 2]) == 0xFF && t[n - 1] >= 1 && t[n - 1] <= 7) {
        t.resize(n - 2);
      } else {
        break;
      }
    }
    // A backspace with nothing recorded before it is ignored.
    if (!t.empty()) t.pop_back();
    return;
  }
  gCurrent->transcript_ += static_cast<char>(c);
}

void EngineSession::Start() {
  Pump();
  // rfind from position 0 tests whether the transcript begins with the banner; if not, the text is
  // left whole.
  startBannerShown_ = transcript_.rfind(kStartBanner, 0) == 0;
  // sizeof counts the closing NUL, hence the 1 less.
  if (startBannerShown_) transcript_.erase(0, sizeof kStartBanner - 1);
}

// The counts of beeps and busy yields run on.
void EngineSession::ClearRecords() {
  transcript_.clear();
  boxes_.clear();
  requests_.clear();
  listDialogs_.clear();
  statusTexts_.clear();
}

// After each resume the order of the checks matters: the end first, then texts and requests, and
// only then the idle state, so that nothing the engine has left is overlooked when Pump returns.
void EngineSession::Pump() {
  for (int i = 0; i < resumeBudget_ && !ended_; ++i) {
    EnterConsole();
    if (ConsoleCoroutineEnded()) {
      ended_ = true;
      return;
    }
    if (gStatusCode == 0x4000) {
      statusTexts_.push_back(BoxText(gMessageText));
      gStatusCode = 0x2000;
      // The engine waits for its text to be taken, not for a key: it goes on at once, as it
      // does at the front end's next tick.
      continue;
    }
    if (gStatusCode == 0x1000) {  // the probe library's text
      // Unlike the case above, this one does not resume at once: a request or an idle state may
      // have come with the text.
      statusTexts_.push_back(gCustomMessage);
      gStatusCode = 0;
    }
    // The engine is resumed after a request, so that it can go on with the answer.
    if (gRequestCode != REQ_NONE) {
      ServeRequest();
      continue;
    }
    if (gInterpreterStatus == kStatusIdle) return;
    if (gInterpreterStatus == kStatusBusyPoll) ++busyYields_;
    // Only the first key in the queue is considered. If it waits for a halted target, the keys
    // behind it wait too.
    if (gInterpreterStatus == kStatusBusyPoll && !busyKeys_.empty() &&
        !(busyKeys_.front().waitForHaltedTarget && gEmuRunning)) {
      gKeyChar = busyKeys_.front().character;
      gKeyCode = 0;
      gKeyModifiers = busyKeys_.front().modifiers;
      busyKeys_.erase(busyKeys_.begin());
    }
  }
}

void EngineSession::ServeRequest() {
  uint16_t request = gRequestCode;
  // Cleared before serving, because ServeListDialog resumes the engine in the middle and Pump
  // would otherwise take the same request again.
  gRequestCode = REQ_NONE;
  // Recorded first, since a cancelled list dialog overwrites gRequestArg3.
  requests_.push_back({request, gRequestArg1, gRequestArg2, gRequestArg3});
  switch (request) {
    case REQ_MESSAGE_BOX:
      if (gActivity == kActivityQuestion) {
        boxes_.push_back({"ORVENTA", BoxText(gMessageText)});
        // The answer to a question goes back through the activity, not through a result word.
        ChangeActivity(questionAnswer_ ? kActivityAnswerYes : kActivityAnswerNo);
        break;
      }
      {
        std::string text = BoxText(gMessageText);
        if (gFatalExit & 2) {
          text += "\n";
          text += LoadStringText(STR_ASK_QUIT);
          // This clears bit 1 as well, so ExitCode gives 0 for an error passed over this way.
          gFatalExit = 0;  // Cancel, the default button
        }
        boxes_.push_back({"ORVENTA ERROR", text});
      }
      break;
    case REQ_QUIT:
      ended_ = true;
      break;
    case REQ_HISTORY_DIALOG:
      ServeListDialog();
      break;
    case REQ_MODULE_DIALOG:
      ServeModuleDialog();
      break;
    default:
      // Other requests need no answer here: they are recorded, and the engine goes on.
      break;
  }
}

// The third argument is the address of a text buffer used both ways: the engine leaves each entry
// in it, and the chosen entry goes back in it.
void EngineSession::ServeListDialog() {
  bool history = gRequestArg1 != 0;
  int count = static_cast<int>(gRequestArg2);
  char* text = reinterpret_cast<char*>(gRequestArg3);
  std::vector<std::string> entries;
  // The dialog resumes the engine once for each entry and takes the text it leaves.
  for (int i = 0; i < count && !ended_; ++i) {
    EnterConsole();
    entries.push_back(text);
  }
  // With 5 entries the default is 4 for the history and 0 for symbols. An empty list comes out as
  // cancelled either way.
  int choice = listChoice_ == kDefaultChoice ? (history ? count - 1 : 0) : listChoice_;
  // A set choice holds for one dialog only.
  listChoice_ = kDefaultChoice;
  if (choice < 0 || choice >= count) {
    // A zero in place of the buffer address means cancelled.
    gRequestArg3 = 0;
  } else {
    // At most 1023 bytes and the NUL are written back, 1024 in all.
    std::string answer = entries[choice].substr(0, 1023);
    std::memcpy(text, answer.c_str(), answer.size() + 1);
  }
  listDialogs_.push_back(std::move(entries));
}

// Here the whole list is at hand, so the engine is not resumed per entry. Each position is an
// index into the module table, which gives the number whose file text is shown.
void EngineSession::ServeModuleDialog() {
  const int count = static_cast<int>(gRequestArg1 & 0xFFFF);
  const auto* positions = reinterpret_cast<const uint16_t*>(gRequestArg2);
  const auto* modules = reinterpret_cast<const uint16_t*>(gRequestArg3);
  std::vector<std::string> entries;
  for (int i = 0; i < count; ++i) {
    char name[256];
    GetModuleFileText(modules[positions[i]], name, sizeof name);
    entries.push_back(name);
  }
  // The list opens on the entry in the answer word: taking the default is OK on it.
  if (listChoice_ != kDefaultChoice) gModuleDialogAnswer = static_cast<int16_t>(listChoice_ < count ? listChoice_ : -1);
  listChoice_ = kDefaultChoice;
  listDialogs_.push_back(std::move(entries));
}

void EngineSession::TypeKey(uint8_t character) { TypeKeyEvent(character, 0, 0); }

void EngineSession::TypeKeyEvent(uint8_t character, uint16_t code, uint16_t modifiers) {
  if (ended_) return;
  gKeyChar = character;
  gKeyCode = code;
  gKeyModifiers = modifiers;
  Pump();
}

bool EngineSession::TypeNamedKey(const std::string& name) {
  struct Modifier {
    const char* prefix;
    uint16_t bit;
  };
  static const Modifier kModifiers[] = {{"shift+", 1}, {"ctrl+", 16}, {"alt+", 8}};
  struct NamedKey {
    const char* name;
    uint8_t character;
    uint8_t code;
  };
  static const NamedKey kKeys[] = {
      {"pgdn", 0, 54},    {"pgup", 0, 55},  {"ins", 0, 56},       {"del", 0, 57},   {"up", 0, 58},
      {"left", 0, 59},    {"right", 0, 60}, {"down", 0, 61},      {"home", 0, 62},  {"end", 0, 63},
      {"esc", 27, 0},     {"enter", 13, 0}, {"tab", 9, 0},        {"backspace", 8, 0},
      {"space", ' ', 0},
  };
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  std::string rest = name;
  uint16_t modifiers = 0;
  // Prefixes are taken off in any order until none is left: "Ctrl+Shift+F2" gives modifiers 17 and
  // "F2".
  for (bool more = true; more;) {
    more = false;
    for (const Modifier& m : kModifiers) {
      size_t n = std::strlen(m.prefix);
      // Something must remain after the prefix, so "Ctrl+" alone stays whole and is refused
      // further down.
      if (rest.size() > n && lower(rest.substr(0, n)) == m.prefix) {
        modifiers |= m.bit;
        rest = rest.substr(n);
        more = true;
      }
    }
  }
  std::string key = lower(rest);
  for (const NamedKey& k : kKeys) {
    if (key == k.name) {
      TypeKeyEvent(k.character, k.code, modifiers);
      return true;
    }
  }
  if (key.size() >= 2 && key[0] == 'f') {
    int n = std::atoi(key.c_str() + 1);
    // Comparing with the number written out again rejects forms such as "f01" or "f1x", which atoi
    // would accept. F2 becomes code 99.
    if (n >= 1 && n <= 10 && key == "f" + std::to_string(n)) {
      TypeKeyEvent(0, static_cast<uint16_t>(97 + n), modifiers);
      return true;
    }
  }
  // Uses rest and not the lowered key, so a single character keeps its case.
  if (rest.size() != 1) return false;
  uint8_t c = static_cast<uint8_t>(rest[0]);
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // Ctrl with a letter gives the control character: Q is 0x51 and q is 0x71, and both become 0x11,
  // that is 17.
  if ((modifiers & 16) && letter) c &= 0x1F;
  TypeKeyEvent(c, 0, modifiers);
  return true;
}

void EngineSession::TypeText(const std::string& cp932) {
  // A double-byte character goes in as two keys, with a full Pump after each.
  for (char c : cp932) TypeKey(static_cast<uint8_t>(c));
}

void EngineSession::TypeLine(const std::string& cp932) {
  TypeText(cp932);
  TypeKey('\r');
}

void EngineSession::Tick(int n) {
  for (int i = 0; i < n && !ended_; ++i) {
    // The marker must move before the engine is resumed, so that the engine sees the new tick.
    ++gTickMarker;
    Pump();
  }
}

void EngineSession::Quit() { TypeKeyEvent(0, GEV_QUIT, 0); }

std::string EngineSession::TypeLinesUtf8(std::initializer_list<std::string> lines) {
  // Only the console text is cleared; boxes and requests from earlier lines remain.
  ClearTranscript();
  for (const std::string& line : lines) TypeLine(host::Utf8ToCp932(line));
  return TranscriptUtf8();
}

void EngineSession::SetWindowRows(int codeRows, int commandRows) {
  gCodeRows = static_cast<uint16_t>(codeRows);
  gCommandRows = static_cast<uint16_t>(commandRows);
  SetConsoleGeometry(11);
}

std::string EngineSession::PageRowUtf8(int row) const {
  std::string text;
  for (int c = 0; c < kPageColumns; ++c) {
    // A cell takes two bytes, the character first. A zero cell counts as a blank, so an unwritten
    // tail is cut as well.
    char ch = static_cast<char>(gTextPage[row * kPageRowBytes + c * 2]);
    text += ch ? ch : ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return host::Cp932ToUtf8(text);
}

std::string EngineSession::CommandWindowUtf8() const {
  Viewport v = GetViewport(0);
  std::string out;
  for (int row = v.top; row < v.end; ++row) out += PageRowUtf8(row) + "\n";
  return out;
}

// Records the box and answers at once. For Yes/No, a default on the second button gives No even
// when the answer is set to Yes; OK/Cancel follows the default button alone.
int EngineSession::MessageBox(const char* text, const char* caption, unsigned type) {
  boxes_.push_back({caption ? caption : "", text ? text : ""});
  unsigned buttons = type & 0xF;
  bool second = (type & host::kBoxDefaultButton2) != 0;
  if (buttons == host::kBoxOkCancel) return second ? host::kAnswerCancel : host::kAnswerOk;
  if (buttons == host::kBoxYesNo) return second || !questionAnswer_ ? host::kAnswerNo : host::kAnswerYes;
  return host::kAnswerOk;
}

// The escapes are removed before the conversion, as one between the two bytes of a character would
// break it. Neither 0xFE nor 0xFF is part of a CP932 double-byte character, so testing single
// bytes is enough.
std::string EngineSession::TranscriptUtf8() const {
  std::string plain;
  for (size_t i = 0; i < transcript_.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(transcript_[i]);
    if (c == 0xFF) {
      // A colour byte may follow; any other byte is text in the escape's colour.
      if (i + 1 < transcript_.size() && transcript_[i + 1] >= 1 && transcript_[i + 1] <= 7) ++i;
      continue;
    }
    if (c == 0xFE) continue;
    plain += static_cast<char>(c);
  }
  return host::Cp932ToUtf8(plain);
}

std::string EngineSession::BoxLinesUtf8() const {
  std::string out;
  for (const Box& b : boxes_) {
    std::string text = b.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += "[box] " + host::Cp932ToUtf8(b.caption) + ": " + host::Cp932ToUtf8(text) + "\n";
  }
  return out;
}

// Only bit 1 counts; bit 2 just makes the error box ask about quitting.
int EngineSession::ExitCode() const { return (gFatalExit & 1) ? -1 : 0; }
