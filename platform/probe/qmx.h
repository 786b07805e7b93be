// The probe library: its functions, records and results.
//
// Every record is a little-endian byte layout; read and write it with the codecs of
// byte_codec.h at the offsets below, never by casting a struct. Not thread-safe: one
// caller. The simulated target advances only inside these calls.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- result codes
enum QmxResult : uint32_t {
  QMX_OK = 0,
  QMX_ERR_NOT_OPEN = 1,           // handle not open
  QMX_ERR_PARAMETER = 2,          // bad unit, count, pattern length, record selector
  QMX_ERR_ADDRESS = 3,            // address not in probe memory; nothing transferred
  QMX_ERR_IO_ACCESS = 4,          // size or alignment not allowed in the I/O area
  QMX_ERR_RUNNING = 5,            // target is running
  QMX_ERR_FLASH_WRITE = 6,        // flash or ROM written directly
  QMX_ERR_BREAK_FULL = 7,         // breakpoint table full
  QMX_ERR_REGISTER = 8,           // bad register number
  QMX_ERR_DATA_KIND = 9,          // unknown data kind or wrong size
  QMX_ERR_FLASH_AREA = 10,        // flash area outside the probe's flash
  QMX_ERR_FLASH_NOT_ERASED = 11,  // program needs a 0-to-1 bit
  QMX_ERR_STEP_ABNORMAL = 22,     // step ended by halt, illegal instruction, access error
  QMX_TRACE_EMPTY = 95,           // trace memory empty (not an error)
  QMX_TRACE_RECORDING = 96,       // trace is recording
  QMX_ERR_LINK_LOST = 101,        // link to the probe lost
  QMX_NOTICE = 116,               // notice only
  QMX_ERR_LINK_LOST_2 = 117,      // link to the probe lost (second form)
  QMX_ERR_NO_PROBE = 120,         // open: no probe on the interface
  QMX_ERR_BAD_INTERFACE = 121,    // interface number above 3
  QMX_TRACE_END = 229,            // end of trace
};

// Stop cause = 160 + lowest set bit of bits 10-23 of the break status.
inline constexpr uint32_t QMX_STOP_CAUSE_BASE = 160;
enum QmxStopCause : uint32_t {
  QMX_CAUSE_ACCESS_BREAK = 170,
  QMX_CAUSE_EVENT_BREAK = 171,
  QMX_CAUSE_SOFTWARE_BREAK = 172,
  QMX_CAUSE_STEP_END = 174,
  QMX_CAUSE_FORCED_BREAK = 175,
  QMX_CAUSE_ILLEGAL_INSTRUCTION = 176,
  QMX_CAUSE_ACCESS_ERROR = 177,
  QMX_CAUSE_HALT = 178,
  QMX_CAUSE_DBTRAP = 179,
};

// ---------------------------------------------------------------- break status bits
enum QmxBreakBit : uint32_t {
  QMX_BRK_TRACE_ENDED = 1u << 3,      // recording ended, CPU runs on
  QMX_BRK_ACCESS = 1u << 10,          // access break (kind 16)
  QMX_BRK_EVENT = 1u << 11,           // event break (kinds 18/19)
  QMX_BRK_SOFTWARE = 1u << 12,        // execution breakpoint
  QMX_BRK_STEP = 1u << 14,            // step end
  QMX_BRK_FORCED = 1u << 15,          // QmxBreak
  QMX_BRK_ILLEGAL = 1u << 16,         // illegal instruction; PC at it
  QMX_BRK_ACCESS_ERROR = 1u << 17,    // program access outside memory; PC at it
  QMX_BRK_HALT = 1u << 18,            // HALT; PC after it
  QMX_BRK_DBTRAP = 1u << 19,          // DBTRAP; PC after it
};
inline constexpr uint32_t QMX_BRK_CAUSE_MASK = 0x00FFFC00u;  // bits 10-23

// ---------------------------------------------------------------- register numbers
// 0-31 r0-r31, 32 PC, 33 + n system register n.
enum QmxRegister : uint32_t {
  QMX_REG_R0 = 0,
  QMX_REG_SP = 3,
  QMX_REG_GP = 4,
  QMX_REG_EP = 30,
  QMX_REG_LP = 31,
  QMX_REG_PC = 32,
  QMX_REG_SYSTEM = 33,
  QMX_REG_EIPC = 33,
  QMX_REG_EIPSW = 34,
  QMX_REG_FEPC = 35,
  QMX_REG_FEPSW = 36,
  QMX_REG_ECR = 37,
  QMX_REG_PSW = 38,
  QMX_REG_CTPC = 49,
  QMX_REG_CTPSW = 50,
  QMX_REG_DBPC = 51,
  QMX_REG_DBPSW = 52,
  QMX_REG_CTBP = 53,
  QMX_REG_DIR = 54,
};
inline constexpr uint32_t QMX_REGISTER_CELLS = 65;  // QmxReadAllReg

// PSW bits
enum QmxPswBit : uint32_t {
  QMX_PSW_Z = 0x01, QMX_PSW_S = 0x02, QMX_PSW_OV = 0x04, QMX_PSW_CY = 0x08,
  QMX_PSW_SAT = 0x10, QMX_PSW_ID = 0x20, QMX_PSW_EP = 0x40, QMX_PSW_NP = 0x80,
};

// ---------------------------------------------------------------- record layouts
// Open record: +0 u32 1; on failure +10 u16 error code.
inline constexpr size_t QMX_OPEN_RECORD_SIZE = 44;
inline constexpr size_t QMX_OPEN_SELECTOR = 0;
inline constexpr size_t QMX_OPEN_ERROR = 10;

// EmuAccess: +0 u16 unit 1/2/4/8, +2 u16 0, +4 u32 address. The byte count goes apart.
inline constexpr size_t QMX_ACCESS_SIZE = 8;
inline constexpr size_t QMX_ACCESS_UNIT = 0;
inline constexpr size_t QMX_ACCESS_ADDRESS = 4;
inline constexpr uint32_t QMX_FILL_PATTERN_MAX = 16;

// EmuBreakPointSpec: +0 u16 kind (0 execution), +2 u16 0, +4 u32 address.
inline constexpr size_t QMX_BREAKPOINT_SPEC_SIZE = 8;
inline constexpr size_t QMX_BREAKPOINT_KIND = 0;
inline constexpr size_t QMX_BREAKPOINT_ADDRESS = 4;
inline constexpr uint32_t QMX_BREAKPOINT_MAX = 256;

// Info record: +0 u8 flags, +4 u32 break status, +8 u32 instructions executed (low word).
inline constexpr size_t QMX_INFO_SIZE = 16;
inline constexpr size_t QMX_INFO_FLAGS = 0;
inline constexpr size_t QMX_INFO_BREAK_STATUS = 4;
inline constexpr size_t QMX_INFO_INSTRUCTIONS = 8;
enum QmxInfoFlag : uint8_t {
  QMX_INFO_HALTED = 0x01,
  QMX_INFO_RUNNING = 0x08,
  QMX_INFO_PROBE_FAULT = 0x20,
};

// EnvInfo: +0 u16 size, +2 u16 probe model, +4 u16 CPU code, +6 u16 interface.
inline constexpr size_t QMX_ENV_INFO_SIZE = 32;
inline constexpr size_t QMX_ENV_INFO_RECORD_SIZE = 0;
inline constexpr size_t QMX_ENV_INFO_MODEL = 2;
inline constexpr size_t QMX_ENV_INFO_CPU_CODE = 4;
inline constexpr size_t QMX_ENV_INFO_INTERFACE = 6;
inline constexpr uint16_t QMX_DEFAULT_CPU_CODE = 100;
inline constexpr uint16_t QMX_PROBE_MODEL_2000 = 2;

// EnvSettings: the CPU environment record. Read-only fields: +6, byte 19, +20, +22.
inline constexpr size_t QMX_ENV_SETTINGS_SIZE = 56;
inline constexpr size_t QMX_ENV_MODEL_BYTE = 19;      // bits 7 and 4: model 2
inline constexpr size_t QMX_ENV_TRACE_HARDWARE = 20;  // u16 bit 0
inline constexpr size_t QMX_ENV_COMBO = 22;
inline constexpr size_t QMX_ENV_CACHE = 28;           // u16 bit 7: MODE256M
inline constexpr size_t QMX_ENV_CNMI = 6;

// Map list entry: +0 u16 attribute, +4 u32 start, +8 u32 size.
inline constexpr size_t QMX_MAP_ENTRY_SIZE = 12;
inline constexpr size_t QMX_MAP_ATTRIBUTE = 0;
inline constexpr size_t QMX_MAP_START = 4;
inline constexpr size_t QMX_MAP_LENGTH = 8;
enum QmxMapAttribute : uint16_t { QMX_MAP_RAM = 1, QMX_MAP_FLASH = 2, QMX_MAP_IO = 3, QMX_MAP_ROM = 4 };

// Trigger point record (QmxSetTrigPointEx / QmxGetTrigPointEx). +24..+51 kept as given.
inline constexpr size_t QMX_TRIGGER_SIZE = 64;
inline constexpr size_t QMX_TRIGGER_SELECTOR = 0;  // u16 1
inline constexpr size_t QMX_TRIGGER_ADDRESS = 4;
inline constexpr size_t QMX_TRIGGER_DT1_ADDRESS = 8;
inline constexpr size_t QMX_TRIGGER_DT2_ADDRESS = 12;
inline constexpr size_t QMX_TRIGGER_DT1_MASK = 16;
inline constexpr size_t QMX_TRIGGER_DT2_MASK = 20;
inline constexpr size_t QMX_TRIGGER_ENABLE = 52;
inline constexpr size_t QMX_TRIGGER_DT1_ENABLE = 54;
inline constexpr size_t QMX_TRIGGER_DT2_ENABLE = 56;
inline constexpr size_t QMX_TRIGGER_ASID = 58;  // ASIDs: 0xFFFF any (see kind 18)
inline constexpr size_t QMX_TRIGGER_DT1_ASID = 60;
inline constexpr size_t QMX_TRIGGER_DT2_ASID = 62;
inline constexpr uint32_t QMX_TRIGGER_MASK_BITS = 0x3FC;  // address bits a data-trace mask may ignore

// Trace open request: +0 start frame (a frame number, or QMX_TRACE_OLDEST / QMX_TRACE_NEWEST;
// one outside the ring opens at the oldest when frame - oldest is negative as an i32, else at the
// newest), +16 u16 mode.
inline constexpr size_t QMX_TRACE_OPEN_SIZE = 20;
inline constexpr size_t QMX_TRACE_OPEN_FRAME = 0;
inline constexpr size_t QMX_TRACE_OPEN_MODE = 16;
inline constexpr int32_t QMX_TRACE_OLDEST = -0x3FFFF;
inline constexpr int32_t QMX_TRACE_NEWEST = 0x3FFFF;
// Modes: 0 plain and 3 history with time tags carry time tags; 1 history without
// time tags gives tags of all ones.
enum QmxTraceMode : uint16_t { QMX_TRACE_PLAIN = 0, QMX_TRACE_HISTORY = 1, QMX_TRACE_HISTORY_TIME = 3 };

// Raw trace frame (80 bytes).
inline constexpr size_t QMX_FRAME_SIZE = 80;
inline constexpr size_t QMX_FRAME_NUMBER = 0;       // u32, rising from 1 after a clear; wraps
                                                    // after 0xFFFFFFFF to 0
inline constexpr size_t QMX_FRAME_ADDRESS = 4;      // PC, or data address of a data frame
inline constexpr size_t QMX_FRAME_DATA = 8;         // data of a data frame
inline constexpr size_t QMX_FRAME_KIND = 16;        // u16, QmxFrameKind
inline constexpr size_t QMX_FRAME_SIZE_CODE = 18;   // u16: 4 instruction fetch, 2 bus, 0 data frames
inline constexpr size_t QMX_FRAME_BRANCH = 20;      // u16: low byte the branch taken here
                                                    // (kinds 10, 9), high byte the branch
                                                    // that led here (kinds 8, 9); QmxBranchKind
inline constexpr size_t QMX_FRAME_ACCESS = 22;      // u16: bits 0-3 size in bytes, bit 8 I/O area
inline constexpr size_t QMX_FRAME_MARKER = 24;      // u16 0
inline constexpr size_t QMX_FRAME_EXTERNAL = 26;    // u16 0
inline constexpr size_t QMX_FRAME_CODE = 32;        // up to four instruction halfwords (bus: events)
inline constexpr size_t QMX_FRAME_TIME_LOW = 48;    // 40-bit time tag, 100 ns units
inline constexpr size_t QMX_FRAME_TIME_HIGH = 52;   // low 8 bits used
enum QmxFrameKind : uint16_t {
  QMX_FRAME_TRIGGER = 2,
  QMX_FRAME_OVERFLOW = 3,     // frames before this one were lost
  QMX_FRAME_BRANCH_TARGET = 8,
  QMX_FRAME_BRANCH_BOTH = 9,
  QMX_FRAME_BRANCH_TAKEN = 10,
  QMX_FRAME_WRITE_1 = 13,
  QMX_FRAME_READ_1 = 14,
  QMX_FRAME_WRITE_2 = 15,
  QMX_FRAME_READ_2 = 16,
  QMX_FRAME_PLAIN = 17,
  QMX_FRAME_BUS_FETCH = 256,  // bus trace: an instruction fetch on the external bus
  QMX_FRAME_BUS_DATA = 257,   // bus trace: a data cycle on the external bus
};
inline constexpr uint16_t QMX_FRAME_FETCH_CODE = 4;
inline constexpr uint16_t QMX_FRAME_ACCESS_IO = 0x100;
// Bus frames (kinds 256, 257), after the instruction's own frames with its number and time tag:
// +4 address, +8 the 16 bits on the bus, +18 size code 2, +32 event indexes (byte 0 into name
// block 0, byte 1 into block 1, byte 2 into block 2; 0xFF none), +72 status, +74 0.
inline constexpr uint16_t QMX_FRAME_BUS_SIZE_CODE = 2;
inline constexpr size_t QMX_FRAME_BUS_EVENTS = 32;
inline constexpr size_t QMX_FRAME_BUS_STATUS = 72;
enum QmxBusEvent : uint8_t {
  QMX_BUS_EVENT_FETCH = 0, QMX_BUS_EVENT_READ = 1, QMX_BUS_EVENT_WRITE = 2,  // block 0
  QMX_BUS_REGION_EXTRAM = 0,                                                  // block 1
  QMX_BUS_EVENT_NONE = 0xFF,
};
// Status word: bit 0 write, bit 1 fetch, bits 4-7 byte enables (bit 4 the byte at an even address).
enum QmxBusStatus : uint16_t {
  QMX_BUS_STATUS_WRITE = 0x1, QMX_BUS_STATUS_FETCH = 0x2, QMX_BUS_STATUS_BYTE_ENABLES = 0xF0,
};
// Index into the trace display's branch names.
enum QmxBranchKind : uint8_t {
  QMX_BRANCH_INT = 0, QMX_BRANCH_TRAP = 1, QMX_BRANCH_RETI = 2, QMX_BRANCH_JMP = 3,
  QMX_BRANCH_JR = 4, QMX_BRANCH_JARL = 5, QMX_BRANCH_BCNT = 6, QMX_BRANCH_BCOND = 7,
  QMX_BRANCH_CALLT = 8, QMX_BRANCH_SWITCH = 9, QMX_BRANCH_DISPOSE = 10,
  QMX_BRANCH_CTRET = 11, QMX_BRANCH_FSTART = 12,
};

// ---------------------------------------------------------------- data kinds
enum QmxDataKind : uint32_t {
  QMX_KIND_ACCESS_BREAK = 16,   // 98 bytes
  QMX_KIND_TRACE_MODE = 17,     // 96 bytes
  QMX_KIND_EVENT_POINTS = 18,   // 768 bytes
  QMX_KIND_EVENT_ACTIONS = 19,  // 166 bytes
  QMX_KIND_RESOURCES = 20,      // 4 bytes, read only
  QMX_KIND_FLASH_AREAS = 22,    // 1028 bytes
  QMX_KIND_FLASH_PROGRAM = 23,  // 12 + n bytes, write only
  QMX_KIND_FLASH_ERASE = 24,    // 12 bytes, write only
  QMX_KIND_ERASE_STATE = 25,    // 4 bytes, read only
  QMX_KIND_FLASH_CANCEL = 26,   // 8 bytes, write only
  QMX_KIND_CAPABILITY = 54,     // 64 bytes, read only
  QMX_KIND_EMULATION_ROM = 55,  // 52 bytes, +0 u16 area 1-8 selects
  QMX_KIND_BUS_TRACE = 58,      // 64 bytes
  QMX_KIND_EVENT_NAMES = 61,    // 836 bytes, +0 u32 block 0-2 selects
  QMX_KIND_FEATURES = 62,       // 4 bytes, read only
};
inline constexpr size_t QMX_ACCESS_BREAK_SIZE = 98;
inline constexpr size_t QMX_TRACE_MODE_SIZE = 96;
inline constexpr size_t QMX_EVENT_POINTS_SIZE = 768;
inline constexpr size_t QMX_EVENT_ACTIONS_SIZE = 166;
inline constexpr size_t QMX_RESOURCES_SIZE = 4;
inline constexpr size_t QMX_FLASH_AREAS_SIZE = 1028;
inline constexpr size_t QMX_FLASH_PROGRAM_HEADER = 12;
inline constexpr uint32_t QMX_FLASH_PROGRAM_MAX = 1024;
inline constexpr size_t QMX_FLASH_ERASE_SIZE = 12;
inline constexpr size_t QMX_ERASE_STATE_SIZE = 4;
inline constexpr size_t QMX_FLASH_CANCEL_SIZE = 8;
inline constexpr size_t QMX_CAPABILITY_SIZE = 64;
inline constexpr size_t QMX_EMULATION_ROM_SIZE = 52;
inline constexpr size_t QMX_BUS_TRACE_SIZE = 64;
inline constexpr size_t QMX_EVENT_NAMES_SIZE = 836;
inline constexpr size_t QMX_FEATURES_SIZE = 4;

// Kind 16: +0 u16 combination, entries at +2 and +26. AFTER: point 2 counts only once point 1
// has hit; that state lasts across runs (QmxInit included) and is cleared by other contents or
// a reset.
enum QmxAccessCombination : uint16_t { QMX_ABP_OR = 0, QMX_ABP_AFTER = 1, QMX_ABP_AND = 2 };
inline constexpr size_t QMX_ABP_COMBINATION = 0;
inline constexpr size_t QMX_ABP_ENTRY_1 = 2;
inline constexpr size_t QMX_ABP_ENTRY_2 = 26;
inline constexpr size_t QMX_ABP_ENTRY_SIZE = 24;
inline constexpr size_t QMX_ABP_KIND = 0;          // u16 QmxAccessKind
inline constexpr size_t QMX_ABP_ASID = 2;          // u16, 0xFFFF any (see kind 18)
inline constexpr size_t QMX_ABP_ADDRESS = 4;       // u32
inline constexpr size_t QMX_ABP_ADDRESS_MASK = 8;  // u32, bit set = don't care
inline constexpr size_t QMX_ABP_ACCESS_SIZE = 12;  // u16 1/2/4/0xFFFF
inline constexpr size_t QMX_ABP_DATA = 14;         // u32
inline constexpr size_t QMX_ABP_DATA_MASK = 18;    // u32, bit set = don't care
inline constexpr size_t QMX_ABP_INVERT = 22;       // u16 bit 0 address, bit 1 data
enum QmxAccessKind : uint16_t {
  QMX_ABP_OFF = 0, QMX_ABP_EXECUTE = 1, QMX_ABP_READ = 2, QMX_ABP_WRITE = 3, QMX_ABP_ANY = 4,
};
inline constexpr uint16_t QMX_SIZE_ANY = 0xFFFF;

// Kind 17: trace mode. Honoured: start mode with the start-address flag, the stop flag
// with the stop address, the condition mask, the delay flag with the delay count, and the
// TEU section bit (only instructions where TRSEC fires are recorded).
// Kept only: the trace mode, the other TEU conditions, the ASIDs, the external trigger, the
// debug and stop modes, the clock, the data-trace trigger bits and the word at +52.
inline constexpr size_t QMX_TRC_MODE = 0;            // u16 0 real-time, 1 not
inline constexpr size_t QMX_TRC_START_MODE = 2;      // u16 0 at once, 1 on a condition
inline constexpr size_t QMX_TRC_TEU = 4;             // u16 bit 0 start, 1 stop, 2 section
inline constexpr uint16_t QMX_TRC_TEU_SECTION = 0x4;
inline constexpr size_t QMX_TRC_START_AT_ADDRESS = 6;  // u16
inline constexpr size_t QMX_TRC_START_ASID = 8;      // u16
inline constexpr size_t QMX_TRC_STOP_AT_ADDRESS = 10;  // u16
inline constexpr size_t QMX_TRC_STOP_ASID = 12;      // u16
inline constexpr size_t QMX_TRC_EXTERNAL = 14;       // u16 0 none, 1 positive, 2 negative
inline constexpr size_t QMX_TRC_DELAY_ENABLE = 16;   // u16
inline constexpr size_t QMX_TRC_DEBUG = 18;          // u16
inline constexpr size_t QMX_TRC_STOP_MODE = 20;      // u16
inline constexpr size_t QMX_TRC_CLOCK = 22;          // u16 0 same, 1 half
inline constexpr size_t QMX_TRC_DATA_TRIGGERS = 24;  // u16 bit 0 DTTRG1, bit 1 DTTRG2
inline constexpr size_t QMX_TRC_START_ADDRESS = 32;  // u32
inline constexpr size_t QMX_TRC_STOP_ADDRESS = 40;   // u32
inline constexpr size_t QMX_TRC_CONDITIONS = 48;     // u32 QmxTraceCondition mask
inline constexpr size_t QMX_TRC_CLEARED = 52;        // u32
inline constexpr size_t QMX_TRC_DELAY_COUNT = 56;    // u32 frames recorded after the stop
enum QmxTraceCondition : uint32_t {
  QMX_TRC_INT = 0x1, QMX_TRC_EXP = 0x2, QMX_TRC_RETI = 0x4, QMX_TRC_JMP = 0x8,
  QMX_TRC_JR = 0x10, QMX_TRC_JARL = 0x20, QMX_TRC_IFD = 0x40, QMX_TRC_IFE = 0x80,
  QMX_TRC_CALLT = 0x100, QMX_TRC_SWITCH = 0x200, QMX_TRC_DISPOSE = 0x400,
  QMX_TRC_CTRET = 0x800, QMX_TRC_RD1 = 0x1000, QMX_TRC_WR1 = 0x2000, QMX_TRC_RD2 = 0x4000,
  QMX_TRC_WR2 = 0x8000, QMX_TRC_TRG = 0x10000, QMX_TRC_TEUTRG = 0x20000,
  QMX_TRC_ALL = 0x3FFFF,
};

// Kind 18: 16 execution points at 0, 8 access points at 384, 24 bytes each.
// ASIDs of every kind of point (kinds 16 and 18, the trigger record): the CPU runs in ASID 0, so
// a point matches only with ASID 0 or any (0xFF, or 0xFFFF); with another ASID it never matches.
inline constexpr size_t QMX_EVP_EXECUTION = 0;
inline constexpr size_t QMX_EVP_ACCESS = 384;
inline constexpr size_t QMX_EVP_SIZE = 24;
inline constexpr uint32_t QMX_EVP_EXECUTION_SLOTS = 16;
inline constexpr uint32_t QMX_EVP_ACCESS_SLOTS = 8;
inline constexpr size_t QMX_EVP_IN_USE = 0;         // u16
inline constexpr size_t QMX_EVP_ADDRESS = 2;        // u32
inline constexpr size_t QMX_EVP_ASID = 6;           // u16, 0xFFFF any
inline constexpr size_t QMX_EVP_COMPARE = 8;        // u16 QmxEventCompare
inline constexpr size_t QMX_EVP_ACCESS_KIND = 10;   // u16 1 RD, 2 WR, 3 ACC
inline constexpr size_t QMX_EVP_DATA = 12;          // u32
inline constexpr size_t QMX_EVP_DATA_MASK = 16;     // u32, bit set = don't care
inline constexpr size_t QMX_EVP_DATA_COMPARE = 20;  // u16 0 match, 1 mismatch
inline constexpr size_t QMX_EVP_ACCESS_SIZE = 22;   // u16 1/2/4/0xFFFF
// The point's address compared with the PC or data address: EQ, LT (below the
// point), GT (above), ON (any), NE, GE, LE.
enum QmxEventCompare : uint16_t {
  QMX_EVC_EQ = 0, QMX_EVC_LT = 1, QMX_EVC_GT = 2, QMX_EVC_ON = 3,
  QMX_EVC_NE = 4, QMX_EVC_GE = 5, QMX_EVC_LE = 6,
};
enum QmxEventAccess : uint16_t { QMX_EVA_READ = 1, QMX_EVA_WRITE = 2, QMX_EVA_ANY = 3 };

// Kind 19: 16 action slots of 10 bytes {u16 IP, IR, AP, AR, SEQ masks}; +160 u16 sequencer on,
// +162 u16 first switch (0 SW1 .. 3 SW4), +164 u16 pass count (0 counts as 1).
// IRn is the range from execution point 2n-1 to 2n, ARn likewise for access points. A slot hits
// when one of its points matches at an instruction; the sequencer's switches advance on the hits
// of SSW1-SSW4 in turn and count a pass at SSW4; when the passes reach the count its condition
// holds until SCLR hits. A slot with SEQ set (BRK, TRST, TRSP, TOUT, TRGP) fires only while the
// condition holds; without points, at the instruction where it comes to hold. Firing takes effect
// after the instruction: BRK stops the CPU (cause 171), TRST starts recording, TRSP ends it for the
// rest of the run (break-status bit 3; a later TRST starts nothing until QmxTrace(1)); the
// instruction at which TRST or TRSP fires is recorded with its data and bus frames, the first
// frame of a start and the last of a stop, as at kind 17's start and stop addresses; TRSEC
// records the instruction in section mode (kind 17 TEU bit 2), TOUT counts an external output,
// TRGP makes the instruction's frame a trigger frame. The sequencer's state and passes last across
// runs; a write of kind 18 or 19 with other contents or a CPU reset starts them again, a write
// with the same contents keeps them (as kind 16 keeps its AFTER state), and so does QmxInit.
inline constexpr size_t QMX_EVA_SLOT_SIZE = 10;
inline constexpr size_t QMX_EVA_IP = 0;
inline constexpr size_t QMX_EVA_IR = 2;
inline constexpr size_t QMX_EVA_AP = 4;
inline constexpr size_t QMX_EVA_AR = 6;
inline constexpr size_t QMX_EVA_SEQ = 8;
inline constexpr size_t QMX_EVA_SEQUENCER = 160;
inline constexpr size_t QMX_EVA_FIRST_SWITCH = 162;
inline constexpr size_t QMX_EVA_PASS_COUNT = 164;
enum QmxEventAction : uint32_t {
  QMX_ACTION_BREAK = 0, QMX_ACTION_SEQUENCER_CLEAR = 1, QMX_ACTION_SWITCH_1 = 2, QMX_ACTION_SWITCH_2 = 3,
  QMX_ACTION_SWITCH_3 = 4, QMX_ACTION_SWITCH_4 = 5, QMX_ACTION_TRACE_START = 6, QMX_ACTION_TRACE_STOP = 7,
  QMX_ACTION_TRACE_SECTION = 8, QMX_ACTION_EXTERNAL_OUTPUT = 9, QMX_ACTION_TRIGGER = 10,
};

// Kind 20: +0 u16 execution points, +2 u16 access points.
// Kind 54: +0 u16 emulation memory units, +2 u16 ROM probe (0 normal, 1 extended,
// 2 extended-2K), +4 + 2 i u16 the size of unit i in Mbytes; the rest 0.
inline constexpr size_t QMX_CAP_UNITS = 0;
inline constexpr size_t QMX_CAP_ROM_PROBE = 2;
inline constexpr size_t QMX_CAP_UNIT_MBYTES = 4;
inline constexpr uint32_t QMX_CAP_UNIT_SLOTS = 8;
enum QmxRomProbe : uint16_t { QMX_ROM_PROBE_NORMAL = 0, QMX_ROM_PROBE_EXTENDED = 1, QMX_ROM_PROBE_EXTENDED_2K = 2 };
// Kind 55: +0 u16 area 1-8, +12 byte, +16 u32 start, +24 u32 length, +28 u16 ROM size
// (0 512K .. 9 256M), +30 u16 width (bits 0-5 0 ROM8, 1 ROM16; bit 6 writable), +32 u16 bus
// (0 8, 1 16, 2 32, 3 64 bits).
inline constexpr size_t QMX_ROM_AREA = 0;
inline constexpr size_t QMX_ROM_CLEARED_BYTE = 12;
inline constexpr size_t QMX_ROM_START = 16;
inline constexpr size_t QMX_ROM_LENGTH = 24;
inline constexpr size_t QMX_ROM_SIZE = 28;
inline constexpr size_t QMX_ROM_WIDTH = 30;
inline constexpr size_t QMX_ROM_BUS = 32;
inline constexpr uint32_t QMX_ROM_AREAS = 8;
// Kind 58: +0 u16 bus trace enabled, +2 u16 trace display (0 both, 1 N-Wire, 2 bus trace).
// While enabled on a probe with bus trace, recording adds the bus frames.
inline constexpr size_t QMX_BUS_ENABLED = 0;
inline constexpr size_t QMX_BUS_DISPLAY = 2;
// Kind 62: byte 0 bit 0 the probe has bus trace.
inline constexpr uint8_t QMX_FEATURE_BUS_TRACE = 0x01;
// Kind 22: +0 u32 count, area i at 4 + 64 i.
inline constexpr size_t QMX_FLASH_COUNT = 0;
inline constexpr size_t QMX_FLASH_SLOT = 4;
inline constexpr size_t QMX_FLASH_SLOT_SIZE = 64;
inline constexpr uint32_t QMX_FLASH_SLOTS = 8;
inline constexpr size_t QMX_FLASH_TYPE = 0;
inline constexpr size_t QMX_FLASH_START = 4;
inline constexpr size_t QMX_FLASH_LENGTH = 8;
inline constexpr size_t QMX_FLASH_DEVICE_WIDTH = 16;
inline constexpr size_t QMX_FLASH_BUS_WIDTH = 20;
// Kind 23: +0 u32 n, +4 0, +8 u32 address, +12 n bytes. Kind 24: +0 u32 op, +8 address.
// Kind 25: +0 u32 state. Kind 26: +4 u32 address.
enum QmxEraseOp : uint32_t { QMX_ERASE_AREA = 0, QMX_ERASE_SECTOR = 1 };
enum QmxEraseState : uint32_t { QMX_ERASE_BUSY = 0, QMX_ERASE_DONE = 1, QMX_ERASE_DEVICE_ERROR = 2 };
// Kind 61: +0 u32 block 0-2, then 16 names of 52 bytes from +4: block 0 the bus cycles
// ("FCH", "RD", "WR"), blocks 1 and 2 the bus regions ("EXTRAM", "EXTROM").
inline constexpr size_t QMX_EVENT_NAMES = 4;
inline constexpr size_t QMX_EVENT_NAME_SIZE = 52;
inline constexpr uint32_t QMX_EVENT_NAME_BLOCKS = 3;

// Command buffer of QmxCommand.
inline constexpr size_t QMX_CMD_BUF_SIZE = 2048;
inline constexpr uint8_t QMX_CMD_BANNER = 0x0D;
inline constexpr uint8_t QMX_CMD_TEXT = 0xFC;

// ---------------------------------------------------------------- functions
// Handle first; 0 = ok, else a QmxResult.
uint32_t QmxSetIFNo(uint32_t interfaceNumber);
uint32_t QmxOpen(uint8_t* openRecord);  // returns the handle, 0 on failure
uint32_t QmxGetErrorString(uint32_t handle, uint32_t code, char* buffer, uint32_t size);
// Stops the CPU, clears break status, fault states and trace; memory, registers, breakpoints,
// setting blocks and the state of an AFTER pair and of the sequencer stay.
uint32_t QmxInit(uint32_t handle);
// A CPU reset: as QmxInit, and r1-r31 0, PC the reset address, PSW 0x20, the other system
// registers 0, I/O registers at their reset values; an AFTER pair and the sequencer start again.
uint32_t QmxReset(uint32_t handle);
uint32_t QmxClose(uint32_t handle);
uint32_t QmxCommand(uint32_t handle, uint8_t* buffer, uint32_t mode);

uint32_t QmxReadMemory(uint32_t handle, const uint8_t* access, uint32_t* count, uint8_t* data);
uint32_t QmxWriteMemory(uint32_t handle, const uint8_t* access, uint32_t* count,
                        const uint8_t* data);
uint32_t QmxReadRTRM(uint32_t handle, const uint8_t* access, uint32_t* count, uint8_t* data);
uint32_t QmxFillMemory(uint32_t handle, const uint8_t* access, uint32_t length,
                       uint32_t patternLength, const uint8_t* pattern);

uint32_t QmxRun(uint32_t handle);
uint32_t QmxStep(uint32_t handle);
uint32_t QmxBreak(uint32_t handle);
uint32_t QmxSetBreakpoint(uint32_t handle, const uint8_t* spec);
uint32_t QmxRemoveBreakPoint(uint32_t handle, const uint8_t* spec);
uint32_t QmxGetBreakStatus(uint32_t handle, uint32_t* status);
uint32_t QmxInfo(uint32_t handle, uint8_t* info);

uint32_t QmxGetEnv(uint32_t handle, uint8_t* info, uint8_t* settings);
uint32_t QmxSetEnv(uint32_t handle, const uint8_t* settings);
uint32_t QmxMapList(uint32_t handle, uint8_t* entries, uint32_t* count);

uint32_t QmxReadAllReg(uint32_t handle, uint32_t* cells);
uint32_t QmxGetReg(uint32_t handle, uint32_t number, uint32_t* value);
uint32_t QmxSetReg(uint32_t handle, uint32_t number, uint32_t value);
uint32_t QmxGetReg64(uint32_t handle, uint32_t number, uint32_t* low, uint32_t* high);
uint32_t QmxSetReg64(uint32_t handle, uint32_t number, uint32_t low, uint32_t high);

uint32_t QmxSetTrigPointEx(uint32_t handle, const uint8_t* record);
uint32_t QmxGetTrigPointEx(uint32_t handle, uint8_t* record);
uint32_t QmxTrace(uint32_t handle, uint32_t on);
uint32_t QmxOpenTraceEx2(uint32_t handle, const uint8_t* request);
uint32_t QmxReadTraceEx2(uint32_t handle, uint8_t* frame);

uint32_t QmxGetDataEx(uint32_t handle, uint32_t kind, uint8_t* buffer, uint32_t size);
uint32_t QmxSetDataEx(uint32_t handle, uint32_t kind, const uint8_t* buffer, uint32_t size);
