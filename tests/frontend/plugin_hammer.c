/* A plug-in whose 16 threads read memory back to back from DaxInit until DaxExit, which logs
 * whether any call was answered. */
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>

#include "frontend/daxdbg.h"

enum { kThreads = 16 };

static const DaxServiceTable* gServices;
static atomic_int gQuit;
static atomic_long gAnswered;
static pthread_t gThreads[kThreads];
static int gStarted;

/* Any result but these two counts, so a call refused with another error is still an answer. */
static void Count(uint32_t result) {
  if (result != DAX_E_IN_INIT && result != DAX_UNSUPPORTED) atomic_fetch_add(&gAnswered, 1);
}

static void* Read(void* unused) {
  (void)unused;
  while (!atomic_load(&gQuit)) {
    uint8_t bytes[4];
    uint16_t count = 0;
    Count(gServices->ReadMemory(0x100000, sizeof bytes, &count, bytes));
  }
  return NULL;
}

DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services) {
  (void)instance;
  (void)reserved;
  /* Set before the first thread starts, because Read uses the table without checking it. */
  gServices = services;
  /* A failed create leaves gStarted alone and the next try reuses its slot, so the handles to join
     are exactly 0 to gStarted - 1. */
  for (int i = 0; i < kThreads; ++i)
    if (pthread_create(&gThreads[gStarted], NULL, Read, NULL) == 0) ++gStarted;
  return 0;
}

DAX_EXPORT int32_t DaxExit(void) {
  /* Must come before the joins, which would otherwise wait forever on the read loops; after them
     gAnswered no longer changes. */
  atomic_store(&gQuit, 1);
  for (int i = 0; i < gStarted; ++i) pthread_join(gThreads[i], NULL);
  FILE* log = fopen("daxdbg.log", "w");
  if (log) {
    fprintf(log, "answered %s\n", atomic_load(&gAnswered) > 0 ? "some" : "none");
    fclose(log);
  }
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
