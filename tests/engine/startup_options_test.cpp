// The engine's start-up options, through a whole start-up each.
#include "engine/startup_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/command_files.h"
#include "engine/engine_state.h"
#include "platform/probe/qmx_test_control.h"
#include "tests/drive/engine_session.h"
#include "tests/drive/temp_directory.h"

namespace {

// Runs a whole engine start-up for one list of options and then checks the console text, the error
// boxes and the globals the options set. StartWith builds the session, starts it and returns both
// texts; the session is gone by then, so the checks read globals that outlive it. The tables rely
// on start-up putting defaults back, because a row expects nothing to remain from the row before.
// Good options must leave no box and a bare prompt, while bad ones must give one box and still
// reach the prompt.
struct Started {
  std::string console;
  std::string boxes;
};

Started StartWith(const std::vector<std::string>& options) {
  // -QMX opens the probe on its unit: a probe on every interface.
  qmx_test::SetProbeInterfaces(0xF);
  EngineSession session(options);
  session.Start();
  EXPECT_FALSE(session.Ended());
  EXPECT_EQ(gInterpreterStatus, kStatusIdle);
  return {session.TranscriptUtf8(), session.BoxLinesUtf8()};
}

struct Case {
  std::vector<std::string> options;
  // Called after StartWith has returned, so it may look only at state that survives the session.
  std::function<void()> check;
};

TEST(StartupOptions, Settings) {
  // The line end is not part of the list: -SD$dirs.txt must give "src;lib".
  WriteTestFile("dirs.txt", "src;lib\r\n");
  WriteTestFile("play.txt", "");
  const Case cases[] = {
      {{}, [] {
         EXPECT_EQ(gDebugAreaBlocks, 4u);
         EXPECT_EQ(gMacroAreaSetting, 0x800u);
         EXPECT_EQ(ObjectFormat, 16);
         EXPECT_EQ(gFramePointerRegister, 0);
         EXPECT_EQ(gFramePrologueAdd, 0);
         EXPECT_EQ(gFramePrologueMove, 0);
         EXPECT_STREQ(gSourceExtension, ".C");
         EXPECT_EQ(gTabSize, 8);
         EXPECT_EQ(gProgramNamed, 0);
         EXPECT_EQ(gSourcePathList, nullptr);
       }},
      {{"-B8000,64"}, [] {
         EXPECT_EQ(gDebugAreaBlocks, 8u);
         // The second number counts in units of 64, so 64 gives 4096.
         EXPECT_EQ(gMacroAreaSetting, 64u * 64);
       }},
      {{"-g8000;64,99"}, [] {
         // A small g works like B and a semicolon like the comma; the third number changes neither
         // value.
         EXPECT_EQ(gDebugAreaBlocks, 8u);
         EXPECT_EQ(gMacroAreaSetting, 64u * 64);
       }},
      {{"-B100"}, [] { EXPECT_EQ(gDebugAreaBlocks, 4u); }},
      {{"-B,1"}, [] { EXPECT_EQ(gMacroAreaSetting, 0xC0u); }},
      {{"-B4294967295,4294967295"}, [] {
         // Both numbers are the largest 32-bit value; they must stop at the limits, where
         // multiplying by 64 would overflow.
         EXPECT_EQ(gDebugAreaBlocks, kMaxDebugAreaBlocks);
         EXPECT_EQ(gMacroAreaSetting, kMaxMacroAreaSetting);
       }},
      {{"-KEY", "a", "-LOG", "b"}, [] {
         // The later option wins: -LOG replaces both the mode and the file name that -KEY had set.
         EXPECT_EQ(gKeyRecording, 1);
         EXPECT_EQ(gKeyPlayback, 0);
         EXPECT_STREQ(gKeyFileName, "b");
       }},
      {{"-key", "play.txt"}, [] {
         EXPECT_EQ(gKeyPlayback, 1);
         EXPECT_STREQ(gKeyFileName, "play.txt");
       }},
      {{"-XCWR31"}, [] {
         EXPECT_EQ(ObjectFormat, 5);
         EXPECT_EQ(gFramePointerRegister, 31);
         EXPECT_EQ(gFramePrologueAdd, 0xFE03);
         EXPECT_EQ(gFramePrologueMove, 0xF803);
       }},
      {{"-XG"}, [] {
         // No register is given here, so the 3 and both prologue values come with the format
         // itself.
         EXPECT_EQ(ObjectFormat, 4);
         EXPECT_EQ(gFramePointerRegister, 3);
         EXPECT_EQ(gFramePrologueAdd, 0xEE03);
         EXPECT_EQ(gFramePrologueMove, 0xE803);
         EXPECT_EQ(gModulePathMode, 0);
       }},
      {{"-XGX"}, [] { EXPECT_EQ(gModulePathMode, 1); }},
      {{"-XC"}, [] { EXPECT_EQ(ObjectFormat, 1); }},
      {{"-XN"}, [] { EXPECT_EQ(ObjectFormat, 3); }},
      {{"-X"}, [] { EXPECT_EQ(ObjectFormat, 16); }},
      {{"prog.elf", "-B8000"}, [] {
         // Words from the program name on belong to the program text, each followed by a blank.
         // That is why -B8000 is kept as text and the block count stays 4.
         EXPECT_STREQ(gProgramText, "prog.elf -B8000 ");
         EXPECT_EQ(gProgramNamed, 1);
         EXPECT_EQ(gDebugAreaBlocks, 4u);
       }},
      {{"-QMX2"}, [] { EXPECT_EQ(gInterfaceNumber, 2u); }},
      {{"-QMX7"}, [] { EXPECT_EQ(gInterfaceNumber, 0u); }},
      {{"-Q"}, [] { EXPECT_EQ(gRunSetupAfterFailure, 1); }},
      {{"-TAB20", "-TVEXO", "-TSR", "-TXYZ"}, [] {
         // 20 is cut to 16. The other options starting with T leave the tab size alone, and even
         // -TXYZ raises no box.
         EXPECT_EQ(gTabSize, 16);
         EXPECT_EQ(gTvexoKeys, 1);
       }},
      {{"-EC99"}, [] { EXPECT_STREQ(gSourceExtension, ".C99"); }},
      {{"-E"}, [] { EXPECT_STREQ(gSourceExtension, ".C"); }},
      {{"-EABCDEFGHIJK"}, [] { EXPECT_STREQ(gSourceExtension, ".ABCDEFGH"); }},
      {{"-SDsrc;inc"}, [] { EXPECT_STREQ(gSourcePathList, "src;inc"); }},
      {{"-SD\"my src\""}, [] { EXPECT_STREQ(gSourcePathList, "my src"); }},
      {{"-SD$dirs.txt"}, [] { EXPECT_STREQ(gSourcePathList, "src;lib"); }},
      {{"-N", "-J"}, [] { EXPECT_EQ(gLanguage, 1); }},
  };
  for (const Case& c : cases) {
    Started s = StartWith(c.options);
    std::string joined;
    for (const std::string& o : c.options) joined += o + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(s.boxes, "");
    EXPECT_EQ(s.console, ">");
    c.check();
  }
}

TEST(StartupOptions, ErrorsShowTheRestOfTheOptionTextAndStartUpGoesOn) {
  // An existing but empty list file is refused just like the missing one.
  WriteTestFile("empty.txt", "");
  struct Error {
    std::vector<std::string> options;
    // The text from the failing option to the end, without a closing blank: after a good -N, the
    // box shows "-D -TAB4".
    const char* rest;
  } cases[] = {
      {{"-C"}, "-C"},
      {{"-N", "-D", "-TAB4"}, "-D -TAB4"},
      {{"-KY", "x"}, "-KY x"},
      {{"-S"}, "-S"},
      {{"-SD$missing.txt"}, "-SD$missing.txt"},
      {{"-SD$empty.txt"}, "-SD$empty.txt"},
      {{"-SD\"open"}, "-SD\"open"},
      {{"-QM"}, "-QM"},
      {{"-"}, "-"},
      {{"-B8000X"}, "-B8000X"},
      {{"-B8000,"}, "-B8000,"},
      {{"-XR40"}, "-XR40"},
      {{"-TAB0"}, "-TAB0"},
      {{"-JX"}, "-JX"},
  };
  for (const Error& c : cases) {
    Started s = StartWith(c.options);
    EXPECT_EQ(s.boxes, std::string("[box] ORVENTA ERROR: 不正なオプション指定 : ") + c.rest + "\n") << c.rest;
    EXPECT_EQ(s.console, ">") << c.rest;
  }
  // The scan stops at the failing option.
  StartWith({"-C", "-TAB4"});
  EXPECT_EQ(gTabSize, 8);
}

TEST(StartupOptions, ResponseFileTextIsAppended) {
  // The line end separates the two options, and the closing 0x1A byte must not get into the
  // extension, which is expected to be ".H".
  WriteTestFile("opts.rsp", "-TAB4\r\n-EH\x1A");
  StartWith({"-B8000", "@opts.rsp"});
  EXPECT_EQ(gDebugAreaBlocks, 8u);
  EXPECT_EQ(gTabSize, 4);
  EXPECT_STREQ(gSourceExtension, ".H");
  Started missing = StartWith({"@nothing.rsp"});
  EXPECT_EQ(missing.boxes, "[box] ORVENTA ERROR: Can't Open nothing.rsp\n");
}

TEST(StartupOptions, OverlongOptionTextsAreCutAndReported) {
  std::string many;
  // 2000 times three characters puts -TAB4 at offset 6000, past the cut, so the tab size must keep
  // its default.
  for (int i = 0; i < 2000; ++i) many += "-N ";
  many += "-TAB4";
  WriteTestFile("long.rsp", many);
  Started s = StartWith({"@long.rsp"});
  // Only the beginning of the reported rest is compared, so the test does not depend on where the
  // cut falls.
  EXPECT_NE(s.boxes.find("不正なオプション指定 : -N -N"), std::string::npos);
  EXPECT_EQ(s.console, ">");
  EXPECT_EQ(gTabSize, 8);  // beyond the cut

  // A command line that fills the option text leaves no room for the file, not even a blank.
  WriteTestFile("lead.rsp", "\r\n-TAB4");
  // Each -N takes three characters with its blank, so this many fill the option text to within two
  // characters.
  std::vector<std::string> full(kStartupOptionsSize / 3, "-N");
  full.push_back("@lead.rsp");
  StartWith(full);
  EXPECT_EQ(gTabSize, 8);

  // One word of 40000 letters with no blank to split it; only reaching the prompt is checked.
  std::string huge(40000, 'A');
  WriteTestFile("huge.rsp", huge);
  Started h = StartWith({"@huge.rsp"});
  EXPECT_EQ(h.console, ">");
}

}  // namespace
