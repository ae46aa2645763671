// SPDX-License-Identifier: MIT
// The start-up integrity check of the program file: copies of the built
// kavrel, as packaging steps leave it and changed, checked in-process and
// started as the real program, also from a file that may only be executed
// (checked on its code in memory), and a row of single changed bits across
// its code, each of which must be reported rather than crash the program.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"
#include "tests/support/program_code.h"
#include "tests/support/read_file.h"

extern char **environ;
extern const volatile uint8_t kavrelStamp[24];

namespace {

size_t Find(const fixture::Bytes &b, const std::string &what) {
  auto it = std::search(b.begin(), b.end(), what.begin(), what.end());
  return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

// The built program as a packaging step leaves it: command, with IN the
// built file and OUT the copy, run by the shell into name. The step must
// have changed the file, or its row would test nothing.
std::string Packaged(const std::string &name, const std::string &command) {
  std::string out = fixture::WriteTemp(name, {});
  std::string run = command;
  for (auto [word, path] : {std::pair<std::string, std::string>{"IN", KAVREL_EXE}, {"OUT", out}})
    for (size_t at; (at = run.find(word)) != std::string::npos;) run.replace(at, word.size(), "'" + path + "'");
  EXPECT_EQ(std::system(run.c_str()), 0) << run;
  EXPECT_NE(ReadFile(out), ReadFile(KAVREL_EXE)) << run << " left the program file as it was";
  return out;
}

struct Copy {
  std::string path;
  bool intact;  // passes its check, on the file and on the code in memory
  // Under the sanitizers, a program that may not be read cannot be told to
  // accept a library loaded before their runtime: its environment is closed
  // to the runtime, which reads it from /proc.
  bool startsExecuteOnly = true;
};

// Copies of the built program: as built, and as each step that packaging
// runs on a program file leaves it (they pass), and with one byte changed:
// outside the code (passes), in an instruction or the stored sum (fail).
std::vector<Copy> ProgramCopies() {
  fixture::Bytes built = ReadFile<fixture::Bytes>(KAVREL_EXE);
  std::string marker;
  for (int i = 0; i < 16; i++) marker += char(kavrelStamp[i]);
  size_t note = Find(built, "GCC: (");
  if (note == std::string::npos) note = Find(built, "clang version");
  // An instruction that runs only once the check has passed.
  size_t field = Find(built, marker), code = program_code::FunctionOffset(KAVREL_EXE, "BuildHelpPath(");
  EXPECT_NE(note, std::string::npos);
  EXPECT_NE(field, std::string::npos);
  EXPECT_NE(code, std::string::npos);
  std::vector<Copy> copies;
  copies.push_back({fixture::WriteTemp("kavrel_as_built", built), true});
  const struct {
    const char *name, *command;
  } steps[] = {
      {"kavrel_stripped", "strip -o OUT IN"},
      {"kavrel_strip_unneeded", "strip --strip-unneeded -o OUT IN"},
      // As Debian's packaging strips a program.
      {"kavrel_packaged", "strip --remove-section=.comment --remove-section=.note --strip-unneeded -o OUT IN"},
      // The debug information split off into a file of its own, linked back.
      {"kavrel_debug_split",
       "objcopy --only-keep-debug IN OUT.debug && objcopy --strip-debug --add-gnu-debuglink=OUT.debug IN OUT"},
      // As rpmbuild does: the source paths moved, the build-id recomputed
      // from the package's name.
      {"kavrel_debugedit", "cp IN OUT && debugedit -b / -d /usr/src/debug -i -s kavrel-packaged OUT >/dev/null"},
      // As AppImage and Nix relocate a program's libraries.
      {"kavrel_rpath", "cp IN OUT && patchelf --set-rpath '$ORIGIN/../lib' OUT"},
      {"kavrel_needed", "cp IN OUT && patchelf --add-needed libutil.so.1 OUT"},
  };
  for (const auto &s : steps) {
    copies.push_back({Packaged(s.name, s.command), true});
#ifdef KAVREL_SANITIZED
    copies.back().startsExecuteOnly = std::string(s.name) != "kavrel_needed";
#endif
  }
  const struct {
    const char *name;
    size_t at;
    uint8_t bits;
    bool intact;
  } changes[] = {
      {"kavrel_note_changed", note + 2, 0x01, true},
      {"kavrel_instruction_changed", code, 0x01, false},
      {"kavrel_sum_changed", field + 16 + 1, 0x04, false},
  };
  for (const auto &c : changes) {
    fixture::Bytes b = built;
    b[c.at] ^= c.bits;
    copies.push_back({fixture::WriteTemp(c.name, b), c.intact});
  }
  for (auto &c : copies) chmod(c.path.c_str(), 0755);
  return copies;
}

std::string ChangedLine(const std::string &path) {
  return "kavrel: the program file " + path + " has changed since it was built; reinstall it\n";
}

TEST(Integrity, IntactAndStrippedCopiesPassChangedOnesFail) {
  for (const Copy &c : ProgramCopies()) {
    host::SetModuleFileName(c.path);
    EXPECT_EQ(CheckProgramFile(1), c.intact) << c.path;
  }
  // A program file that cannot be read: the code of this test program,
  // stamped like kavrel, as it lies in memory.
  host::SetModuleFileName(fixture::WriteTemp("x", {}) + ".missing");
  EXPECT_EQ(CheckProgramFile(1), 1);
  host::SetModuleFileName("");
}

// How a started program went: still running when the wait ended (then it is
// killed), or its wait status.
struct Ending {
  bool running = false;
  int status = 0;
  std::string errors;  // its standard error
};

// Starts program with args and the environment as the real program runs in
// the tests (offscreen, a tick limit it never reaches), as user uid when
// that is not -1, and waits up to `patience` for it to end.
Ending Start(const std::string &program, const std::vector<std::string> &args,
             std::chrono::milliseconds patience, int uid = -1) {
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "KAVREL_HEADLESS_TICKS=1000000000"};
#ifdef KAVREL_SANITIZED
  // patchelf --add-needed puts its library before the sanitizers' runtime,
  // which that runtime refuses unless told.
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
  for (char **e = environ; *e; e++) env.push_back(*e);
  std::vector<char *> envp, argv = {const_cast<char *>(program.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (auto &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string errors = fixture::WriteTemp("program_errors", {});
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(errors.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    if (uid != -1 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Ending ending;
  pid_t done = 0;
  auto until = std::chrono::steady_clock::now() + patience;
  while ((done = waitpid(pid, &ending.status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ending.running = true;
  }
  fixture::Bytes said = ReadFile<fixture::Bytes>(errors);
  ending.errors.assign(said.begin(), said.end());
  return ending;
}

std::string Described(const Ending &e) {
  if (e.running) return "still running";
  if (WIFSIGNALED(e.status)) return "killed by signal " + std::to_string(WTERMSIG(e.status));
  return "exit status " + std::to_string(WEXITSTATUS(e.status)) + ", said: " + e.errors;
}

// Whether user uid (-1: this process's) may open path for reading.
bool ReadableAs(const std::string &path, int uid) {
  pid_t pid = fork();
  if (pid == 0) {
    if (uid != -1 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
    _exit(open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// Makes path a program that the user returned may run but not read: mode
// 0711 and the user nobody when the tests run as root (its folder open to
// pass through), else mode 0111 and this user.
int ExecuteOnly(const std::string &path) {
  if (geteuid() != 0) {
    chmod(path.c_str(), 0111);
    return -1;
  }
  chmod(path.substr(0, path.rfind('/')).c_str(), 0711);
  chmod(path.c_str(), 0711);
  return 65534;
}

// The real program plays a small file for a billion ticks: an intact program
// is still in its message loop a second later, a modified one has returned 1
// and said why. A program file that only may be executed is checked too, on
// its code in memory.
TEST(Integrity, TheRealProgramStopsAtStartUpWhenItsFileIsModified) {
  std::string file = fixture::WriteTemp(
      "long_play.fli", fixture::Fli(8, 2, 1, {{fixture::Fill(8, 2, 1)}, {fixture::Fill(8, 2, 2)}}));
  chmod(file.c_str(), 0644);
  for (bool executeOnly : {false, true}) {
    for (const Copy &c : ProgramCopies()) {
      if (executeOnly && !c.startsExecuteOnly) continue;
      SCOPED_TRACE(c.path + (executeOnly ? ", execute-only" : ""));
      int uid = executeOnly ? ExecuteOnly(c.path) : -1;
      if (executeOnly) {
        ASSERT_FALSE(ReadableAs(c.path, uid)) << "the execute-only copy can be read";
      }
      Ending e = Start(c.path, {file}, std::chrono::seconds(c.intact ? 1 : 30), uid);
      if (c.intact) {
        EXPECT_TRUE(e.running) << "the intact program ended at start-up: " << Described(e);
      } else {
        EXPECT_TRUE(!e.running && WIFEXITED(e.status) && WEXITSTATUS(e.status) == 1) << Described(e);
        EXPECT_NE(e.errors.find(ChangedLine(c.path)), std::string::npos) << e.errors;
      }
    }
  }
}

// One changed bit at each of 20 places spread over the code segment: every
// copy says so and exits 1, whatever code the change would break later
// (the backend, the window, the decoder). A place in what runs before the
// check has its answer moves on past it, as a change there can crash before
// the check speaks: the linker's stubs, the constructors that run before
// main (the C++ statics', the CPU feature probe's), main, the check itself,
// and the C runtime's destructor stub that runs as the program exits.
TEST(Integrity, EachChangedBitOfCodeIsReportedBeforeItCanCrash) {
  const std::string built(KAVREL_EXE);
  std::string bytes = ReadFile(built);
  program_code::Range segment = program_code::CodeSegment(bytes);
  ASSERT_NE(segment.offset, std::string::npos);
  std::vector<program_code::Range> early = program_code::FunctionRanges(
      built, {"_start", "_init", "frame_dummy", "register_tm_clones", "deregister_tm_clones", "__do_global_dtors_aux",
              "_GLOBAL__sub_I_", "asan.",
              "__cpu_indicator_init", "get_available_features", "has_cpu_feature", "set_cpu_feature", "main",
              "AnswerInfoRequest(", "CheckProgramFile(", "ReadWholeFile(", "CheckFile(", "CheckImage(",
              "FindRunningImage(", "ReportChangedProgramFile(", "GetModuleFileName(", "RunningProgramFile(",
              "MakeCrcTable(", "Crc32Update(", "SegmentsCrc(", "FileSegments(", "FileStampField(",
              "FindStampField(", "std::vector<LoadedSegment", "std::vector<unsigned char", "std::vector<char",
              "std::__cxx11::basic_string<char"});
  for (const char *stubs : {".init", ".plt", ".plt.got", ".plt.sec"})
    early.push_back(program_code::Section(bytes, stubs));
  ASSERT_GE(early.size(), 4u);

  std::string file = fixture::WriteTemp(
      "flipped_play.fli", fixture::Fli(8, 2, 1, {{fixture::Fill(8, 2, 1)}, {fixture::Fill(8, 2, 2)}}));
  const int kPlaces = 20;
  for (int i = 0; i < kPlaces; i++) {
    size_t at = segment.offset + (2 * i + 1) * segment.size / (2 * kPlaces);
    for (bool moved = true; moved;) {
      moved = false;
      for (const program_code::Range &r : early) {
        if (!r.Holds(at)) continue;
        at = r.offset + r.size;
        moved = true;
      }
    }
    ASSERT_TRUE(segment.Holds(at));
    std::string changed = bytes;
    changed[at] ^= char(1 << (i % 8));
    std::string path = fixture::WriteTemp("kavrel_flipped", {});
    std::remove(path.c_str());  // a fresh file, never the one that last ran
    std::ofstream(path, std::ios::binary) << changed;
    chmod(path.c_str(), 0755);
    char where[64];
    std::snprintf(where, sizeof where, "bit %d of byte 0x%zx", i % 8, at);
    SCOPED_TRACE(where);
    Ending e = Start(path, {file}, std::chrono::seconds(30));
    EXPECT_TRUE(!e.running && WIFEXITED(e.status) && WEXITSTATUS(e.status) == 1) << Described(e);
    EXPECT_NE(e.errors.find(ChangedLine(path)), std::string::npos) << e.errors;
  }
}

}  // namespace
