// The engine's start-up options and the settings they leave for the other modules.
#pragma once
#include <cstdint>

extern uint32_t gDebugAreaBlocks;       // 1 MB blocks of the debug-information area, at least 4
extern uint32_t gMacroAreaSetting;      // macro area in units of 16 bytes, at least 0xC0
extern uint16_t ObjectFormat;           // debug-information flavour, default 16
extern uint16_t gFramePointerRegister;  // set by -X, 0 until then
extern uint16_t gFramePrologueAdd;      // (n * 2048) + 0x603 for register n (3 counts as 29)
extern uint16_t gFramePrologueMove;     // (n * 2048) + 3
extern uint16_t gModulePathMode;        // -XGX
extern char gSourceExtension[10];       // "." and at most 8 characters, default ".C"
extern uint16_t gTabSize;               // default 8, at most 16
extern uint32_t gInterfaceNumber;       // probe unit 0-3
extern char* gSourcePathList;           // -SD list, nullptr when none
constexpr int kKeyFileNameSize = 260;
extern char gKeyFileName[kKeyFileNameSize];  // -KEY and -LOG share it
extern uint16_t gKeyPlayback, gKeyRecording;
extern uint16_t gTvexoKeys;             // -TVEXO
extern uint16_t gRunSetupAfterFailure;  // -Q
constexpr int kProgramTextSize = 4096;
extern char gProgramText[kProgramTextSize];  // everything from the program name on
extern uint16_t gProgramNamed;

constexpr uint32_t kMinDebugAreaBlocks = 4;
constexpr uint32_t kMaxDebugAreaBlocks = 200;  // the symbol store never takes more
constexpr uint32_t kDefaultMacroAreaSetting = 0x800;
constexpr uint32_t kMinMacroAreaSetting = 0xC0;
constexpr uint32_t kMaxMacroAreaSetting = 0x100000;  // 16 MB

// Puts every setting back to its default.
void ResetStartupSettings();
// Scans the option text (at most kOptionScanSize - 1 bytes are read; a longer text is cut at
// a blank and its rest reported). On an option error the fatal box shows the text from the
// failing option on. gErrorFlag is clear afterwards.
constexpr int kOptionScanSize = 4096;
void ScanStartupOptions(const char* text);
// Shows the option-error box for the option text rest.
void ShowOptionError(const char* rest);
