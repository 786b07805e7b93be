// The entry dialogs: each reads what the user typed, hands it to the engine or to its view, and
// stays open when that fails (the engine or the view has reported why).
#include <QComboBox>
#include <QLineEdit>
#include <cstring>

#include "codeview/code_view.h"
#include "debuginfo/store/symbol_store.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/gui_commands.h"
#include "engine/host_services.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "frontend/dialog_base.h"
#include "frontend/dialogs.h"
#include "frontend/history_window.h"
#include "frontend/inspect_window.h"
#include "frontend/memory_window.h"
#include "platform/gui/gui_services.h"

namespace {

// The entry field in most of these templates. Dialogs 114 and 115 differ: there 100 is a caption
// and 101 takes the entry.
constexpr uint16_t kField = 100;
constexpr int kBreakTextSize = 128;  // 127 bytes go to the engine

// 101: the Inspect view's shown range.
class InsRngDialog : public TDialog {
 public:
  explicit InsRngDialog(TInsWindow* view) : TDialog(view, 101, 1031), view_(view) {
    LoadHistory(kField, gComboHistories[kRangeHistory]);
  }

 private:
  void Ok() override {
    // The history is updated before the range is tried, so a refused entry is still in the list to
    // be corrected.
    std::string text = UpdateComboHistory(kField, gComboHistories[kRangeHistory]);
    if (view_->ApplyRange(text.c_str())) done(1);
  }
  TInsWindow* view_;
};

// 102: a new value for the Inspect view's cursor element.
class InsChgDialog : public TDialog {
 public:
  explicit InsChgDialog(TInsWindow* view) : TDialog(view, 102, 1024), view_(view) {
    LoadHistory(kField, gComboHistories[kChangeHistory]);
  }

 private:
  void Ok() override {
    std::string text = UpdateComboHistory(kField, gComboHistories[kChangeHistory]);
    if (view_->AssignValue(text.c_str())) done(1);
  }
  TInsWindow* view_;
};

// 103: the Memory view's address and units per line.
class MemAdrDialog : public TDialog {
 public:
  explicit MemAdrDialog(TMemoryWindow* view) : TDialog(view, 103, 1066), view_(view) {
    LoadHistory(kField, view->AddressHistory());
    char units[16];
    FormatToBuffer(units, sizeof units, "%d", static_cast<int>(view->Dump().units));
    SetControlText(101, units);
  }

 private:
  void Ok() override {
    // The two fields are joined into one command: address 1000 and units 16 give "1000,16". When
    // the engine accepts it, the values are in gRequestArg1 and gRequestArg2, and a refusal by
    // either the engine or the view leaves the dialog open.
    std::string text = UpdateComboHistory(kField, view_->AddressHistory()) + "," + FieldText(101);
    char line[kComboTextSize + 1];
    CopyWholeCharacters(line, sizeof line, text.c_str());
    if (ExecuteGuiCommand(line, GOP_ADDRESS_COUNT) != 0) return;
    if (view_->SetAddress(static_cast<uint32_t>(gRequestArg1), static_cast<uint32_t>(gRequestArg2))) done(1);
  }
  TMemoryWindow* view_;
};

// 104: data written at an address; the dialog stays open on the next unit.
class MemEnterDialog : public TDialog {
 public:
  explicit MemEnterDialog(TMemoryWindow* view) : TDialog(view, 104, 1027), view_(view) {
    LoadHistory(kAddress, view->AddressHistory());
    LoadHistory(kData, view->DataHistory());
    // These two hold what the dialog itself put into the fields, so that Ok can tell typed text
    // from offered text.
    shownAddress_ = view->AddressHistory().current;
    shownData_ = view->DataHistory().current;
    // The address offered is the cursor's: what the user types is the data.
    Combo(kData)->setFocus();
  }
  // True once any unit was written, even if the dialog was then cancelled. Ok never calls done
  // here, so the dialog always ends through Cancel and the result of Execute says nothing about
  // writes.
  bool Written() const { return written_; }

 private:
  static constexpr uint16_t kAddress = 100, kData = 102;
  void Ok() override {
    std::string address = FieldText(kAddress), data = FieldText(kData);
    // Only text the user changed goes into the histories. After a write the fields show the next
    // unit, and pressing OK on them unchanged must not add an entry for each step. A change in one
    // field stores both.
    if (address != shownAddress_ || data != shownData_) {
      address = UpdateComboHistory(kAddress, view_->AddressHistory());
      data = UpdateComboHistory(kData, view_->DataHistory());
    }
    if (ExecuteGuiCommand(address.c_str(), GOP_ADDRESS_COUNT) != 0) return;
    std::string nextAddress, nextData;
    // On failure the fields and the remembered texts stay as they are, so the user can correct the
    // data and press OK again.
    if (view_->WriteData(static_cast<uint32_t>(gRequestArg1), data.c_str(), &nextAddress, &nextData) != 0) return;
    written_ = true;
    SetControlText(kAddress, nextAddress.c_str());
    SetControlText(kData, nextData.c_str());
    // Takes the highlight off the address; the data is then focused and selected whole, so the
    // next value typed replaces it.
    if (QLineEdit* edit = Combo(kAddress)->lineEdit()) edit->setSelection(0, 0);
    Combo(kData)->setFocus();
    if (QLineEdit* edit = Combo(kData)->lineEdit()) edit->selectAll();
    shownAddress_ = nextAddress;
    shownData_ = nextData;
  }
  TMemoryWindow* view_;
  std::string shownAddress_, shownData_;
  bool written_ = false;
};

// 116: a new breakpoint with its pass count and command.
class BreakPointDialog : public TDialog {
 public:
  explicit BreakPointDialog(QWidget* parent) : TDialog(parent, 116, 1051) {
    LoadHistory(kField, gComboHistories[kBreakHistory]);
    SetControlText(kPass, "1");
    // The TDialog constructor has already limited every field to the short combo length; this
    // widens the command field alone.
    if (auto* command = qobject_cast<QLineEdit*>(Control(102))) command->setMaxLength(kBreakTextSize - 1);
  }

 private:
  static constexpr uint16_t kPass = 101;
  void Ok() override {
    // Builds "address,pass" and adds ",command" only when there is one: main, 1 and no command
    // give "main,1". The command comes last, so the cut to 127 bytes below can only shorten the
    // command. Address and pass count take at most 29 bytes each and the commas two, which leaves
    // at least 67 bytes for it.
    std::string text = UpdateComboHistory(kField, gComboHistories[kBreakHistory]) + "," + FieldText(kPass);
    std::string command = FieldText(102, kBreakTextSize);
    if (!command.empty()) text += "," + command;
    char line[kBreakTextSize];
    CopyWholeCharacters(line, sizeof line, text.c_str());
    if (ExecuteGuiCommand(line, GOP_BREAK_POINT) == 0) return done(1);
    // The command text is taken as it is: bad data is the pass count, any other refusal the address.
    SelectControlText(gStatusCode == MSG_DATA_ERROR + 1 ? kPass : kField);
  }
};

// 118: the History view's frame to jump to, a decimal number.
class HistFadrDialog : public TDialog {
 public:
  HistFadrDialog(QWidget* parent, uint32_t* frame) : TDialog(parent, 118, 1070), frame_(frame) {}

 private:
  void Ok() override {
    std::string field = FieldText(kField);
    // An empty field is ignored and the dialog stays open.
    if (field.empty()) return;
    // GOP_ADDRESS_COUNT reads an address and a count, so a dummy address 0 goes in front and the
    // frame number arrives as the count: 25 is sent as "0,25" and comes back in gRequestArg2. The
    // caller's frame is written only after the engine accepts it.
    std::string text = "0," + field;
    if (ExecuteGuiCommand(text.c_str(), GOP_ADDRESS_COUNT) != 0) return;
    *frame_ = static_cast<uint32_t>(gRequestArg2);
    done(1);
  }
  uint32_t* frame_;
};

// 114: a line of the shown file, or an address in disassembly.
class CodeLineDialog : public TDialog {
 public:
  explicit CodeLineDialog(QWidget* parent)
      : TDialog(parent, 114, gCodeViewMode == kCodeViewSource ? 1063 : 1000) {
    bool source = gCodeViewMode == kCodeViewSource;
    SetControlText(100, LoadStringText(source ? 1012 : 1013));
    setWindowTitle(gui::FromCp932(LoadStringText(source ? 1014 : 1015)));
  }

 private:
  void Ok() override {
    std::string text = FieldText(101);
    // An empty field sends no command but still closes the dialog with 1, so the caller sees it as
    // OK.
    if (text.empty() || ExecuteGuiCommand(text.c_str(), GOP_GO_TO) == 0) done(1);
  }
};

// 115: an expression to inspect or watch.
class InsWatchString : public TDialog {
 public:
  InsWatchString(QWidget* parent, bool inspect, char* text, size_t size)
      : TDialog(parent, 115, inspect ? 1003 : 1006), text_(text), size_(size) {
    // The buffer starts out empty, so the caller never reads old text. With size 0 there is no
    // byte to write.
    if (size_) text_[0] = 0;
    SetControlText(100, LoadStringText(inspect ? 1010 : 1011));
    setWindowTitle(gui::FromCp932(LoadStringText(inspect ? 1008 : 1009)));
    LoadHistory(101, gComboHistories[kExpressionHistory]);
  }

 private:
  void Ok() override {
    std::string text = UpdateComboHistory(101, gComboHistories[kExpressionHistory]);
    CopyWholeCharacters(text_, size_, text.c_str());
    done(1);
  }
  // Esc and the close box arrive here too, because TDialog's reject calls Cancel.
  void Cancel() override {
    if (size_) text_[0] = 0;
    done(0);
  }
  char* text_;
  size_t size_;
};

// 107: the text to find in a window, and the direction.
class FindDialog : public TDialog {
 public:
  FindDialog(TOVWindow* window, char* text) : TDialog(window, 107, 1076), window_(window), text_(text) {
    text_[0] = 0;
    // Bit 0 means search down and bit 15 means that up is not allowed. With 0x8001, Up is disabled
    // and Down is checked; with 0, both are enabled and Up is checked.
    uint16_t direction = window->FindDirection();
    EnableControl(kUp, (direction & kForwardOnly) == 0);
    SetCheck(kDown, direction & 1);
    SetCheck(kUp, !(direction & 1));
    // Keeps bit 15 and clears bit 0, so 0x8001 becomes 0x8000; Ok sets bit 0 again from the Down
    // button.
    window->SetFindDirection(direction & kForwardOnly);
    LoadHistory(kField, gComboHistories[kFindHistory]);
  }

 private:
  static constexpr uint16_t kUp = 102, kDown = 103, kForwardOnly = 0x8000;
  // Handles the two buttons as a pair: the clicked one is set even if it was set before, and the
  // other is cleared, so one of them is always checked.
  void Command(uint16_t id, gui::ControlEvent event) override {
    if (event != gui::ControlEvent::Clicked || (id != kUp && id != kDown)) return;
    SetCheck(id, true);
    SetCheck(id == kUp ? kDown : kUp, false);
  }
  void Ok() override {
    std::string text = UpdateComboHistory(kField, gComboHistories[kFindHistory]);
    // Nothing to find counts as a cancel: the result is 0 and the caller's buffer stays empty.
    if (text.empty()) return done(0);
    // The hook passes no size, so the caller's buffer must hold kLineSize bytes.
    CopyString(text_, kLineSize, text.c_str());
    uint16_t kept = window_->FindDirection() & kForwardOnly;
    window_->SetFindDirection(kept | (IsChecked(kDown) ? 1 : 0));
    done(1);
  }
  TOVWindow* window_;
  char* text_;
};

// 108: the states of the session.
class TOptDlg : public TDialog {
 public:
  explicit TOptDlg(QWidget* parent) : TDialog(parent, 108, 105) {
    // These three are shown but cannot be changed; case sensitivity is the one setting Ok stores.
    for (uint16_t id : {101, 102, 103}) EnableControl(id, false);
    SetCheck(kCase, gCaseSensitive != 0);
  }

 private:
  static constexpr uint16_t kCase = 105;
  void Ok() override {
    gCaseSensitive = IsChecked(kCase) ? 1 : 0;
    done(1);
  }
};

}  // namespace

void RunOptionDialog(QWidget* parent) { TOptDlg(parent).Execute(); }

bool RunCodeLineDialog(QWidget* parent) { return CodeLineDialog(parent).Execute() == 1; }

// True means only that OK was pressed. The text may still be empty, since Ok accepts an empty
// field.
bool RunExpressionDialog(QWidget* parent, bool inspect, char* text, size_t size) {
  return InsWatchString(parent, inspect, text, size).Execute() == 1;
}

void InstallDialogs(QWidget* mainWindow) {
  SetDialogMainWindow(mainWindow);
  // The hooks cast the view without a check, so each must be called with the window type its
  // dialog expects.
  gWindowHooks.runInspectRangeDialog = [](TOVWindow* view, const char* shown) {
    // Must precede the dialog, whose constructor copies the current text into the field.
    gComboHistories[kRangeHistory].current = shown;
    return InsRngDialog(static_cast<TInsWindow*>(view)).Execute() == 1;
  };
  gWindowHooks.runInspectChangeDialog = [](TOVWindow* view) {
    // The field starts empty, while the list still offers the earlier values.
    gComboHistories[kChangeHistory].current.clear();
    return InsChgDialog(static_cast<TInsWindow*>(view)).Execute() == 1;
  };
  gWindowHooks.runMemoryAddressDialog = [](TOVWindow* view) {
    return MemAdrDialog(static_cast<TMemoryWindow*>(view)).Execute() == 1;
  };
  gWindowHooks.runMemoryEnterDialog = [](TOVWindow* view) {
    MemEnterDialog dialog(static_cast<TMemoryWindow*>(view));
    dialog.Execute();
    return dialog.Written();
  };
  gWindowHooks.runBreakPointDialog = [](TOVWindow* view) { return BreakPointDialog(view).Execute() == 1; };
  gWindowHooks.runHistoryFrameDialog = [](TOVWindow* view, uint32_t* frame) {
    return HistFadrDialog(view, frame).Execute() == 1;
  };
  gWindowHooks.runWatchDialog = [](TOVWindow* view, char* text, int size) {
    return RunExpressionDialog(view, false, text, static_cast<size_t>(size));
  };
  // Watch and Inspect share one dialog and one expression history; the flag changes just the
  // caption, title and help context.
  gWindowHooks.runInspectDialog = [](TOVWindow* view, char* text, int size) {
    return RunExpressionDialog(view, true, text, static_cast<size_t>(size));
  };
  gWindowHooks.runFindDialog = [](TOVWindow* window, char* buffer) { return FindDialog(window, buffer).Execute() == 1; };
}
