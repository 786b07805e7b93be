// The engine's shared words, for these tests until the engine library defines them.
#include <cstdint>

int16_t gErrorFlag = 0;
uint16_t gRadix = 16;
