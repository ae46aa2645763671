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
#include <deque>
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
  bool Done() const { return pending_.empty() && workers_.empty(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::deque<size_t> queue;  // sent, not answered yet; the front is being checked
    Clock::time_point since;   // when the front file was started
    std::string in;            // answer bytes read so far
  };

  bool Start(int *why);
  void Serve(int fd);  // the worker's loop; never returns
  void Dispatch(std::vector<std::pair<size_t, CheckAnswer>> &out);
  void Fill(Worker &w);
  bool Read(Worker &w, std::vector<std::pair<size_t, CheckAnswer>> &out);
  void Lost(size_t k, bool timedOut, std::vector<std::pair<size_t, CheckAnswer>> &out);
  CheckAnswer Failed(size_t index, const std::string &why) const;

  const std::vector<std::string> &paths_;
  std::deque<size_t> pending_;
  std::vector<Worker> workers_;
  unsigned wanted_;
  bool json_;
  std::chrono::milliseconds limit_;
};
