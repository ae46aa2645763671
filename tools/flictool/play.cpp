// SPDX-License-Identifier: MIT
// flictool sums, frames and bench: play the file in the player's order.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "commands.h"
#include "frame_files.h"
#include "picture.h"
#include "flic/play/playback.h"

namespace {

// COUNT: a decimal number of frames.
bool ParseCount(const char *s, unsigned long *out) {
  // strtoul would skip leading blanks and accept a sign, turning "-1" into a huge count. This test
  // also refuses an empty string.
  if (*s < '0' || *s > '9') return false;
  errno = 0;
  char *end = nullptr;
  unsigned long v = std::strtoul(s, &end, 10);
  // Refuses trailing text such as "12x", values that overflow unsigned long, and those beyond 32
  // bits where unsigned long is wider.
  if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFul) return false;
  *out = v;
  return true;
}

// Checks and opens the file; prints why not and returns false on failure.
bool Open(const char *name, Playback &p) {
  const char *why = CheckAnimationFile(name);
  if (why == nullptr) {
    // A failed PlaybackOpen has already released what it took, so only the message is left to do.
    switch (PlaybackOpen(p, name)) {
      case OpenResult::ok: return true;
      case OpenResult::not_animation: why = "not an FLI or FLC animation"; break;
      case OpenResult::no_surface: why = "the frame surface is too large to allocate"; break;
    }
  }
  std::fprintf(stderr, "flictool: %s: %s\n", name, why);
  return false;
}

}  // namespace

int CmdSums(int argc, char **argv) {
  unsigned long count = 0;
  if (argc < 1 || argc > 2) return UsageError("sums takes FILE [COUNT]");
  if (argc == 2 && !ParseCount(argv[1], &count)) return UsageError("COUNT must be a number");
  Playback p;
  if (!Open(argv[0], p)) return 1;
  // One step more than frame_count, to take in the ring frame: a count of 10 gives 11 lines. That
  // is as far as PlaybackStep reads before it goes back to the second frame. An explicit COUNT of
  // 0 plays nothing, since argc, not the value, selects this default.
  if (argc == 1) count = p.file->file_header.frame_count + 1ul;
  uint32_t indices = 0, palette = 0;
  // A frame that wrote no pixel and changed no colour leaves both sums as
  // they were: a file of many empty frames over a large picture stays quick.
  // Output that cannot be written ends the loop; main reports it.
  for (unsigned long n = 1; n <= count && !std::ferror(stdout); ++n) {
    int16_t changed = PlaybackStep(p);
    if (changed < 0) {
      PlaybackReadError(p, argv[0], errno);
      PlaybackClose(p);
      return 1;
    }
    // The first frame is summed whatever it did, because until then both variables hold a bare 0
    // and not the sums of the surface.
    if (n == 1 || changed != 0 || PlaybackWrotePixels(p)) {
      indices = IndicesCrc(p);
      palette = PaletteCrc(p);
    }
    // The bounds are printed as they stand after this step, even on lines that repeat the earlier
    // sums.
    std::printf("%lu %08x %08x %d %d %d %d %d\n", n, indices, palette, Xmin, Ymin, Xmax, Ymax,
                changed);
  }
  PlaybackClose(p);
  return 0;
}

int CmdFrames(int argc, char **argv) {
  unsigned long count = 0;
  if (argc < 2 || argc > 3) return UsageError("frames takes FILE DIR [COUNT]");
  if (argc == 3 && !ParseCount(argv[2], &count)) return UsageError("COUNT must be a number");
  const char *dir = argv[1];
  Playback p;
  if (!Open(argv[0], p)) return 1;
  if (argc == 2) count = p.file->file_header.frame_count + 1ul;
  int rc = 0, folder = -1;
  // Tested before the folder is opened: with no columns to show, each PNG would hold only zeros.
  if (p.stride < p.width) {
    std::fprintf(stderr, "flictool: %s: width %u leaves the frame surface no columns\n", argv[0],
                 p.width);
    rc = 1;
  } else {
    // A nonzero rc from here keeps the loop below from starting.
    folder = FrameFolderOpen(dir, argv[0], &rc);
  }
  for (unsigned long n = 1; rc == 0 && n <= count; ++n) {
    if (PlaybackStep(p) < 0) {
      PlaybackReadError(p, argv[0], errno);
      rc = 1;
      break;
    }
    std::FILE *f = FrameFileCreate(folder, n);
    // errno is read at once after a failed create, before another call can change it.
    std::string err = f == nullptr ? std::strerror(errno) : WritePng(p, f);
    // fclose stands before the err test so that the file is closed even when WritePng failed.
    // Closing can report a late write error, but the first error found is the one kept.
    if (f != nullptr && std::fclose(f) != 0 && err.empty()) err = std::strerror(errno);
    if (!err.empty()) {
      std::fprintf(stderr, "flictool: %s/frame-%04lu.png: %s\n", dir, n, err.c_str());
      rc = 1;
    }
  }
  // folder is still -1 if it was not opened.
  if (folder >= 0) ::close(folder);
  PlaybackClose(p);
  return rc;
}

int CmdBench(int argc, char **argv) {
  unsigned long count = 0;
  if (argc < 1 || argc > 2) return UsageError("bench takes FILE [COUNT]");
  if (argc == 2 && !ParseCount(argv[1], &count)) return UsageError("COUNT must be a number");
  Playback p;
  if (!Open(argv[0], p)) return 1;
  using Clock = std::chrono::steady_clock;
  // Started after Open, so checking and opening the file are not part of the time.
  const auto start = Clock::now();
  unsigned long done = 0;
  bool failed = false;
  if (argc == 2) {
    for (; done < count && !failed; ++done) failed = PlaybackStep(p) < 0;
  } else {
    // Batches of frames until at least 0.3 s have passed.
    const auto least = std::chrono::milliseconds(300);
    // The clock is read once per 16 frames, which keeps its own cost small beside the decoding.
    while (!failed && Clock::now() - start < least) {
      for (int i = 0; i < 16 && !failed; ++i) failed = PlaybackStep(p) < 0;
      // Adding 16 is exact for the printed result: a batch is cut short only by a failure, and
      // that returns before printing.
      done += 16;
    }
  }
  if (failed) {
    PlaybackReadError(p, argv[0], errno);
    PlaybackClose(p);
    return 1;
  }
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  std::printf("%s: %ux%u, %u frames + ring frame\n", argv[0], p.width, p.height,
              p.file->file_header.frame_count);
  // 4800 frames in 300000 us print as 62.50. A COUNT of 0 leaves done at 0, and the test avoids
  // dividing by it.
  std::printf("%lu frames %.2f us/frame\n", done, done ? us / static_cast<double>(done) : 0.0);
  PlaybackClose(p);
  return 0;
}
