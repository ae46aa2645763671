// SPDX-License-Identifier: MIT
#include "sound/sound_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "flic/decode/sound.h"
#include "sound/sound_walk.h"
#include "sound/wav.h"

namespace {

// Moves sound between an animation and its unpacked folder. Unpacking joins the samples of all
// chunks into one WAV and records in JSON how many belong to each chunk and where it stood.
// Packing reads both back, checks that they agree, and rebuilds the file by copying frames and
// inserting chunks in turn. The JSON counts are what cuts the WAV up again, so their sum must
// equal its length. Failures go through one helper that prints the reason and returns false.
bool Say(const std::string &what, const std::string &why) {
  std::fprintf(stderr, "flictool: %s: %s\n", what.c_str(), why.c_str());
  return false;
}

// Overwrites four existing bytes, lowest first: 0x102 becomes 02 01 00 00. The buffer must already
// reach at + 4.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// The offsets of the frames of a file the encoder wrote: back to back from
// the first to the end of the file.
std::vector<size_t> FrameOffsets(const std::vector<uint8_t> &file) {
  std::vector<size_t> at;
  const bool flc = Fli_le16(file.data() + FLI_HEAD_AT_TYPE) == FLC_TYPE;
  // An FLC header names its first frame's offset; in other files the frames start right after the
  // header.
  size_t pos = flc ? Fli_le32(file.data() + FLI_HEAD_AT_OFRAME1) : FLI_HEAD_SIZE;
  while (pos + FLI_FRAME_HEAD_SIZE <= file.size()) {
    at.push_back(pos);
    pos += Fli_le32(file.data() + pos);
  }
  return at;
}

}  // namespace

bool UnpackSound(const char *name, int folder, const std::string &dir, nlohmann::ordered_json &j, uint32_t *frames) {
  *frames = 0;
  std::vector<uint8_t> file;
  if (!ReadWhole(name, file)) return Say(name, std::strerror(errno));
  const SoundWalk w = WalkSound(file.data(), file.size());
  if (w.chunks.empty()) return true;
  *frames = w.frames;
  const uint16_t rate = w.chunks[0].rate;
  nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
  std::vector<uint8_t> samples;
  for (const SoundChunkAt &c : w.chunks) {
    // `before` counts from 0 and the JSON from 1. `held` is written rather than the size the chunk
    // claims: one that claims 1000 samples with 400 left in the file is recorded as 400, which
    // matches what goes into the WAV.
    nlohmann::ordered_json e{{"before_frame", c.before + 1}, {"samples", c.held}};
    // Only a differing rate is stored; PackSound gives a chunk without one the common rate.
    if (c.rate != rate) e["rate"] = c.rate;
    chunks.push_back(e);
    // SoundSamples would drop the oversized chunks, and the WAV would then fall short of the JSON
    // counts.
    samples.insert(samples.end(), c.samples, c.samples + c.held);
  }
  j["sound"] = {{"rate", rate}, {"chunks", chunks}};
  const std::vector<uint8_t> wav = WavBytes(rate, samples);
  const int fd = ::openat(folder, kSoundName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  const bool written = fd >= 0 && ::write(fd, wav.data(), wav.size()) == ssize_t(wav.size());
  const int why = errno;
  if ((fd >= 0 && ::close(fd) != 0) || !written) return Say(dir + "/" + kSoundName, std::strerror(why));
  return true;
}

bool PackSound(const std::string &dir, std::vector<uint8_t> &file) {
  const std::string jsonPath = dir + "/flic.json", wavPath = dir + "/" + kSoundName;
  std::ifstream in(jsonPath);
  if (!in) return true;  // no flic.json: no sound
  // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("sound")) return true;  // the folder reader said so
  const nlohmann::json &s = j["sound"];
  // The type is tested before the value is fetched, and the limit makes the later cast to 16 bits
  // lossless.
  if (!s.is_object() || !s.contains("rate") || !s["rate"].is_number_unsigned() || s["rate"].get<uint64_t>() > 65535 ||
      !s.contains("chunks") || !s["chunks"].is_array())
    return Say(jsonPath, "field \"sound\" must hold a \"rate\" of 0 to 65535 and a list of \"chunks\"");
  std::vector<uint8_t> wavFile, samples;
  uint32_t wavRate = 0;
  std::string why;
  if (!ReadWhole(wavPath.c_str(), wavFile)) return Say(wavPath, std::strerror(errno));
  if (!WavParse(wavFile, &wavRate, &samples, &why)) return Say(wavPath, why);
  const uint16_t rate = uint16_t(s["rate"].get<uint64_t>());
  if (wavRate != rate)
    return Say(wavPath, "its rate " + std::to_string(wavRate) + " is not flic.json's " + std::to_string(rate));
  const std::vector<size_t> frames = FrameOffsets(file);
  // WalkSound looks for the first sound chunk right after the header, and the copying below starts
  // at the first frame, so bytes between the two would be lost.
  if (!frames.empty() && frames[0] != FLI_HEAD_SIZE)
    return Say(jsonPath, "a file with sound keeps no bytes between its header and its first frame (\"prefix\")");
  std::vector<uint8_t> out(file.begin(), file.begin() + FLI_HEAD_SIZE);
  std::vector<size_t> moved;  // where the frames stand in `out`
  size_t used = 0;            // the samples taken
  uint64_t lastBefore = 1;
  const auto copyFramesBefore = [&](uint64_t frame) {
    // moved.size() is also the index of the next frame to copy, and index k is frame k + 1. With
    // one frame copied and `frame` 3, frame 2 is copied and frame 3 waits. The last frame takes
    // everything up to the end of the file.
    for (size_t k = moved.size(); k < frames.size() && k + 1 < frame; ++k) {
      const size_t end = k + 1 < frames.size() ? frames[k + 1] : file.size();
      moved.push_back(out.size());
      out.insert(out.end(), file.begin() + std::ptrdiff_t(frames[k]), file.begin() + std::ptrdiff_t(end));
    }
  };
  for (const nlohmann::json &c : s["chunks"]) {
    if (!c.is_object() || !c.contains("before_frame") || !c["before_frame"].is_number_unsigned() ||
        !c.contains("samples") || !c["samples"].is_number_unsigned() ||
        (c.contains("rate") && (!c["rate"].is_number_unsigned() || c["rate"].get<uint64_t>() > 65535)))
      return Say(jsonPath, "each sound chunk must give \"before_frame\" and \"samples\" as whole numbers");
    const uint64_t before = c["before_frame"].get<uint64_t>(), count = c["samples"].get<uint64_t>();
    if (used == 0 && &c == &s["chunks"].front() && before != 1)
      return Say(jsonPath, "the first sound chunk stands before frame 1, where the readers look for it");
    // Equal positions are allowed, so several chunks can stand before one frame. With 5 frames,
    // position 6 puts a chunk after the last.
    if (before < lastBefore || before > frames.size() + 1)
      return Say(jsonPath, "sound chunk before frame " + std::to_string(before) +
                               ": the chunks go in file order, before frames 1 to " + std::to_string(frames.size() + 1));
    // `used` never exceeds the total, so the subtraction can't wrap, while used + count could for
    // a huge count.
    if (count > samples.size() - used) return Say(wavPath, "holds fewer samples than flic.json's sound chunks name");
    lastBefore = before;
    copyFramesBefore(before);
    const uint16_t own = c.contains("rate") ? uint16_t(c["rate"].get<uint64_t>()) : rate;
    const size_t at = out.size();
    out.resize(at + FLI_SOUND_HEAD_SIZE, 0);
    Put32(out, at, uint32_t(count));
    const uint16_t words[] = {FLI_SOUND_TYPE, 0, own, 1, 10, 0};  // the type, then the sound header
    // Each word goes low byte first from offset 4, after the sample count. Rate 11025 (0x2B11)
    // puts 11 2B (hex) at offsets 8 and 9.
    for (size_t k = 0; k < 6; ++k) out[at + 4 + 2 * k] = uint8_t(words[k]), out[at + 5 + 2 * k] = uint8_t(words[k] >> 8);
    out.insert(out.end(), samples.begin() + std::ptrdiff_t(used), samples.begin() + std::ptrdiff_t(used + count));
    used += count;
  }
  if (used != samples.size()) return Say(wavPath, "holds more samples than flic.json's sound chunks name");
  // One past the last frame number, so the frames after the last chunk are copied too.
  copyFramesBefore(frames.size() + 1);
  // The frame offsets name the frames themselves, past the chunks before them.
  Put32(out, FLI_HEAD_AT_SIZE, uint32_t(out.size()));
  if (Fli_le16(out.data() + FLI_HEAD_AT_TYPE) == FLC_TYPE) {
    Put32(out, FLI_HEAD_AT_OFRAME1, uint32_t(moved.size() > 0 ? moved[0] : FLI_HEAD_SIZE));
    Put32(out, FLI_HEAD_AT_OFRAME2, uint32_t(moved.size() > 1 ? moved[1] : 0));
  }
  // `file` changes only here, so each failure above leaves the caller's bytes as they were.
  file.swap(out);
  return true;
}
