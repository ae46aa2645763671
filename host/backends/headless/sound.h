// SPDX-License-Identifier: MIT
// The headless backend's sound device: it plays the queued samples at the
// stream's rate on the virtual clock, and records each sample heard.
#pragma once
#include <cstdint>
#include <deque>

#include "headless.h"

namespace host::headless {

class SoundDevice {
 public:
  explicit SoundDevice(SoundRecord *record) : record_(record) {}

  bool Open(unsigned rate, Millis now);
  void Queue(const uint8_t *samples, size_t count, Millis now);
  void Flush(Millis now);
  uint64_t Played(Millis now);
  void Close(Millis now);
  // Moves the samples due by now from the queue to the record.
  void Advance(Millis now);

 private:
  SoundRecord *record_;
  unsigned rate_ = 0;
  std::deque<uint8_t> queue_;
  Millis start_ = 0;       // when the queue last began to play after running dry
  uint64_t sinceStart_ = 0;  // samples heard since start_
  uint64_t played_ = 0;      // samples heard since the open or the last flush
  bool dry_ = false;         // the queue ran dry while playing
};

}  // namespace host::headless
