// SPDX-License-Identifier: MIT
#include "output_names.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// What the signal handler may read: a record is filled in before `used` is
// set, with the signals blocked meanwhile.
struct Held {
  volatile sig_atomic_t used = 0;
  int dir = -1;
  char name[NAME_MAX + 1] = {};
};
constexpr int kSlots = 4;
Held gHeld[kSlots];
// The signals that end the process by default and that it may be sent or
// meet while it writes: stopped from a terminal or by a supervisor, a CPU
// or file size limit, a closed pipe or terminal.
constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM};

void RemoveAll() {
  for (Held &h : gHeld)
    if (h.used) {
      ::unlinkat(h.dir, h.name, 0);
      h.used = 0;
    }
}

// Removes the names, then ends the process by the same signal (the handler
// was reset on entry, and the signal stays blocked until it returns).
void OnSignal(int sig) {
  const int saved = errno;
  RemoveAll();
  ::raise(sig);
  errno = saved;
}

// Once, before the first name is made. A signal the process was started to
// ignore stays ignored.
void InstallCleanup() {
  static bool done = false;
  if (done) return;
  done = true;
  std::atexit(RemoveAll);
  for (int sig : kSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaddset(&sa.sa_mask, s);
    ::sigaction(sig, &sa, nullptr);
  }
}

// Holds the cleanup signals off while a name and its record change together.
class Blocked {
 public:
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~Blocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int FreeSlot() {
  for (int i = 0; i < kSlots; ++i)
    if (!gHeld[i].used) return i;
  return -1;
}

// leaf, cut to leave room for the suffix, with ".part-" and six characters
// that are new on every call.
void FreshName(const std::string &leaf, char (&out)[NAME_MAX + 1]) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> counter{0};
  unsigned char r[6];
  if (::getrandom(r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
    unsigned v = unsigned(::getpid()) * 2654435761u ^ unsigned(std::time(nullptr)) ^ ++counter * 40503u;
    for (unsigned char &c : r) c = static_cast<unsigned char>(v >>= 5);
  }
  const size_t keep = leaf.size() < NAME_MAX - 12 ? leaf.size() : NAME_MAX - 12;
  std::memcpy(out, leaf.data(), keep);
  std::memcpy(out + keep, ".part-", 6);
  for (int i = 0; i < 6; ++i) out[keep + 6 + i] = kChars[r[i] % (sizeof kChars - 1)];
  out[keep + 12] = '\0';
}

// Makes a fresh name with `make` (0 or -1 with errno) and records it;
// another try while a name is taken.
template <typename Make>
bool MakeNamed(int dir, const std::string &leaf, int *slot, Make make) {
  InstallCleanup();
  const int i = FreeSlot();
  if (i < 0) {
    errno = EMFILE;
    return false;
  }
  Held &h = gHeld[i];
  for (int tries = 0; tries < 100; ++tries) {
    Blocked b;
    FreshName(leaf, h.name);
    if (make(h.name)) {
      h.dir = dir;
      h.used = 1;
      *slot = i;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

int CreateNamed(int dir, const std::string &leaf, int *slot) {
  int fd = -1;
  auto create = [&](const char *name) {
    fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0;
  };
  return MakeNamed(dir, leaf, slot, create) ? fd : -1;
}

bool LinkNamed(int fd, int dir, const std::string &leaf, int *slot) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  auto link = [&](const char *name) {
    return ::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0;
  };
  return MakeNamed(dir, leaf, slot, link);
}

bool RenameHeld(int *slot, const std::string &leaf) {
  Blocked b;
  Held &h = gHeld[*slot];
  if (::renameat(h.dir, h.name, h.dir, leaf.c_str()) != 0) return false;
  h.used = 0;
  *slot = -1;
  return true;
}

void RemoveHeld(int *slot) {
  if (*slot < 0) return;
  Blocked b;
  Held &h = gHeld[*slot];
  ::unlinkat(h.dir, h.name, 0);
  h.used = 0;
  *slot = -1;
}
