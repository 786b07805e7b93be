/* The debugger's plug-in interface: what a plug-in library compiles against.
 *
 * The plug-in is a shared library named "daxdbg.so" in the directory of the debugger's program
 * file (nowhere else is looked at). It exports the four entry points declared at the end with C
 * linkage; a library that lacks one of them is not loaded. Nor is one that another user than
 * the one running the debugger (or root) could replace: a symbolic link, a file another user
 * owns or group or others may write, or one in such a directory (standard error says why). At
 * start-up the debugger calls DaxInit with its table of services, tells the plug-in of target
 * starts, stops and program loads through DaxNtcStsChg, and calls DaxExit before it unloads the
 * library at its end.
 *
 * Threads. DaxInit, DaxExit and DaxNtcStsChg run on the debugger's own thread, on that thread's
 * own stack. Services may be called from there or from any thread of the plug-in: a call from
 * another thread is carried out on the debugger's thread while the caller waits. While DaxInit
 * runs, calls from other threads return DAX_E_IN_INIT at once (the debugger's thread is inside
 * DaxInit), so DaxInit may wait for a thread it starts; such a thread calls again once DaxInit
 * has returned. DaxNtcStsChg must return promptly: until it does, the debugger does nothing
 * else (it draws no window, takes no key or click, and cannot be quit), so leave long work to a
 * thread of your own. Never wait for one of your own threads inside DaxNtcStsChg while that
 * thread may be inside a service call. While the target runs, the debugger's thread takes calls
 * from other threads about every 100 ms, so each such call takes about that long; while the
 * debugger plays a key file meanwhile, a call waits for the line being played, up to about a
 * second a line, and a long command (a program load, a large fill or search) holds calls until
 * it ends.
 * While the target runs (also inside DAX_NOTICE_STARTED), the memory and register services,
 * ShowDisassembly, ShowMemory, Go, Step, SetBreakPoint and RemoveBreakPoint return
 * DAX_E_RUNNING; ShowSource, Stop, TargetState and the symbol and source-line services work.
 * DaxExit is called while the target is still connected (a running target is stopped first,
 * and notice 104 comes before it), so memory, register and symbol services called from DaxExit
 * itself work; requests (see Requests) made there return DAX_UNSUPPORTED, since no engine is
 * left to carry them out. DaxExit may join threads: from the moment DaxExit is called, service
 * calls from other threads return DAX_UNSUPPORTED at once.
 *
 * Requests. Services that show something, run, step, stop or change breakpoints hand a request
 * to the debugger's command engine, also while it plays a key file, and return DAX_OK once the
 * engine has carried it out. A show request brings its view to the front and gives it the
 * keyboard, as the user's choosing that window does. Where the engine cannot be run meanwhile
 * (the call comes inside DaxInit or DaxNtcStsChg, or while the debugger shows a message box or
 * dialog) the service returns DAX_QUEUED at once, and so it does when a busy engine has not got to the request
 * after a while (1,000 resumes): the engine carries it out when it next waits for a key. One
 * request is handled at a time: while an earlier one still waits, a further one is refused with
 * DAX_E_BUSY. A request the engine carried out but could not do answers DAX_E_FAILED. The view
 * refresh that follows WriteMemory and WriteRegister is no request and refuses none.
 *
 * Out-parameters have the sizes given here; texts are cut to them on whole characters (code
 * page 932) and always NUL-terminated. A null out-pointer is not written.
 */
#ifndef DAXDBG_H
#define DAXDBG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the services. */
#define DAX_OK 0x0u
#define DAX_E_WRITE_MEMORY 0x200u    /* target memory could not be written */
#define DAX_E_READ_MEMORY 0x201u     /* target memory could not be read */
#define DAX_E_REGISTER 0x300u        /* unknown register number */
#define DAX_E_READ_REGISTER 0x301u   /* the register could not be read */
#define DAX_E_WRITE_REGISTER 0x302u  /* the register could not be written (R0 and ECR never are) */
#define DAX_E_RUNNING 0x402u         /* refused because the target runs */
#define DAX_E_BUSY 0x403u            /* refused: an earlier request still waits for the engine */
/* The request is left for the engine, which carries it out when it next waits for a key: the
 * engine could not get to it before the service returned (see Requests). */
#define DAX_QUEUED 0x404u
#define DAX_E_IN_INIT 0x405u         /* refused: called from another thread while DaxInit runs */
/* The engine carried the request out and it failed: SetBreakPoint at an odd address, when the
 * breakpoints hold 15 addresses already, or when the probe refused the point (the console says
 * why). */
#define DAX_E_FAILED 0x406u
#define DAX_E_NO_LINE 0x500u         /* no source line covers the address */
#define DAX_E_NOT_FOUND 0x501u       /* symbol or address not found */
#define DAX_UNSUPPORTED 0x1000u      /* service not supported */

/* Notices given to DaxNtcStsChg. */
#define DAX_NOTICE_STARTED 4    /* the target was started (not for a system-call resume) */
#define DAX_NOTICE_STOPPED 104  /* the target stopped; services find it stopped */
/* A program load has ended, whether it succeeded or not: L, LS and LA typed or played, the File
 * menu's Load and Reload, and the program named on the debugger's command line. */
#define DAX_NOTICE_LOADED 80

/* Register numbers: 0-31 are R0-R31, 32 is PC; 0x100 + n is system register n, of which the
 * target has 0 EIPC, 1 EIPSW, 2 FEPC, 3 FEPSW, 4 ECR, 5 PSW, 16 CTPC, 17 CTPSW and 20 CTBP. */
#define DAX_REG_PC 32
#define DAX_REG_SYSTEM 0x100

#define DAX_NAME_SIZE 256  /* symbol and function names, with their NUL */
#define DAX_FILE_SIZE 256  /* source file names, with their NUL */

typedef uint32_t (*DaxNoArguments)(void);

/* The services in index order: 43 function pointers. */
typedef struct DaxServiceTable {
  DaxNoArguments Reserved0;  /* DAX_OK */
  DaxNoArguments Reserved1;  /* DAX_OK */
  /* 2: writes 1 to *answer. */
  uint32_t (*Query)(uint32_t unused1, uint32_t unused2, uint32_t* answer);
  /* 3: reads count bytes into buffer; *countRead is count on success, else 0. */
  uint32_t (*ReadMemory)(uint32_t address, uint16_t count, uint16_t* countRead, uint8_t* buffer);
  /* 4: writes count bytes from buffer; *countWritten is count on success, else 0. The views
   * are refreshed. */
  uint32_t (*WriteMemory)(uint32_t address, uint16_t count, const uint8_t* buffer, uint16_t* countWritten);
  /* 5, 6: see the register numbers above. A written value reaches the target when it next
   * runs; the views are refreshed (the code view follows a new PC). */
  uint32_t (*ReadRegister)(uint16_t number, uint32_t* value);
  uint32_t (*WriteRegister)(uint16_t number, uint32_t value);
  /* 7: the address of a symbol; a leading underscore may be left out. */
  uint32_t (*SymbolToAddress)(const char* name, uint32_t* address);
  /* 8: the last symbol at or below the address and the distance to it; name holds
   * DAX_NAME_SIZE bytes. */
  uint32_t (*AddressToSymbol)(uint32_t address, char* name, uint32_t* offset);
  /* 9: 1 while the target runs, else 0. */
  uint32_t (*TargetState)(uint16_t* running);
  /* 10: the code window shows the source line that covers the address. */
  uint32_t (*ShowSource)(uint32_t address);
  /* 11: the code window shows the address in disassembly. */
  uint32_t (*ShowDisassembly)(uint32_t address);
  /* 12: the Memory view shows the address. */
  uint32_t (*ShowMemory)(uint32_t address);
  /* 13: the source line that starts exactly at the address: its file (DAX_FILE_SIZE bytes),
   * the function (DAX_NAME_SIZE bytes: the symbol's name without its leading underscore, empty
   * when the symbol has none) and the line number. The file is named as the program's debug
   * information names it, without its directory and in upper case ("DBGMAIN.C"); the debugger
   * finds it, in any case of its letters, in the program file's directory, the working
   * directory, then the directories of OVSRC or of the -SD option. */
  uint32_t (*AddressToSource)(uint32_t address, char* file, char* function, uint16_t* line);
  DaxNoArguments Go;    /* 14: DAX_OK once the run has started; notice 104 tells its end */
  DaxNoArguments Step;  /* 15: one instruction, in the disassembly view */
  DaxNoArguments Stop;  /* 16 */
  DaxNoArguments Unsupported17;
  /* 18: writes 0 to *value. */
  uint32_t (*Reserved18)(uint16_t* value);
  /* 19: a breakpoint at the address. It replaces a point set at that address before (its pass
   * count and command go), and no other: a point the user set by a source line whose code
   * begins there (the line's code may begin at several addresses) stays as it is, armed at all
   * its addresses, and both stop the target there. At most 15 addresses hold breakpoints, each
   * counted once however many points hold it. DAX_E_FAILED when the point could not be set (an
   * odd address, a sixteenth address, or the probe refused it); nothing changed then. Every
   * program load clears the breakpoints: a point set in DaxInit goes with the program named on
   * the command line; set points after DAX_NOTICE_LOADED. */
  uint32_t (*SetBreakPoint)(uint32_t address);
  /* 20: removes the point set at the address; a point set by a source line that holds the
   * address too stays. Where only points set by source lines hold it, the first of them goes,
   * at all its addresses. DAX_OK also where no point holds the address: nothing changes. */
  uint32_t (*RemoveBreakPoint)(uint32_t address);
  DaxNoArguments Reserved21;                       /* DAX_OK */
  DaxNoArguments Unsupported22To42[21];
} DaxServiceTable;

/* The entry points a plug-in exports. */
#if defined(__GNUC__)
#define DAX_EXPORT __attribute__((visibility("default")))
#else
#define DAX_EXPORT
#endif
/* 0 accepts; any other result has the library unloaded again (DaxExit is not called then).
 * instance and reserved are 0. The table lives as long as the plug-in is loaded. */
DAX_EXPORT int32_t DaxInit(uintptr_t instance, uintptr_t reserved, const DaxServiceTable* services);
DAX_EXPORT int32_t DaxExit(void);
/* Must exist; the debugger never calls it. */
DAX_EXPORT int32_t DaxGetImpLvl(uint32_t a, uint32_t b, uint32_t c);
/* One of the DAX_NOTICE_ values; the result is ignored. */
DAX_EXPORT int32_t DaxNtcStsChg(uint16_t status);

#ifdef __cplusplus
}
#endif

#endif
