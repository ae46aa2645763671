// SPDX-License-Identifier: MIT
// The worker pool of flictool check. The parent and its workers share a
// small block of memory: a counter from which each worker takes the next
// file, and per worker the file it is checking and since when, so that the
// parent knows what a worker held when it crashed or ran over its limit.
// Answers go back over a socket pair per worker: the entry's number, the
// line's length, whether the file is sound and the line (4 + 4 + 1 bytes,
// then the line). No one waits for anyone per file: a worker goes from file
// to file on its own, and wakes the parent (an eventfd) only once a batch
// of answers is there, since a wake-up costs more than checking a small
// file. The hang-up of a worker's socket tells that it ended.
#include "check_pool.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "check.h"

namespace {

// A file that has had no answer by then has its worker killed.
constexpr std::chrono::seconds kFileLimit(120);
constexpr size_t kHead = 9;
constexpr uint32_t kIdle = UINT32_MAX;
// The parent is woken when this many answers are waiting, or all there are.
constexpr uint32_t kBatch = 64;

// What one worker is doing, on a cache line of its own.
struct alignas(64) Slot {
  std::atomic<uint32_t> file{kIdle};  // the entry it is checking, or kIdle
  std::atomic<int64_t> since{0};      // steady clock ticks when it began that file
};

int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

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

struct CheckPool::Shared {
  alignas(64) std::atomic<uint32_t> next{0};      // the next entry to take
  alignas(64) std::atomic<uint32_t> answered{0};  // answers sent, by all workers
  std::atomic<uint32_t> wakeAt{0};                // the count of answers at which to wake the parent
  Slot *slots() { return reinterpret_cast<Slot *>(this + 1); }
};

CheckPool::CheckPool(const std::vector<std::string> &paths, std::vector<size_t> todo, unsigned workers, bool json)
    : paths_(paths),
      todo_(std::move(todo)),
      settled_by_(todo_.size(), 0),
      wanted_(static_cast<unsigned>(std::min<size_t>(workers, todo_.size()))),
      json_(json),
      limit_(kFileLimit) {
#ifdef KAVREL_CHECK_TEST_HOOKS
  if (const char *s = std::getenv("KAVREL_CHECK_LIMIT_S")) limit_ = std::chrono::seconds(std::atoi(s));
#endif
  sharedBytes_ = sizeof(Shared) + size_t{wanted_} * sizeof(Slot);
  void *m = ::mmap(nullptr, sharedBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m == MAP_FAILED || wake_ < 0) startError_ = errno;
  if (m == MAP_FAILED) {
    // No worker can start; the counter still says which file is next.
    m = ::operator new(sharedBytes_, std::align_val_t{alignof(Shared)});
    sharedBytes_ = 0;
  }
  shared_ = new (m) Shared;
  for (unsigned i = 0; i < wanted_; ++i) new (&shared_->slots()[i]) Slot;
}

CheckPool::~CheckPool() {
  shared_->next.store(kIdle);  // no worker takes another file
  for (Worker &w : workers_) {
    ::close(w.fd);
    if (shared_->slots()[w.slot].file.load() != kIdle) ::kill(w.pid, SIGKILL);
  }
  for (Worker &w : workers_) ended_.push_back(w.pid);
  for (pid_t pid : ended_)
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  if (sharedBytes_ != 0) ::munmap(shared_, sharedBytes_);
  else ::operator delete(shared_, std::align_val_t{alignof(Shared)});
  if (wake_ >= 0) ::close(wake_);
}

bool CheckPool::Claimable() const { return shared_->next.load() < todo_.size(); }

bool CheckPool::Start(int *why) {
  if (startError_ != 0) {
    *why = startError_;
    return false;
  }
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    *why = errno;
    return false;
  }
  unsigned slot = 0;
  while (std::any_of(workers_.begin(), workers_.end(), [&](const Worker &w) { return w.slot == slot; })) ++slot;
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
    for (const Worker &w : workers_) ::close(w.fd);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(0);
    Serve(slot, sv[1]);
  }
  ::close(sv[1]);
  ::fcntl(sv[0], F_SETFL, O_NONBLOCK);
  Worker w;
  w.pid = pid;
  w.fd = sv[0];
  w.slot = slot;
  workers_.push_back(std::move(w));
  return true;
}

void CheckPool::Serve(unsigned slot, int fd) {
  // The same few large blocks (surface, frame buffer, pictures) come and go
  // file after file: kept by malloc rather than handed back to the system,
  // they are not faulted in again for every file.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  Slot &s = shared_->slots()[slot];
  auto wake = [&] {
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
    }  // a full counter wakes the parent as well
  };
  std::string msg;
  for (;;) {
    const uint32_t t = shared_->next.fetch_add(1);
    if (t >= todo_.size()) break;
    s.since.store(Now());
    s.file.store(t);
    const std::string &path = paths_[todo_[t]];
#ifdef KAVREL_CHECK_TEST_HOOKS
    TestHook(path);
#endif
    const CheckReport r = CheckFile(path);
    const std::string line = json_ ? ReportJsonLine(r) : ReportLine(r);
    msg.assign(kHead, '\0');
    const uint32_t len = static_cast<uint32_t>(line.size());
    std::memcpy(&msg[0], &t, 4);
    std::memcpy(&msg[4], &len, 4);
    msg[8] = r.ok() ? 1 : 0;
    msg += line;
    for (size_t done = 0; done < msg.size();) {
      // A full socket means the parent sleeps on answers it has not read.
      ssize_t n = ::send(fd, msg.data() + done, msg.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EAGAIN) {
        wake();
        n = ::send(fd, msg.data() + done, msg.size() - done, MSG_NOSIGNAL);
      }
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(0);  // the parent is gone
      done += static_cast<size_t>(n);
    }
    s.file.store(kIdle);
    if (shared_->answered.fetch_add(1) + 1 == shared_->wakeAt.load()) wake();
  }
  ::_exit(0);
}

CheckAnswer CheckPool::Failed(size_t index, const std::string &why) const {
  CheckReport r;
  r.file = paths_[index];
  r.problems.push_back({0, -1, check_kind::kCheckFailed, why});
  return {false, json_ ? ReportJsonLine(r) : ReportLine(r)};
}

void CheckPool::Settle(uint32_t t, CheckAnswer a, Answers &out) {
  settled_by_[t] = 1;
  ++settled_;
  out.push_back({todo_[t], std::move(a)});
}

// Starts the workers still wanted. A worker that cannot be started leaves
// the work to those that run; while none runs, each file is reported.
void CheckPool::StartWorkers(Answers &out) {
  while (workers_.size() < wanted_ && Claimable()) {
    int why = 0;
    if (Start(&why)) continue;
    if (!workers_.empty()) {
      wanted_ = static_cast<unsigned>(workers_.size());  // go on with those that run
      break;
    }
    const uint32_t t = shared_->next.fetch_add(1);  // no worker can take it meanwhile
    Settle(t, Failed(todo_[t], std::string("cannot start a check: ") + std::strerror(why)), out);
  }
}

// Takes what the worker sent; false when its socket closed or failed, or
// it sent what it cannot have been asked.
bool CheckPool::Read(Worker &w, Answers &out) {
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
    uint32_t t, len;
    std::memcpy(&t, &w.in[at], 4);
    std::memcpy(&len, &w.in[at + 4], 4);
    if (w.in.size() - at - kHead < len) break;
    if (t >= todo_.size() || settled_by_[t]) return false;
    ++received_;
    Settle(t, {w.in[at + 8] == 1, w.in.substr(at + kHead, len)}, out);
    at += kHead + len;
  }
  w.in.erase(0, at);
  return open;
}

// Worker k is gone or is to be killed: the file it was checking, when no
// answer came for it, is reported.
void CheckPool::Lost(size_t k, bool timedOut, Answers &out) {
  Worker w = std::move(workers_[k]);
  workers_.erase(workers_.begin() + static_cast<std::ptrdiff_t>(k));
  ::kill(w.pid, SIGKILL);  // nothing to a worker that has ended
  Read(w, out);            // an answer may have come meanwhile
  ::close(w.fd);
  const uint32_t t = shared_->slots()[w.slot].file.exchange(kIdle);
  if (t >= todo_.size() || settled_by_[t]) {
    // It ended between files: its status says nothing, and waiting for
    // its end here would hold up the answers of the others.
    ended_.push_back(w.pid);
    return;
  }
  int status = 0;
  while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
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
  Settle(t, Failed(todo_[t], why), out);
}

// Reads every worker's answers; a worker that ended or overran its limit
// is taken out.
void CheckPool::Collect(Answers &out) {
  const int64_t now = Now();
  const int64_t limit = std::chrono::duration_cast<Clock::duration>(limit_).count();
  for (size_t k = workers_.size(); k-- > 0;) {
    Worker &w = workers_[k];
    if (!Read(w, out)) {
      Lost(k, false, out);
      continue;
    }
    const Slot &s = shared_->slots()[w.slot];
    if (s.file.load() != kIdle && now - s.since.load() > limit) Lost(k, true, out);
  }
  // A file taken by a worker that ended before it said which has no one to
  // answer for it.
  if (workers_.empty() && !Claimable())
    for (uint32_t t = 0; t < todo_.size(); ++t)
      if (!settled_by_[t]) Settle(t, Failed(todo_[t], "the check ended without a report"), out);
}

// Sleeps until a batch of answers is waiting, a worker ends, a worker's
// limit passes, or 100 ms.
void CheckPool::Sleep() {
  if (workers_.empty()) return;
  const size_t left = todo_.size() - settled_;
  const uint32_t target = static_cast<uint32_t>(received_ + std::min<size_t>(kBatch, left));
  shared_->wakeAt.store(target);
  if (shared_->answered.load() >= target) return;
  auto timeout = std::chrono::milliseconds(100);
  const int64_t now = Now();
  std::vector<pollfd> fds = {{wake_, POLLIN, 0}};
  for (const Worker &w : workers_) {
    fds.push_back({w.fd, 0, 0});  // hang-ups only
    const Slot &s = shared_->slots()[w.slot];
    if (s.file.load() == kIdle) continue;
    const auto end = Clock::duration(s.since.load() - now) + limit_;
    timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(std::max(end, Clock::duration::zero())));
  }
  if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) > 0 && (fds[0].revents & POLLIN)) {
    uint64_t v;
    if (::read(wake_, &v, sizeof v) < 0) {
    }  // another took it
  }
}

std::vector<std::pair<size_t, CheckAnswer>> CheckPool::Wait() {
  Answers out;
  StartWorkers(out);
  Collect(out);
  if (out.empty() && !Done()) {
    Sleep();
    Collect(out);
  }
  StartWorkers(out);
  return out;
}
