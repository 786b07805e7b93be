// Runs the engine with no window: keys are typed into it, its requests are answered the way
// the front end answers them, and everything it writes to the console and every box it asks
// for is recorded.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/host_services.h"

// Writes the default board's configuration (samples/) into the current directory unless it has
// one.
void ProvideSampleConfig();

// What start-up prints before the first prompt: the program's banner, then the probe's.
constexpr char kStartBanner[] =
    "\nORVENTA-ZO85R-LX  Version 1.00\nCopyright (C) 2026 Orventa Tools\nQMX-2000-LX SIM V1.00 ZO85R\n";

class EngineSession : public host::UserServices {
 public:
  struct Box {
    std::string caption;  // CP932, as the engine gave them
    std::string text;
  };

  // What the session does when the current directory has no QOVNB85EX.CFG: a test (in a
  // directory of its own) gets the default board's one written there; the engine_drive program
  // leaves the user's directory alone.
  enum class MissingConfig { kWriteSample, kLeave };
  // Opens the simulated probe. options: the engine's options, as separate words; a word
  // beginning with "@" names a file whose text is appended, as the front end does.
  explicit EngineSession(const std::vector<std::string>& options = {},
                         MissingConfig missingConfig = MissingConfig::kWriteSample);
  ~EngineSession() override;
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Start-up, up to the first prompt. The banner start-up prints is taken out of the transcript
  // (StartBannerShown tells whether it was there), so that a transcript begins at the prompt.
  void Start();
  bool StartBannerShown() const { return startBannerShown_; }
  // One key, then the engine runs until it waits for a key again.
  void TypeKey(uint8_t character);
  // A key with its key code and modifier bits (Shift 1, Alt 8, Ctrl 16), as the front end
  // leaves them; a code from 0x8000 up is a GUI event.
  void TypeKeyEvent(uint8_t character, uint16_t code, uint16_t modifiers);
  // A key by name: an optional chain of "Shift+", "Ctrl+", "Alt+", then PgDn, PgUp, Ins, Del,
  // Up, Left, Right, Down, Home, End, F1-F10, Esc, Enter, Tab, Backspace, Space or a single
  // character ("Ctrl+Q" is Ctrl with the character 17). False for a name it does not know.
  bool TypeNamedKey(const std::string& name);
  // Each byte as a key, without Enter.
  void TypeText(const std::string& cp932);
  // n ticks of the front end's 55 ms timer: the tick marker moves and the engine is resumed.
  void Tick(int n = 1);
  // The front end's quit event: the engine saves what it keeps and ends.
  void Quit();
  // A key that the front end hands over the next time the engine looks for one while it is
  // busy (status 9): how a user presses Esc during a running macro.
  void TypeKeyWhenBusy(uint8_t character, uint16_t modifiers = 0) { busyKeys_.push_back({character, modifiers, false}); }
  // The same, but only once the target stands halted (a program asking for a key through a
  // system call): a key at a poll of the running target would be taken by that poll.
  void TypeKeyForHaltedTarget(uint8_t character) { busyKeys_.push_back({character, 0, true}); }
  // Types each line (UTF-8) with Enter; returns what the console showed meanwhile (UTF-8).
  std::string TypeLinesUtf8(std::initializer_list<std::string> lines);
  // Each byte as a key, then Enter.
  void TypeLine(const std::string& cp932);
  // Resumes the engine until it waits for a key (or has ended), serving its requests.
  void Pump();
  // How often one Pump resumes a busy engine before it gives the caller its turn.
  void SetResumeBudget(int resumes) { resumeBudget_ = resumes; }

  bool Ended() const { return ended_; }
  // -1 when start-up failed or the engine ended the program after a fatal message, else 0.
  int ExitCode() const;
  const std::string& Transcript() const { return transcript_; }
  void ClearTranscript() { transcript_.clear(); }
  // Forgets all that was recorded (console text, boxes, requests, status texts, list dialogs),
  // so that a session kept for a long run stays flat in memory.
  void ClearRecords();
  const std::vector<Box>& Boxes() const { return boxes_; }
  struct Request {
    uint16_t code;
    intptr_t arg1, arg2, arg3;
  };
  // Every request the engine left for the front end, in order (message boxes included).
  const std::vector<Request>& Requests() const { return requests_; }
  // The selection dialog that the line editor opens for its history list (Shift+F2) and its
  // symbol completion, and the code view's module list: each list it was given, in order. The dialog answers with entry
  // `choice` of the next list; -1 cancels; kDefaultChoice takes the dialog's own first
  // selection (the newest line, the first symbol).
  static constexpr int kDefaultChoice = -2;
  void SetListDialogChoice(int choice) { listChoice_ = choice; }
  const std::vector<std::vector<std::string>>& ListDialogs() const { return listDialogs_; }
  // The answer to the engine's Yes/No questions (Yes unless set), asked through the front end or
  // in a box of their own; each is recorded as a box.
  void SetQuestionAnswer(bool yes) { questionAnswer_ = yes; }
  // Status-bar texts the engine handed over (status code 0x4000, and 0x1000 for the probe
  // library's text), CP932.
  const std::vector<std::string>& StatusTexts() const { return statusTexts_; }
  // Transcript in UTF-8 without attribute escapes; boxes as "[box] caption: text" lines.
  std::string TranscriptUtf8() const;
  std::string BoxLinesUtf8() const;

  // The front end's window sizes: rows of the code and the command window.
  void SetWindowRows(int codeRows, int commandRows);
  // Text of one row of the text page (UTF-8, trailing blanks cut) and the rows of the command
  // region, one line each.
  std::string PageRowUtf8(int row) const;
  std::string CommandWindowUtf8() const;

  int MessageBox(const char* text, const char* caption, unsigned type) override;
  void Beep() override { ++beeps_; }
  int Beeps() const { return beeps_; }
  // The turns a busy engine handed over (status 9): the front end resumes such an engine only
  // at its next tick.
  int BusyYields() const { return busyYields_; }

 private:
  static void Observe(uint8_t c);
  void ServeRequest();
  void ServeListDialog();
  void ServeModuleDialog();

  std::string transcript_;
  std::vector<Box> boxes_;
  std::vector<Request> requests_;
  std::vector<std::vector<std::string>> listDialogs_;
  int listChoice_ = kDefaultChoice;
  std::vector<std::string> statusTexts_;
  struct BusyKey {
    uint8_t character;
    uint16_t modifiers;
    bool waitForHaltedTarget;
  };
  std::vector<BusyKey> busyKeys_;
  bool ended_ = false;
  bool startBannerShown_ = false;
  int resumeBudget_ = 1000000;
  int beeps_ = 0;
  bool questionAnswer_ = true;
  int busyYields_ = 0;
};
