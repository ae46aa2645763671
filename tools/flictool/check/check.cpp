// SPDX-License-Identifier: MIT
// flictool check [--json] [-j N] PATH...: a damage report, one result per
// file, checked by N worker processes and printed in the order of the
// arguments.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "check_pool.h"
#include "check_tree.h"
#include "commands.h"

namespace {

using Clock = std::chrono::steady_clock;

// Turns the arguments into a list of targets, gives the pool those that have no report yet, and
// prints one line per target in list order. Answers are stored by target index, so one that comes
// early waits until the targets before it are printed. Once the arguments parse, the status is 0
// only when each result is ok, no directory was listed as empty and standard output took the text.
struct Options {
  bool json = false;
  unsigned jobs = 0;
  std::vector<std::string> paths;
};

bool ParseJobs(const char *s, unsigned *out) {
  // strtoul would skip leading spaces and accept a sign, wrapping -1 to a huge number, so the
  // first character must be a digit; an empty string fails here too.
  if (*s < '0' || *s > '9') return false;
  char *end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success.
  errno = 0;
  unsigned long v = std::strtoul(s, &end, 10);
  if (*end != '\0' || errno != 0 || v == 0 || v > 1024) return false;
  *out = static_cast<unsigned>(v);
  return true;
}

// Returns an empty string, or the usage error.
std::string ParseOptions(int argc, char **argv, Options &o) {
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    const char *a = argv[i];
    if (options && std::strcmp(a, "--") == 0) {
      options = false;
    } else if (options && std::strcmp(a, "--json") == 0) {
      o.json = true;
    } else if (options && std::strncmp(a, "-j", 2) == 0) {
      // -j8 holds its number in the same argument and -j 8 in the next; a trailing -j gives an
      // empty string, which ParseJobs refuses.
      const char *n = a[2] != '\0' ? a + 2 : (i + 1 < argc ? argv[++i] : "");
      if (!ParseJobs(n, &o.jobs)) return "-j takes a number of files at a time, 1 to 1024";
    } else if (options && a[0] == '-' && a[1] != '\0') {
      return std::string("check: unknown option '") + a + "'";
    } else {
      // A lone - is a path, as is everything after --.
      o.paths.push_back(a);
    }
  }
  if (o.paths.empty()) return "check takes [--json] [-j N] PATH...";
  return {};
}

unsigned Cores() {
  cpu_set_t set;
  // The affinity mask counts the CPUs this process may run on, which can be fewer than those
  // online.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

// The one-line progress bar on standard error, when that is a terminal.
class Progress {
 public:
  explicit Progress(size_t total)
      : total_(total), on_(::isatty(2) == 1), withOutput_(on_ && ::isatty(1) == 1), start_(Clock::now()) {}
  void Show(size_t done, bool force = false) {
    if (!on_) return;
    auto now = Clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const int width = 30;
    // Rounds down: 15 of 60 files fill 15 * 30 / 60 = 7 places. With no files the bar is full,
    // which avoids dividing by zero.
    int filled = total_ ? static_cast<int>(done * width / total_) : width;
    double s = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[Kcheck [%s%s] %zu/%zu files, %.1f files/s", std::string(filled, '#').c_str(),
                 std::string(width - filled, '-').c_str(), done, total_, s > 0 ? static_cast<double>(done) / s : 0.0);
    std::fflush(stderr);
    shown_ = true;
  }
  // Before result lines go to the same terminal, and at the end.
  void ClearForOutput() {
    if (withOutput_) Clear();
  }
  void Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  size_t total_;
  bool on_, withOutput_, shown_ = false;
  Clock::time_point start_, last_{};
};

}  // namespace

int CmdCheck(int argc, char **argv) {
  Options o;
  std::string err = ParseOptions(argc, argv, o);
  if (!err.empty()) return UsageError(err.c_str());
  std::vector<std::string> empty;
  const std::vector<CheckTarget> targets = CheckTargets(o.paths, empty);
  bool allOk = empty.empty();
  for (const std::string &dir : empty)
    std::fprintf(stderr, "flictool: no FLI or FLC files under %s\n", EscapedName(dir).c_str());
  const size_t n = targets.size();
  std::vector<std::string> paths(n);
  std::vector<std::optional<CheckAnswer>> results(n);
  std::vector<size_t> todo;
  for (size_t i = 0; i < n; ++i) {
    paths[i] = targets[i].path;
    if (const std::optional<CheckReport> &r = targets[i].report)
      results[i] = CheckAnswer{r->ok(), o.json ? ReportJsonLine(*r) : ReportLine(*r)};
    else
      todo.push_back(i);
  }
  // Targets that came with a report count as finished from the start.
  size_t printed = 0, finished = n - todo.size();
  CheckPool pool(paths, std::move(todo), o.jobs ? o.jobs : Cores(), o.json);
  Progress progress(n);
  while (printed < n) {
    for (auto &[i, a] : pool.Wait()) {
      results[i] = std::move(a);
      ++finished;
    }
    bool any = false;
    for (; printed < n && results[printed]; ++printed) {
      if (!any) progress.ClearForOutput();
      any = true;
      allOk = allOk && results[printed]->ok;
      std::fputs(results[printed]->line.c_str(), stdout);
      std::fputc('\n', stdout);
      // Frees the line's text; printed moves past this slot, so it is not tested again.
      results[printed].reset();
    }
    if (any) std::fflush(stdout);
    // Counts answers received, not lines printed, so the bar moves while a slow early file holds
    // back the output. The last draw is forced past the 100 ms limit.
    progress.Show(finished, finished == n);
  }
  progress.Clear();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return allOk ? 0 : 1;
}
