#include "platform/gui/device_context.h"

#include <QFontDatabase>
#include <QStringList>
#include <unordered_map>

#include "platform/gui/gui_services.h"

namespace gui {
namespace {

// A double-byte lead byte of CP932.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The Unicode form of one CP932 character, converted once: pages are redrawn often.
const QString& Glyph(const char* text, int width) {
  static std::unordered_map<uint16_t, QString> cache;
  uint16_t code = static_cast<uint8_t>(text[0]);
  if (width == 2) code = static_cast<uint16_t>(code << 8 | static_cast<uint8_t>(text[1]));
  auto it = cache.find(code);
  if (it == cache.end()) it = cache.emplace(code, FromCp932(std::string(text, static_cast<size_t>(width)))).first;
  return it->second;
}

}  // namespace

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
}

UDC::UDC(QImage& target) : painter_(&target) {}

void UDC::Line(int x1, int y1, int x2, int y2, const UPen& pen) {
  painter_.setPen(pen.color);
  painter_.drawLine(x1, y1, x2, y2);
}

int UDC::TextCells(int x, int y, const char* text, int count) {
  if (!font_) return 0;
  int w = font_->CharWidth(), h = font_->LineHeight();
  painter_.fillRect(QRect(x, y, w * count, h), back_);
  painter_.setPen(text_);
  int cells = 0;
  for (int i = 0; i < count;) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    int width = (IsLeadByte(c) && i + 1 < count) ? 2 : 1;
    if (c > ' ') {
      painter_.drawText(QRect(x + cells * w, y, w * width, h), Qt::AlignLeft | Qt::AlignVCenter, Glyph(text + i, width));
    }
    i += width;
    cells += width;
  }
  return cells;
}

}  // namespace gui
