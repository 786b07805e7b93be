// Cell text drawn from shaped glyphs kept per font must give the pixels that laying out every
// character anew in its cells gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "platform/gui/device_context.h"
#include "platform/gui/gui_services.h"

namespace {

// Qt keeps references to argc and argv for the life of the application, so both are static like
// the object itself. The platform name is set before construction because Qt picks its platform
// plugin there; "offscreen" lets the tests run without a display.
QApplication& App() {
  static int argc = 1;
  static char name[] = "gui_tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

// Lead bytes of two-byte CP932 characters. Half-width katakana (0xA1 to 0xDF) fall between the two
// ranges and count as single bytes.
bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Each character laid out by drawText in the rectangle of its cells.
void DrawEachCharacter(QImage& image, const gui::UFont& font, const std::string& text, QColor fore, QColor back) {
  QPainter p(&image);
  p.setFont(font.Font());
  const int w = font.CharWidth(), h = font.LineHeight();
  // One byte takes one cell, so the background is as wide as the byte count: a two-byte character
  // fills two cells.
  p.fillRect(QRect(0, 0, w * static_cast<int>(text.size()), h), back);
  p.setPen(fore);
  int cell = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // A lead byte that ends the text has no partner and takes one cell, which keeps substr and the
    // cell count within the text.
    const int width = IsLead(c) && i + 1 < text.size() ? 2 : 1;
    if (c > ' ')
      p.drawText(QRect(cell * w, 0, w * width, h), Qt::AlignLeft | Qt::AlignVCenter,
                 gui::FromCp932(text.substr(i, static_cast<size_t>(width))));
    i += static_cast<size_t>(width);
    cell += width;
  }
}

TEST(CellText, DrawsThePixelsOfEachCharacterLaidOutInItsCells) {
  App();
  const std::string texts[] = {
      gui::ToCp932(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
      gui::ToCp932("ｱｲｳｴｵ ﾃﾞﾊﾞｯｸﾞ｡｢｣ 実行 停止 ブレークポイント ＡＢＣ　１２３ ←→↑↓ ※〒 ①Ⅻ ∑∫ 表示"),
      gui::ToCp932("  +s = *00100360 {colour=RED, corner=@00100364} |WiMm| _main+C8()"),
      std::string("\x81\x40\x82\xA0\x88\x9F\x98\x9F\xEA\xA4", 10),
      std::string("tail lead \x88", 11),  // a lead byte with nothing after it
  };
  gui::LogicalFont faces[4];
  faces[1].weight = 700;
  faces[2].italic = 1;
  faces[3].height = -13;
  const std::pair<QColor, QColor> colours[] = {{Qt::black, Qt::white}, {Qt::yellow, QColor(0, 0, 128)}};
  for (const gui::LogicalFont& face : faces) {
    const gui::UFont font(face);
    for (const std::string& text : texts)
      for (const auto& [fore, back] : colours) {
        // The spare 8 by 4 pixels stay gray in the expected image, so a glyph or background that
        // spills out of its cells makes the comparison fail.
        const QSize size(font.CharWidth() * static_cast<int>(text.size()) + 8, font.LineHeight() + 4);
        QImage expected(size, QImage::Format_RGB32), drawn(size, QImage::Format_RGB32);
        expected.fill(Qt::gray);
        drawn.fill(Qt::gray);
        DrawEachCharacter(expected, font, text, fore, back);
        // Twice: the second drawing comes from the shaped glyphs the first one kept.
        for (int pass = 0; pass < 2; ++pass) {
          // A new UDC for each pass means that glyphs can only carry over through the font, which
          // outlives both.
          gui::UDC dc(drawn);
          dc.SelectFont(font);
          dc.SetTextColor(gui::RgbWordFromColor(fore));
          dc.SetBkColor(gui::RgbWordFromColor(back));
          EXPECT_EQ(dc.TextCells(0, 0, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
        }
        EXPECT_TRUE(drawn == expected) << "height " << face.height << " weight " << face.weight << " italic "
                                        << int(face.italic) << ": " << gui::FromCp932(text).toStdString();
      }
  }
}

}  // namespace
