/*
 * Draws a two-pane status bar: a sunken program-counter pane of fixed width and a flat message
 * pane that takes the rest. The bar owns the message mode, and the tinted pane asks for it at each
 * paint. Texts arrive in CP932 and are converted before a pane gets them.
 */
#include "frontend/status_bar.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionFrame>

#include "platform/gui/device_context.h"
#include "platform/gui/gui_services.h"

TOVStatusBar* gStatusBar = nullptr;

namespace {

constexpr int kProgramCounterPaneId = 1;
constexpr int kMessagePaneId = 0;
constexpr int kProgramCounterChars = 8;
constexpr int kBorder = 2;

QFont BarFont() {
  gui::UFont font;
  return font.Font();
}

}  // namespace

TOVText::TOVText(TOVStatusBar* bar, int id, int chars, bool recessed, bool tinted)
    : bar_(bar), id_(id), chars_(chars), recessed_(recessed), tinted_(tinted) {
  setFont(BarFont());
  setObjectName(QStringLiteral("pane%1").arg(id));
}

void TOVText::SetText(const QString& text) {
  // An equal text costs no repaint, which matters when the same text is set repeatedly.
  if (text == text_) return;
  text_ = text;
  update();
}

QColor TOVText::TextColor() const {
  if (tinted_ && bar_->Mode() == kStatusError) return QColor(255, 255, 255);
  if (tinted_ && bar_->Mode() == kStatusWarning) return QColor(0, 0, 255);
  return palette().color(QPalette::ButtonText);
}

QColor TOVText::BackColor() const {
  if (tinted_ && bar_->Mode() == kStatusError) return QColor(255, 0, 0);
  if (tinted_ && bar_->Mode() == kStatusWarning) return QColor(255, 255, 0);
  return palette().color(QPalette::Button);
}

QSize TOVText::sizeHint() const {
  QFontMetrics m(font());
  // With digits 7 pixels wide, 8 characters ask for 8 * 7 + 2 * 2 = 60 pixels.
  return {m.horizontalAdvance(QLatin1Char('0')) * chars_ + 2 * kBorder, m.height() + 2 * kBorder};
}

void TOVText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect inner = rect();
  if (recessed_) {
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
    inner = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
  }
  p.fillRect(inner, BackColor());
  // The clip keeps a text that is too long from running over the sunken frame.
  p.setClipRect(inner);
  p.setPen(TextColor());
  p.setFont(font());
  p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text_);
}

TOVStatusBar::TOVStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFont(BarFont());
  pc_ = new TOVText(this, kProgramCounterPaneId, kProgramCounterChars, true, false);
  pc_->setFixedWidth(pc_->sizeHint().width());
  message_ = new TOVText(this, kMessagePaneId, 10, false, true);
  addWidget(pc_);
  addWidget(message_, 1);
  gStatusBar = this;
}

TOVStatusBar::~TOVStatusBar() {
  // An older bar destroyed after a newer one was made must leave the newer pointer alone.
  if (gStatusBar == this) gStatusBar = nullptr;
}

void TOVStatusBar::SetStatusText(const char* cp932, int mode) {
  // Compared before mode_ is overwritten. SetText skips an equal text, so without this flag the
  // same message in a new mode would keep its old colours.
  bool repaint = mode != mode_;
  mode_ = mode;
  message_->SetText(gui::FromCp932(cp932));
  if (repaint) message_->update();
}

void TOVStatusBar::SetProgramCounterText(const char* text) { pc_->SetText(gui::FromCp932(text)); }
