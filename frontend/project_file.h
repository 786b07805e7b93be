// The project file "QOVNB85EX.XPJ": window layouts, bar settings, view options, engine options,
// breakpoints and the working directory, each in a section that is read and rewritten in place.
// The file is never created here; an installation provides it.
#pragma once
#include <cstdint>

enum WindowKind : uint16_t {
  kWatchKind = 0,
  kMemoryKind = 1,
  kRegisterKind = 2,
  kStackKind = 3,
  kLocalKind = 4,
  kBtraceKind = 5,
  kBreakKind = 6,
  kMemoKind = 7,
  kHistoryKind = 8,
  kInspectKind = 9,
  kIoKind = 10,
  kCommandKind = 11,
  kCodeKind = 12,
  kCode1Kind = 13,
  kFrameKind = 14,
  kClientKind = 15,
};
constexpr int kWindowKinds = 16;
constexpr int kDebuggerWindowKinds = 14;  // kinds 0 ... 13 are MDI children

struct WindowLayout {
  int32_t left, top, right, bottom;
  uint8_t showState;  // 0 normal, 1 minimised, 2 maximised, 4 move at the next placement
  uint8_t openOrder;  // 1 ... 13, 13 topmost; 0 no line was read
  uint8_t resizeByte;
  int32_t colors[3];  // background, text, emphasis (0x00BBGGRR)
  int32_t fontHeight, fontWidth, fontWeight;
  uint8_t italic, outPrecision, clipPrecision, quality, pitchAndFamily, charSet;
  char faceName[32];
};

enum ProjectSection : int {
  kSectionSys = 0,
  kSectionUsr1 = 1,
  kSectionUsr2 = 2,
  kSectionUsr3 = 3,
  kSectionBrk = 4,
  kSectionOpt = 5,
  kSectionDir = 6,
  kSectionPrj = 7,
  kSectionTrc = 8,
  kSectionEnd = 9,
};
constexpr int kReloadMark = 0x100;
constexpr const char* kProjectFileName = "QOVNB85EX.XPJ";
// The reader's limits: the whole file and one line.
constexpr int kProjectFileMax = 65535;
constexpr int kProjectLineMax = 1024;
constexpr int kToolBarButtonsMax = 64;

extern WindowLayout gWindowLayouts[kWindowKinds];
extern uint16_t gToolBarFlags;  // bit 0 tool bar shown, 1 vertical, 2 window bar shown, 3 vertical
extern uint16_t gStatusBarShown;
extern int16_t gToolBarButtons[kToolBarButtonsMax + 1];  // command ids, -1 separator, -2 end
extern uint16_t gResizeWindows;
extern uint16_t gHintOnPress;
extern uint16_t gBtraceViewFlags, gStackViewFlags;  // gRegViewFlags: the register view's, gLocalViewFlags the local lines'
extern uint16_t gDecimalRadixFlag;
extern uint16_t gIoViewFlags, gIoSplitPosition;

// What the windows do around a layout section; the window layer fills it in.
struct ProjectWindowHooks {
  void (*closeInspectWindows)() = nullptr;
  // True once the debugger windows exist.
  bool (*windowsInPlace)() = nullptr;
  // Layout application to every window by open order: mode 1, then mode 2.
  void (*applyLayouts)(int mode) = nullptr;
  void (*scaleLayouts)() = nullptr;
};
extern ProjectWindowHooks gProjectWindowHooks;

// Reads one section (with kReloadMark for a reload of %SYS) and applies it. Lines may end with
// CR LF, LF or CR. A missing file or one in a bad format is reported in a box; a missing file
// also sets bit 0 of gFatalExit. A line holding a NUL byte is a format error and is left out.
void LoadProjectSection(int section);
// Rewrites one section in place, with the line ends and end mark the file has; true when
// written. On any failure the file stays as it was and "Can't Write %s" is shown.
bool SaveProjectSection(int section);
// A file found damaged (its format error told once; a %SYS that cannot be read gives the sample
// layout) is rewritten at exit only where what would be written differs from what was noted
// here, after the start read everything.
void NoteProjectBodies();
bool ProjectFileDamaged();
// The exit's save of %SYS, %BRK, %OPT, %DIR, %PRJ and %END.
void SaveProjectOnExit();
// One layout line (kinds 0 ... 15) or settings line (25 ... 28), after its key.
void ApplyLayoutLine(int index, const char* rest);
// The text of a layout line for kind, as it is written (with CR LF).
void FormatLayoutLine(int kind, char* buffer, int size);
// Kinds 0 ... 12 without a line copy the Watch record; an order above 13 becomes 13.
void NormalizeLayouts();
// The creation order of kinds 0 ... 13 from their open orders: places 1 ... 13, each a kind or
// -1. Ties go to the lower kind; the others take the first free place and are renumbered.
void PlanCreationOrder(int16_t places[13]);
// Clears the layout records and the settings to their state before any file was read.
void ResetProjectState();
