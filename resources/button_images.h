// The bar buttons' images as data: each a few shapes on a 16 x 16 transparent tile, drawn by the
// window layer, one image a command id.
#pragma once
#include <cstdint>

namespace resources {

enum class ShapeKind : uint8_t {
  Fill,       // rectangle x, y, w, h filled
  Frame,      // rectangle x, y, w, h outlined (1 pixel)
  Line,       // x1, y1 to x2, y2, 1 pixel
  ThickLine,  // x1, y1 to x2, y2, 2 pixels
  Disc,       // ellipse in x, y, w, h filled
  Ring,       // ellipse in x, y, w, h outlined (2 pixels)
  Triangle,   // x1, y1, x2, y2, x3, y3 filled
  Glyph,      // text (UTF-8) centred in x, y, w, h, bold
};

struct ButtonShape {
  ShapeKind kind;
  uint32_t rgb;  // 0xRRGGBB
  int8_t v[6];
  const char* text = nullptr;
};

struct ButtonImage {
  uint16_t id;  // the command id
  const ButtonShape* shapes;
  uint8_t count;
};

// The program's own icon, drawn the same way, and the icon of each window kind (this + kind).
constexpr uint16_t kProgramIconId = 1;
constexpr uint16_t kWindowIconBase = 4096;

// nullptr for an id without an image.
const ButtonImage* FindButtonImage(uint16_t id);

}  // namespace resources
