#include "target/trace/trace_lines.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "codeview/code_listing.h"
#include "codeview/disassembler.h"
#include "debuginfo/store/modules_lines.h"
#include "engine/console_output.h"
#include "target/events/event_resources.h"
#include "target/probe/probe_connection.h"

uint32_t gTracePosition = 0;
uint16_t gTdFlags = 0;
uint64_t gTraceTimeOrigin = 0;

namespace {

constexpr int kAnnotationColumn = 70;  // with frame numbers of 7 columns
constexpr int kNumberColumns = 7;

// Blanks as wide as the frame number column and what follows it.
std::string Indent(int columns) {
  return std::string(static_cast<size_t>(FrameNumberWidth() - kNumberColumns + columns), ' ');
}

struct StatusRow {
  uint32_t kind;
  const char* name;
};
constexpr StatusRow kStatusNames[] = {
    {0, "NOP   "},  {1, "TRGST "}, {2, "TRIG  "}, {3, "OVFLW "}, {8, "JMPD  "},  {9, "JMPDS "},
    {10, "JMPS  "}, {11, "JMPES "}, {12, "EXTD  "}, {13, "WR#1  "}, {14, "RD#1  "}, {15, "WR#2  "},
    {16, "RD#2  "}, {17, "      "},
};

// Indexed by the probe's branch kind.
constexpr const char* kBranchNames[] = {"INT",   "TRAP",   "RETI",    "JMP",   "JR",     "JARL", "BcNT",
                                        "Bcnd",  "CALLT",  "SWITCH",  "DISPOSE", "CTRET", "FSTART"};

constexpr uint32_t kKindBranchTarget = 8, kKindBranchBoth = 9, kKindBranchTaken = 10;
constexpr uint32_t kKindFirstData = 13, kKindLastData = 16;
constexpr uint32_t kSizeCodeFetch = 4, kSizeCodeFetchWithId = 5;

const char* StatusName(uint32_t kind) {
  for (const StatusRow& row : kStatusNames)
    if (row.kind == kind) return row.name;
  return "----  ";
}

const char* BranchName(uint32_t code) {
  return code < sizeof kBranchNames / sizeof kBranchNames[0] ? kBranchNames[code] : "??";
}

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out += text;
}

// The disassembly as it shows in columns, without colour escapes: its tabs are expanded as in a
// line with a seven-digit frame number, so that a wider number moves every column after it alike.
void AppendColumns(std::string& out, const std::string& text) {
  const size_t origin = static_cast<size_t>(FrameNumberWidth() - kNumberColumns);
  for (char c : text) {
    if (c == '\t') {
      do out += ' ';
      while ((out.size() - origin) % 8 != 0);
    } else if (static_cast<uint8_t>(c) != 0xFE && static_cast<uint8_t>(c) != 0xFF) {
      out += c;
    }
  }
}

void AppendAddressColumn(std::string& out, const TraceFrameInfo& f) {
  switch (f.dataSize) {
    case 1: Append(out, "------%02X", f.address & 0xFF); break;
    case 2: Append(out, "----%04X", f.address & 0xFFFF); break;
    case 3: Append(out, "--%06X", f.address & 0xFFFFFF); break;
    case kSizeCodeFetch:
    case kSizeCodeFetchWithId: Append(out, "%08X", f.address); break;
    default: out += "--------"; break;
  }
  if (f.dataSize == kSizeCodeFetchWithId) Append(out, ":%02X ", f.second & 0xFF);
  else out += "    ";
}

// "address data (size) MEM|IO" of a data access.
void AppendAccess(std::string& out, const TraceFrameInfo& f) {
  Append(out, " %08X ", f.address);
  switch (f.access & 0xF) {
    case 4: Append(out, "%08X (32)", f.data); break;
    case 2: Append(out, "----%04X (16)", f.data & 0xFFFF); break;
    case 1: Append(out, "------%02X ( 8)", f.data & 0xFF); break;
    default: out += "-------- (--)"; break;
  }
  out += (f.access & QMX_FRAME_ACCESS_IO) ? " IO" : " MEM";
}

void AppendBranch(std::string& out, const TraceFrameInfo& f) {
  if (f.kind != kKindBranchTarget && f.kind != kKindBranchBoth && f.kind != kKindBranchTaken) return;
  const size_t column = static_cast<size_t>(kAnnotationColumn + FrameNumberWidth() - kNumberColumns);
  while (out.size() < column) out += ' ';
  const char* arrived = BranchName((f.branch >> 8) & 0xFF);
  const char* left = BranchName(f.branch & 0xFF);
  if (f.kind == kKindBranchTarget) Append(out, ":<-%s", arrived);
  else if (f.kind == kKindBranchTaken) Append(out, ":%s->", left);
  else Append(out, ":<-%s,%s->", arrived, left);
}

bool IsFetch(const TraceFrameInfo& f) { return f.dataSize == kSizeCodeFetch || f.dataSize == kSizeCodeFetchWithId; }
bool IsData(const TraceFrameInfo& f) { return f.kind >= kKindFirstData && f.kind <= kKindLastData; }
bool IsBus(const TraceFrameInfo& f) { return f.kind == kTraceBusCode || f.kind == kTraceBusAccess; }
// The bytes a bus cycle carries: its size code names a byte or halfword bus, else a word bus.
uint32_t BusBytes(const TraceFrameInfo& f) { return f.dataSize == 1 || f.dataSize == 2 ? f.dataSize : 4; }

// The display choice of the bus trace settings: both traces, or one of them.
bool IsShown(const TraceFrameInfo& f) {
  switch (ShownTrace()) {
    case kShowInstructionTrace: return !IsBus(f);
    case kShowBusTrace: return IsBus(f);
    default: return true;
  }
}

// The fetched instruction from the frame's own halfwords, not from memory; its halfwords.
int DisassembleFetch(const TraceFrameInfo& f, std::string& text) {
  gInstruction.hw1 = f.code[0];
  gInstruction.hw2 = f.code[1];
  gInstruction.hw3 = f.code[2];
  gInstruction.hw4 = f.code[3];
  return DisassembleInstruction(f.address, text);
}

bool ShowsTimeLine(const TraceFrameInfo& f) {
  return TraceHasTimeTags() &&
         (f.kind <= 3 || (f.kind >= kKindBranchTarget && f.kind <= kKindLastData) || f.kind == kTraceBusCode) &&
         TimeTagOf(f) != kNoTimeTag;
}

void PrintTimeLine(const TraceFrameInfo& f) {
  if (!ShowsTimeLine(f)) return;
  uint64_t tag = TimeTagOf(f);
  if (!gTraceTimeTagFlag) tag = tag >= gTraceTimeOrigin ? tag - gTraceTimeOrigin : 0;
  ConsolePutChar('\n');
  ConsolePutString((Indent(20) + "time= ").c_str());
  ConsolePutString(FormatTimeTag(tag).c_str());
}

void AppendFrameNumber(std::string& out, const TraceFrameInfo& f, bool first) {
  if (first) Append(out, "%*u%c", FrameNumberWidth(), f.number, (f.marker & 4) ? '*' : ' ');
  else out += Indent(8);
}

// The name an event index of the record picks from a block of the probe's names, in width
// columns; dashes when it has none.
void AppendEventName(std::string& out, int block, uint8_t index, int width) {
  const char* name = index < kEventNamesPerBlock ? gTraceEventNames[block][index] : "";
  if (*name) Append(out, "%-*.*s", width, width, name);
  else out.append(static_cast<size_t>(width), '-');
}

// A bus cycle: address, its event names, the data by bus width with the byte enables of the
// status word, and the status word.
void PrintBusRecord(const TraceFrameInfo& f, bool first) {
  std::string line;
  AppendFrameNumber(line, f, first);
  Append(line, "%08X:", f.address);
  AppendEventName(line, 0, static_cast<uint8_t>(f.code[0]), 3);
  line += ' ';
  AppendEventName(line, 1, static_cast<uint8_t>(f.code[0] >> 8), 8);
  line += ' ';
  AppendEventName(line, 2, static_cast<uint8_t>(f.code[1]), 8);
  line += ' ';
  switch (BusBytes(f)) {
    case 1: Append(line, "------%02X", f.data & 0xFF); break;
    case 2: Append(line, "----%04X", f.data & 0xFFFF); break;
    default: Append(line, "%08X", f.data); break;
  }
  const unsigned enables = (f.busStatus >> 4) & 0xF;
  line += '(';
  for (int bit = 3; bit >= 0; --bit) line += enables == 0 ? '-' : ((enables >> bit) & 1) ? '1' : '0';
  line += ") ";
  Append(line, "%04X:", f.busStatus);
  // The History view colours bus lines by a mark in column 0; a frame number reaching into
  // that column keeps its digit.
  if (gTdFlags & kTraceInHistory) {
    if (line[0] == '-') line[0] = '#';
    else if (line[0] == ' ') line[0] = '=';
  }
  ConsolePutChar('\n');
  ConsolePutString(line.c_str());
  if (f.kind == kTraceBusCode) PrintTimeLine(f);
}

// One record of a frame: the first record with the label before it and the source line after.
void PrintDecodedRecord(const TraceFrameInfo& f, bool first) {
  std::string disassembly;
  int halfwords = 0;
  if (IsFetch(f)) {
    halfwords = DisassembleFetch(f, disassembly);
    if (first) PrintLabelLine(f.address, false);
  }
  std::string line;
  AppendFrameNumber(line, f, first);
  AppendAddressColumn(line, f);
  line += StatusName(f.kind);
  for (int bit = 3; bit >= 0; --bit) line += ((f.external >> bit) & 1) ? '1' : '0';
  if (IsData(f)) {
    AppendAccess(line, f);
  } else if (IsFetch(f)) {
    Append(line, " %04X", f.code[0]);
    if (halfwords >= 2) Append(line, "%04X   ", f.code[1]);
    else line += "       ";
    AppendColumns(line, disassembly);
  }
  AppendBranch(line, f);
  ConsolePutChar('\n');
  ConsolePutString(line.c_str());
  if (f.repeat == -1) ConsolePutString(("\n" + Indent(8) + "...........").c_str());
  PrintTimeLine(f);
  uint32_t lineNumber = 0;
  if (first && IsFetch(f) && AddressToLine(f.address, &lineNumber)) {
    // The source reader prints its position without a line feed of its own.
    ConsolePutChar('\n');
    PrintSourceLineText(f.address);
  }
}

// A raw record: the frame, the bytes it holds and half as many of them, rounded up, nibbles
// exchanged; with the bus trace alone, the bus cycle's fields.
void PrintRawRecord(const TraceFrameInfo& f) {
  std::string line;
  if (ShownTrace() == kShowBusTrace) {
    Append(line, "%*u %08X  %08X  %04X  %02X%08X", FrameNumberWidth(), f.number, f.address, f.data, f.busStatus, f.code[0] & 0xFFu,
           f.timeLow);
    ConsolePutChar('\n');
    ConsolePutString(line.c_str());
    return;
  }
  uint8_t bytes[8] = {};
  int count = 0;
  if (IsData(f) || IsBus(f)) {
    count = static_cast<int>(IsBus(f) ? BusBytes(f) : f.access & 0xF);
    if (count > 4) count = 4;
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(f.data >> (8 * i));
  } else {
    std::string unused;
    count = IsFetch(f) ? 2 * DisassembleFetch(f, unused) : 0;
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(f.code[i / 2] >> (8 * (i % 2)));
  }
  Append(line, "%*u  %02d ", FrameNumberWidth(), f.number, count);
  for (int i = 0; i < (count + 1) / 2; ++i) Append(line, "%02X ", static_cast<unsigned>(((bytes[i] & 0xF) << 4) | (bytes[i] >> 4)));
  ConsolePutChar('\n');
  ConsolePutString(line.c_str());
}

}  // namespace

bool TraceHasTimeTags() { return gProbeVariant == 2; }

int FrameNumberWidth() {
  const uint32_t largest = std::max(gTraceView.first, gTraceView.last);
  return std::max(kNumberColumns, std::snprintf(nullptr, 0, "%u", largest));
}

uint64_t TimeTagOf(const TraceFrameInfo& info) {
  return (uint64_t{info.timeHigh & 0xFF} << 32) | info.timeLow;
}

std::string FormatTimeTag(uint64_t tag) {
  const uint64_t seconds = tag / 10000000u, rest = tag % 10000000u;
  char text[48];
  std::snprintf(text, sizeof text, "%03u,%03u,%03u,%03u.%uus", static_cast<unsigned>(seconds / 1000 % 1000),
                static_cast<unsigned>(seconds % 1000), static_cast<unsigned>(rest / 10000),
                static_cast<unsigned>(rest % 10000 / 10), static_cast<unsigned>(rest % 10));
  return text;
}

int PrintTraceFrame(uint16_t flags) {
  const bool decoded = (gTdFlags & kTraceDecoded) != 0;
  if (flags & kTraceHeader) {
    const char* columns = decoded                        ? "  Cycle  Address:ID Stat  EXT   Data/Code  Instruction"
                          : ShownTrace() == kShowBusTrace ? "  Cycle Address   Data      Etc   Timetag"
                                                          : "  Cycle Cnt 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
    const std::string header = Indent(0) + columns;
    if (gTdFlags & kTraceInHistory) {
      ConsolePutString(header.c_str());
    } else {
      ConsolePutChar('\n');
      ConsolePutString(header.c_str());
      ConsolePutChar('\n');
      ConsolePutString(std::string(static_cast<size_t>(60 + FrameNumberWidth() - kNumberColumns), '-').c_str());
    }
    return 0;
  }
  TraceFrameInfo frame{};
  uint32_t n = gTracePosition;
  int32_t result = ReadTraceFrame(n, 0, &frame);
  if (gTdFlags & kTraceFillBackwards) {
    // A number that does not occur: the frame before it.
    while (result == 0 && FrameBefore(n, frame.number) && FrameBefore(gTraceView.first, n))
      result = ReadTraceFrame(--n, 0, &frame);
  }
  if (result != 0) return 1;
  gTracePosition = frame.number;
  const int records = frame.repeat > 0 ? frame.repeat : 0;
  bool first = true;
  for (int k = 0; k <= records; ++k) {
    TraceFrameInfo record = frame;
    if (k > 0 && ReadTraceFrame(frame.number, k, &record) != 0) break;
    if (!IsShown(record)) continue;
    if (!decoded) PrintRawRecord(record);
    else if (IsBus(record)) PrintBusRecord(record, first);
    else PrintDecodedRecord(record, first);
    first = false;
  }
  gTracePosition = frame.number + 1;
  return 0;
}
