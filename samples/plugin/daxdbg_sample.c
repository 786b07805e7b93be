/* A sample plug-in: it runs a script of service calls and writes what each returned.
 *
 * At start-up it reads "daxdbg.cmd" from the debugger's working directory; without that file it
 * declines to load. It writes "daxdbg.log" there: every notice, every call with its result and
 * its answers, and "end" when the script is through. The script runs on a thread of its own,
 * one command a line ('#' begins a comment):
 *
 *   wait load|start|stop      until that notice has come (each notice is waited for once)
 *   on load|start|stop CMD    CMD inside every such notice, on the debugger's thread (those at
 *                             the top of the script hold from the start); CMD may be several
 *                             commands separated by ';'
 *   on exit CMD               CMD in DaxExit, once the script's thread has ended
 *   query                     service 2
 *   read ADDR COUNT           3: the bytes read
 *   write ADDR BYTE...        4
 *   reg N / setreg N VALUE    5 / 6
 *   sym NAME                  7: the address
 *   addr ADDR                 8: name+offset
 *   state                     9
 *   show / disasm / memory ADDR   10 / 11 / 12
 *   line ADDR                 13: file, function and line
 *   go / step / stop          14 / 15 / 16
 *   break / unbreak ADDR      19 / 20
 *   call N                    service N without arguments (0, 1, 17, 21-42), or 18
 *
 * Numbers are C literals (0x1000, 42); "$" is the last address or register value that a call
 * gave.
 */
#include <ctype.h>
#include <pthread.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frontend/daxdbg.h"

enum { kMaxLines = 256, kLineSize = 256, kEvents = 4, kExitEvent = 3 };

static const char* const kEventNames[kEvents] = {"load", "start", "stop", "exit"};

static const DaxServiceTable* gServices;
static FILE* gLog;
static char gScript[kMaxLines][kLineSize];
static int gScriptLines;
static int gFirstLine; /* after the leading "on" lines, which DaxInit takes */
static char gOnCommand[kEvents][kLineSize];

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gNoticed = PTHREAD_COND_INITIALIZER;
static int gReceived[kEvents], gTaken[kEvents];
static int gQuit;
static pthread_t gThread;
static int gThreadRuns;
static uint32_t gLast;

static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void Log(const char* format, ...) {
  va_list args;
  pthread_mutex_lock(&gLock);
  va_start(args, format);
  vfprintf(gLog, format, args);
  va_end(args);
  fputc('\n', gLog);
  fflush(gLog);
  pthread_mutex_unlock(&gLock);
}

static int EventOf(const char* name) {
  for (int i = 0; i < kEvents; ++i)
    if (strcmp(name, kEventNames[i]) == 0) return i;
  return -1;
}

static uint32_t Number(const char* text) {
  if (!text) return 0;
  if (strcmp(text, "$") == 0) return gLast;
  return (uint32_t)strtoul(text, NULL, 0);
}

/* One command; words are split in place. */
static void Run(const char* command) {
  char line[kLineSize];
  char* word[64];
  int n = 0;
  snprintf(line, sizeof line, "%s", command);
  for (char* p = strtok(line, " \t"); p && n < 64; p = strtok(NULL, " \t")) word[n++] = p;
  if (n == 0) return;
  const char* w = word[0];
  const char* a1 = n > 1 ? word[1] : NULL;
  const char* a2 = n > 2 ? word[2] : NULL;
  uint32_t r;
  char text[DAX_NAME_SIZE], function[DAX_NAME_SIZE];
  if (strcmp(w, "query") == 0) {
    uint32_t answer = 0;
    r = gServices->Query(0, 0, &answer);
    Log("%s = 0x%X %u", command, r, answer);
  } else if (strcmp(w, "read") == 0) {
    uint8_t bytes[256];
    uint16_t count = (uint16_t)Number(a2), got = 0xFFFF;
    if (count > sizeof bytes) count = sizeof bytes;
    memset(bytes, 0xEE, sizeof bytes);
    r = gServices->ReadMemory(Number(a1), count, &got, bytes);
    char hex[3 * 256 + 1] = "";
    for (int i = 0; i < got && i < (int)sizeof bytes; ++i) sprintf(hex + 3 * i, " %02X", bytes[i]);
    Log("%s = 0x%X %u:%s", command, r, got, hex);
  } else if (strcmp(w, "write") == 0) {
    uint8_t bytes[64];
    uint16_t count = 0, written = 0xFFFF;
    for (int i = 2; i < n && count < sizeof bytes; ++i) bytes[count++] = (uint8_t)Number(word[i]);
    r = gServices->WriteMemory(Number(a1), count, bytes, &written);
    Log("%s = 0x%X %u", command, r, written);
  } else if (strcmp(w, "reg") == 0) {
    uint32_t value = 0xEEEEEEEE;
    r = gServices->ReadRegister((uint16_t)Number(a1), &value);
    if (r == DAX_OK) gLast = value;
    Log("%s = 0x%X 0x%08X", command, r, value);
  } else if (strcmp(w, "setreg") == 0) {
    r = gServices->WriteRegister((uint16_t)Number(a1), Number(a2));
    Log("%s = 0x%X", command, r);
  } else if (strcmp(w, "sym") == 0) {
    uint32_t address = 0xEEEEEEEE;
    r = gServices->SymbolToAddress(a1 ? a1 : "", &address);
    if (r == DAX_OK) gLast = address;
    Log("%s = 0x%X 0x%08X", command, r, address);
  } else if (strcmp(w, "addr") == 0) {
    uint32_t offset = 0;
    text[0] = 0;
    r = gServices->AddressToSymbol(Number(a1), text, &offset);
    Log("%s = 0x%X %s+0x%X", command, r, text, offset);
  } else if (strcmp(w, "state") == 0) {
    uint16_t running = 0xEEEE;
    r = gServices->TargetState(&running);
    Log("%s = 0x%X %u", command, r, running);
  } else if (strcmp(w, "line") == 0) {
    uint16_t number = 0;
    text[0] = function[0] = 0;
    r = gServices->AddressToSource(Number(a1), text, function, &number);
    Log("%s = 0x%X %s %s %u", command, r, text, function[0] ? function : "-", number);
  } else if (strcmp(w, "call") == 0) {
    uint32_t index = Number(a1);
    if (index == 18) {
      uint16_t value = 0xEEEE;
      r = gServices->Reserved18(&value);
      Log("%s = 0x%X %u", command, r, value);
      return;
    }
    const DaxNoArguments* plain = (const DaxNoArguments*)gServices;
    if (index >= 43 || index == 2 || (index >= 3 && index <= 16) || (index >= 19 && index <= 20)) {
      Log("%s: no such plain service", command);
      return;
    }
    r = plain[index]();
    Log("%s = 0x%X", command, r);
  } else if (strcmp(w, "show") == 0) {
    Log("%s = 0x%X", command, gServices->ShowSource(Number(a1)));
  } else if (strcmp(w, "disasm") == 0) {
    Log("%s = 0x%X", command, gServices->ShowDisassembly(Number(a1)));
  } else if (strcmp(w, "memory") == 0) {
    Log("%s = 0x%X", command, gServices->ShowMemory(Number(a1)));
  } else if (strcmp(w, "break") == 0) {
    Log("%s = 0x%X", command, gServices->SetBreakPoint(Number(a1)));
  } else if (strcmp(w, "unbreak") == 0) {
    Log("%s = 0x%X", command, gServices->RemoveBreakPoint(Number(a1)));
  } else if (strcmp(w, "go") == 0) {
    Log("%s = 0x%X", command, gServices->Go());
  } else if (strcmp(w, "step") == 0) {
    Log("%s = 0x%X", command, gServices->Step());
  } else if (strcmp(w, "stop") == 0) {
    Log("%s = 0x%X", command, gServices->Stop());
  } else {
    Log("%s: unknown command", command);
  }
}

/* The commands of an "on" line, one after the other. */
static void RunEach(const char* commands) {
  char line[kLineSize];
  snprintf(line, sizeof line, "%s", commands);
  char* rest = line;
  for (char* next = rest; next; rest = next) {
    next = strchr(rest, ';');
    if (next) *next++ = 0;
    while (isspace((unsigned char)*rest)) ++rest;
    Run(rest);
  }
}

/* 0 once the notice has come, 1 when the plug-in is told to end first. */
static int Wait(int event) {
  pthread_mutex_lock(&gLock);
  while (!gQuit && gReceived[event] <= gTaken[event]) pthread_cond_wait(&gNoticed, &gLock);
  int quit = gQuit;
  if (!quit) ++gTaken[event];
  pthread_mutex_unlock(&gLock);
  return quit;
}

/* 1 when the line was an "on" line. */
static int TakeOnCommand(const char* line) {
  if (strncmp(line, "on ", 3) != 0) return 0;
  char name[16] = "";
  int skip = 0;
  sscanf(line + 3, "%15s %n", name, &skip);
  int event = EventOf(name);
  pthread_mutex_lock(&gLock);
  if (event >= 0) snprintf(gOnCommand[event], kLineSize, "%s", line + 3 + skip);
  pthread_mutex_unlock(&gLock);
  return 1;
}

static void* RunScript(void* unused) {
  (void)unused;
  /* Until DaxInit has returned, the debugger answers this thread's calls with DAX_E_IN_INIT. */
  uint32_t answer;
  while (gServices->Query(0, 0, &answer) == DAX_E_IN_INIT) sched_yield();
  for (int i = gFirstLine; i < gScriptLines; ++i) {
    const char* line = gScript[i];
    if (strncmp(line, "wait ", 5) == 0) {
      int event = EventOf(line + 5);
      if (event < 0) {
        Log("%s: unknown notice", line);
        continue;
      }
      if (Wait(event)) return NULL;
    } else if (!TakeOnCommand(line)) {
      Run(line);
    }
  }
  Log("end");
  return NULL;
}

static int ReadScript(void) {
  FILE* f = fopen("daxdbg.cmd", "r");
  if (!f) return -1;
  char line[kLineSize];
  while (gScriptLines < kMaxLines && fgets(line, sizeof line, f)) {
    char* hash = strchr(line, '#');
    if (hash) *hash = 0;
    size_t n = strlen(line);
    while (n && isspace((unsigned char)line[n - 1])) line[--n] = 0;
    char* start = line;
    while (isspace((unsigned char)*start)) ++start;
    if (*start) snprintf(gScript[gScriptLines++], kLineSize, "%s", start);
  }
  fclose(f);
  return 0;
}

DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services) {
  (void)instance;
  (void)reserved;
  if (ReadScript() != 0) return -1;
  gLog = fopen("daxdbg.log", "w");
  if (!gLog) return -1;
  gServices = services;
  /* The first notice may come before the script's thread runs. */
  while (gFirstLine < gScriptLines && TakeOnCommand(gScript[gFirstLine])) ++gFirstLine;
  Log("init");
  gThreadRuns = pthread_create(&gThread, NULL, RunScript, NULL) == 0;
  return 0;
}

DAX_EXPORT int32_t DaxExit(void) {
  pthread_mutex_lock(&gLock);
  gQuit = 1;
  pthread_cond_broadcast(&gNoticed);
  pthread_mutex_unlock(&gLock);
  if (gThreadRuns) pthread_join(gThread, NULL);
  if (gOnCommand[kExitEvent][0]) RunEach(gOnCommand[kExitEvent]);
  Log("exit");
  fclose(gLog);
  gLog = NULL;
  return 0;
}

DAX_EXPORT int32_t DaxGetImpLvl(uint32_t a, uint32_t b, uint32_t c) {
  (void)a;
  (void)b;
  (void)c;
  return 0;
}

DAX_EXPORT int32_t DaxNtcStsChg(uint16_t status) {
  int event = status == DAX_NOTICE_LOADED ? 0 : status == DAX_NOTICE_STARTED ? 1 : status == DAX_NOTICE_STOPPED ? 2 : -1;
  Log("notice %u", status);
  if (event < 0) return 0;
  char command[kLineSize];
  pthread_mutex_lock(&gLock);
  ++gReceived[event];
  pthread_cond_broadcast(&gNoticed);
  memcpy(command, gOnCommand[event], sizeof command);
  pthread_mutex_unlock(&gLock);
  if (command[0]) RunEach(command);
  return 0;
}
