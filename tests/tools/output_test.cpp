// SPDX-License-Identifier: MIT
// flictool's output files: never the input, descriptors written where they
// are, a replaced file keeps what a user set, and nothing is left behind when
// a run is stopped; the frames folder holds this run's frames only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "flicwriter.h"
#include "read_file.h"
#include "run_process.h"

// Runs flictool as a child process in a fresh folder and judges it by exit status, stderr and what
// the folder then holds. Two tables, one for gif and webp and one for frames, pair a setup with a
// command line and a check; their loops write a.fli first because setups link to it or copy it.
// Those lines go through Shell, so relative names and redirections resolve inside the folder. The
// stop test spawns the tool directly instead, since it needs the child's own pid to watch its open
// files and to signal it.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using flicw::Bytes;
using flicw::Picture;

// A fresh folder for one test, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name()) + "-" + std::to_string(getpid());
    // A parameterised test's name holds a slash, such as EachCaseEndsAsItShould/0, which would
    // otherwise become a nested directory.
    std::replace(name.begin(), name.end(), '/', '-');
    path = fs::path(testing::TempDir()) / ("kavrel-output-" + name);
    // Cases looped over within one test get the same path, so one Folder must be gone before the
    // next is made; clearing here also drops what an aborted run left under this name.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string operator/(const std::string &leaf) const { return (path / leaf).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> List(const std::string &sub = "") const {
    std::vector<std::string> names;
    std::error_code ec;  // a missing folder lists as empty
    for (const auto &e : fs::directory_iterator(path / sub, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Creates or truncates the file, following a symlink. The stream is a temporary, so the text is
// flushed and the file closed before this returns.
void Write(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A 3-frame 16 x 8 FLI with a ring frame.
std::string Animation(int w = 16, int h = 8, int frames = 3) {
  // The fixed seed makes calls with equal arguments return equal bytes, which InputIntact relies
  // on. The product wraps modulo 2^32 and the top byte is the pixel: seed 7 becomes 3429651764,
  // giving 204 first.
  uint32_t seed = 7;
  std::vector<Picture> pics;
  for (int n = 0; n < frames; ++n) {
    Picture p(w, h);
    for (auto &v : p.pixels) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    pics.push_back(p);
  }
  flicw::Palette pal;
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  Bytes b = flicw::Encode(flicw::kFli, pics, std::vector<flicw::Palette>(pics.size(), pal)).Build();
  return std::string(b.begin(), b.end());
}

// Runs a shell command line in the folder, so that redirections can be given.
ProcessResult Shell(const Folder &f, const std::string &line) {
  // sh -c takes the argument after the command string as $0, so the folder's path needs no quoting
  // inside the line. The && keeps the command from running elsewhere if cd fails.
  return RunProcess({"/bin/sh", "-c", "cd \"$0\" && " + line, f.path.string()});
}

// rfind from position 0 can match at the start alone, so it is a prefix test that doesn't scan the
// whole file.
bool IsPng(const std::string &path) { return ReadFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

bool HasTemporary(const Folder &f) {
  for (const std::string &n : f.List())
    if (n.find(".part-") != std::string::npos) return true;
  return false;
}

// A temporary name made by adding a suffix such as ".part-" to this would pass the usual 255-byte
// limit on a file name, so the tool can't simply extend OUT's name.
const std::string kLong = std::string(250, 'n');  // + ".gif" or ".webp": 254 or 255 characters

// An empty setup is skipped by the loop, but check is called unconditionally and must be set.
struct OutputCase {
  const char *name;
  std::function<void(const Folder &)> setup;  // a.fli is there already
  std::string command;                        // after "flictool CMD a.fli "
  int status;
  // Checks the folder; `magic` is how the format's files begin.
  std::function<void(const Folder &, const std::string &magic)> check;
};

// Compares with == inside EXPECT_TRUE so that a failure doesn't print binary data. It holds for an
// a.fli written with Animation's default arguments.
void InputIntact(const Folder &f, const std::string &) {
  EXPECT_TRUE(ReadFile(f / "a.fli") == Animation()) << "the input changed";
}

// The log line is 12 bytes, so 16 bytes are compared for RIFF and 18 for GIF89a. Truncating the
// log or writing from its start would lose the line; a file called "-" would mean the argument was
// taken as a name.
void LogThenData(const Folder &f, const std::string &magic) {
  EXPECT_EQ(ReadFile(f / "log.txt").substr(0, 12 + magic.size()), "earlier log\n" + magic)
      << "the log, then the data";
  EXPECT_FALSE(fs::exists(f / "-"));
}

// Built on the first call and shared by both commands, so setups and checks must keep no state
// between runs. In the /dev/stdout case on a.fli, the append redirection leaves the input whole
// when the shell opens it, so any change comes from the tool.
const std::vector<OutputCase> &OutputCases() {
  static const std::vector<OutputCase> cases = {
      {"same name", {}, "a.fli", 2, InputIntact},
      {"hard link", [](const Folder &f) { fs::create_hard_link(f / "a.fli", f / "h.fli"); }, "h.fli", 2,
       InputIntact},
      {"symlink", [](const Folder &f) { fs::create_symlink("a.fli", f / "s.fli"); }, "s.fli", 2,
       InputIntact},
      {"input through /dev/stdout", {}, "/dev/stdout >> a.fli", 2, InputIntact},
      {"/dev/stdout appended", [](const Folder &f) { Write(f / "log.txt", "earlier log\n"); },
       "/dev/stdout >> log.txt", 0, LogThenData},
      {"- appended", [](const Folder &f) { Write(f / "log.txt", "earlier log\n"); }, "- >> log.txt", 0,
       LogThenData},
      {"/dev/fd/3 appended", [](const Folder &f) { Write(f / "log.txt", "earlier log\n"); },
       "/dev/fd/3 3>> log.txt", 0, LogThenData},
      {"a 0600 file",
       [](const Folder &f) {
         Write(f / "out", "old");
         fs::permissions(f / "out", fs::perms::owner_read | fs::perms::owner_write);
       },
       "out", 0,
       [](const Folder &f, const std::string &magic) {
         EXPECT_EQ(fs::status(f / "out").permissions(), fs::perms::owner_read | fs::perms::owner_write);
         EXPECT_EQ(ReadFile(f / "out").rfind(magic, 0), 0u);
       }},
      {"dangling symlink", [](const Folder &f) { fs::create_symlink("made/target", f / "link"); }, "link",
       0,
       [](const Folder &f, const std::string &magic) {
         // Renaming a finished file over the link would replace the link itself; the data has to
         // arrive at the target, whose directory the test makes beforehand.
         EXPECT_TRUE(fs::is_symlink(f / "link"));
         EXPECT_EQ(ReadFile(f / "made/target").rfind(magic, 0), 0u);
       },
      },
      {"254-character name", {}, kLong + ".gif", 0,
       [](const Folder &f, const std::string &magic) { EXPECT_EQ(ReadFile(f / (kLong + ".gif")).rfind(magic, 0), 0u); }},
      {"a directory", [](const Folder &f) { fs::create_directory(f / "dir"); }, "dir", 1,
       [](const Folder &f, const std::string &) { EXPECT_TRUE(fs::is_empty(f / "dir")); }},
  };
  return cases;
}

class Output : public testing::TestWithParam<const char *> {};

TEST_P(Output, EachCaseEndsAsItShould) {
  const std::string command = GetParam();
  const std::string magic = command == "gif" ? "GIF89a" : "RIFF";
  for (const OutputCase &c : OutputCases()) {
    SCOPED_TRACE(c.name);
    Folder f;
    fs::create_directories(f / "made");
    Write(f / "a.fli", Animation());
    if (c.setup) c.setup(f);
    // Taken after the setup, so planted links and directories count as already there. It compares
    // top-level names; contents are left to the case's check.
    const std::vector<std::string> before = f.List();
    // exec replaces the shell with the tool, so the status seen is the tool's own.
    ProcessResult r = Shell(f, "exec '" FLICTOOL "' " + command + " a.fli " + c.command);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    // Success must be silent, and a failure must explain itself in exactly one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 0 ? 0 : 1) << r.err;
    if (c.status != 0) {
      EXPECT_EQ(f.List(), before) << "a refusal touches nothing";
    }
    EXPECT_FALSE(HasTemporary(f));
    c.check(f, magic);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, Output, testing::Values("gif", "webp"));

TEST(OutputOwner, AReplacedFileKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: only root can give a file to another owner";
  Folder f;
  Write(f / "a.fli", Animation());
  Write(f / "out.gif", "old");
  // The ids just have to differ from root's: a plain new file made by this process would have
  // owner 0, so finding them afterwards shows that ownership was carried over.
  ASSERT_EQ(::chown((f / "out.gif").c_str(), 65534, 65534), 0);
  ProcessResult r = RunProcess({FLICTOOL, "gif", f / "a.fli", f / "out.gif"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::stat((f / "out.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// Whether the folder's filesystem makes unnamed files, which leave nothing
// behind even when the process is killed.
bool MakesUnnamedFiles(const Folder &f) {
  // O_TMPFILE takes a directory and makes a file without a name in it, so the probe leaves nothing
  // to delete. Where that is unsupported, open fails.
  int fd = ::open(f.path.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Whether process pid holds a file in the folder other than `input` open.
bool WritesInto(pid_t pid, const Folder &f, const std::string &input) {
  // If the process has gone, the listing fails into ec and the loop has nothing to visit, giving
  // false.
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string to = fs::read_symlink(e.path(), ec).string();
    // Linux shows an unnamed file's link as a path under its directory, so both kinds of temporary
    // match. The added slash keeps out a sibling folder whose name merely starts the same way.
    if (to.rfind(f.path.string() + "/", 0) == 0 && to != input) return true;
  }
  return false;
}

// A WebP conversion stopped while it encodes leaves OUT as it was and no
// other file.
TEST(OutputStopped, ASignalMidEncodeLeavesNothing) {
  for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    Folder f;
    // SIGKILL can't be caught, so no cleanup can run and a named temporary would stay. Continuing
    // skips this one signal, where GTEST_SKIP would end the whole test.
    if (sig == SIGKILL && !MakesUnnamedFiles(f)) {
      std::printf("SIGKILL case skipped: %s has no unnamed files (O_TMPFILE)\n", f.path.c_str());
      continue;
    }
    const std::string in = f / "big.fli";
    Write(in, Animation(320, 200, 60));  // encodes for seconds
    Write(f / "out.webp", "old");
    std::vector<std::string> args = {FLICTOOL, "webp", in, f / "out.webp"};
    std::vector<char *> argv;
    // argv points into the strings of args, so args must stay alive and unchanged until the spawn.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns an error number rather than -1, hence the comparison with 0.
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool exited = false;
    while (!WritesInto(pid, f, in) && std::chrono::steady_clock::now() < deadline) {
      // WNOHANG gives 0 while the child runs and its pid once it has ended. That call also reaps
      // it, so the assertion below must stop the test before kill could reach a reused pid.
      if ((exited = ::waitpid(pid, &status, WNOHANG) == pid)) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_FALSE(exited) << "the conversion ended before it could be stopped";
    ::kill(pid, sig);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child has to die of the signal itself; cleaning up in a handler and then exiting with a
    // code would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(f.List(), (std::vector<std::string>{"big.fli", "out.webp"}));
    EXPECT_EQ(ReadFile(f / "out.webp"), "old");
  }
}

// Unlike OutputCase, args includes the input, because one case reads its input from inside the
// output folder.
struct FramesCase {
  const char *name;
  std::function<void(const Folder &)> setup;  // a.fli is there already
  std::string args;                           // after "flictool frames "
  int status;
  std::function<void(const Folder &)> check;
};

TEST(Frames, TheFolderHoldsThisRunsFramesOnly) {
  const std::vector<FramesCase> cases = {
      {"symlink planted as frame-0001.png",
       [](const Folder &f) {
         Write(f / "secret", "secret");
         fs::create_directory(f / "out");
         // The link's target is resolved from out/, so it reaches the secret file one level up.
         fs::create_symlink("../secret", f / "out/frame-0001.png");
       },
       "a.fli out 2", 0,
       [](const Folder &f) {
         EXPECT_TRUE(ReadFile(f / "secret") == "secret") << "written through the symlink";
         EXPECT_FALSE(fs::is_symlink(f / "out/frame-0001.png"));
         EXPECT_TRUE(IsPng(f / "out/frame-0001.png"));
       }},
      {"frames of a longer run",
       [](const Folder &f) {
         fs::create_directory(f / "out");
         for (const char *n : {"frame-0001.png", "frame-0003.png", "frame-12345.png", "frame-notes.png", "keep.png"})
           Write(f / ("out/" + std::string(n)), "earlier");
       },
       "a.fli out 2", 0,
       [](const Folder &f) {
         // Frames 3 and 12345 must go although this run writes just two, while frame-notes.png
         // stays because no number follows the prefix.
         EXPECT_EQ(f.List("out"),
                   (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-notes.png", "keep.png"}));
         EXPECT_TRUE(IsPng(f / "out/frame-0001.png"));
       }},
      {"missing parents", {}, "a.fli x/y/out 2", 0,
       [](const Folder &f) {
         EXPECT_EQ(f.List("x/y/out"), (std::vector<std::string>{"frame-0001.png", "frame-0002.png"}));
       }},
      {"the input among the frames",
       [](const Folder &f) {
         fs::create_directory(f / "out");
         Write(f / "out/frame-0001.png", "earlier");
         // The input bears a name that clearing old frames would delete. The run has to be refused
         // before anything is removed or written, so frame 1 still reads "earlier".
         fs::copy_file(f / "a.fli", f / "out/frame-0007.png");
       },
       "out/frame-0007.png out 2", 2,
       [](const Folder &f) {
         EXPECT_EQ(f.List("out"), (std::vector<std::string>{"frame-0001.png", "frame-0007.png"}));
         EXPECT_EQ(ReadFile(f / "out/frame-0001.png"), "earlier");
       }},
  };
  for (const FramesCase &c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    Write(f / "a.fli", Animation());
    if (c.setup) c.setup(f);
    ProcessResult r = Shell(f, "exec '" FLICTOOL "' frames " + c.args);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 0 ? 0 : 1) << r.err;
    c.check(f);
  }
}

}  // namespace
