// SPDX-License-Identifier: MIT
// flictool sound FILE OUT.wav: the samples of a file's sound chunks, in file
// order, as an unsigned 8-bit mono WAV at the file's rate; and info's lines
// for such a file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "commands.h"
#include "flic/decode/sound.h"
#include "flic/play/playback.h"
#include "output/output.h"
#include "sound/info_sound.h"
#include "sound/sound_walk.h"
#include "sound/wav.h"

// Turns the sound chunks of an animation into a WAV file or into printed facts. The command and
// ReadInfoSound both load the file into memory and let WalkSound find the chunks; SoundSamples
// then joins the samples to play. The walk points into the loaded bytes, so that buffer must
// outlive it. InfoSoundChunk works without a walk, from one header at a time and the caller's
// running offset.
int CmdSound(int argc, char **argv) {
  if (argc != 2) return UsageError("sound takes FILE OUT.wav");
  const char *name = argv[0];
  std::vector<uint8_t> file;
  const char *why = CheckAnimationFile(name);
  if (why == nullptr && !ReadWhole(name, file)) why = std::strerror(errno);
  const SoundWalk w = why == nullptr ? WalkSound(file.data(), file.size()) : SoundWalk{};
  if (why == nullptr && w.chunks.empty()) why = "no sound chunk after the header: the file carries no sound";
  if (why == nullptr && w.chunks[0].rate == 0) why = "the sound's rate is 0";
  // As the player: the first chunk's samples give the frame period.
  const uint32_t first = why == nullptr ? w.chunks[0].count : 1;
  // An earlier failure sets `first` to 1, so this test can't replace the reason already in `why`.
  if (first == 0 || first > FLI_SOUND_MAX_SAMPLES) why = "the first sound chunk holds no samples the player plays";
  if (why != nullptr) {
    std::fprintf(stderr, "flictool: %s: %s\n", name, why);
    return 1;
  }
  OutputFile out;
  if (!OutputOpen(out, argv[1], name)) return out.status;
  size_t left = 0;
  for (const SoundChunkAt &c : w.chunks) left += c.count > FLI_SOUND_MAX_SAMPLES;
  if (left > 0)
    std::fprintf(stderr, "flictool: %s: %zu sound chunk%s of more than %u samples left out, as the player leaves them\n",
                 name, left, left == 1 ? "" : "s", FLI_SOUND_MAX_SAMPLES);
  const std::vector<uint8_t> wav = WavBytes(w.chunks[0].rate, SoundSamples(w));
  return OutputCommit(out, wav.data(), wav.size()) ? 0 : 1;
}

bool ReadInfoSound(int fd, int64_t file_size, InfoSound *out) {
  std::vector<uint8_t> file(size_t(file_size > 0 ? file_size : 0));
  size_t got = 0;
  // pread may return less than asked, so reading goes on from `got`. If it ends early, only the
  // bytes that arrived are walked.
  while (got < file.size()) {
    const ssize_t n = ::pread(fd, file.data() + got, file.size() - got, off_t(got));
    if (n <= 0) break;
    got += size_t(n);
  }
  const SoundWalk w = WalkSound(file.data(), got);
  if (w.chunks.empty()) return false;
  *out = InfoSound{w.chunks[0].rate, w.chunks[0].count, w.chunks.size(), SoundSamples(w).size()};
  return true;
}

void PrintInfoSound(const InfoSound &s) {
  std::printf("sound rate %u\nsound samples a chunk %u\nsound chunks %zu\n", s.rate, s.samplesAChunk, s.chunks);
  // Both values must be nonzero before they serve as divisors or give a period. For example, 22050
  // samples at rate 11025 print as 2.000 s.
  if (s.rate != 0 && s.samplesAChunk != 0) {
    const Fli_ms period = Fli_sound_period(Fli_sound{s.rate, s.samplesAChunk, nullptr});
    std::printf("sound length %zu samples %.3f s\nframe rate %.3f a second (the sound's; the speed does not hold)\n",
                s.samples, double(s.samples) / s.rate, 1000.0 * double(period.den) / double(period.num));
  }
  else
    std::printf("sound length %zu samples (no sound to play)\n", s.samples);
}

bool InfoSoundChunk(const Fli_frame &f, int64_t &at, bool print) {
  if (f.type != FLI_SOUND_TYPE) return false;
  const uint32_t count = uint32_t(f.size);
  if (print) std::printf("sound offset %lld samples %u\n", static_cast<long long>(at), count);
  // The chunk's size counts samples only, so the header is added separately; a frame's header
  // returns earlier and leaves `at` alone.
  at += FLI_SOUND_HEAD_SIZE + int64_t{count};
  return true;
}
