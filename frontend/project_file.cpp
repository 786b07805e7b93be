#include "frontend/project_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "debuginfo/store/source_files.h"
#include "debuginfo/lines/watch_lines.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/host/host_environment.h"
#include "resources/toolbar_catalogue.h"
#include "platform/host/host_files.h"
#include "platform/host/host_services.h"
#include "engine/coroutine.h"
#include "target/run/breakpoints.h"
#include "target/probe/probe_connection.h"
#include "target/memory/register_commands.h"
#include "target/events/target_commands.h"

WindowLayout gWindowLayouts[kWindowKinds];
uint16_t gToolBarFlags = 0;
uint16_t gStatusBarShown = 0;
int16_t gToolBarButtons[kToolBarButtonsMax + 1] = {-2};
uint16_t gResizeWindows = 0;
uint16_t gHintOnPress = 0;
uint16_t gBtraceViewFlags = 0, gStackViewFlags = 0;
uint16_t gDecimalRadixFlag = 0;
uint16_t gIoViewFlags = 0, gIoSplitPosition = 0;
ProjectWindowHooks gProjectWindowHooks;

namespace {

constexpr const char* kMarkers[] = {"%SYS", "%USR1", "%USR2", "%USR3", "%BRK",
                                    "%OPT", "%DIR",  "%PRJ",  "%TRC",  "%END"};
constexpr int kSections = 10;
constexpr int kLayoutKeyBase = 600;
constexpr int kSettingsKeyBase = 600;  // settings lines are indexes 25 ... 28: strings 625 ... 628
constexpr int kFirstSettingsIndex = 25;
constexpr int kLastSettingsIndex = 28;
constexpr int kStrFormatError = 629;

std::string gProjectOptions;  // %OPT body + CR LF
std::string gProjectText;     // %PRJ body
std::string gCurrentDirectoryRead;  // the directory "@Current" stood for when %DIR was read
// The file was found damaged: it is told once, and rewritten at exit only where the user changed
// something.
bool gFileDamaged = false;
bool gFormatReported = false;
std::string gBodiesAtStart[kSections];
bool gBodiesNoted = false;

enum class ReadResult { Ok, CantOpen, BadFormat };

// A line from pos: where its line end ("\r\n", "\n" or "\r", as editors write them) begins and
// where the next line begins.
struct LineSpan {
  size_t end, next;
};
LineSpan LineFrom(const std::string& text, size_t pos) {
  // Searched a piece at a time: a file of CR lines holds no LF to find at all.
  constexpr size_t kPiece = 1024;
  size_t end = pos;
  for (;;) {
    if (end >= text.size()) return {text.size(), text.size()};
    const char* at = text.data() + end;
    size_t piece = std::min(kPiece, text.size() - end);
    const void* lf = std::memchr(at, '\n', piece);
    size_t before = lf ? static_cast<size_t>(static_cast<const char*>(lf) - at) : piece;
    if (const void* cr = std::memchr(at, '\r', before)) {
      end += static_cast<size_t>(static_cast<const char*>(cr) - at);
      break;
    }
    end += before;
    if (lf) break;
  }
  bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
  return {end, end + (crlf ? 2 : 1)};
}

// The line end the file uses (its first one); CR LF for a file without one.
std::string FileLineEnd(const std::string& text) {
  LineSpan first = LineFrom(text, 0);
  return first.end < text.size() ? text.substr(first.end, first.next - first.end) : std::string("\r\n");
}

// The engine's texts end their lines with CR LF; the file's may differ.
std::string ToCrLf(const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    LineSpan line = LineFrom(text, pos);
    out.append(text, pos, line.end - pos);
    if (line.next > line.end) out += "\r\n";
    pos = line.next;
  }
  return out;
}

std::string ToLineEnds(const std::string& crlfText, const std::string& lineEnd) {
  if (lineEnd == "\r\n") return crlfText;
  std::string out;
  for (size_t pos = 0; pos < crlfText.size();) {
    size_t at = crlfText.find("\r\n", pos);
    if (at == std::string::npos) {
      out.append(crlfText, pos, std::string::npos);
      break;
    }
    out.append(crlfText, pos, at - pos);
    out += lineEnd;
    pos = at + 2;
  }
  return out;
}

// The whole file without its trailing Ctrl-Z bytes. A file larger than the reader's buffer or a
// line longer than its line buffer is refused: read in part, a rewrite would lose the rest.
ReadResult ReadProjectFile(std::string& text, bool* endedByCtrlZ = nullptr) {
  text.clear();
  host::FileHandle h = host::OpenFile(kProjectFileName, host::FileAccess::Read, host::FileShare::Read);
  if (h < 0) return ReadResult::CantOpen;
  char buffer[4096];
  int32_t n;
  bool tooLong = false;
  while ((n = host::ReadFile(h, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > static_cast<size_t>(kProjectFileMax)) {
      tooLong = true;
      break;
    }
  }
  host::CloseFile(h);
  if (n < 0) return ReadResult::CantOpen;
  if (tooLong) return ReadResult::BadFormat;
  if (endedByCtrlZ) *endedByCtrlZ = !text.empty() && text.back() == '\x1A';
  while (!text.empty() && text.back() == '\x1A') text.pop_back();
  for (size_t pos = 0; pos < text.size();) {
    LineSpan line = LineFrom(text, pos);
    if (line.end - pos > static_cast<size_t>(kProjectLineMax)) return ReadResult::BadFormat;
    pos = line.next;
  }
  return ReadResult::Ok;
}

// The section whose marker line starts at pos, or -1.
int MarkerAt(const std::string& text, size_t pos) {
  if (pos >= text.size() || text[pos] != '%') return -1;
  for (int s = 0; s < kSections; ++s) {
    size_t len = std::strlen(kMarkers[s]);
    if (text.compare(pos, len, kMarkers[s]) != 0) continue;
    size_t after = pos + len;
    if (after == text.size() || text[after] == '\r' || text[after] == '\n') return s;
  }
  return -1;
}

struct SectionSpan {
  size_t marker = std::string::npos;  // start of the marker line
  size_t body = 0;                    // first byte after the marker line
  size_t tail = std::string::npos;    // the next marker line; npos: no end
};

// Markers count only at the start of a line, and a section ends at the nearest marker after
// it, so a text that mentions a marker or an unusual section order never eats a neighbour.
SectionSpan FindSection(const std::string& text, int section) {
  SectionSpan span;
  for (size_t pos = 0; pos < text.size();) {
    int s = MarkerAt(text, pos);
    size_t next = LineFrom(text, pos).next;
    if (span.marker == std::string::npos) {
      if (s == section) {
        span.marker = pos;
        span.body = next;
      }
    } else if (s >= 0) {
      span.tail = pos;
      return span;
    }
    pos = next;
  }
  return span;
}

void ShowFileBox(const char* format) {
  char text[300];
  FormatToBuffer(text, sizeof text, format, kProjectFileName);
  host::MessageBox(text, "ORVENTA ERROR", host::kBoxIconStop | host::kBoxTaskModal);
}

void ReportFormatError() {
  gFileDamaged = true;
  if (gFormatReported) return;
  gFormatReported = true;
  ShowFileBox(LoadStringText(kStrFormatError));
}

// A NUL byte cuts the C strings the engine keeps: a line with one is a format error of its own.
bool HoldsNul(const std::string& text, size_t from, size_t to) {
  return std::memchr(text.data() + from, 0, to - from) != nullptr;
}

// A text section's body as the engine takes it: lines with CR LF, a line with a NUL left out.
std::string EngineBody(const std::string& body) {
  std::string kept;
  for (size_t pos = 0; pos < body.size();) {
    LineSpan line = LineFrom(body, pos);
    if (HoldsNul(body, pos, line.end)) ReportFormatError();
    else kept.append(body, pos, line.next - pos);
    pos = line.next;
  }
  return ToCrLf(kept);
}

// The layout a damaged file gives way to: the windows of the sample project, each line after
// its key (kinds 0 ... 15, settings 25 ... 28).
struct DefaultLine {
  int index;
  const char* rest;
};
constexpr const char* kDefaultLook = "[16777215,0,16711680],0,[16,0,400,0,0,0,0,49,128],IPAGothic";
constexpr DefaultLine kDefaultLayout[] = {
    {kWatchKind, "=[500,0,990,150],0,4,"},       {kMemoryKind, "=[500,150,990,300],0,5,"},
    {kRegisterKind, "=[500,300,740,470],0,6,"},  {kStackKind, "=[740,300,990,470],0,3,"},
    {kLocalKind, "=[500,470,990,530],0,7,"},     {kBtraceKind, "=[20,20,320,200],1,1,"},
    {kBreakKind, "=[40,40,340,220],1,2,"},       {kMemoKind, "=[60,60,360,240],1,8,"},
    {kHistoryKind, "=[80,80,380,260],1,9,"},     {kInspectKind, "=[100,100,400,280],0,0,"},
    {kIoKind, "=[120,120,420,300],1,10,"},       {kCommandKind, "=[0,360,500,530],0,13,"},
    {kCodeKind, "=[0,0,500,360],0,12,"},         {kCode1Kind, "=[140,140,500,360],1,11,"},
    {kFrameKind, "=[0,50,1000,700],0,0,"},       {kClientKind, "=[0,0,990,578],0,0,"},
    {25, "=5,406,407,-1,411,412,413,414,415,-1,417,416"},
    {26, "=1"},
    {27, "=[0,0]"},
    {28, "=[0,0,0,0,0,0,0]"},
};

void ApplyDefaultLayout() {
  for (const DefaultLine& line : kDefaultLayout) {
    std::string rest = line.rest;
    if (line.index < kWindowKinds) rest += kDefaultLook;
    ApplyLayoutLine(line.index, rest.c_str());
  }
}

// ---- Values of a layout line ----

struct ValueCursor {
  const char* p;
  // One "," before a value or list is skipped. A single value: count 1, list false.
  bool Read(int32_t* values, int max, int* count, bool* list) {
    if (*p == ',') ++p;
    *count = 0;
    *list = *p == '[';
    if (!*list) return ReadNumber(values);
    ++p;
    for (;;) {
      if (*count >= max || !ReadNumber(values + *count)) return false;
      ++*count;
      if (*p == ']') {
        ++p;
        return true;
      }
      if (*p != ',') return false;
      ++p;
    }
  }
  bool ReadNumber(int32_t* out) {
    bool negative = *p == '-';
    const char* q = p + (negative ? 1 : 0);
    if (*q < '0' || *q > '9') return false;
    int64_t v = 0;
    while (*q >= '0' && *q <= '9') {
      v = v * 10 + (*q - '0');
      if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;  // long digit runs saturate
      ++q;
    }
    *out = static_cast<int32_t>(negative ? -v : v);
    p = q;
    return true;
  }
  bool Single(int32_t* out) {
    int n;
    bool list;
    return Read(out, 1, &n, &list) && !list;
  }
  bool List(int32_t* out, int exactly) {
    int n;
    bool list;
    int32_t values[9];
    if (!Read(values, 9, &n, &list) || !list || n != exactly) return false;
    std::memcpy(out, values, sizeof(int32_t) * static_cast<size_t>(n));
    return true;
  }
};

void ApplyWindowLine(WindowLayout& w, ValueCursor& c) {
  int32_t v[9];
  if (!c.List(v, 4)) return;
  w.left = v[0], w.top = v[1], w.right = v[2], w.bottom = v[3];
  if (!c.Single(v)) return;
  w.showState = static_cast<uint8_t>(v[0]);
  if (!c.Single(v)) return;
  w.openOrder = static_cast<uint8_t>(v[0]);
  if (!c.List(v, 3)) return;
  for (int i = 0; i < 3; ++i) w.colors[i] = v[i];
  if (!c.Single(v)) return;
  w.resizeByte = static_cast<uint8_t>(v[0]);
  if (!c.List(v, 9)) return;
  w.fontHeight = v[0], w.fontWidth = v[1], w.fontWeight = v[2];
  uint8_t* bytes[] = {&w.italic, &w.outPrecision, &w.clipPrecision, &w.quality, &w.pitchAndFamily, &w.charSet};
  for (int i = 0; i < 6; ++i) *bytes[i] = static_cast<uint8_t>(v[3 + i]);
  if (*c.p != ',') return;
  ++c.p;
  size_t n = 0;
  while (c.p[n] && c.p[n] != '\r' && c.p[n] != '\n' && n < sizeof w.faceName - 1) ++n;
  std::memcpy(w.faceName, c.p, n);
  w.faceName[n] = 0;
}

// Lines of a layout section from body to its end ("%" line or the end of the text).
void ReadLayoutLines(const std::string& text, size_t body, int section, bool reload) {
  for (size_t pos = body; pos < text.size();) {
    if (text[pos] == '%') return;
    LineSpan span = LineFrom(text, pos);
    std::string line = text.substr(pos, span.end - pos);
    bool nul = HoldsNul(text, pos, span.end);
    pos = span.next;
    if (nul) {
      ReportFormatError();
      continue;
    }
    int index = -1;
    for (int i = 0; i < kWindowKinds; ++i) {
      const char* key = LoadStringText(kLayoutKeyBase + i);
      if (*key && line[0] == *key && line.compare(0, std::strlen(key), key) == 0) {
        index = i;
        break;
      }
    }
    if (index < 0 && section == kSectionSys && !reload) {
      for (int i = kFirstSettingsIndex; i <= kLastSettingsIndex; ++i) {
        const char* key = LoadStringText(kSettingsKeyBase + i);
        if (line.compare(0, std::strlen(key), key) == 0) {
          index = i;
          break;
        }
      }
    }
    if (index < 0) continue;
    const char* key = LoadStringText(kLayoutKeyBase + index);
    ApplyLayoutLine(index, line.c_str() + std::strlen(key));
  }
}

bool IsLayoutSection(int s) { return s <= kSectionUsr3 || s == kSectionTrc; }

std::string Body(const std::string& text, const SectionSpan& span) {
  return text.substr(span.body, span.tail - span.body);
}

void ApplyTextSection(int section, const std::string& text, const SectionSpan& span) {
  // %PRJ is only kept and written back: it goes as it stands.
  std::string body = section == kSectionPrj ? Body(text, span) : EngineBody(Body(text, span));
  switch (section) {
    case kSectionBrk:
      TransferBreakSettingsText(body.c_str());
      break;
    case kSectionOpt: {
      if (body.empty()) break;
      if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
      gProjectOptions = body + "\r\n";
      std::string options = body + " " + gStartupOptions;
      std::strncpy(gStartupOptions, options.c_str(), kStartupOptionsSize - 1);
      gStartupOptions[kStartupOptionsSize - 1] = 0;
      break;
    }
    case kSectionDir:
      gCurrentDirectoryRead.clear();
      if (body.empty() || body == "@Current\r\n") {
        host::GetCurrentDir(gWorkDirectory, sizeof gWorkDirectory);
        if (!body.empty()) gCurrentDirectoryRead = gWorkDirectory;
      } else {
        // The directory is the first line; one longer than the directory buffer is refused,
        // since a cut one would be written back as another directory.
        body = body.substr(0, body.find("\r\n"));
        if (body.size() >= sizeof gWorkDirectory) {
          ReportFormatError();
          break;
        }
        std::memcpy(gWorkDirectory, body.c_str(), body.size() + 1);
      }
      break;
    case kSectionPrj:
      if (!body.empty()) gProjectText = body;
      break;
    default:
      break;
  }
}

enum class Reading { Applied, NoSection, NoFile };

// One reading of the file for a section.
Reading ReadSectionOnce(int section, bool reload) {
  std::string text;
  ReadResult r = ReadProjectFile(text);
  if (r == ReadResult::CantOpen) {
    ShowFileBox("Can't Open %s");
    gFatalExit |= 1;
    return Reading::NoFile;
  }
  SectionSpan span;
  if (r == ReadResult::Ok) {
    span = FindSection(text, section);
    if (span.marker == std::string::npos) return Reading::NoSection;
  }
  if (r == ReadResult::BadFormat || (span.tail == std::string::npos && section != kSectionEnd)) {
    ReportFormatError();
    // The windows still open, as the sample project has them.
    if (section == kSectionSys && !reload) ApplyDefaultLayout();
    return Reading::NoSection;
  }
  if (section == kSectionTrc) gTraceOptions |= kTraceOptionUnavailable;
  if (IsLayoutSection(section)) ReadLayoutLines(text, span.body, section, reload);
  else ApplyTextSection(section, text, span);
  return Reading::Applied;
}

// Every reading of a layout section reconnects the probe; the last handle is kept.
void AfterLayoutReading() {
  if (OpenEmulator() != 0) gFatalExit |= 1;
}

std::string LayoutBody(int section) {
  std::string body;
  char line[512];
  for (int kind = 0; kind < kWindowKinds; ++kind) {
    FormatLayoutLine(kind, line, sizeof line);
    body += line;
  }
  if (section != kSectionSys) return body;
  int flags = 0;
  if (gToolBarFlags & 1) flags += (gToolBarFlags & 2) ? 3 : 1;
  if (gToolBarFlags & 4) flags += (gToolBarFlags & 8) ? 12 : 4;
  std::snprintf(line, sizeof line, "%s=%d", LoadStringText(625), flags);
  body += line;
  for (int i = 0; i < kToolBarButtonsMax && gToolBarButtons[i] != -2; ++i) body += "," + std::to_string(gToolBarButtons[i]);
  body += "\r\n";
  std::snprintf(line, sizeof line, "%s=%d\r\n", LoadStringText(626), gStatusBarShown ? 1 : 0);
  body += line;
  std::snprintf(line, sizeof line, "%s=[%d,%d]\r\n", LoadStringText(627), gResizeWindows, gHintOnPress ? 1 : 0);
  body += line;
  gDecimalRadixFlag = gRadix == 10 ? 1 : 0;
  std::snprintf(line, sizeof line, "%s=[%d,%d,%d,%d,%d,%d,%d]\r\n", LoadStringText(628), gRegViewFlags,
                gBtraceViewFlags, gStackViewFlags, gLocalViewFlags, gDecimalRadixFlag, gIoViewFlags,
                gIoSplitPosition);
  body += line;
  return body;
}

std::string SectionBody(int section) {
  switch (section) {
    case kSectionBrk: {
      // Engine code called from the window side: an abort in it leaves the section empty.
      std::string text;
      RunGuardedRegion(AfterAbort::Skip, [&] { text = TransferBreakSettingsText(nullptr); });
      return text;
    }
    case kSectionOpt:
      return gProjectOptions;
    case kSectionDir:
      // "@Current" stays "@Current" while the directory is still the one it stood for.
      if (!gCurrentDirectoryRead.empty() && gCurrentDirectoryRead == gWorkDirectory) return "@Current\r\n";
      return gWorkDirectory[0] ? std::string(gWorkDirectory) + "\r\n" : std::string();
    case kSectionPrj:
      return gProjectText;
    case kSectionEnd:
      return std::string();
    default:
      return LayoutBody(section);
  }
}

}  // namespace

void ApplyLayoutLine(int index, const char* rest) {
  if (index == kHistoryKind && (gTraceOptions & kTraceOptionUnavailable)) return;
  ValueCursor c{rest};
  if (*c.p == '=') ++c.p;
  int32_t v[9];
  if (index >= 0 && index < kWindowKinds) {
    ApplyWindowLine(gWindowLayouts[index], c);
    return;
  }
  switch (index) {
    case 25:
      if (!c.Single(v)) return;
      gToolBarFlags = static_cast<uint16_t>(v[0]);
      {
        // The bar holds 63 buttons and the end marker; ids it has no button for are dropped.
        int n = 0;
        while (c.Single(v))
          if (n < kToolBarButtonsMax - 1 && resources::IsToolBarEntry(v[0])) gToolBarButtons[n++] = static_cast<int16_t>(v[0]);
        gToolBarButtons[n] = -2;
      }
      break;
    case 26:
      if (c.Single(v)) gStatusBarShown = static_cast<uint16_t>(v[0]);
      break;
    case 27:
      if (c.List(v, 2)) {
        gResizeWindows = static_cast<uint16_t>(v[0]);
        gHintOnPress = static_cast<uint16_t>(v[1]);
      }
      break;
    case 28:
      if (c.List(v, 7)) {
        uint16_t* targets[] = {&gRegViewFlags,     &gBtraceViewFlags, &gStackViewFlags, &gLocalViewFlags,
                               &gDecimalRadixFlag, &gIoViewFlags,     &gIoSplitPosition};
        for (int i = 0; i < 7; ++i) *targets[i] = static_cast<uint16_t>(v[i]);
      }
      break;
    default:
      break;
  }
}

void FormatLayoutLine(int kind, char* buffer, int size) {
  const WindowLayout& w = gWindowLayouts[kind];
  std::snprintf(buffer, static_cast<size_t>(size),
                "%s=[%d,%d,%d,%d],%d,%d,[%d,%d,%d],%d,[%d,%d,%d,%d,%d,%d,%d,%d,%d],%s\r\n",
                LoadStringText(kLayoutKeyBase + kind), w.left, w.top, w.right, w.bottom, w.showState, w.openOrder,
                w.colors[0], w.colors[1], w.colors[2], w.resizeByte, w.fontHeight, w.fontWidth, w.fontWeight,
                w.italic, w.outPrecision, w.clipPrecision, w.quality, w.pitchAndFamily, w.charSet, w.faceName);
}

void LoadProjectSection(int argument) {
  int section = argument & 0xFF;
  bool reload = (argument & kReloadMark) != 0;
  if (section < 0 || section >= kSections) return;
  if (gProjectWindowHooks.closeInspectWindows) gProjectWindowHooks.closeInspectWindows();
  Reading first = ReadSectionOnce(section, reload);
  if (first == Reading::NoFile || !IsLayoutSection(section)) return;
  // The %SYS reading connects the probe even when the file has no layout for it.
  if (first != Reading::Applied && section != kSectionSys) return;
  AfterLayoutReading();
  if (first != Reading::Applied) return;
  bool windows = gProjectWindowHooks.windowsInPlace && gProjectWindowHooks.windowsInPlace();
  if ((section != kSectionSys || reload) && windows) {
    if (gProjectWindowHooks.applyLayouts) {
      gProjectWindowHooks.applyLayouts(1);
      gProjectWindowHooks.applyLayouts(2);
    }
    if (ReadSectionOnce(section, reload) == Reading::NoFile) return;
    AfterLayoutReading();
    if (gProjectWindowHooks.scaleLayouts) gProjectWindowHooks.scaleLayouts();
  }
}

bool SaveProjectSection(int section) {
  if (section < 0 || section >= kSections) return false;
  if (gProjectWindowHooks.closeInspectWindows) gProjectWindowHooks.closeInspectWindows();
  std::string text;
  bool endedByCtrlZ = false;
  bool ok = ReadProjectFile(text, &endedByCtrlZ) == ReadResult::Ok;
  SectionSpan span;
  if (ok) {
    span = FindSection(text, section);
    if (span.marker == std::string::npos) {
      // A new section goes in front of "%END".
      SectionSpan end = FindSection(text, kSectionEnd);
      ok = end.marker != std::string::npos;
      span.marker = span.tail = end.marker;
    } else if (span.tail == std::string::npos) {
      ok = section == kSectionEnd;  // a section without its end: its extent is unknown
      span.tail = text.size();
    }
  }
  if (ok) {
    // The file keeps its own line ends and its end mark.
    std::string lineEnd = FileLineEnd(text);
    std::string body = SectionBody(section);
    if (section != kSectionPrj) body = ToLineEnds(body, lineEnd);
    // The next marker must begin a line of its own.
    if (!body.empty() && body.back() != '\n' && body.back() != '\r') body += lineEnd;
    std::string out = text.substr(0, span.marker);
    out += kMarkers[section];
    out += lineEnd;
    out += body;
    out += text.substr(span.tail);
    if (endedByCtrlZ) out += '\x1A';
    ok = out.size() <= static_cast<size_t>(kProjectFileMax) &&
         host::ReplaceFileContent(kProjectFileName, out.data(), static_cast<uint32_t>(out.size())) == 0;
  }
  if (!ok) ShowFileBox("Can't Write %s");
  return ok;
}

namespace {
constexpr int kExitSections[] = {kSectionSys, kSectionBrk, kSectionOpt, kSectionDir, kSectionPrj, kSectionEnd};
}

void NoteProjectBodies() {
  for (int section : kExitSections) gBodiesAtStart[section] = SectionBody(section);
  gBodiesNoted = true;
}

void SaveProjectOnExit() {
  for (int section : kExitSections) {
    if (gFileDamaged && (!gBodiesNoted || SectionBody(section) == gBodiesAtStart[section])) continue;
    SaveProjectSection(section);
  }
}

bool ProjectFileDamaged() { return gFileDamaged; }

void NormalizeLayouts() {
  for (int kind = 0; kind <= kCodeKind; ++kind) {
    WindowLayout& w = gWindowLayouts[kind];
    if (w.openOrder == 0 && kind != kInspectKind && kind != kWatchKind) w = gWindowLayouts[kWatchKind];
    if (w.openOrder > 13) w.openOrder = 13;
  }
}

void PlanCreationOrder(int16_t places[13]) {
  for (int i = 0; i < 13; ++i) places[i] = -1;
  bool placed[kDebuggerWindowKinds] = {};
  for (int order = 1; order <= 13; ++order) {
    for (int kind = 0; kind < kDebuggerWindowKinds; ++kind) {
      WindowLayout& w = gWindowLayouts[kind];
      if (w.openOrder != order || placed[kind]) continue;
      placed[kind] = true;
      int place = order - 1;
      if (places[place] >= 0) {
        place = 0;
        while (place < 13 && places[place] >= 0) ++place;
        if (place == 13) continue;
        w.openOrder = static_cast<uint8_t>(place + 1);
      }
      places[place] = static_cast<int16_t>(kind);
    }
  }
}

void ResetProjectState() {
  std::memset(gWindowLayouts, 0, sizeof gWindowLayouts);
  gToolBarFlags = 0;
  gStatusBarShown = 0;
  gToolBarButtons[0] = -2;
  gResizeWindows = gHintOnPress = 0;
  gBtraceViewFlags = gStackViewFlags = gLocalViewFlags = 0;
  gDecimalRadixFlag = gIoViewFlags = gIoSplitPosition = 0;
  gWorkDirectory[0] = 0;
  gTraceOptions &= static_cast<uint16_t>(~kTraceOptionUnavailable);
  gProjectOptions.clear();
  gProjectText.clear();
  gCurrentDirectoryRead.clear();
  gFileDamaged = gFormatReported = gBodiesNoted = false;
  for (std::string& body : gBodiesAtStart) body.clear();
}
