// SPDX-License-Identifier: MIT
// flictool takes frames from a mapping of the file; the program reads them
// through DOS reads. Both must leave exactly the same surface, palette, dirty
// rectangle and palette flag after every step, looping included, on files
// cut anywhere and with every size field that changes how the file is read.
#include <gtest/gtest.h>

#include <span>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "flicwriter.h"
#include "flic/play/playback.h"
#include "samples.h"

namespace {

using namespace flicw;

const std::string kShared = samples::kShared;

// The process's mapped address space in bytes, from /proc/self/statm.
size_t AddressSpace() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * size_t(sysconf(_SC_PAGESIZE));
}

// One step each way; true when both leave the same surface block (header,
// palette, pixels), dirty rectangle and palette flag.
bool SameStep(Playback &a, Playback &b) {
  int16_t changedA = PlaybackStep(a);
  int16_t seenA[4] = {Xmin, Ymin, Xmax, Ymax};
  int16_t changedB = PlaybackStep(b);
  int16_t seenB[4] = {Xmin, Ymin, Xmax, Ymax};
  size_t size = kPixelOffset + size_t(a.stride) * a.height;
  return changedA == changedB && std::memcmp(seenA, seenB, sizeof seenA) == 0 &&
         std::memcmp(a.block, b.block, size) == 0;
}

// Plays path both ways for frame_count + extra steps, up to the first difference.
void ExpectSameBothWays(const std::string &path, unsigned extra, const std::string &what) {
  Playback mapped, dos;
  ASSERT_EQ(PlaybackOpen(mapped, path.c_str(), FrameReads::mapped) == OpenResult::ok,
            PlaybackOpen(dos, path.c_str(), FrameReads::dos) == OpenResult::ok)
      << what;
  if (dos.file == nullptr) return;
  EXPECT_NE(mapped.map, nullptr) << what;
  EXPECT_EQ(dos.map, nullptr);
  unsigned steps = dos.file->file_header.frame_count + extra;
  for (unsigned n = 1; n <= steps; ++n)
    if (!SameStep(mapped, dos)) {
      ADD_FAILURE() << what << ": step " << n << " differs";
      break;
    }
  PlaybackClose(mapped);
  PlaybackClose(dos);
}

Bytes PictureFile(uint16_t type) {
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  for (int k = 0; k < 4; ++k) {
    Picture pic(21, 13);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 21; ++x) pic.at(x, y) = uint8_t((x * k + y * 3) % 7 == 0 ? k * 40 + x : y);
    pics.push_back(pic);
    Palette pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(k * 9), uint8_t(255 - i)};
    pals.push_back(pal);
  }
  return Encode(type, pics, pals).Build();
}

// A file of frames given raw, with frame_count frames before the ring frame.
Bytes RawFile(uint16_t type, uint16_t frames, const std::vector<Bytes> &raw,
              std::optional<int32_t> oframe1 = std::nullopt) {
  File f;
  f.header.type = type;
  f.header.frames = frames;
  f.header.width = 16;
  f.header.height = 8;
  f.header.oframe1 = oframe1;
  f.frames = raw;
  return f.Build();
}

Bytes Brun(uint8_t colour) {
  Picture pic(16, 8, colour);
  return Frame({Color256All(Palette{}), ByteRun(pic)});
}

// A body longer than the frame buffer: a COPY chunk, then filler up to size.
Bytes LongFrame(int32_t body) {
  Bytes chunks = Copy(Picture(16, 8, 77));
  chunks.resize(size_t(body), 0x5A);
  return RawFrame(body + 16, kFrameType, 1, chunks);
}

TEST(MappedReads, GiveTheDosResultsOnEveryKindOfFile) {
  constexpr int32_t kBuffer = 314302;
  struct Case {
    const char *name;
    Bytes file;
  };
  const Case cases[] = {
      {"FLC, looped", PictureFile(kFlc)},
      {"FLI, looped", PictureFile(kFli)},
      {"frame sizes below 16 and negative",
       RawFile(kFli, 3, {Brun(1), RawFrame(8, kFrameType, 2, {}), RawFrame(-5, kFrameType, 1, {}),
                         Brun(2)})},
      {"a body longer than the frame buffer",
       RawFile(kFli, 3, {Brun(1), LongFrame(kBuffer + 999), Brun(3), LongFrame(kBuffer)})},
      {"a long body cut by the end of the file",
       [&] {
         Bytes b = RawFile(kFli, 2, {Brun(1), LongFrame(kBuffer + 50)});
         b.resize(b.size() - 5000);
         return b;
       }()},
      {"a first frame that moves past 31 bits of position",
       RawFile(kFli, 2, {RawFrame(0x7FFFFFF0, kFrameType, 0, {}), Brun(4)})},
      {"a later frame that moves past 31 bits",
       RawFile(kFli, 3, {Brun(1), Brun(2), RawFrame(0x7FFFFF00, kFrameType, 0, {}), Brun(5)})},
      {"FLC with a negative first-frame offset", RawFile(kFlc, 2, {Brun(1), Brun(6)}, -200)},
      {"FLC with the first frame past the end", RawFile(kFlc, 2, {Brun(1), Brun(6)}, 1 << 20)},
      {"a frame count larger than the frames", RawFile(kFli, 40, {Brun(1), Brun(7)})},
  };
  // An 800 x 600 picture, whose bodies are read whole up to 1,025,536 bytes.
  auto wide = [](int32_t body, size_t cut) {
    File f;
    f.header.frames = 2;
    f.header.width = 800;
    f.header.height = 600;
    Bytes chunks = Copy(Picture(800, 600, 77));
    chunks.resize(size_t(body), 0x5A);
    f.frames = {Frame({Copy(Picture(800, 600, 3))}), RawFrame(body + 16, kFrameType, 1, chunks),
                Frame({Copy(Picture(800, 600, 3))})};
    Bytes b = f.Build();
    b.resize(b.size() - cut);
    return b;
  };
  const Case large[] = {
      {"800x600: bodies past the classic buffer", wide(600000, 0)},
      {"800x600: a body past its bound", wide(2 * 800 * 600 + 65537, 0)},
      {"800x600: a large body cut by the end of the file", wide(600000, 480022 + 200000)},
  };
  for (const auto &list : {std::span<const Case>(cases), std::span<const Case>(large)})
    for (const Case &c : list) {
      TempFile t(c.file);
      ExpectSameBothWays(t.path(), 7, c.name);
    }
  // Every cut of an encoded animation: headers and bodies cut anywhere.
  const Bytes whole = PictureFile(kFlc);
  for (size_t len = 0; len <= whole.size(); ++len) {
    TempFile t(Bytes(whole.begin(), whole.begin() + long(len)));
    ExpectSameBothWays(t.path(), 5, "cut at " + std::to_string(len));
  }
}

TEST(MappedReads, GiveTheDosResultsOnTheSamples) {
  SKIP_WITHOUT_SAMPLES("samples");
  SKIP_WITHOUT_SAMPLES("bench");
  for (const char *name : {"samples/a.fli", "samples/2422.flc", "samples/hopper.fli",
                           "samples/hopper_palette_chunk_second.fli", "bench/fli320.fli"})
    ExpectSameBothWays(kShared + "/" + name, 12, name);
  for (const auto &e : std::filesystem::directory_iterator(kShared + "/samples/bad"))
    ExpectSameBothWays(e.path().string(), 5, e.path().filename().string());
}

// A file the system refuses to map (here: the address space is full) is
// read through the DOS reads, with the same frames as from the mapping, up
// to the first return to the second frame. Checked in a child process,
// whose address space is then limited.
TEST(MappedReads, AFileThatCannotBeMappedIsReadThroughDosReads) {
#if KAVREL_SANITIZED
  GTEST_SKIP() << "the sanitizers need address space of their own";
#endif
  Bytes data = PictureFile(kFli);
  data.resize(data.size() + (size_t(32) << 20));  // zeros past the frames: a large mapping
  TempFile t(data);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Playback mapped, refused;
    if (PlaybackOpen(mapped, t.c_str()) != OpenResult::ok || mapped.map == nullptr) _exit(2);
    rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    limit.rlim_cur = rlim_t(AddressSpace() + (size_t(8) << 20));
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    if (PlaybackOpen(refused, t.c_str()) != OpenResult::ok) _exit(4);
    if (refused.map != nullptr) _exit(5);
    for (unsigned n = 1; n <= mapped.file->file_header.frame_count + 1u; ++n)
      if (!SameStep(refused, mapped)) _exit(6);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not mapped without a limit, 3: no limit set, "
                                       "4: not opened, 5: mapped, 6: a step differs";
}

// Another program cuts the file to nothing while it is mapped: the next
// frame is a read error (EIO), as the DOS reads would report it, not a bus
// error, and the step returns it to its caller instead of ending the process.
TEST(MappedReads, AFileCutWhileMappedIsAReadError) {
  TempFile t(PictureFile(kFlc));
  Playback p;
  ASSERT_EQ(PlaybackOpen(p, t.c_str()), OpenResult::ok);
  ASSERT_NE(p.map, nullptr);
  ASSERT_GE(PlaybackStep(p), 0);
  ASSERT_EQ(truncate(t.c_str(), 0), 0);
  errno = 0;
  EXPECT_EQ(PlaybackStep(p), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(PlaybackNextFrame(p), 2);
  PlaybackClose(p);
}

}  // namespace
