#include "frontend/project_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "debuginfo/source_files.h"
#include "engine/formatter.h"
#include "engine/messages.h"
#include "platform/host/host_environment.h"
#include "platform/host/host_files.h"
#include "platform/host/host_services.h"
#include "engine/coroutine.h"
#include "target/breakpoints.h"
#include "target/probe_connection.h"
#include "target/register_commands.h"
#include "target/target_commands.h"

WindowLayout gWindowLayouts[kWindowKinds];
uint16_t gToolBarFlags = 0;
uint16_t gStatusBarShown = 0;
int16_t gToolBarButtons[kToolBarButtonsMax + 1] = {-2};
uint16_t gResizeWindows = 0;
uint16_t gHintOnPress = 0;
uint16_t gBtraceViewFlags = 0, gStackViewFlags = 0, gLocalViewFlags = 0;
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

enum class ReadResult { Ok, CantOpen, BadFormat };

// The whole file without its trailing Ctrl-Z bytes. A file larger than the reader's buffer or a
// line longer than its line buffer is refused: read in part, a rewrite would lose the rest.
ReadResult ReadProjectFile(std::string& text) {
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
  while (!text.empty() && text.back() == '\x1A') text.pop_back();
  size_t lineStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (i - lineStart > static_cast<size_t>(kProjectLineMax)) return ReadResult::BadFormat;
      lineStart = i + 1;
    }
  }
  return ReadResult::Ok;
}

// The section whose marker line starts at pos, or -1.
int MarkerAt(const std::string& text, size_t pos) {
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
    size_t eol = text.find('\n', pos);
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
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

void ShowFormatError() { ShowFileBox(LoadStringText(kStrFormatError)); }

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
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    int index = -1;
    for (int i = 0; i < kWindowKinds; ++i) {
      const char* key = LoadStringText(kLayoutKeyBase + i);
      if (*key && line.compare(0, std::strlen(key), key) == 0) {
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
  std::string body = Body(text, span);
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
        if (body.size() >= 2) body.resize(body.size() - 2);
        std::strncpy(gWorkDirectory, body.c_str(), sizeof gWorkDirectory - 1);
        gWorkDirectory[sizeof gWorkDirectory - 1] = 0;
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
  if (r == ReadResult::BadFormat) {
    ShowFormatError();
    return Reading::NoSection;
  }
  SectionSpan span = FindSection(text, section);
  if (span.marker == std::string::npos) return Reading::NoSection;
  if (span.tail == std::string::npos && section != kSectionEnd) {
    ShowFormatError();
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

// Written beside the file and renamed over it: a failed write leaves the old file whole.
bool ReplaceProjectFile(const std::string& text) {
  std::string target = host::ResolvePath(kProjectFileName);
  std::string temporary = target + ".$$$";
  host::FileHandle h = host::CreateFile(temporary.c_str(), host::FileShare::Exclusive);
  if (h < 0) return false;
  bool ok = host::WriteFile(h, text.data(), static_cast<uint32_t>(text.size())) == static_cast<int32_t>(text.size());
  ok = host::CloseFile(h) == 0 && ok;
  if (ok) ok = host::RenameFile(temporary.c_str(), target.c_str()) == 0;
  if (!ok) host::RemoveFile(temporary.c_str());
  return ok;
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
        int n = 0;
        while (n < kToolBarButtonsMax && c.Single(v)) gToolBarButtons[n++] = static_cast<int16_t>(v[0]);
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
  bool ok = ReadProjectFile(text) == ReadResult::Ok;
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
    std::string out = text.substr(0, span.marker);
    out += kMarkers[section];
    out += "\r\n";
    out += SectionBody(section);
    out += text.substr(span.tail);
    out += '\x1A';
    ok = out.size() <= static_cast<size_t>(kProjectFileMax) && ReplaceProjectFile(out);
  }
  if (!ok) ShowFileBox("Can't Write %s");
  return ok;
}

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
}
