/*
 * Holds the tool bar's catalogue and default layout as marked-end lists and checks ids against the
 * catalogue.
 */
#include "resources/toolbar_catalogue.h"

namespace resources {

const int16_t kToolBarCatalogue[] = {
    kToolBarSeparator, 406, 407, 411, 413, 414, 415, 416, 422, 423, 419, 420, 400, 403, 482, 483, 447,
    424, 425, 426, 24361, 24362, 409, 410, 402, 405, 445, 486, 24310, kToolBarEnd,
};

const int16_t kDefaultToolBar[] = {
    406, 407, kToolBarSeparator, 411, 413, 414, 415, 416, kToolBarSeparator, 422, 423, kToolBarSeparator, 419,
    kToolBarSeparator, 420, kToolBarEnd,
};

bool IsToolBarEntry(int32_t id) {
  // The end mark stops the loop before any comparison, so -2 is not accepted.
  for (const int16_t* e = kToolBarCatalogue; *e != kToolBarEnd; ++e)
    if (*e == id) return true;
  return false;
}

}  // namespace resources
