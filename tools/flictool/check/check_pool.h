// SPDX-License-Identifier: MIT
// The worker processes of flictool check. The decoder keeps its state in
// globals and a playback step ends the process when a read fails, so files
// are checked in processes of their own: a pool of workers started once,
// each taking file after file and answering each as it goes. A worker that
// crashes, or overruns the answer limit and is killed, has its file
// reported and is replaced; a worker that cannot be started leaves the
// others to do the work, and only while none runs at all is a file
// reported as not checked. Workers end when the parent does.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One file's result as printed: sound or not, and its line.
struct CheckAnswer {
  bool ok = false;
  std::string line;
};

class CheckPool {
 public:
  // Checks paths[i] for each i in `todo`, with at most `workers` workers,
  // answering in JSON or plain lines.
  CheckPool(const std::vector<std::string> &paths, std::vector<size_t> todo, unsigned workers, bool json);
  ~CheckPool();
  CheckPool(const CheckPool &) = delete;
  CheckPool &operator=(const CheckPool &) = delete;

  // Waits up to 100 ms and returns the answers that came, with their index.
  std::vector<std::pair<size_t, CheckAnswer>> Wait();
  bool Done() const { return settled_ == todo_.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  using Answers = std::vector<std::pair<size_t, CheckAnswer>>;
  struct Shared;
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    unsigned slot = 0;  // its place in the shared block
    std::string in;     // answer bytes read so far
  };

  void StartWorkers(Answers &out);
  bool Start(int *why);
  [[noreturn]] void Serve(unsigned slot, int fd);
  void Collect(Answers &out);
  void Sleep();
  bool Read(Worker &w, Answers &out);
  void Lost(size_t k, bool timedOut, Answers &out);
  void Settle(uint32_t t, CheckAnswer a, Answers &out);
  CheckAnswer Failed(size_t index, const std::string &why) const;
  bool Claimable() const;

  const std::vector<std::string> &paths_;
  const std::vector<size_t> todo_;
  std::vector<char> settled_by_;  // per entry of todo_: answered or reported
  size_t settled_ = 0;
  size_t received_ = 0;  // answers read from workers
  std::vector<Worker> workers_;
  std::vector<pid_t> ended_;  // workers taken out, to be waited for at the end
  unsigned wanted_;
  bool json_;
  std::chrono::milliseconds limit_;
  Shared *shared_ = nullptr;
  size_t sharedBytes_ = 0;
  int wake_ = -1;  // eventfd the workers write when the parent should look
  int startError_ = 0;
};
