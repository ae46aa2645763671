// SPDX-License-Identifier: MIT
#include "pulse_sound.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace host::qt {

// The server's buffer aims at half a second; playback starts once a tenth
// of a second is in it, so that a short stream plays too.
bool PulseSound::Open(unsigned rate) {
  Close();
  pa_sample_spec format;
  format.format = PA_SAMPLE_U8;
  format.channels = 1;
  format.rate = rate;
  pa_buffer_attr attr;
  attr.maxlength = uint32_t(-1);
  attr.tlength = rate / 2;
  attr.prebuf = rate / 10;
  attr.minreq = uint32_t(-1);
  attr.fragsize = uint32_t(-1);
  int error = 0;
  stream_ = pa_simple_new(nullptr, "Kavrel", PA_STREAM_PLAYBACK, nullptr, "animation sound", &format,
                          nullptr, &attr, &error);
  if (stream_ == nullptr) return false;
  rate_ = rate;
  limit_ = uint64_t(rate) * 3 / 8;
  written_ = 0;
  pending_.clear();
  return true;
}

// Written less what is still between the stream and the speaker; a server
// that cannot tell counts it all heard, so that the pictures go on.
uint64_t PulseSound::Heard() {
  int error = 0;
  pa_usec_t latency = pa_simple_get_latency(stream_, &error);
  if (latency == pa_usec_t(-1)) return written_;
  uint64_t unheard = latency * rate_ / 1000000;
  return unheard >= written_ ? 0 : written_ - unheard;
}

void PulseSound::Drain() {
  if (pending_.empty()) return;
  uint64_t unheard = written_ - Heard();
  if (unheard >= limit_) return;
  size_t n = size_t(limit_ - unheard);
  if (n > pending_.size()) n = pending_.size();
  int error = 0;
  if (pa_simple_write(stream_, pending_.data(), n, &error) < 0) {
    pending_.clear();
    return;
  }
  written_ += n;
  pending_.erase(pending_.begin(), pending_.begin() + long(n));
}

void PulseSound::Queue(const uint8_t *samples, size_t count) {
  if (stream_ == nullptr) return;
  pending_.insert(pending_.end(), samples, samples + count);
  Drain();
}

void PulseSound::Flush() {
  if (stream_ == nullptr) return;
  int error = 0;
  pa_simple_flush(stream_, &error);
  pending_.clear();
  written_ = 0;
}

// Pending samples count as not heard.
uint64_t PulseSound::Played() {
  if (stream_ == nullptr) return 0;
  Drain();
  return Heard();
}

void PulseSound::Close() {
  if (stream_ != nullptr) pa_simple_free(stream_);
  stream_ = nullptr;
  pending_.clear();
}

}  // namespace host::qt
