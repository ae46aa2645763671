// flictool check [--json] [-j N] PATH...: a damage report, one result per
// file. Each file is checked in a child process of its own, N at a time:
// the decoder keeps its state in globals and a playback step ends the
// process when a read fails, so a child per file keeps the files apart and the tool alive. The
// child sends its report back as JSON; the results are printed in the order
// of the arguments.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A child that has not answered by then is stopped and its file reported.
constexpr auto kFileTimeout = std::chrono::seconds(120);

struct Options {
  bool json = false;
  // 0 means no -j was given, since ParseJobs refuses 0; CmdCheck then uses Cores().
  unsigned jobs = 0;
  std::vector<std::string> paths;
};

bool ParseJobs(const char *s, unsigned *out) {
  // strtoul would skip leading blanks and take a sign, turning "-1" into a huge number, so the
  // first character has to be a digit.
  if (*s < '0' || *s > '9') return false;
  char *end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(s, &end, 10);
  // Requiring the end of the string refuses "8x".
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
      // "-j8" carries its number with it; "-j 8" takes the next argument and moves i past it. A
      // "-j" at the very end passes an empty string, which ParseJobs refuses.
      const char *n = a[2] != '\0' ? a + 2 : (i + 1 < argc ? argv[++i] : "");
      if (!ParseJobs(n, &o.jobs)) return "-j takes a number of files at a time, 1 to 1024";
    } else if (options && a[0] == '-' && a[1] != '\0') {
      return std::string("check: unknown option '") + a + "'";
    } else {
      // A lone "-" and everything after "--" count as paths.
      o.paths.push_back(a);
    }
  }
  if (o.paths.empty()) return "check takes [--json] [-j N] PATH...";
  return {};
}

unsigned Cores() {
  cpu_set_t set;
  // The affinity mask counts the CPUs this process may run on, so a process bound to 2 of 16 gets
  // 2. The online count below serves when the call fails.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

bool AnimationName(const fs::path &p) {
  std::string ext = p.extension().string();
  for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".fli" || ext == ".flc";
}

// One file to report on; a directory that could not be walked comes with
// its report made already.
struct Target {
  std::string path;
  std::optional<CheckReport> report;
};

void AddDirectory(const std::string &dir, std::vector<Target> &out) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code dec;
    if (AnimationName(it->path()) && !it->is_directory(dec)) names.push_back(it->path().string());
  }
  std::sort(names.begin(), names.end());
  for (std::string &n : names) out.push_back({std::move(n), std::nullopt});
  if (ec) {
    CheckReport r;
    r.file = dir;
    r.problems.push_back({0, -1, check_kind::kUnreadable, "the directory walk stopped: " + ec.message()});
    out.push_back({dir, r});
  }
}

std::vector<Target> Targets(const std::vector<std::string> &paths) {
  std::vector<Target> out;
  for (const std::string &p : paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec))
      AddDirectory(p, out);
    else
      out.push_back({p, std::nullopt});
  }
  return out;
}

CheckReport Failed(const std::string &path, const std::string &why) {
  CheckReport r;
  r.file = path;
  r.problems.push_back({0, -1, check_kind::kCheckFailed, why});
  return r;
}

struct Child {
  pid_t pid;
  int fd;
  size_t index;
  Clock::time_point started;
  std::string out;
};

// Starts a child that checks `path` and writes its report to a pipe.
std::optional<Child> Start(const std::string &path, size_t index) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string s = ReportToWire(CheckFile(path));
    for (size_t done = 0; done < s.size();) {
      ssize_t n = ::write(fds[1], s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  return Child{pid, fds[0], index, Clock::now(), {}};
}

// The report of a child whose pipe has closed (or that ran out of time).
CheckReport Finish(Child &c, const std::string &path, bool timedOut) {
  if (timedOut) ::kill(c.pid, SIGKILL);
  ::close(c.fd);
  int status = 0;
  while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut)
    return Failed(path, "the check did not finish in " + std::to_string(kFileTimeout.count()) + " s");
  if (WIFSIGNALED(status)) return Failed(path, "the check ended on signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0)
    return Failed(path, "the decoder could not read the file (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
  try {
    CheckReport r = ReportFromWire(c.out);
    r.file = path;  // the name exactly as given, whatever its bytes
    return r;
  } catch (const nlohmann::json::exception &e) {
    return Failed(path, std::string("unreadable report from the check: ") + e.what());
  }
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
    // With 50 of 200 files done, 50 * 30 / 200 gives 7 marks and leaves 23 dashes.
    int filled = total_ ? static_cast<int>(done * width / total_) : width;
    double s = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[Kcheck [%s%s] %zu/%zu files, %.1f files/s", std::string(filled, '#').c_str(),
                 std::string(width - filled, '-').c_str(), done, total_, s > 0 ? done / s : 0.0);
    std::fflush(stderr);
    shown_ = true;
  }
  // Before result lines go to the same terminal, and at the end.
  void ClearForOutput() {
    // When standard output goes elsewhere, its lines cannot run into the bar, so the bar may stay.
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
  std::vector<Target> targets = Targets(o.paths);
  const size_t n = targets.size();
  const size_t jobs = std::min<size_t>(o.jobs ? o.jobs : Cores(), n ? n : 1);
  std::vector<std::optional<CheckReport>> results(n);
  for (size_t i = 0; i < n; ++i) results[i] = targets[i].report;
  std::vector<Child> running;
  size_t next = 0, printed = 0;
  bool allOk = true;
  Progress progress(n);
  while (printed < n) {
    while (running.size() < jobs && next < n) {
      size_t i = next++;
      if (results[i]) continue;
      if (std::optional<Child> c = Start(targets[i].path, i))
        running.push_back(std::move(*c));
      else
        results[i] = Failed(targets[i].path, std::string("cannot start a check: ") + std::strerror(errno));
    }
    std::vector<pollfd> fds;
    for (const Child &c : running) fds.push_back({c.fd, POLLIN, 0});
    if (!fds.empty()) ::poll(fds.data(), fds.size(), 100);
    for (size_t k = running.size(); k-- > 0;) {
      Child &c = running[k];
      bool timedOut = Clock::now() - c.started > kFileTimeout;
      if (!timedOut && !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (!timedOut) {
        char buf[65536];
        ssize_t got = ::read(c.fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
          c.out.append(buf, static_cast<size_t>(got));
          continue;
        }
      }
      results[c.index] = Finish(c, targets[c.index].path, timedOut);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
    }
    bool any = false;
    for (; printed < n && results[printed]; ++printed) {
      if (!any) progress.ClearForOutput();
      any = true;
      const CheckReport &r = *results[printed];
      allOk = allOk && r.ok();
      std::string line = o.json ? ReportJson(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                : ReportLine(r);
      std::fputs(line.c_str(), stdout);
      std::fputc('\n', stdout);
    }
    if (any) std::fflush(stdout);
    size_t finished = printed;
    for (size_t i = printed; i < n; ++i) finished += results[i].has_value();
    progress.Show(finished, finished == n);
  }
  progress.Clear();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
  return allOk ? 0 : 1;
}
