// SPDX-License-Identifier: MIT
// A private PulseAudio server for the window's sound: a null sink at one
// rate, unsigned 8-bit mono, without rewinds so that its monitor gives every
// sample played exactly once, and parec recording that monitor.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xtest {

class SoundServer {
 public:
  // ok() is false when pulseaudio or parec is missing or does not start.
  explicit SoundServer(unsigned rate);
  ~SoundServer();
  bool ok() const { return ok_; }
  // For PULSE_SERVER.
  std::string address() const { return "unix:" + dir_ + "/native"; }
  // Ends the recording and gives what the sink played since the start.
  std::vector<uint8_t> StopRecording();

 private:
  bool ok_ = false;
  std::string dir_;
  pid_t server_ = 0, recorder_ = 0;
};

}  // namespace xtest
