// Built-in commands of the engine itself: the prompt, the radix, the banner, EXIT, TIME, HELP
// and MEM.
#pragma once
#include <cstddef>

// The program's product name, version and copyright as its version block gives them; the
// start-up fills them. An empty text is left out of the banner.
struct BannerTexts {
  char product[128];
  char version[64];
  char copyright[128];
};
extern BannerTexts gBannerTexts;

// The product and version line, the copyright line, then the probe's banner line.
void PrintBanner();

// EXIT: the flash write-back buffers are written, then the front end is asked to end the program.
void ExitCommand();
void InstallSmallCommands();
