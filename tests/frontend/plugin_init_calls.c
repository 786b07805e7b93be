/* A plug-in whose DaxInit calls services itself and then waits for a thread of its own that
 * calls them too; it logs each answer ("init" or "thread", the service, the result). */
#include <pthread.h>
#include <stdio.h>

#include "frontend/daxdbg.h"

static const DaxServiceTable* gServices;
static FILE* gLog;

static void CallAll(const char* caller) {
  uint32_t answer = 0;
  uint16_t running = 0, count = 0;
  uint8_t byte = 0;
  fprintf(gLog, "%s query = 0x%X\n", caller, gServices->Query(0, 0, &answer));
  fprintf(gLog, "%s state = 0x%X\n", caller, gServices->TargetState(&running));
  fprintf(gLog, "%s read = 0x%X\n", caller, gServices->ReadMemory(0x100000, 1, &count, &byte));
  fprintf(gLog, "%s memory = 0x%X\n", caller, gServices->ShowMemory(0x100000));
}

static void* CallFromThread(void* unused) {
  (void)unused;
  CallAll("thread");
  return NULL;
}

DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services) {
  (void)instance;
  (void)reserved;
  gServices = services;
  gLog = fopen("daxdbg.log", "w");
  if (!gLog) return -1;
  CallAll("init");
  pthread_t thread;
  if (pthread_create(&thread, NULL, CallFromThread, NULL) != 0) return -1;
  pthread_join(thread, NULL);
  fflush(gLog);
  return 0;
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
  (void)status;
  return 0;
}
