// The windows' colours (106): a working copy of the layout records is edited entry by entry with
// three scroll bars and a sample, and copied back on OK. The font of the current window (403).
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "engine/formatter.h"
#include "engine/messages.h"
#include "frontend/dialog_base.h"
#include "frontend/dialogs.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"
#include "platform/gui/device_context.h"
#include "platform/gui/font_dialog.h"
#include "platform/gui/gui_services.h"

namespace {

constexpr int kColourKinds = 15;
constexpr int kEntries = 27;  // a background and a text colour for kinds 0-12, the line numbers
constexpr uint16_t kRed = 100, kGreen = 101, kBlue = 102, kList = 103, kSample = 104;
constexpr int kSampleLines = 5;
constexpr uint8_t kOrderBelowTop = 12;  // the open order of the window below the active one

// 403's dialog: the common font dialog of fixed-pitch faces, centred over the main window.
class TFontDlg : public gui::UChooseFontDialog {
 public:
  TFontDlg(QWidget* parent, const gui::LogicalFont& font) : UChooseFontDialog(parent, font, true, true) {}
  int Execute() {
    CenterOnMainWindow(this);
    return gui::CurrentServices().RunDialog(*this);
  }
};

// Every edit goes through the working copy: Select picks the record and colour slot, the bars
// write into it through Slot(), and PaintSample redraws from it. Leaving the dialog without Ok
// therefore changes no window.
class SetupColorDialog : public TDialog {
 public:
  explicit SetupColorDialog(QWidget* parent) : TDialog(parent, 106, 1056) {
    std::memcpy(layouts_, gWindowLayouts, sizeof layouts_);
    // The second code window has no entries of its own and starts on the code kind's. Kinds above
    // that have none either and start on the command window's.
    kind_ = gCurrentKind == kCode1Kind ? int{kCodeKind} : int{gCurrentKind};
    if (kind_ > kCodeKind) kind_ = kCommandKind;
    // The order of the entries is what Select decodes: background then text for each kind, so
    // entry = kind * 2 + slot, with the line-number colour last.
    for (int k = 0; k <= kCodeKind; ++k) {
      AddChoice(kList, LoadStringText(600 + k));
      AddChoice(kList, LoadStringText(551 + k));
    }
    AddChoice(kList, LoadStringText(564));
    for (uint16_t id : {kRed, kGreen, kBlue}) {
      QScrollBar* bar = Bar(id);
      bar->setRange(0, 255);
      bar->setSingleStep(1);
      bar->setPageStep(16);
    }
    Select(kind_ * 2);
  }

 private:
  QScrollBar* Bar(uint16_t id) const { return qobject_cast<QScrollBar*>(Control(id)); }
  int32_t& Slot() { return layouts_[kind_].colors[slot_]; }

  // Turns a list row into a record and slot: row 7 gives kind 3, slot 1 (its text colour), while
  // the last row, 26, is slot 2 of the code kind instead of kind 13.
  void Select(int entry) {
    kind_ = entry == kEntries - 1 ? kCodeKind : entry / 2;
    slot_ = entry == kEntries - 1 ? 2 : entry % 2;
    if (auto* list = qobject_cast<QListWidget*>(Control(kList)); list && list->currentRow() != entry) {
      QSignalBlocker quiet(list);
      list->setCurrentRow(entry);
    }
    const int32_t colour = Slot();
    for (int i = 0; i < 3; ++i) {
      // The bars are set one at a time. Unblocked, the first change would let Command rebuild the
      // colour from one new and two old bar values and overwrite the slot.
      QSignalBlocker quiet(Bar(kRed + i));
      // Red is the lowest byte: 0x336699 sets the bars to 0x99, 0x66 and 0x33. Command packs them
      // again in the same order.
      Bar(kRed + i)->setValue((colour >> (8 * i)) & 0xFF);
    }
    PaintSample();
  }

  void Command(uint16_t id, gui::ControlEvent event) override {
    if (event != gui::ControlEvent::SelectionChanged) return;
    if (id == kList) {
      int entry = qobject_cast<QListWidget*>(Control(kList))->currentRow();
      // The row is -1 when the list has no current item, which would index outside the records.
      if (entry >= 0) Select(entry);
    } else if (id >= kRed && id <= kBlue) {
      Slot() = Bar(kRed)->value() | Bar(kGreen)->value() << 8 | Bar(kBlue)->value() << 16;
      PaintSample();
    }
  }

  void PaintSample() {
    auto* sample = qobject_cast<QLabel*>(Control(kSample));
    if (!sample) return;
    // A new QImage holds undefined pixels; the caption fill and the background fill below together
    // cover all of it.
    QImage image(sample->size(), QImage::Format_RGB32);
    QPainter p(&image);
    const QPalette palette = sample->palette();
    const QFont fixed = gui::UFont().Font();
    const QString product = gui::FromCp932(LoadStringText(550));
    const int lineHeight = QFontMetrics(fixed).height(), charWidth = QFontMetrics(fixed).horizontalAdvance('0');
    const int caption = lineHeight * 3 / 2;
    p.fillRect(0, 0, image.width(), caption, palette.color(QPalette::Active, QPalette::Highlight));
    p.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    p.drawText(QRect(0, 0, image.width(), caption), Qt::AlignCenter, product);
    p.setFont(fixed);
    const WindowLayout& w = layouts_[kind_];
    p.fillRect(0, caption, image.width(), image.height() - caption, gui::ColorFromRgbWord(w.colors[0]));
    for (int line = 0; line < kSampleLines; ++line) {
      const bool cursor = line == 2;  // the cursor line shows inverted
      // The mask keeps the inverted value within 24 bits, so white 0xFFFFFF becomes 0 and black
      // becomes 0xFFFFFF.
      auto colour = [cursor](int32_t c) { return gui::ColorFromRgbWord(cursor ? ~c & 0xFFFFFF : c); };
      const int y = caption + line * lineHeight;
      p.fillRect(0, y, image.width(), lineHeight, colour(w.colors[0]));
      int x = 0;
      if (kind_ == kCodeKind) {
        char number[8];
        // Four digits and the bar make five characters, the width by which the text is then
        // shifted right.
        FormatToBuffer(number, sizeof number, "%04d|", line + 1);
        p.setPen(colour(w.colors[2]));
        p.drawText(QRect(0, y, 5 * charWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, number);
        x = 5 * charWidth;
      }
      p.setPen(colour(w.colors[1]));
      p.drawText(QRect(x + (line + 1) * charWidth, y, image.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, product);
    }
    p.end();
    sample->setPixmap(QPixmap::fromImage(image));
  }

  void Ok() override {
    if (kind_ == kCodeKind) {
      std::memcpy(layouts_[kCode1Kind].colors, layouts_[kCodeKind].colors, sizeof layouts_[kCodeKind].colors);
      layouts_[kHistoryKind].colors[2] = layouts_[kCommandKind].colors[2] = layouts_[kCodeKind].colors[2];
    }
    // The shared records are replaced before any TakeColours call, so the windows are told only
    // once the new colours are in place.
    std::memcpy(gWindowLayouts, layouts_, sizeof layouts_);
    done(1);
    if (TOVWindow* w = gWindowTable[kind_]) w->TakeColours();
    if (kind_ == kCodeKind)
      for (int k : {kCode1Kind, kCommandKind})
        if (TOVWindow* w = gWindowTable[k]) w->TakeColours();
  }

  WindowLayout layouts_[kColourKinds];
  int kind_ = 0, slot_ = 0;
};

}  // namespace

void RunColourDialog(QWidget* parent) { SetupColorDialog(parent).Execute(); }

void RunFontDialog(QWidget* parent) {
  // A kind beyond the table yields no window. For the inspect kind, the last window of a non-empty
  // chain takes the place of the table's entry.
  TOVWindow* window = gCurrentKind < kDebuggerWindowKinds ? gWindowTable[gCurrentKind] : nullptr;
  if (gCurrentKind == kInspectKind && !gInspectChain.empty()) window = gInspectChain.back();
  if (!window) return;
  TFontDlg dialog(parent, window->Font().Logical());
  if (dialog.Execute() != QDialog::Accepted) return;
  window->SetFont(dialog.Chosen());
  const int kind = window->Kind();
  if (kind != kMemoKind && kind < kCommandKind) return;
  // The memo and the terminal windows take their new look as they are activated again: the
  // window next below them in the order comes up first.
  TOVWindow* below = gWindowTable[kCode1Kind];
  // The first window holding that open order wins; without one, the second code window stays the
  // choice, and it may be null.
  for (int k = 0; k <= kCodeKind; ++k)
    if (gWindowTable[k] && gWindowLayouts[k].openOrder == kOrderBelowTop) {
      below = gWindowTable[k];
      break;
    }
  // The order matters: activating the other window first makes the final activation of the changed
  // window a real change, and leaves that window in front.
  for (TOVWindow* w : {below, window})
    if (w) {
      w->raise();
      w->Client()->setActiveSubWindow(w);
    }
  window->SetMouseState(kMouseIdle);
}
