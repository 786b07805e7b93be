/*
 * Holds the button and window icons as constant lists of shapes and finds one by its id. Macros at
 * the top expand to the shapes several images share, the arrays below combine them into pictures,
 * and kButtonImages ties each id to an array and its length. The order within a list matters: a
 * fill comes before the outline or detail that lies over it, so the lists count on being drawn
 * from first to last. Everything is static data, so the pointers handed out stay valid and nobody
 * frees them.
 */
#include "resources/button_images.h"

#include <iterator>

namespace resources {
namespace {

// Colours are 0xRRGGBB, the layout of ButtonShape::rgb.
constexpr uint32_t kInk = 0x202020, kWhite = 0xFFFFFF, kPaper = 0xFFFFF0, kRed = 0xD02020, kGreen = 0x20A040,
                   kBlue = 0x2858C8, kYellow = 0xF0C030, kGrey = 0x808080, kPale = 0xC8D8F0, kBrown = 0xA07030;

using K = ShapeKind;

// Pieces several images share.
#define PAGE {K::Fill, kPaper, {3, 1, 10, 14}}, {K::Frame, kInk, {3, 1, 10, 14}}
// Expands to three shapes: body, title bar and outline. The title bar takes the top three rows, so
// content should start at y + 3; the outline comes last so that neither fill covers it.
#define WINDOW(x, y, w, h) {K::Fill, kWhite, {x, y, w, h}}, {K::Fill, kBlue, {x, y, w, 3}}, {K::Frame, kInk, {x, y, w, h}}
// The tab covers rows 3 to 5 and overlaps the body's first row, so the two fills join without a
// gap; the outline then goes round the body alone.
#define FOLDER {K::Fill, kYellow, {1, 5, 14, 9}}, {K::Fill, kYellow, {1, 3, 6, 3}}, {K::Frame, kBrown, {1, 5, 14, 9}}
// Ring and Disc take x, y, width, height, but ThickLine takes two end points: the handle runs from
// (9, 9) to (14, 14), starting at the corner of the ring's box.
#define LENS {K::Ring, kInk, {1, 1, 9, 9}}, {K::Disc, kPale, {3, 3, 5, 5}}, {K::ThickLine, kInk, {9, 9, 14, 14}}
// Listed from the outside in: white, outline, iris, pupil. Each later shape lies on the earlier
// ones, so another order would hide the inner parts.
#define EYE {K::Disc, kWhite, {1, 4, 14, 8}}, {K::Ring, kInk, {1, 4, 14, 8}}, {K::Disc, kBlue, {6, 5, 5, 6}}, {K::Disc, kInk, {7, 7, 2, 2}}
// The body covers columns 3 to 12, and the pins run from column 1 to 3 and from 12 to 14, so they
// touch it on both sides. The argument is the text centred on the body, one or two letters in the
// images below.
#define CHIP(c) {K::Fill, kInk, {3, 3, 10, 10}}, {K::Line, kGrey, {1, 5, 3, 5}}, {K::Line, kGrey, {1, 10, 3, 10}}, \
    {K::Line, kGrey, {12, 5, 14, 5}}, {K::Line, kGrey, {12, 10, 14, 10}}, {K::Glyph, kWhite, {3, 3, 10, 10}, c}

// A downward arrow into the folder: the stem is two columns wide from the top edge, and the head
// has its tip at (7, 10).
const ButtonShape kLoad[] = {FOLDER, {K::Fill, kGreen, {7, 0, 2, 7}}, {K::Triangle, kGreen, {4, 6, 11, 6, 7, 10}}};
const ButtonShape kReload[] = {FOLDER, {K::Ring, kGreen, {4, 6, 8, 7}}, {K::Triangle, kGreen, {10, 5, 14, 9, 10, 9}}};
const ButtonShape kGo[] = {{K::Triangle, kGreen, {3, 1, 14, 8, 3, 15}}};
const ButtonShape kCome[] = {{K::Triangle, kGreen, {1, 2, 10, 8, 1, 14}}, {K::Fill, kRed, {12, 1, 3, 14}}};
const ButtonShape kTrace[] = {{K::Frame, kInk, {2, 9, 12, 6}}, {K::Fill, kBlue, {7, 0, 2, 8}}, {K::Triangle, kBlue, {4, 6, 11, 6, 7, 11}}};
// The white fill wipes the lower half of the ring so that an arc is left. It also covers the box,
// which lies in rows 10 to 14, so the box's frame is listed again at the end.
const ButtonShape kStep[] = {{K::Frame, kInk, {4, 10, 8, 5}}, {K::Ring, kBlue, {2, 2, 12, 12}}, {K::Fill, kWhite, {1, 8, 14, 8}},
                             {K::Triangle, kBlue, {11, 6, 15, 6, 13, 10}}, {K::Frame, kInk, {4, 10, 8, 5}}};
// The arrow of kTrace turned round: the stem starts inside the box and the tip reaches the top
// edge at (7, 0).
const ButtonShape kReturn[] = {{K::Frame, kInk, {2, 8, 12, 7}}, {K::Fill, kBlue, {7, 5, 2, 8}}, {K::Triangle, kBlue, {3, 6, 12, 6, 7, 0}}};
const ButtonShape kBreak[] = {{K::Fill, kRed, {2, 2, 12, 12}}, {K::Frame, kInk, {2, 2, 12, 12}}};
const ButtonShape kBreakPoint[] = {{K::Disc, kRed, {2, 2, 12, 12}}, {K::Disc, 0xF07070, {4, 4, 4, 4}}};
const ButtonShape kWatch[] = {EYE};
const ButtonShape kInspect[] = {LENS};
const ButtonShape kHint[] = {{K::Disc, kYellow, {1, 1, 14, 11}}, {K::Triangle, kYellow, {3, 9, 8, 10, 2, 15}}, {K::Glyph, kInk, {1, 1, 14, 11}, "?"}};
const ButtonShape kBarPlace[] = {{K::Frame, kInk, {1, 1, 14, 14}}, {K::Fill, kBlue, {1, 1, 14, 3}}, {K::Fill, kGrey, {1, 4, 3, 11}},
                                 {K::Triangle, kGreen, {6, 9, 10, 6, 10, 12}}, {K::Fill, kGreen, {10, 8, 4, 2}}};
// The same picture as kBarPlace with grey and blue exchanged, so the blue strip is at the left
// instead of the top. Keep the geometry of the two alike.
const ButtonShape kWindowBarPlace[] = {{K::Frame, kInk, {1, 1, 14, 14}}, {K::Fill, kGrey, {1, 1, 14, 3}}, {K::Fill, kBlue, {1, 4, 3, 11}},
                                       {K::Triangle, kGreen, {6, 9, 10, 6, 10, 12}}, {K::Fill, kGreen, {10, 8, 4, 2}}};
const ButtonShape kColours[] = {{K::Fill, kRed, {1, 1, 8, 8}}, {K::Fill, kGreen, {7, 4, 8, 8}}, {K::Fill, kBlue, {3, 7, 8, 8}},
                                {K::Frame, kInk, {3, 7, 8, 8}}};
const ButtonShape kFont[] = {{K::Glyph, kInk, {0, 0, 11, 16}, "A"}, {K::Glyph, kBlue, {7, 4, 9, 12}, "a"}};
const ButtonShape kFind[] = {PAGE, {K::Ring, kInk, {5, 4, 7, 7}}, {K::ThickLine, kInk, {11, 10, 14, 13}}};
const ButtonShape kFindNext[] = {PAGE, {K::Ring, kInk, {4, 3, 6, 6}}, {K::Triangle, kGreen, {7, 10, 14, 10, 10, 15}}};
const ButtonShape kModule[] = {PAGE, {K::Line, kBlue, {5, 4, 10, 4}}, {K::Line, kInk, {5, 7, 10, 7}}, {K::Line, kInk, {5, 10, 10, 10}},
                               {K::Line, kInk, {5, 13, 8, 13}}};
// The digit's box starts at row 4, just below the title bar in rows 1 to 3, and is centred in what
// remains of the window.
const ButtonShape kUser1[] = {WINDOW(1, 1, 14, 14), {K::Glyph, kBlue, {1, 4, 14, 11}, "1"}};
const ButtonShape kUser2[] = {WINDOW(1, 1, 14, 14), {K::Glyph, kBlue, {1, 4, 14, 11}, "2"}};
const ButtonShape kUser3[] = {WINDOW(1, 1, 14, 14), {K::Glyph, kBlue, {1, 4, 14, 11}, "3"}};
// Each window is three pixels further right and down and covers part of the one before. The last
// ends at column 15 and row 14, still inside the tile.
const ButtonShape kCascade[] = {WINDOW(0, 0, 10, 9), WINDOW(3, 3, 10, 9), WINDOW(6, 6, 10, 9)};
// Four 8 x 8 windows fill the 16 x 16 tile exactly. As WINDOW gives three shapes, this list has
// twelve.
const ButtonShape kTile[] = {WINDOW(0, 0, 8, 8), WINDOW(8, 0, 8, 8), WINDOW(0, 8, 8, 8), WINDOW(8, 8, 8, 8)};
const ButtonShape kPaste[] = {{K::Fill, kBrown, {2, 2, 11, 13}}, {K::Fill, kGrey, {5, 1, 5, 3}}, {K::Fill, kPaper, {6, 6, 9, 9}},
                              {K::Frame, kInk, {6, 6, 9, 9}}};
// The second sheet needs its own fill, not just a frame, to hide the corner of the first one
// behind it.
const ButtonShape kCopy[] = {{K::Fill, kPaper, {1, 1, 9, 11}}, {K::Frame, kInk, {1, 1, 9, 11}}, {K::Fill, kPaper, {6, 4, 9, 11}},
                             {K::Frame, kInk, {6, 4, 9, 11}}};
// Buttons four pixels wide at steps of five leave one grey column between them.
const ButtonShape kToolBar[] = {{K::Fill, kGrey, {0, 4, 16, 8}}, {K::Fill, kGreen, {1, 5, 4, 6}}, {K::Fill, kRed, {6, 5, 4, 6}},
                                {K::Fill, kBlue, {11, 5, 4, 6}}};
const ButtonShape kResize[] = {WINDOW(1, 1, 14, 14), {K::ThickLine, kGreen, {4, 6, 12, 13}}, {K::Triangle, kGreen, {13, 14, 13, 9, 8, 14}}};
const ButtonShape kSwitch[] = {{K::Fill, kBlue, {1, 3, 10, 2}}, {K::Triangle, kBlue, {10, 0, 15, 4, 10, 8}},
                               {K::Fill, kGreen, {5, 11, 10, 2}}, {K::Triangle, kGreen, {6, 8, 1, 12, 6, 16}}};
const ButtonShape kHelp[] = {{K::Disc, kBlue, {1, 1, 14, 14}}, {K::Glyph, kWhite, {1, 1, 14, 14}, "?"}};
const ButtonShape kExit[] = {{K::Fill, kBrown, {3, 1, 9, 14}}, {K::Disc, kYellow, {9, 7, 2, 2}}, {K::Triangle, kRed, {10, 5, 15, 8, 10, 11}}};
// The grid lines are at columns 5 and 10 and rows 5 and 9, so the blue fill at (6, 6), 4 wide and
// 3 high, fills the middle cell without touching a line.
const ButtonShape kMemory[] = {{K::Fill, kWhite, {1, 1, 14, 14}}, {K::Frame, kInk, {1, 1, 14, 14}}, {K::Line, kGrey, {1, 5, 14, 5}},
                               {K::Line, kGrey, {1, 9, 14, 9}}, {K::Line, kGrey, {5, 1, 5, 14}}, {K::Line, kGrey, {10, 1, 10, 14}},
                               {K::Fill, kBlue, {6, 6, 4, 3}}};
const ButtonShape kRegister[] = {CHIP("R")};
// Three bands of four rows with rows 5 and 10 left unfilled between them; the frame round them
// closes the shape.
const ButtonShape kStack[] = {{K::Fill, kPale, {3, 1, 10, 4}}, {K::Fill, kBlue, {3, 6, 10, 4}}, {K::Fill, kPale, {3, 11, 10, 4}},
                              {K::Frame, kInk, {3, 1, 10, 14}}};
const ButtonShape kLocal[] = {PAGE, {K::Glyph, kGreen, {3, 2, 10, 12}, "x"}};
const ButtonShape kBackTrace[] = {{K::Fill, kPale, {1, 1, 9, 4}}, {K::Fill, kPale, {1, 6, 9, 4}}, {K::Fill, kPale, {1, 11, 9, 4}},
                                  {K::Line, kBlue, {13, 13, 13, 2}}, {K::Triangle, kBlue, {10, 4, 16, 4, 13, 0}}};
const ButtonShape kMemo[] = {{K::Fill, kYellow, {2, 1, 12, 14}}, {K::Line, kBrown, {4, 5, 11, 5}}, {K::Line, kBrown, {4, 8, 11, 8}},
                             {K::Line, kBrown, {4, 11, 9, 11}}};
// Both hands start at the centre (8, 8).
const ButtonShape kHistory[] = {{K::Disc, kWhite, {1, 1, 14, 14}}, {K::Ring, kInk, {1, 1, 14, 14}}, {K::ThickLine, kInk, {8, 8, 8, 3}},
                                {K::ThickLine, kBlue, {8, 8, 11, 10}}};
const ButtonShape kIo[] = {CHIP("IO")};
const ButtonShape kCommand[] = {{K::Fill, kInk, {0, 1, 16, 14}}, {K::Glyph, kWhite, {0, 1, 9, 14}, ">"}, {K::Fill, kWhite, {9, 10, 5, 2}}};
// The yellow band covers rows 9 to 11 and is listed before the line at row 10, which therefore
// shows on top of it as the highlighted line.
const ButtonShape kCode[] = {PAGE, {K::Line, kInk, {5, 4, 11, 4}}, {K::Line, kInk, {7, 7, 11, 7}}, {K::Fill, kYellow, {4, 9, 8, 3}},
                             {K::Line, kInk, {5, 10, 10, 10}}, {K::Line, kInk, {7, 13, 11, 13}}};
// The program's own icon: a chip with the run arrow.
const ButtonShape kProgram[] = {{K::Fill, kInk, {2, 2, 12, 12}}, {K::Line, kGrey, {0, 5, 2, 5}}, {K::Line, kGrey, {0, 10, 2, 10}},
                                {K::Line, kGrey, {13, 5, 15, 5}}, {K::Line, kGrey, {13, 10, 15, 10}}, {K::Line, kGrey, {5, 0, 5, 2}},
                                {K::Line, kGrey, {10, 0, 10, 2}}, {K::Line, kGrey, {5, 13, 5, 15}}, {K::Line, kGrey, {10, 13, 10, 15}},
                                {K::Triangle, kGreen, {5, 4, 12, 8, 5, 12}}};
const ButtonShape kCode1[] = {PAGE, {K::Line, kInk, {5, 4, 11, 4}}, {K::Fill, kYellow, {4, 6, 8, 3}}, {K::Glyph, kBlue, {3, 8, 10, 8}, "1"}};

#undef PAGE
#undef WINDOW
#undef FOLDER
#undef LENS
#undef EYE
#undef CHIP

// The shapes argument must be the array itself, since std::size takes the count from its type. The
// count is stored in eight bits, so a list may hold at most 255 shapes.
#define IMAGE(id, shapes) {id, shapes, static_cast<uint8_t>(std::size(shapes))}
// One list may serve several ids: kBreakPoint is used for 417, 537 and 4102. The entries need no
// order, but an id should appear once, as the lookup stops at the first match. Window icons are
// kWindowIconBase plus the kind, so kind 6 is 4102; a new window kind needs its entry at the
// matching number.
const ButtonImage kButtonImages[] = {
    IMAGE(406, kLoad),       IMAGE(407, kReload),       IMAGE(411, kGo),        IMAGE(412, kCome),
    IMAGE(413, kTrace),      IMAGE(414, kStep),         IMAGE(415, kReturn),    IMAGE(416, kBreak),
    IMAGE(417, kBreakPoint), IMAGE(422, kWatch),        IMAGE(423, kInspect),   IMAGE(419, kHint),
    IMAGE(420, kBarPlace),   IMAGE(421, kWindowBarPlace), IMAGE(400, kColours), IMAGE(403, kFont),
    IMAGE(482, kFind),       IMAGE(483, kFindNext),     IMAGE(447, kModule),    IMAGE(424, kUser1),
    IMAGE(425, kUser2),      IMAGE(426, kUser3),        IMAGE(24361, kCascade), IMAGE(24362, kTile),
    IMAGE(409, kPaste),      IMAGE(410, kCopy),         IMAGE(402, kToolBar),   IMAGE(405, kResize),
    IMAGE(445, kSwitch),     IMAGE(486, kHelp),         IMAGE(24310, kExit),    IMAGE(531, kWatch),
    IMAGE(532, kMemory),     IMAGE(533, kRegister),     IMAGE(534, kStack),     IMAGE(535, kLocal),
    IMAGE(536, kBackTrace),  IMAGE(537, kBreakPoint),   IMAGE(538, kMemo),      IMAGE(539, kHistory),
    IMAGE(kProgramIconId, kProgram), IMAGE(541, kIo),         IMAGE(542, kCommand),      IMAGE(543, kCode),      IMAGE(544, kCode1),
    // The windows' icons by kind: watch, memory, register, stack, local, back trace, break, memo,
    // history, inspect, I/O, command, code, code-1.
    IMAGE(4096, kWatch),     IMAGE(4097, kMemory),      IMAGE(4098, kRegister), IMAGE(4099, kStack),
    IMAGE(4100, kLocal),     IMAGE(4101, kBackTrace),   IMAGE(4102, kBreakPoint), IMAGE(4103, kMemo),
    IMAGE(4104, kHistory),   IMAGE(4105, kInspect),     IMAGE(4106, kIo),       IMAGE(4107, kCommand),
    IMAGE(4108, kCode),      IMAGE(4109, kCode1),
};
#undef IMAGE

}  // namespace

const ButtonImage* FindButtonImage(uint16_t id) {
  // A linear search is enough for a table this small. The result points into the table itself.
  for (const ButtonImage& b : kButtonImages)
    if (b.id == id) return &b;
  return nullptr;
}

}  // namespace resources
