// SPDX-License-Identifier: MIT
// The decoder fed arbitrary bytes: they are written to a file, opened and
// played twice, with the frames taken from a mapping of the file as flictool
// takes them and through the DOS reads of the program; the two must leave
// the same results and sound chunks, and a difference aborts like a crash. flictool check's
// walk and play of the file run too, through two sizes of window.
//
// The playback ends the process only when a frame cannot be read. The input
// goes to a regular file that this harness has just written and holds open,
// so that cannot happen: an exit here is a real fault, and libFuzzer reports
// it as one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/check.h"
#include "picture.h"
#include "flic/decode/sound.h"
#include "flic/play/playback.h"

namespace {

// Bounds on one input's work, for speed only: surfaces above 4 Mi pixels and
// more than 300 calls add time but reach no other code.
constexpr uint32_t kMaxPixels = 1u << 22;
constexpr unsigned kMaxCalls = 300;
// The check plays the whole file: smaller pictures keep that quick.
constexpr uint32_t kMaxCheckPixels = 1u << 20;

bool SameReport(const CheckReport &a, const CheckReport &b) {
  if (a.problems.size() != b.problems.size() || a.notes != b.notes || a.unlisted != b.unlisted) return false;
  for (size_t i = 0; i < a.problems.size(); ++i) {
    const CheckProblem &x = a.problems[i], &y = b.problems[i];
    if (x.frame != y.frame || x.offset != y.offset || x.kind != y.kind || x.detail != y.detail) return false;
  }
  return true;
}

// The sound chunk before the frame last read, the same both ways.
bool SameSound(Fli_fptr a, Fli_fptr b) {
  Fli_sound x{}, y{};
  const bool has = Fli_frame_sound(a, &x);
  if (has != Fli_frame_sound(b, &y)) return false;
  return !has || (x.rate == y.rate && x.count == y.count && std::memcmp(x.samples, y.samples, x.count) == 0);
}

// One memory-backed file for the whole run, opened through its /proc path.
int InputFile() {
  static int fd = -1;
  if (fd < 0) fd = ::memfd_create("kavrel-fuzz", 0);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size >= 12) {
    uint16_t width = static_cast<uint16_t>(data[8] | data[9] << 8);
    uint16_t height = static_cast<uint16_t>(data[10] | data[11] << 8);
    if (static_cast<uint32_t>(eight(width)) * height > kMaxPixels) return 0;
  }
  int fd = InputFile();
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Played both ways, the mapping flictool reads and the DOS reads the
  // program makes, which must agree step by step.
  Playback p, dos;
  if (PlaybackOpen(p, path.c_str()) != OpenResult::ok) return 0;
  if (p.map == nullptr) std::abort();  // a regular file: its frames come from the mapping
  if (PlaybackOpen(dos, path.c_str(), FrameReads::dos) != OpenResult::ok) std::abort();
  unsigned calls = p.file->file_header.frame_count + 5u;
  if (calls > kMaxCalls) calls = kMaxCalls;
  for (unsigned n = 0; n < calls; ++n) {
    int16_t changed = PlaybackStep(p);
    const int16_t seen[4] = {Xmin, Ymin, Xmax, Ymax};
    if (PlaybackStep(dos) != changed) std::abort();
    const int16_t seenDos[4] = {Xmin, Ymin, Xmax, Ymax};
    if (std::memcmp(seen, seenDos, sizeof seen) != 0) std::abort();
    if (!SameSound(p.file, dos.file)) std::abort();
  }
  const uint32_t checkPixels = uint32_t(p.stride) * p.height;
  const size_t block = kPixelOffset + size_t(p.rowBytes) * p.height;
  if (std::memcmp(p.block, dos.block, block) != 0) std::abort();
  // The picture as flictool sums reads it, once, to reach its row handling.
  volatile uint32_t crc = IndicesCrc(p) ^ PaletteCrc(p);
  (void)crc;
  PlaybackClose(p);
  PlaybackClose(dos);
  // flictool check's report: read through its usual window, and through one
  // moved at every frame so that the file is played in step with the walk;
  // both must say the same.
  if (checkPixels <= kMaxCheckPixels && calls < kMaxCalls &&
      !SameReport(CheckFile(path), CheckFile(path, 64)))
    std::abort();
  return 0;
}
