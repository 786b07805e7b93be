#include "platform/gui/device_context.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>
#include <unordered_map>
#include <vector>

#include "platform/gui/gui_services.h"

namespace gui {
namespace {

// A double-byte lead byte of CP932.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The Unicode form of one CP932 character.
QString Unicode(const char* text, int width) { return FromCp932(std::string(text, static_cast<size_t>(width))); }

}  // namespace

// One CP932 character of a font laid out once as drawText lays it out in its cells' rectangle:
// its glyphs relative to the rectangle's top left. Drawing it again only places glyphs from the
// raster engine's cache; shaping text costs far more than drawing it.
struct ShapedCharacter {
  std::vector<QGlyphRun> runs;  // empty for a character without ink
  // The text overflows its cells, so drawText would clip it to them.
  bool clipped = false;
  // One glyph drawn together with its neighbours: its ink stays inside its cells, or if it is
  // clipped, between their left and right edges (the neighbours share the clip's top and bottom).
  bool batched = false;
  QRawFont face;
  quint32 glyph = 0;
  QPointF position;
};

class CellGlyphs {
 public:
  CellGlyphs(const QFont& font, int cellWidth, int cellHeight) : font_(font), cellWidth_(cellWidth), cellHeight_(cellHeight) {}

  const ShapedCharacter& Of(const char* text, int width) {
    uint16_t code = static_cast<uint8_t>(text[0]);
    if (width == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(text[1]));
    auto it = shaped_.find(code);
    if (it == shaped_.end()) it = shaped_.emplace(code, Shape(Unicode(text, width), width)).first;
    return it->second;
  }

 private:
  ShapedCharacter Shape(const QString& text, int width) const {
    const QRect cells(0, 0, cellWidth_ * width, cellHeight_);
    QTextLayout layout(text, font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF());
    layout.endLayout();
    const qreal height = line.ascent() + line.descent();
    const QPointF offset(0, (cellHeight_ - height) / 2);  // vertically centred
    ShapedCharacter shaped;
    shaped.clipped = !QRectF(cells).contains(QRectF(offset, QSizeF(line.naturalTextWidth(), height)));
    for (QGlyphRun run : layout.glyphRuns()) {
      QList<QPointF> positions = run.positions();
      for (QPointF& p : positions) p += offset;
      run.setPositions(positions);
      shaped.runs.push_back(run);
    }
    if (shaped.runs.size() == 1 && shaped.runs[0].glyphIndexes().size() == 1) {
      const QGlyphRun& run = shaped.runs[0];
      shaped.face = run.rawFont();
      shaped.glyph = run.glyphIndexes()[0];
      shaped.position = run.positions()[0];
      // A pixel more on either side: antialiasing and a synthesised bold reach past the outline.
      QRect ink = shaped.face.boundingRect(shaped.glyph).translated(shaped.position).toAlignedRect().adjusted(-1, -1, 1, 1);
      shaped.batched = shaped.clipped ? ink.left() >= cells.left() && ink.right() <= cells.right() : cells.contains(ink);
    }
    return shaped;
  }

  QFont font_;
  int cellWidth_, cellHeight_;
  std::unordered_map<uint16_t, ShapedCharacter> shaped_;
};


QColor ColorFromRgbWord(int32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int32_t RgbWordFromColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

UFont::UFont(const LogicalFont& logical) : logical_(logical) {
  QStringList families;
  if (!logical.faceName.empty()) families << FromCp932(logical.faceName);
  // Debian's fonts-ipafont-gothic: fixed pitch, full-width characters twice the half width.
  families << "IPAGothic" << "IPAゴシック" << "monospace";
  font_.setFamilies(families);
  font_.setStyleHint(QFont::TypeWriter);
  font_.setFixedPitch(true);
  int height = logical.height < 0 ? -logical.height : logical.height;
  font_.setPixelSize(height > 0 ? height : 16);
  font_.setWeight(logical.weight >= 700 ? QFont::Bold : QFont::Normal);
  font_.setItalic(logical.italic != 0);
  QFontMetrics m(font_);
  lineHeight_ = m.height();
  charWidth_ = m.horizontalAdvance(QLatin1Char('0'));
  if (charWidth_ <= 0) charWidth_ = 8;
  ascent_ = m.ascent();
  glyphs_ = std::make_shared<CellGlyphs>(font_, charWidth_, lineHeight_);
}

UDC::UDC(QImage& target) : painter_(&target) {}

void UDC::Line(int x1, int y1, int x2, int y2, const UPen& pen) {
  painter_.setPen(pen.color);
  painter_.drawLine(x1, y1, x2, y2);
}

int UDC::TextCells(int x, int y, const char* text, int count) {
  if (!font_) return 0;
  const int w = font_->CharWidth(), h = font_->LineHeight();
  painter_.fillRect(QRect(x, y, w * count, h), back_);
  painter_.setPen(text_);
  CellGlyphs& glyphs = font_->Glyphs();
  // Neighbours in one face go out as one glyph run.
  const QRawFont* face = nullptr;
  bool clipped = false;
  batchGlyphs_.clear();
  batchPositions_.clear();
  auto flush = [&] {
    if (batchGlyphs_.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(*face);
    run.setGlyphIndexes(batchGlyphs_);
    run.setPositions(batchPositions_);
    if (clipped) painter_.setClipRect(QRect(x, y, w * count, h));
    painter_.drawGlyphRun(QPointF(), run);
    painter_.setClipping(false);
    clipped = false;
    batchGlyphs_.clear();
    batchPositions_.clear();
  };
  int cells = 0;
  for (int i = 0; i < count;) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    int width = (IsLeadByte(c) && i + 1 < count) ? 2 : 1;
    if (c > ' ') {
      const ShapedCharacter& shaped = glyphs.Of(text + i, width);
      const QPointF at(x + cells * w, y);
      if (shaped.batched) {
        if (face && !(*face == shaped.face)) flush();
        face = &shaped.face;
        clipped = clipped || shaped.clipped;
        batchGlyphs_.append(shaped.glyph);
        batchPositions_.append(at + shaped.position);
      } else {
        if (shaped.clipped) painter_.setClipRect(QRectF(at, QSizeF(w * width, h)));
        for (const QGlyphRun& run : shaped.runs) painter_.drawGlyphRun(at, run);
        painter_.setClipping(false);
      }
    }
    i += width;
    cells += width;
  }
  flush();
  return cells;
}

}  // namespace gui
