// The frame's status bar: the program-counter pane and the message pane, whose colours tell the
// kind of message (white on red an error, blue on yellow a warning).
#pragma once
#include <QStatusBar>
#include <QString>
#include <QWidget>

class TOVStatusBar;

// Status-message modes.
enum : int { kStatusNormal = 0, kStatusError = 1, kStatusWarning = 2 };

// A text pane of the status bar.
class TOVText : public QWidget {
 public:
  // chars: the width the pane asks for, in characters of the bar's font; recessed: a sunken frame;
  // tinted: the pane takes the bar's message colours.
  TOVText(TOVStatusBar* bar, int id, int chars, bool recessed, bool tinted);
  int Id() const { return id_; }
  void SetText(const QString& text);
  const QString& Text() const { return text_; }
  // The colours the pane paints with now.
  QColor TextColor() const;
  QColor BackColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TOVStatusBar* bar_;
  int id_;
  int chars_;
  bool recessed_;
  bool tinted_;
  QString text_;
};

class TOVStatusBar : public QStatusBar {
 public:
  explicit TOVStatusBar(QWidget* parent);
  ~TOVStatusBar() override;
  // text CP932; mode: kStatusNormal (hints), kStatusError or kStatusWarning.
  void SetStatusText(const char* cp932, int mode);
  QString StatusText() const { return message_->Text(); }
  int Mode() const { return mode_; }
  void SetProgramCounterText(const char* text);
  QString ProgramCounterText() const { return pc_->Text(); }
  TOVText* MessagePane() const { return message_; }
  TOVText* ProgramCounterPane() const { return pc_; }

 private:
  int mode_ = kStatusNormal;
  TOVText* pc_;
  TOVText* message_;
};

extern TOVStatusBar* gStatusBar;
