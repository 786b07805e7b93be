// The pickers the engine asks for: the module list and the command history or symbol
// completion list. The engine left its entries (or hands them over one resume at a time) and
// waits for the choice.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QListWidget>
#include <cstring>

#include "debuginfo/store/source_files.h"
#include "debuginfo/navigation/source_navigation.h"
#include "engine/coroutine.h"
#include "engine/engine_state.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "engine/text_routines.h"
#include "frontend/dialog_base.h"
#include "frontend/dialogs.h"
#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_child.h"

namespace {

// Shows the engine's pending request as a list and puts the user's choice back where the engine
// reads it. Each dialog takes its input from the gRequestArg globals while it is constructed, so
// these must be set before the Run functions are called. A double click or OK ends in Ok(), which
// stores the answer: a row number in gModuleDialogAnswer, or text in the buffer that gRequestArg3
// points to.
constexpr uint16_t kList = 100;
constexpr int kAnswerSize = 1024;

QListWidget* List(const gui::UDialog& d) { return qobject_cast<QListWidget*>(d.Control(kList)); }

// 105: the modules by file name.
class ModuleDialog : public TDialog {
 public:
  explicit ModuleDialog(QWidget* parent) : TDialog(parent, 105, 1073) {
    int count = static_cast<int>(gRequestArg1 & 0xFFFF);
    // Row i shows modules[positions[i]], so the answer is an index into positions, not a module
    // number.
    const auto* positions = reinterpret_cast<const uint16_t*>(gRequestArg2);
    const auto* modules = reinterpret_cast<const uint16_t*>(gRequestArg3);
    QListWidget* list = List(*this);
    for (int i = 0; positions && modules && i < count; ++i) {
      char name[kPathSize];
      GetModuleFileText(modules[positions[i]], name, sizeof name);
      list->addItem(gui::FromCp932(name));
    }
    // gModuleDialogAnswer brings in the row to preselect, so it is read before the reset; it then
    // stays -1 unless Ok() stores a row.
    list->setCurrentRow(gModuleDialogAnswer);
    gModuleDialogAnswer = -1;
  }

 private:
  void Command(uint16_t id, gui::ControlEvent event) override {
    if (id == kList && event == gui::ControlEvent::DoubleClicked) Ok();
  }
  void Ok() override {
    gModuleDialogAnswer = static_cast<int16_t>(List(*this)->currentRow());
    done(1);
  }
};

// 113: the command history ("%3d: text") or the symbols that complete a word.
class HistSymExtDialog : public TDialog {
 public:
  explicit HistSymExtDialog(QWidget* parent)
      : TDialog(parent, 113, gRequestArg1 ? 1009 : 1012),
        history_(gRequestArg1 != 0),
        answer_(reinterpret_cast<char*>(gRequestArg3)) {
    setWindowTitle(gui::FromCp932(LoadStringText(history_ ? 1019 : 1020)));
    QListWidget* list = List(*this);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    int count = static_cast<int>(gRequestArg2);
    for (int i = 0; answer_ && i < count; ++i) {
      // Each resume has the engine put one entry into the same buffer, so it must be copied into
      // the list before the next pass.
      EnterConsole();
      answer_[kAnswerSize - 1] = 0;
      char entry[kAnswerSize + 16];
      // Numbers count down to 1: three entries are labelled 3, 2, 1.
      if (history_) FormatToBuffer(entry, sizeof entry, "%3d: %s", count - i, answer_);
      else CopyString(entry, sizeof entry, answer_);
      AddChoice(kList, entry);
    }
    if (list->count()) list->setCurrentRow(history_ ? list->count() - 1 : 0);
  }

 private:
  void Command(uint16_t id, gui::ControlEvent event) override {
    if (id == kList && event == gui::ControlEvent::DoubleClicked) Ok();
  }
  void Ok() override {
    char chosen[kAnswerSize + 16] = {};
    GetSelectedChoice(kList, chosen, sizeof chosen);
    if (!answer_ || !chosen[0]) return Cancel();
    const char* text = chosen;
    // Drops the five-character number prefix, so "  7: run" gives "run"; the minimum keeps the
    // pointer within a shorter string.
    if (history_) text += std::min<size_t>(5, std::strlen(chosen));
    CopyWholeCharacters(answer_, kAnswerSize, text);
    done(1);
  }
  void Cancel() override {
    // The buffer may still hold the last entry listed, so the cleared argument is what marks a
    // cancel.
    gRequestArg3 = 0;
    done(0);
  }
  bool history_;
  char* answer_;
};

uint16_t HeldModifiers() {
  Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  return static_cast<uint16_t>(((held & Qt::ShiftModifier) ? gui::kModShift : 0) |
                               ((held & Qt::AltModifier) ? gui::kModAlt : 0) |
                               ((held & Qt::ControlModifier) ? gui::kModCtrl : 0));
}

}  // namespace

void RunModuleDialog(QWidget* parent) { ModuleDialog(parent).Execute(); }

void RunHistoryDialog(QWidget* parent) {
  HistSymExtDialog(parent).Execute();
  // Keys may have been pressed or released while the dialog was open, so the modifiers are read
  // afresh.
  gKeyModifiers = HeldModifiers();
}
