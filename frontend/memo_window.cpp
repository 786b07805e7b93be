/*
 * Provides the memo window, a text editor on the file Memo.OV that also answers the debugger's
 * run, search and window-switching keys. TEditMemo claims keys in EvWantsKey and acts on them in
 * EvKeyDown, calling back into its TMemoWindow for switching, popups and the look. The window in
 * turn routes its menu commands to the editor, so key and menu searches run the same code. Search
 * text comes from the global find history, while the direction is kept in the editor. Changed text
 * is saved on close, on F3 or through SaveMemo.
 */
#include "frontend/memo_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "engine/messages.h"
#include "frontend/frame.h"
#include "frontend/code_windows.h"
#include "frontend/combo_history.h"
#include "frontend/main_window.h"
#include "platform/gui/gui_services.h"

namespace {

constexpr char kMemoFile[] = "Memo.OV";
constexpr uint16_t kCmdPaste = 409, kCmdCopy = 410, kCmdFind = 482, kCmdFindAgain = 483;
constexpr uint16_t kActionStep = 1, kActionTrace = 2, kActionGo = 3, kActionBreak = 4;
constexpr uint16_t kSwitchState = gui::kModCtrl | gui::kModAlt;  // the window took a switch key
constexpr int kStrSearchNotFound = 1;  // status text 1 of class 1

// Ctrl together with Alt is excluded because that pair is kSwitchState, the mark of a window
// switch.
bool IsCtrlLetter(int key, uint16_t modifiers) {
  return (modifiers & gui::kModCtrl) && !(modifiers & gui::kModAlt) && key >= Qt::Key_A && key <= Qt::Key_Z;
}

// The keys the memo answers itself, as WordStar users know them.
constexpr int kCtrlLetters[] = {Qt::Key_B, Qt::Key_O, Qt::Key_Q, Qt::Key_E, Qt::Key_X, Qt::Key_S,
                                Qt::Key_D, Qt::Key_R, Qt::Key_C, Qt::Key_F, Qt::Key_L};
// These are claimed whatever the modifiers, so Ctrl+F4 and Alt+F10 need no entries of their own.
// Each key here needs a case in TEditMemo::EvKeyDown.
constexpr int kOwnKeys[] = {Qt::Key_Home, Qt::Key_Clear, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4,
                            Qt::Key_F5, Qt::Key_F8, Qt::Key_F10, Qt::Key_Escape};

}  // namespace

// ---- TEditMemo ----

TEditMemo::TEditMemo(TMemoWindow* window, const char* fileName) : UEditFile(nullptr, fileName), window_(window) {
  setObjectName("EditMemo");
  if (!HasFile()) setEnabled(false);  // nothing typed could be kept
}

// Decides which keys the memo claims from the text control. A Ctrl letter outside kCtrlLetters,
// such as Ctrl+V, is not claimed; that list has to match the cases of CharacterKey.
bool TEditMemo::EvWantsKey(int key, uint16_t modifiers) {
  if ((modifiers & kSwitchState) == kSwitchState) return true;
  if (IsCtrlLetter(key, modifiers)) return std::find(std::begin(kCtrlLetters), std::end(kCtrlLetters), key) != std::end(kCtrlLetters);
  // Ctrl must be the only modifier. These keys have no case in EvKeyDown; they are claimed for the
  // sake of the TOVWindow call at its start.
  if (modifiers == gui::kModCtrl && (key == Qt::Key_Tab || (key >= '0' && key <= '3'))) return true;
  return std::find(std::begin(kOwnKeys), std::end(kOwnKeys), key) != std::end(kOwnKeys);
}

bool TEditMemo::EvKeyDown(int key, uint16_t modifiers, const QString& text) {
  const bool ctrl = (modifiers & gui::kModCtrl) != 0;
  if (ctrl) {
    // The base window sees every Ctrl key first. If its modifier state then reads kSwitchState,
    // the key was spent on a window switch and must not also act on the text.
    window_->TOVWindow::EvKeyDown(key, modifiers, text);
    if (window_->KeyModifiers() == kSwitchState) return true;
  }
  switch (key) {
    case Qt::Key_Home:
    case Qt::Key_Clear:
      // Returns to the code window the engine draws into; without one the key is still consumed.
      if (gActiveMainWindow) ActivateWindowKind(gActiveMainWindow->Kind());
      return true;
    case Qt::Key_F1: ToggleMaximizeCurrent(); return true;
    case Qt::Key_F2: CycleWindowKind(ctrl ? 1 : 0); return true;
    case Qt::Key_F3: Save(); return true;
    case Qt::Key_F4:
      if (ctrl) FindAgain();
      else Find();
      return true;
    case Qt::Key_F5: PostInterpreterAction(kActionGo); return true;
    case Qt::Key_F8: PostInterpreterAction(kActionTrace); return true;
    case Qt::Key_F10:
      if (modifiers & gui::kModAlt) {
        if (QMenu* popup = window_->ObjectPopup()) window_->TrackPopupMenu(popup, QPoint(0, 0));
      } else {
        PostInterpreterAction(kActionStep);
      }
      return true;
    case Qt::Key_Escape:
      PostInterpreterAction(kActionBreak);
      return false;  // the control has its own use for it
    default: break;
  }
  // A key that is neither listed above nor a handled Ctrl letter is reported as not taken.
  return IsCtrlLetter(key, modifiers) && CharacterKey(key);
}

bool TEditMemo::CharacterKey(int key) {
  switch (key) {
    case Qt::Key_B: CycleWindowKind(1); return true;
    case Qt::Key_O: CycleWindowKind(0); return true;
    // Taken without any action.
    case Qt::Key_Q: return true;
    case Qt::Key_E: CaretUp(1); return true;
    case Qt::Key_X: CaretDown(1); return true;
    case Qt::Key_S: CaretLeft(); return true;
    case Qt::Key_D: CaretRight(); return true;
    case Qt::Key_R: {
      int page = PageLines();
      // Caret and view move by the same number of lines. At the start of the text both stop:
      // CaretUp at the first block, and setValue at the scroll bar's minimum.
      CaretUp(page);
      verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
      return true;
    }
    case Qt::Key_C: {
      int page = PageLines();
      CaretDown(page);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
      return true;
    }
    case Qt::Key_F: Find(); return true;
    case Qt::Key_L: FindAgain(); return true;
    default: return false;
  }
}

// One line less than fits, so that a line of the old page stays in sight: a viewport 400 high with
// a spacing of 16 gives 25 - 1 = 24. The lower limits prevent a division by zero and a page of no
// lines in a tiny window.
int TEditMemo::PageLines() const {
  int lineHeight = std::max(1, fontMetrics().lineSpacing());
  return std::max(1, viewport()->height() / lineHeight - 1);
}

// Moves by text blocks, keeping the column where the target line is long enough. block.length()
// counts the block's end mark, so from column 10 onto "abc" the caret lands at min(10, 4 - 1) = 3,
// behind the c. The column is taken afresh at each call, and setPosition drops a selection.
void TEditMemo::CaretUp(int lines) {
  QTextCursor c = textCursor();
  int column = c.positionInBlock();
  QTextBlock block = c.block();
  for (int i = 0; i < lines && block.previous().isValid(); ++i) block = block.previous();
  c.setPosition(block.position() + std::min(column, block.length() - 1));
  setTextCursor(c);
}

void TEditMemo::CaretDown(int lines) {
  QTextCursor c = textCursor();
  int column = c.positionInBlock();
  QTextBlock block = c.block();
  for (int i = 0; i < lines && block.next().isValid(); ++i) block = block.next();
  c.setPosition(block.position() + std::min(column, block.length() - 1));
  setTextCursor(c);
}

void TEditMemo::CaretLeft() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::PreviousCharacter);
  setTextCursor(c);
}

void TEditMemo::CaretRight() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::NextCharacter);
  setTextCursor(c);
}

// A cancelled dialog, or no installed dialog hook, leaves the direction as it was and searches
// nothing. Otherwise only the kSearchForward bit of searchFlags_ is replaced before the search
// runs.
void TEditMemo::Find() {
  char buffer[1024] = {};
  if (!gWindowHooks.runFindDialog || !gWindowHooks.runFindDialog(window_, buffer)) return;
  searchFlags_ = static_cast<uint16_t>((searchFlags_ & ~kSearchForward) | (window_->FindForward() ? kSearchForward : 0));
  FindAgain();
}

void TEditMemo::FindAgain() {
  const std::string& text = gComboHistories[kFindHistory].current;
  if (text.empty()) return;
  // The second argument asks for a backward search, hence the inverted test of the forward bit.
  if (!Search(text, (searchFlags_ & kSearchForward) == 0)) ReportStatus(kStrSearchNotFound, 1);
}

void TEditMemo::EvSetFocus() {
  window_->ApplyLayoutLook();
}

void TEditMemo::EvRButtonDown(QPoint p) {
  if (QMenu* popup = window_->ObjectPopup()) window_->TrackPopupMenu(popup, p);
}

// ---- TMemoWindow ----

TMemoWindow::TMemoWindow(gui::UMDIClient* client, uint16_t kind, const char* title)
    : TOVWindow(client, kind, title), editor_(new TEditMemo(this, kMemoFile)) {
  setObjectName("MemoWindow");
  // editor_ was created with a pointer to this window while the window was still being
  // constructed; its constructor may store that pointer but must not call through it.
  SetClientControl(editor_);
  ApplyLayoutLook();
  Commands().On(kCmdPaste, [this] { editor_->paste(); },
                [](gui::CommandEnabler& ce) { ce.Enable(!QGuiApplication::clipboard()->text().isEmpty()); });
  Commands().On(kCmdCopy, [this] { editor_->copy(); });
  Commands().On(kCmdFind, [this] { editor_->Find(); });
  Commands().On(kCmdFindAgain, [this] { editor_->FindAgain(); }, [](gui::CommandEnabler& ce) { ce.Enable(HasSearchText()); });
}

// True when there is nothing to save, or no file to save to; otherwise the result of Save. The
// order of the tests keeps Save from running on an unchanged text.
bool TMemoWindow::SaveIfModified() { return !editor_->IsModified() || !editor_->HasFile() || editor_->Save(); }

bool TMemoWindow::EvClose() {
  // Saves without asking; whether the window closes is left to the base class.
  SaveIfModified();
  return TOVWindow::EvClose();
}

void TMemoWindow::EvActivate(bool active) {
  // A running target is stopped before the base class carries out the switch. The focus goes to
  // the editor last, so that typing reaches the text and not the window around it.
  if (active) ForceBreakTarget(true);
  TOVWindow::EvActivate(active);
  if (active) editor_->setFocus();
}

void TMemoWindow::SetFont(const gui::LogicalFont& font) {
  // The base class has to take the font first, since ApplyLayoutLook reads it back through Font().
  TOVWindow::SetFont(font);
  ApplyLayoutLook();
}

// Layout colour 0 is the background and colour 1 the text. It also runs whenever the editor gains
// the focus, which picks up layout changes made in the meantime.
void TMemoWindow::ApplyLayoutLook() {
  editor_->setFont(Font().Font());
  QPalette palette = editor_->palette();
  palette.setColor(QPalette::Base, gui::ColorFromRgbWord(Layout().colors[0]));
  palette.setColor(QPalette::Text, gui::ColorFromRgbWord(Layout().colors[1]));
  editor_->setPalette(palette);
}

void SaveMemo() {
  // The cast yields nullptr for an empty table entry, so the call does nothing while no memo
  // window exists.
  if (auto* memo = dynamic_cast<TMemoWindow*>(gWindowTable[kMemoKind])) memo->SaveIfModified();
}

void InstallMemoWindow() {
  gWindowFactories[kMemoKind] = [](gui::UMDIClient* c, uint16_t k, const char* t) -> TOVWindow* { return new TMemoWindow(c, k, t); };
}
