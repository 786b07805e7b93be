/* A plug-in whose notice needs more stack than the debugger's command engine has: the debugger
 * must call it on its program thread's own stack. Each notice is logged once its array was used
 * from end to end. */
#include <stdio.h>

#include "frontend/daxdbg.h"

enum { kNoticeStack = 1536 * 1024 };

static FILE* gLog;

DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services) {
  (void)instance;
  (void)reserved;
  (void)services;
  gLog = fopen("daxdbg.log", "w");
  return gLog ? 0 : -1;
}

DAX_EXPORT int32_t DaxExit(void) {
  fclose(gLog);
  return 0;
}

DAX_EXPORT int32_t DaxGetImpLvl(uint32_t a, uint32_t b, uint32_t c) {
  (void)a;
  (void)b;
  (void)c;
  return 0;
}

DAX_EXPORT int32_t DaxNtcStsChg(uint16_t status) {
  volatile unsigned char big[kNoticeStack];
  for (size_t i = sizeof big; i-- > 0;) big[i] = (unsigned char)status;
  if (big[0] == (unsigned char)status) fprintf(gLog, "notice %u\n", status);
  fflush(gLog);
  return 0;
}
