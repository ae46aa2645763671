// SPDX-License-Identifier: MIT
#include "sound.h"

namespace host::headless {

// Plays sound without a thread: time passes only when a call brings a new now. Queue, Flush and
// Played first let Advance move the samples due by then into the record, and Open closes the
// previous stream before it sets the new rate.
bool SoundDevice::Open(unsigned rate, Millis now) {
  if (!record_->device) return false;
  Close(now);
  rate_ = rate;
  record_->rate = rate;
  record_->opens++;
  return true;
}

void SoundDevice::Advance(Millis now) {
  if (queue_.empty() || rate_ == 0) return;
  // Counted from start_, so rounding does not add up: at rate 8000, 55 ms make 440 samples; with
  // 400 already heard, 40 are due.
  uint64_t due = (now - start_) * rate_ / 1000 - sinceStart_;
  size_t n = due < queue_.size() ? size_t(due) : queue_.size();
  record_->played.insert(record_->played.end(), queue_.begin(), queue_.begin() + long(n));
  queue_.erase(queue_.begin(), queue_.begin() + long(n));
  sinceStart_ += n;
  played_ += n;
  if (queue_.empty()) dry_ = true;
}

// A queue that ran dry starts again from now: the gap is silence.
void SoundDevice::Queue(const uint8_t *samples, size_t count, Millis now) {
  Advance(now);
  if (dry_ && count > 0) record_->underruns++;
  dry_ = false;
  if (queue_.empty()) start_ = now, sinceStart_ = 0;
  queue_.insert(queue_.end(), samples, samples + count);
}

void SoundDevice::Flush(Millis now) {
  Advance(now);
  record_->flushes++;
  record_->dropped += queue_.size();
  queue_.clear();
  played_ = 0;
  dry_ = false;
}

uint64_t SoundDevice::Played(Millis now) {
  Advance(now);
  return played_;
}

void SoundDevice::Close(Millis now) {
  if (rate_ == 0) return;
  Flush(now);
  record_->flushes--;  // a close is no flush of its own
  rate_ = 0;
}

}  // namespace host::headless
