// Device contexts, fonts, brushes and pens over QPainter. A device context draws into a window's
// retained image; Qt shows that image in the window's paint event. Colours are 0x00BBGGRR, as
// the project file keeps them. Text is CP932, drawn cell by cell so that a half-width character
// takes one cell and a double-byte character two.
#pragma once
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QPainter>
#include <cstdint>
#include <memory>
#include <string>

namespace gui {

class CellGlyphs;

QColor ColorFromRgbWord(int32_t bgr);
int32_t RgbWordFromColor(const QColor& color);

// The logical font of a window: what the project file keeps of it.
struct LogicalFont {
  int32_t height = 16, width = 0, weight = 400;
  uint8_t italic = 0, charSet = 128;
  std::string faceName;  // CP932; empty for the default Japanese fixed-pitch face
};

// A fixed-pitch font; one half-width cell is one column.
class UFont {
 public:
  explicit UFont(const LogicalFont& logical = LogicalFont());
  const QFont& Font() const { return font_; }
  int LineHeight() const { return lineHeight_; }
  int CharWidth() const { return charWidth_; }
  int Ascent() const { return ascent_; }
  const LogicalFont& Logical() const { return logical_; }
  // The font's characters shaped once, for every later drawing of them.
  CellGlyphs& Glyphs() const { return *glyphs_; }

 private:
  LogicalFont logical_;
  QFont font_;
  std::shared_ptr<CellGlyphs> glyphs_;
  int lineHeight_ = 16, charWidth_ = 8, ascent_ = 12;
};

struct UBrush {
  explicit UBrush(int32_t bgr) : color(ColorFromRgbWord(bgr)) {}
  QColor color;
};
struct UPen {
  explicit UPen(int32_t bgr) : color(ColorFromRgbWord(bgr)) {}  // solid, width 1
  QColor color;
};

class UDC {
 public:
  explicit UDC(QImage& target);
  void SelectFont(const UFont& font) { font_ = &font; painter_.setFont(font.Font()); }
  void SetTextColor(int32_t bgr) { text_ = ColorFromRgbWord(bgr); }
  void SetBkColor(int32_t bgr) { back_ = ColorFromRgbWord(bgr); }
  void FillRect(const QRect& r, const UBrush& brush) { painter_.fillRect(r, brush.color); }
  void Line(int x1, int y1, int x2, int y2, const UPen& pen);
  // count bytes of CP932 text from cell column x (pixels) and row top y, every cell filled with
  // the background first. Returns the number of cells drawn.
  int TextCells(int x, int y, const char* text, int count);

 private:
  QPainter painter_;
  const UFont* font_ = nullptr;
  QColor text_ = Qt::black, back_ = Qt::white;
  QList<quint32> batchGlyphs_;
  QList<QPointF> batchPositions_;
};

// A device context over a window's retained image.
using UClientDC = UDC;

}  // namespace gui
