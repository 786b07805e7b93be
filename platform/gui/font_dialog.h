// The common font dialog: a face, a style and a size chosen from lists, with a sample of the
// choice. Its Help button asks the owner's frame (the common dialogs' help).
#pragma once
#include <QDialog>

#include "platform/gui/device_context.h"

class QLabel;
class QListWidget;

namespace gui {

class UChooseFontDialog : public QDialog {
 public:
  // fixedPitchOnly: only faces whose half-width characters share one width are offered.
  UChooseFontDialog(QWidget* parent, const LogicalFont& initial, bool fixedPitchOnly, bool showHelp);
  // The choice (the initial font's character set kept); valid after OK.
  LogicalFont Chosen() const;

 private:
  void ShowSample();

  LogicalFont initial_;
  QListWidget* faces_;
  QListWidget* styles_;
  QListWidget* sizes_;
  QLabel* sample_;
};

}  // namespace gui
