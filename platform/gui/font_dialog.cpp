/*
 * Turns a logical font into selected rows of three lists and turns the current rows back into a
 * logical font. The constructor fills the lists, selects the rows that match the initial font and
 * only then connects the row signals. From there each row change makes ShowSample read the lists
 * through Chosen, so the sample and the result come from the same code.
 */
#include "platform/gui/font_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "platform/gui/gui_services.h"
#include "platform/gui/mdi_frame.h"

namespace gui {
namespace {

struct Style {
  const char* name;
  int32_t weight;
  uint8_t italic;
};
// Chosen indexes this table with the style list's current row, so the rows must be added in this
// order.
const Style kStyles[] = {{"標準", 400, 0}, {"斜体", 400, 1}, {"太字", 700, 0}, {"太字 斜体", 700, 1}};
const int kPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The buddy link lets the caption's & letter move the focus to the list.
QListWidget* AddList(QGridLayout* grid, int column, const char* label) {
  auto* list = new QListWidget;
  auto* caption = new QLabel(QString::fromUtf8(label));
  caption->setBuddy(list);
  grid->addWidget(caption, 0, column);
  grid->addWidget(list, 1, column);
  return list;
}

// Every half-width character of the face has the same width (Qt's own test takes only faces of
// one width for all characters, which leaves out the Japanese ones).
bool IsFixedPitchFace(const QString& family) {
  QFont font(family);
  font.setPixelSize(16);
  const QFontMetrics m(font);
  const int width = m.horizontalAdvance(QLatin1Char('0'));
  for (QChar c : QStringLiteral("iW.m_M"))
    if (m.horizontalAdvance(c) != width) return false;
  // A face that reports zero for every character passes the loop, so the width itself is tested
  // too.
  return width > 0;
}

}  // namespace

UChooseFontDialog::UChooseFontDialog(QWidget* parent, const LogicalFont& initial, bool fixedPitchOnly, bool showHelp)
    : QDialog(parent), initial_(initial) {
  setWindowTitle(QString::fromUtf8("ﾌｫﾝﾄの指定"));
  auto* grid = new QGridLayout(this);
  faces_ = AddList(grid, 0, "フォント名(&F):");
  styles_ = AddList(grid, 1, "スタイル(&Y):");
  sizes_ = AddList(grid, 2, "サイズ(&S):");
  faces_->setObjectName("faces");
  styles_->setObjectName("styles");
  sizes_->setObjectName("sizes");
  faces_->setMinimumWidth(200);
  styles_->setFixedWidth(110);
  sizes_->setFixedWidth(70);

  // The face name may be empty or not installed; QFontInfo gives the family really used, which can
  // be found among the installed ones.
  const QString face = QFontInfo(UFont(initial).Font()).family();
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family) || (fixedPitchOnly && !IsFixedPitchFace(family))) continue;
    faces_->addItem(family);
    if (family == face) faces_->setCurrentRow(faces_->count() - 1);
  }
  if (faces_->currentRow() < 0) faces_->setCurrentRow(0);

  for (const Style& s : kStyles) {
    styles_->addItem(QString::fromUtf8(s.name));
    // Weights fold to two with the same limit as in UFont: 600 selects a 400 row, 900 a 700 row.
    if (s.weight == (initial.weight >= 700 ? 700 : 400) && s.italic == (initial.italic ? 1 : 0))
      styles_->setCurrentRow(styles_->count() - 1);
  }

  // Sizes in points, as the user knows them; the window keeps pixels. A size of the window's
  // own that the list lacks joins it.
  const int pixels = std::abs(initial.height) > 0 ? std::abs(initial.height) : 16;
  // At 96 dpi, 16 pixels give 16 * 72 / 96 = 12 points.
  const int points = static_cast<int>(std::lround(pixels * 72.0 / logicalDpiY()));
  // The set sorts and drops duplicates: 12 is not listed twice, and 13 lands between 12 and 14.
  std::set<int> sizes(std::begin(kPointSizes), std::end(kPointSizes));
  sizes.insert(points);
  for (int size : sizes) {
    sizes_->addItem(QString::number(size));
    if (size == points) sizes_->setCurrentRow(sizes_->count() - 1);
  }

  auto* sampleBox = new QGroupBox(QString::fromUtf8("サンプル"));
  auto* sampleLayout = new QVBoxLayout(sampleBox);
  sample_ = new QLabel(QString::fromUtf8("AaBbYyZz あぁアァ亜宇"));
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setMinimumHeight(60);
  sampleLayout->addWidget(sample_);
  grid->addWidget(sampleBox, 2, 0, 1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
  if (showHelp) buttons->addButton(QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { CommonDialogHelp(this); });
  grid->addWidget(buttons, 1, 3, 2, 1, Qt::AlignTop);

  // Connected after the filling: a row selected earlier would call ShowSample before sample_ is
  // set.
  for (QListWidget* list : {faces_, styles_, sizes_})
    connect(list, &QListWidget::currentRowChanged, this, [this] { ShowSample(); });
  ShowSample();
}

LogicalFont UChooseFontDialog::Chosen() const {
  LogicalFont font;
  font.charSet = initial_.charSet;
  if (QListWidgetItem* face = faces_->currentItem()) font.faceName = ToCp932(face->text());
  // The current row is -1 when nothing is selected; the clamp then takes the first style.
  const Style& style = kStyles[std::max(0, styles_->currentRow())];
  font.weight = style.weight;
  font.italic = style.italic;
  const int points = sizes_->currentItem() ? sizes_->currentItem()->text().toInt() : 12;
  // The reverse of the constructor's conversion: 12 points at 96 dpi give 16 pixels.
  font.height = static_cast<int32_t>(std::lround(points * logicalDpiY() / 72.0));
  return font;
}

void UChooseFontDialog::ShowSample() { sample_->setFont(UFont(Chosen()).Font()); }

}  // namespace gui
