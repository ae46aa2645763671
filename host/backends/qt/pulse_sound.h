// SPDX-License-Identifier: MIT
// The Qt backend's sound: one PulseAudio stream through the simple API.
// Writes never wait: what would fill the server's buffer past its target is
// kept here and written as the buffer drains, each time the layer asks what
// has been heard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct pa_simple;

namespace host::qt {

class PulseSound {
 public:
  ~PulseSound() { Close(); }
  // false when no server takes the stream (no sound device).
  bool Open(unsigned rate);
  void Queue(const uint8_t *samples, size_t count);
  void Flush();
  uint64_t Played();
  void Close();

 private:
  uint64_t Heard();
  void Drain();

  pa_simple *stream_ = nullptr;
  unsigned rate_ = 0;
  uint64_t written_ = 0;  // samples written since the open or the last flush
  uint64_t limit_ = 0;    // the most written and not heard
  std::vector<uint8_t> pending_;
};

}  // namespace host::qt
