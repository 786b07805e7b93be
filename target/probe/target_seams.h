// Entry points of the subsystems above target that the target modules call: each names the one
// owner that fills it at start-up. An unset seam is skipped.
#pragma once
#include <cstdint>

struct TargetSeams {
  // Owner: the plug-in interface, set only while a plug-in is loaded. A change of the target's
  // state (4 started, 104 stopped) or the end of a program load (80).
  void (*notifyPluginStatus)(int status) = nullptr;

  // Owner: the watch table. Delete every watch.
  void (*deleteAllWatches)() = nullptr;
};

extern TargetSeams gTargetSeams;
