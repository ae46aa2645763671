// SPDX-License-Identifier: MIT
// Start-up: the command line into achFileName, the help path, and --help
// and --version. The integrity check has integrity_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Script;

namespace {

// The line is kept with its spaces and quotes, cut to its first 127 characters. With 127 letters n
// the flag stays 0; with 128 the same 127 are kept and the flag becomes 1.
TEST(CommandLine, IsCopiedUnchangedAndANameThatDoesNotFitIsRefused) {
  const struct {
    std::string line;
    std::string kept;
    int16_t tooLong;
  } cases[] = {
      {"", "", 0},
      {"  \"a b.fli\" ", "  \"a b.fli\" ", 0},
      {std::string(127, 'n'), std::string(127, 'n'), 0},
      {std::string(128, 'n'), std::string(127, 'n'), 1},
      {std::string(5000, 'n'), std::string(127, 'n'), 1},
  };
  for (const auto &c : cases) {
    // Filling the buffer with z makes a missing terminator show: the string read back would run on
    // into the z's instead of ending where the copy does.
    std::memset(achFileName, 'z', sizeof achFileName);
    CopyCommandLine(c.line.c_str());
    EXPECT_EQ(std::string(achFileName), c.kept);
    EXPECT_EQ(bNameTooLong, c.tooLong);
  }
}

// A path of exactly 127 characters plays; one of 128 is refused with the
// open-failure message instead of opening a cut name.
TEST(CommandLine, LongestNameThatFitsPlaysALongerOneIsReported) {
  // This file is written just to learn which directory WriteTemp uses; the next line keeps that
  // path up to and including its last slash.
  std::string dir = fixture::WriteTemp("y", {});
  dir = dir.substr(0, dir.rfind('/') + 1);
  std::string a = probe::Sample("2422.flc");
  std::ifstream in(a, std::ios::binary);
  fixture::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  for (size_t length : {127u, 128u}) {
    SCOPED_TRACE(length);
    // The padding brings the whole path to the wanted length. With a directory of 20 characters
    // and length 127, 103 letters p and the 4 of ".flc" make 127. The directory must leave room
    // for these, as the unsigned subtraction would wrap.
    std::string name = std::string(length - dir.size() - 4, 'p') + ".flc";
    std::string path = fixture::WriteTemp(name, bytes);
    ASSERT_EQ(path.size(), length);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      // The refused name brings up a message box, which has to be dismissed before the script can
      // go on to its last steps.
      if (length == 128) s.OnMessageBox().DismissMessageBox();
      s.Call([](const Live &) {}).Close();
      probe::Run r = probe::Play({path}, s);
      EXPECT_FALSE(r.stepsLeft);
      if (length == 127) {
        EXPECT_EQ(r.main.title, "Kavrel [" + name + "]");
        EXPECT_TRUE(r.messageBoxes.empty());
      } else {
        EXPECT_EQ(r.main.title, "Kavrel");
        ASSERT_EQ(r.messageBoxes.size(), 1u);
        // The message quotes the first 127 characters of the path, so the final c of ".flc" is
        // absent from it.
        EXPECT_EQ(r.messageBoxes[0].text, "Can't open file '" + path.substr(0, 127) + "'");
        EXPECT_EQ(bDIBLoaded, 0);
      }
    }));
  }
}

// The part after the last slash or backslash is replaced by "/kavrel.hlp", 11 characters. A
// directory of 116 gives 127 and fits; one of 117 would give 128, and the result is then empty,
// not cut.
TEST(HelpPath, IsTheProgramsDirectoryAndKavrelHlpOrNothing) {
  const std::string dir116 = "/" + std::string(115, 'd');
  const struct {
    std::string module, help;
  } cases[] = {
      {"/opt/kavrel/bin/kavrel", "/opt/kavrel/bin/kavrel.hlp"},
      {"C:\\KAVREL\\KAVREL.EXE", "C:\\KAVREL/kavrel.hlp"},
      {"/kavrel", "/kavrel.hlp"},
      {"kavrel", "/kavrel.hlp"},
      {dir116 + "/kavrel", dir116 + "/kavrel.hlp"},  // 127 characters
      {dir116 + "e/kavrel", ""},                     // would need 128
      {"/" + std::string(600, 'd') + "/kavrel", ""},
  };
  for (const auto &c : cases) {
    host::SetModuleFileName(c.module);
    // The z's prove that an empty result was written by this call, not left over from the case
    // before.
    std::memset(PathToHelp, 'z', sizeof PathToHelp);
    BuildHelpPath(1);
    EXPECT_EQ(std::string(PathToHelp), c.help) << c.module;
  }
  // The module name outlives the loop, and this test does not run in a child process, so the last
  // case's name is replaced here.
  host::SetModuleFileName("");
}

// Started through PATH, a symlink or a relative name, the program is still
// the file that runs: the check passes and help lies beside that file.
TEST(HelpPath, ComesFromTheRunningProgramFileWhateverNameStartedIt) {
  std::string self = probe::Self();
  std::string dir = self.substr(0, self.rfind('/'));
  // The 11 is the length of "/kavrel.hlp", and the strict comparison leaves a place for the
  // terminator. In a deep build directory the expected path is therefore empty.
  std::string help = dir.size() + 11 < HELP_PATH_SIZE ? dir + "/kavrel.hlp" : "";
  std::string file = fixture::Counting(8, 2, 3, 3);
  for (std::string argv0 : {std::string("kavrel"), std::string("../link/to/kavrel"), self}) {
    SCOPED_TRACE(argv0);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.AfterTicks(3).Menu(IDM_HELPINDEX).Close();
      probe::Run r = host::headless::RunWinMain({argv0, file}, &resources, WinMain, s);
      // The script asks for help after three ticks and then closes, so a run that ends at the
      // start-up check would count fewer.
      EXPECT_EQ(r.ticks, 3u) << "the check failed";
      ASSERT_EQ(r.helpRequests.size(), 1u);
      EXPECT_EQ(r.helpRequests[0].path, help);
      EXPECT_EQ(r.debugOutput, (std::vector<std::string>{file, "Help file: " + help}));
    }));
  }
}

// --- kavrel --help and --version

// Only "--help" or "--version" alone is answered; every other command line
// is a file name for WinMain.
TEST(InfoRequest, HelpOrVersionAloneIsAnsweredAnythingElseIsAFileName) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string text;  // what the answer starts with
  } cases[] = {
      {{"--help"}, 0, "Usage: kavrel [FILE]\n"},
      {{"--version"}, 0, "kavrel " KAVREL_VERSION "\n"},
      {{"--helpx"}, -1, ""},
      {{"--help", "foo"}, -1, ""},
      {{"--version", "--help"}, -1, ""},
      {{"-h"}, -1, ""},
      {{}, -1, ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> words = {"kavrel"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    // The pointers lead into the strings of words, which must not change while argv is in use. The
    // closing null is not counted in the argument count.
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    EXPECT_EQ(AnswerInfoRequest(int(words.size()), argv.data(), out), c.code) << words.size();
    // Closing the memory stream brings buf and len up to date, so the text is read after it; the
    // buffer then belongs to the caller, who frees it.
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    if (c.code < 0)
      EXPECT_EQ(text, "");
    else
      EXPECT_EQ(text.substr(0, c.text.size()), c.text);
  }
  // Writes to /dev/full fail for lack of space. As stdio buffers output, the error may not appear
  // until a flush, which has to come before the answer's return code is chosen.
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  char help[] = "--help", name[] = "kavrel";
  char *argv[] = {name, help, nullptr};
  EXPECT_EQ(AnswerInfoRequest(2, argv, full), 1);  // a text that could not be written
  std::fclose(full);
}

// The real program answers without a display or a window, on standard output.
TEST(InfoRequest, TheRealProgramPrintsUsageAndVersion) {
  const struct {
    const char *arg;
    std::vector<std::string> holds;
  } cases[] = {
      {"--help",
       {"FLI or FLC", "Alt+F O", "Alt+S A", "Alt+S S", "Alt+H I", "Alt+H A", "KAVREL_TICK_MS", "KAVREL_DEBUG",
        "Space", "Right", "Left", "Home", "KAVREL_SPEED=file", "Alt+P", "End", "Slower", "Faster",
        "Ctrl+O", "Ctrl+Q", "Ctrl+W", "kavrel.conf", "PgDn", "PgUp", "dropped", "Alt+F 1",
        "Alt+S D", "Alt+S T", "Alt+S K", "Alt+S C", "F11", "Esc", "50%"}},
      {"--version", {"kavrel " KAVREL_VERSION "\n"}},
  };
  for (const auto &c : cases) {
    // Removing the display variables means an answer that needed a window could not get one. The
    // quotes keep a program path with spaces in one piece, and popen captures standard output
    // alone.
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + KAVREL_EXE + "' " + c.arg;
    FILE *p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The output is read to its end first, so the program cannot block on a full pipe. The result
    // is a wait status, whose exit code counts just when the program exited normally.
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.arg;
    for (const std::string &h : c.holds) EXPECT_NE(out.find(h), std::string::npos) << c.arg << ": " << h;
  }
}

}  // namespace
