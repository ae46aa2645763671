// The worker pool of flictool check. Parent and worker talk over a socket
// pair: the parent sends the index of a file (4 bytes), the worker answers
// with the index, the line's length, whether the file is sound and the line
// (4 + 4 + 1 bytes, then the line). Each worker holds up to kDepth files, so
// it never waits for the parent between two of them.
#include "check_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check.h"

namespace {

// A file that has had no answer by then has its worker killed.
constexpr std::chrono::seconds kFileLimit(120);
constexpr size_t kDepth = 8;
constexpr size_t kHead = 9;

bool ReadAll(int fd, void *to, size_t n) {
  for (size_t got = 0; got < n;) {
    ssize_t r = ::read(fd, static_cast<char *>(to) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const std::string &s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

#ifdef KAVREL_CHECK_TEST_HOOKS
// Test builds only (flictool_hooked, never installed): a file whose name
// ends in "crash-worker.fli" makes its worker abort, one ending in
// "hang-worker.fli" makes it wait for ever, so that the tests can see
// workers replaced. No real file is known to do either.
void TestHook(const std::string &path) {
  auto endsWith = [&](const char *s) {
    size_t n = std::strlen(s);
    return path.size() >= n && path.compare(path.size() - n, n, s) == 0;
  };
  if (endsWith("crash-worker.fli")) std::abort();
  if (endsWith("hang-worker.fli"))
    for (;;) ::pause();
}
#endif

}  // namespace

CheckPool::CheckPool(const std::vector<std::string> &paths, std::vector<size_t> todo, unsigned workers, bool json)
    : paths_(paths),
      pending_(todo.begin(), todo.end()),
      wanted_(static_cast<unsigned>(std::min<size_t>(workers, todo.size()))),
      json_(json),
      limit_(kFileLimit) {
#ifdef KAVREL_CHECK_TEST_HOOKS
  if (const char *s = std::getenv("KAVREL_CHECK_LIMIT_S")) limit_ = std::chrono::seconds(std::atoi(s));
#endif
}

CheckPool::~CheckPool() {
  for (Worker &w : workers_) {
    ::close(w.fd);  // an idle worker ends when its socket closes
    if (!w.queue.empty()) ::kill(w.pid, SIGKILL);
  }
  for (Worker &w : workers_)
    while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool CheckPool::Start(int *why) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    *why = errno;
    return false;
  }
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    *why = errno;
    ::close(sv[0]);
    ::close(sv[1]);
    return false;
  }
  if (pid == 0) {
    ::close(sv[0]);
    for (const Worker &w : workers_) ::close(w.fd);  // the others' sockets must close when the parent closes them
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(0);
    Serve(sv[1]);
  }
  ::close(sv[1]);
  ::fcntl(sv[0], F_SETFL, O_NONBLOCK);
  Worker w;
  w.pid = pid;
  w.fd = sv[0];
  workers_.push_back(std::move(w));
  return true;
}

void CheckPool::Serve(int fd) {
  for (uint32_t index; ReadAll(fd, &index, sizeof index);) {
    if (index >= paths_.size()) ::_exit(4);
#ifdef KAVREL_CHECK_TEST_HOOKS
    TestHook(paths_[index]);
#endif
    const CheckReport r = CheckFile(paths_[index]);
    const std::string line = json_ ? ReportJsonLine(r) : ReportLine(r);
    std::string msg(kHead, '\0');
    const uint32_t len = static_cast<uint32_t>(line.size());
    std::memcpy(&msg[0], &index, 4);
    std::memcpy(&msg[4], &len, 4);
    msg[8] = r.ok() ? 1 : 0;
    msg += line;
    if (!WriteAll(fd, msg)) break;
  }
  ::_exit(0);  // the parent is done or gone
}

CheckAnswer CheckPool::Failed(size_t index, const std::string &why) const {
  CheckReport r;
  r.file = paths_[index];
  r.problems.push_back({0, -1, check_kind::kCheckFailed, why});
  return {false, json_ ? ReportJsonLine(r) : ReportLine(r)};
}

// Starts the workers still wanted, each given its files at once so that it
// works while the next is started, then tops up every worker's queue.
void CheckPool::Dispatch(std::vector<std::pair<size_t, CheckAnswer>> &out) {
  while (workers_.size() < wanted_ && !pending_.empty()) {
    int why = 0;
    if (Start(&why)) {
      Fill(workers_.back());
      continue;
    }
    if (!workers_.empty()) {
      wanted_ = static_cast<unsigned>(workers_.size());  // go on with those that run
      break;
    }
    const size_t i = pending_.front();  // not one runs: this file cannot be checked
    pending_.pop_front();
    out.push_back({i, Failed(i, std::string("cannot start a check: ") + std::strerror(why))});
  }
  for (Worker &w : workers_) Fill(w);
}

// A worker holds enough files that it never waits for the parent, sent a few
// at a time, but toward the end only its share, so that the last files
// spread over all the workers.
void CheckPool::Fill(Worker &w) {
  const size_t share = pending_.size() / (2 * std::max<size_t>(workers_.size(), 1));
  const size_t want = std::clamp<size_t>(share, 1, kDepth);
  if (w.queue.size() > want / 2 || pending_.empty()) return;
  uint32_t batch[kDepth];
  size_t n = 0;
  for (auto it = pending_.begin(); n + w.queue.size() < want && it != pending_.end(); ++it)
    batch[n++] = static_cast<uint32_t>(*it);
  const ssize_t sent = ::send(w.fd, batch, n * sizeof batch[0], MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent <= 0) return;  // a worker that is gone is found by its socket
  if (w.queue.empty()) w.since = Clock::now();
  for (size_t k = 0; k < static_cast<size_t>(sent) / sizeof batch[0]; ++k) {
    w.queue.push_back(pending_.front());
    pending_.pop_front();
  }
  if (sent % sizeof batch[0] != 0) ::kill(w.pid, SIGKILL);  // half an index: it cannot go on
}

// Takes what the worker sent; false when its socket closed or failed.
bool CheckPool::Read(Worker &w, std::vector<std::pair<size_t, CheckAnswer>> &out) {
  bool open = true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(w.fd, buf, sizeof buf);
    if (n > 0) {
      w.in.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  size_t at = 0;
  while (w.in.size() - at >= kHead) {
    uint32_t index, len;
    std::memcpy(&index, &w.in[at], 4);
    std::memcpy(&len, &w.in[at + 4], 4);
    if (w.in.size() - at - kHead < len) break;
    if (w.queue.empty() || w.queue.front() != index) return false;  // not what it was asked
    out.push_back({index, {w.in[at + 8] == 1, w.in.substr(at + kHead, len)}});
    w.queue.pop_front();
    w.since = Clock::now();
    at += kHead + len;
  }
  w.in.erase(0, at);
  return open;
}

// Worker k is gone or is killed: the file it was checking is reported, the
// others it held go back to be checked by another.
void CheckPool::Lost(size_t k, bool timedOut, std::vector<std::pair<size_t, CheckAnswer>> &out) {
  Worker w = std::move(workers_[k]);
  workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(k));
  if (timedOut) ::kill(w.pid, SIGKILL);
  ::close(w.fd);
  int status = 0;
  while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (w.queue.empty()) return;
  const size_t front = w.queue.front();
  w.queue.pop_front();
  std::string why;
  if (timedOut)
    why = "the check did not finish in " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit_).count()) + " s";
  else if (WIFSIGNALED(status))
    why = "the check ended on signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0)
    why = "the decoder could not read the file (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
  else
    why = "the check ended without a report";
  out.push_back({front, Failed(front, why)});
  for (auto it = w.queue.rbegin(); it != w.queue.rend(); ++it) pending_.push_front(*it);
}

std::vector<std::pair<size_t, CheckAnswer>> CheckPool::Wait() {
  std::vector<std::pair<size_t, CheckAnswer>> out;
  Dispatch(out);
  if (workers_.empty()) return out;
  auto timeout = std::chrono::milliseconds(100);
  const Clock::time_point now = Clock::now();
  for (const Worker &w : workers_)
    if (!w.queue.empty())
      timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(
                                      std::max(w.since + limit_ - now, Clock::duration::zero())));
  std::vector<pollfd> fds;
  for (const Worker &w : workers_) fds.push_back({w.fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) < 0) return out;  // EINTR: again
  for (size_t k = workers_.size(); k-- > 0;) {
    Worker &w = workers_[k];
    if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) && !Read(w, out))
      Lost(k, false, out);
    else if (!w.queue.empty() && Clock::now() - w.since > limit_)
      Lost(k, true, out);
  }
  Dispatch(out);
  return out;
}
