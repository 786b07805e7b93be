/*
 * Arranges the debugger's windows inside the MDI client by writing rectangles into their layout
 * records and then having the windows take their place from them. Tiling and cascading compute
 * fresh rectangles, while scaling stretches the stored ones by the ratio of the new client size to
 * the recorded one. That recorded size is the shared state: tiling and cascading store it too, so
 * a later resize starts from the size the rectangles were made for. The project file code reaches
 * the scaling and the applying of layouts through hooks, which must be installed first.
 */
#include "frontend/window_layouts.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "engine/engine_state.h"
#include "frontend/ov_window.h"
#include "frontend/project_file.h"

namespace {

// Kept here because the scaling hook takes no argument; the client must outlive the use of that
// hook.
gui::UMDIClient* gClient = nullptr;

// Tile order: code, second code, command, watch, memory, then the others.
constexpr int kTileOrder[] = {kCodeKind, kCode1Kind, kCommandKind, kWatchKind, kMemoryKind, kRegisterKind, kStackKind,
                              kLocalKind, kBtraceKind, kBreakKind, kMemoKind, kHistoryKind, kIoKind};
// The leading entries of the tile order that share the first column; reordering the table means
// checking this count.
constexpr int kFirstOrderCount = 5;

void Place(TOVWindow* w, int left, int top, int width, int height) {
  WindowLayout& r = w->Layout();
  // Right and bottom lie one past the last pixel, and the record must be complete before
  // SyncPlacement.
  r.left = left, r.top = top, r.right = left + width, r.bottom = top + height;
  r.showState = 4;
  w->SyncPlacement();
}

// The register view's width up to the end of its values (a label of 16 and eight digits after
// the first column).
int RegisterValuesWidth(TOVWindow* w) {
  constexpr int kValueEndColumn = 1 + 16 + 8 + 1;
  // The outer width less the client width adds the borders: 26 columns of 8 pixels need 208 plus
  // the borders.
  return kValueEndColumn * w->CharWidth() + w->width() - w->ClientSize().width();
}

void RestoreMaximisedCurrent() {
  TOVWindow* current = gCurrentKind < kDebuggerWindowKinds ? gWindowTable[gCurrentKind] : nullptr;
  if (current && current->isMaximized()) current->showNormal();
}

void StoreClientRecord(int width, int height) {
  WindowLayout& c = gWindowLayouts[kClientKind];
  c.left = 0, c.top = 0, c.right = width, c.bottom = height;
}

}  // namespace

TMDICltNEW::TMDICltNEW() {}

void TMDICltNEW::Tile() {
  CloseInspectWindows();
  RestoreMaximisedCurrent();
  std::vector<TOVWindow*> list;
  int f = 0;
  for (int i = 0; i < static_cast<int>(std::size(kTileOrder)); ++i) {
    TOVWindow* w = gWindowTable[kTileOrder[i]];
    if (!w || w->isMinimized()) continue;
    list.push_back(w);
    if (i < kFirstOrderCount) ++f;
  }
  int n = static_cast<int>(list.size());
  if (n == 0) return;
  int columns = 1;
  // Finds the smallest count whose square exceeds the number of other windows: four others give
  // three columns, the first kinds' one and two more. With none of the first kinds open, their
  // column is dropped.
  if (f < n) {
    columns = 2;
    while (columns * columns <= n - f) ++columns;
    if (f == 0) --columns;
    if (columns < 1) columns = 1;
  }
  int W = viewport()->width() - 2, H = viewport()->height() - 2;
  // Stored before the icon rows come off, since ScaleWindowLayouts compares against the full
  // height.
  StoreClientRecord(W, H);
  // The icons keep their row below the windows.
  H -= IconRowsHeight();
  int x = 0, next = 0;
  for (int col = 0; col < columns && next < n; ++col) {
    int width, count;
    if (col == 0 && f > 0) {
      count = f;
      if (columns == 1) width = W;
      else if (columns == 2) width = W * 2 / 3 > 100 ? W * 2 / 3 - 15 : W * 2 / 3;
      else width = W / 2;
    } else {
      int restColumns = columns - (f > 0 ? 1 : 0);
      // Repeats the first column's width rule from above and must match it: with W = 900 and two
      // columns it gives 585, leaving 315.
      int firstWidth = f > 0 ? (columns == 1 ? W : (columns == 2 ? (W * 2 / 3 > 100 ? W * 2 / 3 - 15 : W * 2 / 3) : W / 2)) : 0;
      width = restColumns > 0 ? (W - firstWidth) / restColumns : W;
      count = restColumns > 0 ? (n - f) / restColumns : n - f;
    }
    // The last column takes the remaining windows and pixels, so division remainders are not lost.
    if (col == columns - 1) {
      count = n - next;
      width = W - x;
    }
    if (count <= 0) continue;
    bool codeFirst = list[static_cast<size_t>(next)]->Kind() == kCodeKind;
    // A leading code window gets twice the height of the others: five windows in 600 pixels get
    // 200 and four times 100.
    int rowHeight = codeFirst ? H * 2 / (count + 1) : H / count;
    int y = 0;
    for (int i = 0; i < count; ++i, ++next) {
      TOVWindow* w = list[static_cast<size_t>(next)];
      int h = (i == count - 1) ? H - y : rowHeight;
      if (codeFirst && i > 0) h = (i == count - 1) ? H - y : (H - H * 2 / (count + 1)) / (count - 1);
      // The register view shares its row only where half the column still shows its values.
      if (w->Kind() == kRegisterKind && count > 1 && i + 1 < count && width / 2 >= RegisterValuesWidth(w)) {
        int regHeight = count == 2 ? H : std::min(2 * rowHeight, H - y);
        Place(w, x, y, width / 2, regHeight);
        // The neighbour is placed here as well, so both counters move on once more.
        ++next, ++i;
        Place(list[static_cast<size_t>(next)], x + width / 2, y, width - width / 2, regHeight);
        y += regHeight;
        continue;
      }
      Place(w, x, y, width, h);
      y += h;
    }
    x += width;
  }
  ArrangeIcons();
}

void TMDICltNEW::keyPressEvent(QKeyEvent* event) {
  TOVWindow* current = gCurrentKind < kDebuggerWindowKinds ? gWindowTable[gCurrentKind] : nullptr;
  if (!gWindowsBuilt || !current || !current->EvKeyDown(event->key(), gui::ModifierBits(event->modifiers()), event->text()))
    gui::UMDIClient::keyPressEvent(event);
}

void TMDICltNEW::Cascade() {
  CloseInspectWindows();
  RestoreMaximisedCurrent();
  std::vector<TOVWindow*> list;
  // Stacking order lists the topmost window last, so it gets the last step.
  for (QMdiSubWindow* child : subWindowList(QMdiArea::StackingOrder))
    if (auto* w = dynamic_cast<TOVWindow*>(child); w && !w->isMinimized() && !w->isHidden()) list.push_back(w);
  const int W = viewport()->width() - 2, H = viewport()->height() - 2;
  StoreClientRecord(W, H);
  if (list.empty()) return;
  // Each window one caption lower and to the right of the one below it, the topmost last; the
  // steps start again at the corner once a window would be smaller than half the client.
  const int step = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, list.front()));
  const int area = H - IconRowsHeight();
  // With a 1000 by 600 area and a step of 30, at most 11 steps fit; a twelfth window starts at the
  // corner again.
  const int steps = std::min(static_cast<int>(list.size()), std::max(1, std::min(W, area) / 2 / step + 1));
  const int width = W - (steps - 1) * step, height = area - (steps - 1) * step;
  for (size_t i = 0; i < list.size(); ++i) {
    const int offset = static_cast<int>(i) % steps * step;
    list[i]->Layout().resizeByte = 0;
    Place(list[i], offset, offset, width, height);
  }
  ArrangeIcons();
}

void ScaleWindowLayouts(gui::UMDIClient* client) {
  QWidget* frame = client->window();
  WindowLayout& fr = gWindowLayouts[kFrameKind];
  // A minimised frame changes only its state, leaving the stored rectangles and client size for
  // its return.
  if (frame->isMinimized()) {
    fr.showState = 1;
    return;
  }
  if (frame->isMaximized()) {
    // Only the change to maximised saves the edges; the rectangle itself keeps the last normal
    // geometry.
    if (fr.showState != 2) {
      fr.colors[0] = fr.left, fr.colors[1] = fr.right;
      fr.showState = 2;
    }
  } else {
    fr.showState = 0;
    QRect r = frame->geometry();
    // QRect's right and bottom are the last pixels inside, hence the added one.
    fr.left = r.left(), fr.top = r.top(), fr.right = r.right() + 1, fr.bottom = r.bottom() + 1;
  }
  client->ArrangeIcons();
  CloseInspectWindows();
  WindowLayout& c = gWindowLayouts[kClientKind];
  int width = client->viewport()->width() - 2, height = client->viewport()->height() - 2;
  // Read before StoreClientRecord overwrites them; an empty old size would divide by zero below.
  int oldWidth = c.right, oldHeight = c.bottom;
  StoreClientRecord(width, height);
  if (oldWidth <= 0 || oldHeight <= 0 || !gResizeWindows) return;
  int64_t fx = static_cast<int64_t>(width) * 10000 / oldWidth, fy = static_cast<int64_t>(height) * 10000 / oldHeight;
  for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) {
    TOVWindow* w = gWindowTable[kind];
    if (!w || kind == kInspectKind) continue;
    WindowLayout& r = w->Layout();
    // Edges are scaled rather than widths, so windows that touch still touch. From 800 to 1000 the
    // factor is 12500, and 303 becomes 378.75, rounded to 379.
    r.left = static_cast<int32_t>((r.left * fx + 5000) / 10000);
    r.right = static_cast<int32_t>((r.right * fx + 5000) / 10000);
    r.top = static_cast<int32_t>((r.top * fy + 5000) / 10000);
    r.bottom = static_cast<int32_t>((r.bottom * fy + 5000) / 10000);
    // Minimised and maximised windows get scaled records but are not moved.
    if (!w->isMinimized() && !w->isMaximized()) {
      r.showState = 4;
      w->SyncPlacement();
    }
  }
}

void InstallProjectWindowHooks(gui::UMDIClient* client) {
  gClient = client;
  gProjectWindowHooks.closeInspectWindows = CloseInspectWindows;
  gProjectWindowHooks.windowsInPlace = [] { return gWindowsBuilt != 0; };
  gProjectWindowHooks.applyLayouts = [](int mode) {
    // Applies layouts in ascending open order; the first kind holding a number wins, and numbers
    // outside 1 to 13 are passed over.
    for (int order = 1; order <= 13; ++order)
      for (int kind = 0; kind < kDebuggerWindowKinds; ++kind)
        if (gWindowTable[kind] && gWindowLayouts[kind].openOrder == order) {
          gWindowTable[kind]->ApplyLayout(mode);
          break;
        }
  };
  gProjectWindowHooks.scaleLayouts = [] {
    if (gClient) ScaleWindowLayouts(gClient);
  };
}
