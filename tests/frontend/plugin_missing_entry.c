/* A plug-in that lacks DaxNtcStsChg: the debugger must not call it at all. */
#include <stdio.h>

#include "frontend/daxdbg.h"

DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services) {
  (void)instance;
  (void)reserved;
  (void)services;
  FILE* f = fopen("daxdbg-init-called", "w");
  if (f) fclose(f);
  return 0;
}

DAX_EXPORT int32_t DaxExit(void) { return 0; }

DAX_EXPORT int32_t DaxGetImpLvl(uint32_t a, uint32_t b, uint32_t c) {
  (void)a;
  (void)b;
  (void)c;
  return 0;
}
