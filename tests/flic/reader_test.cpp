// SPDX-License-Identifier: MIT
// Opening, closing, long reads, seeks and the frame reader's file handling.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include "flic/play/open_bytes.h"
#include "host/base/dos.h"
#include "host/base/kernel.h"
#include "host/testing.h"
#include "testutil.h"

using flicw::Bytes;
using flicw::Frame;
using flicw::RawChunk;
using flicw::RawFrame;
using flicw::TempFile;
using flictest::Dirty;
using flictest::FliFile;
using flictest::Opened;
using flictest::Rect;

namespace {

int OpenDescriptors() {
  int n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

// A frame that sets colour entry 0 to `r`, 0, 0: shows which frame was read.
// It is 35 + pad bytes long.
Bytes MarkFrame(uint8_t r, size_t pad = 0) {
  Bytes f = Frame({flicw::Color256({{0, {{r, 0, 0}}}}), RawChunk(static_cast<int32_t>(6 + pad), 99, Bytes(pad))});
  return f;
}

}  // namespace

TEST(FliOpen, PositionsAtFirstFrame) {
  struct Case {
    uint16_t type;
    size_t prefix;
    int32_t tell;
  } cases[] = {{flicw::kFli, 0, 128}, {flicw::kFlc, 1920, 2048}, {flicw::kFlc, 0, 128}};
  for (auto c : cases) {
    flicw::File f;
    f.header.type = c.type;
    f.header.frames = 1;
    f.prefix = Bytes(c.prefix, 0xFF);  // read as frames, these bytes would fail the check below
    f.frames = {MarkFrame(42)};
    Opened o(f.Build());
    ASSERT_NE(o.fptr, nullptr);
    EXPECT_EQ(_dos_tell(o.fptr->fh), c.tell);
    EXPECT_EQ(o.Next(), 1);
    EXPECT_EQ(o.surface->entry(0)[2], 42);
  }
}

TEST(FliOpen, AcceptsTheTypesAndDepthsThatPlay) {
  struct Case {
    uint16_t type, bits;
    bool ok;
  } cases[] = {{0xAF11, 8, true}, {0xAF12, 8, true}, {0xAF12, 16, true}, {0xAF13, 8, false},
               {0x11AF, 8, false}, {0, 8, false},
               {FLC_HICOLOR_TYPE, 15, true}, {FLC_HICOLOR_TYPE, 16, true}, {FLC_HICOLOR_TYPE, 24, true},
               {FLC_HICOLOR_TYPE, 0, true}, {FLC_HICOLOR_TYPE, 9, false}, {FLC_HICOLOR_TYPE, 32, false},
               {FLC_HI15_TYPE, 16, true}, {FLC_HI15_TYPE, 15, false}};
  for (auto c : cases) {
    flicw::File f;
    f.header.type = c.type;
    f.header.bits_a_pixel = c.bits;
    TempFile t(f.Build());
    unsigned blocks = host::GlobalBlocksInUse();
    int fds = OpenDescriptors();
    Fli_fptr p = Fli_open(t.c_str());
    EXPECT_EQ(p != nullptr, c.ok) << std::hex << c.type;
    if (p) {
      EXPECT_EQ(p->file_header.type, c.type);
      Fli_close(p);
    }
    EXPECT_EQ(host::GlobalBlocksInUse(), blocks);
    EXPECT_EQ(OpenDescriptors(), fds);
  }
}

TEST(FliOpen, ShortFileReadsAsZeroHeader) {
  TempFile t(Bytes{0x80, 0, 0, 0, 0x11});  // the type's high byte is missing: reads as 0x0011
  EXPECT_EQ(Fli_open(t.c_str()), nullptr);
}

// A name that is no regular file, and a file whose frame buffer or header
// cannot be had, give NULL at once and leave nothing open. Nobody writes the
// FIFO: an open that waited for a writer would hang here.
TEST(FliOpen, FailuresGiveNullAndKeepNothing) {
  TempFile good(FliFile(8, 8, {}));
  std::string fifo = good.path() + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TempFile locked(FliFile(8, 8, {}));
  chmod(locked.c_str(), 0);
  struct Case {
    const char *what;
    std::string name;
    std::function<void()> fail;
  } cases[] = {
      {"missing", "/nonexistent/kavrel.fli", [] {}},
      {"directory", "/tmp", [] {}},
      {"FIFO", fifo, [] {}},
      {"device", "/dev/zero", [] {}},
      {"no permission", locked.path(), [] {}},
      {"frame buffer", good.path(), [] { host::FailNextGlobalAllocs(1); }},
      {"header read", good.path(), [] { host::FailDosReads(0, EIO); }},
  };
  for (const Case &c : cases) {
    if (c.what == std::string("no permission") && geteuid() == 0) continue;  // root reads it anyway
    unsigned blocks = host::GlobalBlocksInUse();
    int fds = OpenDescriptors();
    c.fail();
    EXPECT_EQ(Fli_open(c.name.c_str()), nullptr) << c.what;
    host::FailNextGlobalAllocs(0);
    host::FailDosReads(0, 0);
    EXPECT_EQ(host::GlobalBlocksInUse(), blocks) << c.what;
    EXPECT_EQ(OpenDescriptors(), fds) << c.what;
  }
  unlink(fifo.c_str());
  Fli_fptr p = Fli_open(good.c_str());  // nothing of the failures stays behind
  ASSERT_NE(p, nullptr);
  Fli_close(p);
}

// A failed frame header or body read gives -1 with errno set, and leaves the
// surface as it was; the end of the file is no error (see below).
TEST(FrameReader, ReadFailuresGiveMinusOne) {
  flicw::Picture pic(8, 8, 3);
  for (unsigned long after : {0ul, 1ul}) {  // the header read, the body read
    Opened o(FliFile(8, 8, {Frame({flicw::Copy(pic)}), Frame({flicw::Black()})}));
    ASSERT_EQ(o.Next(), 0);
    host::FailDosReads(after, EIO);
    errno = 0;
    EXPECT_EQ(o.Next(), -1) << after;
    host::FailDosReads(0, 0);
    EXPECT_EQ(errno, EIO) << after;
    EXPECT_EQ(o.surface->Row(7), std::vector<BYTE>(8, 3)) << after;
  }
}

TEST(DosRead, SplitsIntoPiecesOf65535) {
  Bytes data = Pattern(200000);
  TempFile t(data);
  struct Case {
    uint32_t len;
    unsigned long pieces;
  } cases[] = {{1, 1}, {65535, 1}, {65536, 2}, {131070, 2}, {131071, 3}, {200000, 4}};
  for (auto c : cases) {
    int16_t h;
    ASSERT_EQ(DosOpen(t.c_str(), DOS_OPEN_READ, &h), 0);
    Bytes got(c.len);
    uint32_t nread = 7;
    unsigned long before = host::DosReadCalls();
    EXPECT_EQ(_Dos_read(h, got.data(), c.len, &nread), 0);
    EXPECT_EQ(host::DosReadCalls() - before, c.pieces) << c.len;
    EXPECT_EQ(nread, c.len);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << c.len;
    DosClose(h);
  }
}

TEST(DosRead, EndOfFileStopsAndZeroFills) {
  Bytes data = Pattern(70000);
  TempFile t(data);
  int16_t h;
  ASSERT_EQ(DosOpen(t.c_str(), DOS_OPEN_READ, &h), 0);
  Bytes got(200000, 0xCC);
  uint32_t nread;
  unsigned long before = host::DosReadCalls();
  EXPECT_EQ(_Dos_read(h, got.data(), 200000, &nread), 0);
  EXPECT_EQ(host::DosReadCalls() - before, 2u);  // the short second piece ends the read
  EXPECT_EQ(nread, 70000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 70000, got.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(_Dos_read(h, got.data(), 16, &nread), 0);  // past the end: all zero, no error
  EXPECT_EQ(got[0], 0);
  DosClose(h);
}

TEST(DosLseek, ReportsPositionsAndErrors) {
  const Bytes data = Pattern(1000);
  TempFile t(data);
  int16_t h;
  ASSERT_EQ(DosOpen(t.c_str(), DOS_OPEN_READ, &h), 0);
  struct Case {
    int32_t offset;
    int16_t from;
    int32_t result;
  } cases[] = {{100, 0, 100}, {50, 1, 150}, {-20, 1, 130}, {-10, 2, 990}, {0, 1, 990}, {70000, 0, 70000},
               {-1, 0, -1},   {-5, 1, 69995}};
  for (auto c : cases) EXPECT_EQ(_dos_lseek(h, c.offset, c.from), c.result) << c.offset << " from " << c.from;
  uint16_t delivered = 1;
  uint8_t byte;
  EXPECT_EQ(DosRead(h, &byte, 1, &delivered), 0);  // past the end: nothing, no error
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(DosClose(h), 0);
  errno = 0;
  EXPECT_EQ(_dos_lseek(h, 0, 0), -1);  // no longer open
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(_dos_tell(h), -1);
}

// A file opened from its bytes in memory gives what Fli_open gives for the
// same bytes on disk: the header, the first frame's position (also for a
// file shorter than its header and an FLC whose oframe1 cannot be sought),
// NULL for another type; and closing it keeps nothing.
TEST(FliOpenBytes, OpensAsTheFileOnDiskDoes) {
  auto head = [](uint16_t type, int32_t oframe1, size_t keep) {
    flicw::File f;
    f.header.type = type;
    f.header.frames = 1;
    f.header.oframe1 = oframe1;
    f.frames = {MarkFrame(42)};
    Bytes b = f.Build();
    b.resize(keep < b.size() ? keep : b.size());
    return b;
  };
  struct Case {
    const char *what;
    Bytes file;
    bool opens;
    int64_t first;
  } cases[] = {
      {"FLI", head(flicw::kFli, 0, SIZE_MAX), true, 128},
      {"FLC at oframe1", head(flicw::kFlc, 2048, SIZE_MAX), true, 2048},
      {"FLC, negative oframe1", head(flicw::kFlc, -5, SIZE_MAX), true, 128},
      {"FLI cut inside its header", head(flicw::kFli, 0, 60), true, 60},
      {"FLC cut before its oframe1 field, which reads as 0", head(flicw::kFlc, 300, 40), true, 0},
      {"hi-colour at oframe1", head(FLC_HICOLOR_TYPE, 1024, SIZE_MAX), true, 1024},
      {"hi-colour of a depth that does not play", [&] {
         Bytes b = head(FLC_HICOLOR_TYPE, 128, SIZE_MAX);
         b[FLI_HEAD_AT_DEPTH] = 9;
         return b;
       }(), false, 0},
      {"another type", head(0xAF13, 0, SIZE_MAX), false, 0},
      {"no bytes", Bytes{}, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempFile t(c.file);
    unsigned blocks = host::GlobalBlocksInUse();
    Fli_fptr disk = Fli_open(t.c_str());
    int64_t pos = -7;
    Fli_fptr mem = Fli_open_bytes(c.file.data(), c.file.size(), &pos);
    ASSERT_EQ(disk != nullptr, c.opens);
    ASSERT_EQ(mem != nullptr, c.opens);
    if (c.opens) {
      EXPECT_EQ(std::memcmp(&disk->file_header, &mem->file_header, sizeof(Fli_head)), 0);
      EXPECT_EQ(_dos_tell(disk->fh), c.first);
      EXPECT_EQ(pos, c.first);
      EXPECT_EQ(mem->firstframe, disk->firstframe);
      EXPECT_EQ(mem->secondframe, 0);
      Fli_close(disk);
      Fli_close(mem);
    }
    EXPECT_EQ(host::GlobalBlocksInUse(), blocks);
  }
}

TEST(DosRead, ReadAheadKeepsPositionsExact) {
  Bytes data = Pattern(300000);
  TempFile t(data);
  int16_t h;
  ASSERT_EQ(DosOpen(t.c_str(), DOS_OPEN_READ, &h), 0);
  std::mt19937 rng(7);
  int64_t pos = 0;
  for (int i = 0; i < 3000; ++i) {
    int op = static_cast<int>(rng() % 4);
    if (op < 2) {
      uint16_t n = static_cast<uint16_t>(op == 0 ? rng() % 40 + 1 : rng() % 65535 + 1);
      Bytes got(n);
      uint16_t delivered;
      ASSERT_EQ(DosRead(h, got.data(), n, &delivered), 0);
      size_t want = pos >= static_cast<int64_t>(data.size()) ? 0 : std::min<size_t>(n, data.size() - pos);
      ASSERT_EQ(delivered, want) << i;
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + delivered, data.begin() + pos)) << i;
      pos += delivered;
    } else {
      int16_t origin = static_cast<int16_t>(rng() % 3);
      int32_t off = static_cast<int32_t>(rng() % 200000) - 100000;
      int64_t target = origin == 0 ? off : origin == 1 ? pos + off : static_cast<int64_t>(data.size()) + off;
      int32_t r = _dos_lseek(h, off, origin);
      if (target < 0) {
        ASSERT_EQ(r, -1) << i;
      } else {
        ASSERT_EQ(r, target) << i;
        pos = target;
      }
    }
    ASSERT_EQ(_dos_tell(h), pos) << i;
  }
  DosClose(h);
}

TEST(DosRead, SmallFramesCostFewHostReads) {
  std::vector<Bytes> frames(200, Frame({}));
  Opened o(FliFile(8, 8, frames));
  unsigned long dos = host::DosReadCalls(), hostReads = host::HostReadCalls();
  for (int i = 0; i < 200; ++i) o.Next();
  EXPECT_EQ(host::DosReadCalls() - dos, 200u);  // a header each, no body
  EXPECT_LE(host::HostReadCalls() - hostReads, 2u);
}

TEST(FrameReader, SecondFrameFoundByReading) {
  struct Case {
    uint16_t type;
    size_t prefix, pad;
    int32_t second;
  } cases[] = {{flicw::kFli, 0, 5000 - 35, 5128}, {flicw::kFlc, 1920, 1000 - 35, 3048}};
  for (auto c : cases) {
    flicw::File f;
    f.header.type = c.type;
    f.header.frames = 3;
    f.header.oframe2 = 77;  // not used
    f.prefix = Bytes(c.prefix);
    f.frames = {MarkFrame(1, c.pad), MarkFrame(2), MarkFrame(3), MarkFrame(4)};
    ASSERT_EQ(f.frames[0].size() + 128 + c.prefix, static_cast<size_t>(c.second));
    Opened o(f.Build());
    EXPECT_EQ(o.fptr->secondframe, 0);
    for (int i = 0; i < 4; ++i) {
      o.Next();
      EXPECT_EQ(o.fptr->secondframe, c.second);
    }
    Fli_GotoSecondFrame(o.fptr);
    EXPECT_EQ(_dos_tell(o.fptr->fh), c.second);
    o.Next();
    EXPECT_EQ(o.surface->entry(0)[2], 2);
  }
}

TEST(FrameReader, EmptyFramesReadNoBody) {
  // Sizes 16 and below 16 (no body; chunks are not looked at), then a marker
  // frame right behind the 16-byte header.
  for (int32_t size : {16, 10, 0, -5, INT32_MIN}) {
    Opened o(FliFile(16, 4, {RawFrame(size, 0xF1FA, 3, {}), MarkFrame(9)}));
    unsigned long before = host::DosReadCalls();
    EXPECT_EQ(o.Next(), 0) << size;
    EXPECT_EQ(host::DosReadCalls() - before, 1u) << size;
    EXPECT_EQ(Dirty(), (Rect{15, 3, 0, 0})) << size;
    EXPECT_EQ(o.Next(), 1) << size;
    EXPECT_EQ(o.surface->entry(0)[2], 9) << size;
  }
}

TEST(FrameReader, TruncatedFileReadsAsZerosThenEmptyFrames) {
  flicw::Picture pic(16, 4, 3);
  Bytes file = FliFile(16, 4, {Frame({flicw::Copy(pic)})});
  file.resize(file.size() - 16);  // the last line's bytes are missing: they read as 0
  Opened o(file);
  EXPECT_EQ(o.Next(), 0);
  EXPECT_EQ(o.surface->Row(2), std::vector<BYTE>(16, 3));
  EXPECT_EQ(o.surface->Row(3), std::vector<BYTE>(16, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o.Next(), 0);
    EXPECT_EQ(Dirty(), (Rect{15, 3, 0, 0}));
  }
}

TEST(FrameReader, OverlongBodyIsCutAndPassedOver) {
  // A palette chunk, then an unknown chunk whose size runs past the frame
  // buffer's 314,302 bytes; the next frame is read from where the size says.
  const size_t extra = 5000;
  Bytes color = flicw::Color256({{0, {{11, 0, 0}}}});
  size_t padSize = FLI_FRAME_BUFFER_SIZE - color.size() + extra;
  Bytes pad = RawChunk(static_cast<int32_t>(padSize), 99, Bytes(padSize - 6, 0x55));
  Opened o(FliFile(8, 8, {Frame({color, pad}), MarkFrame(12)}));
  EXPECT_EQ(o.Next(), 1);
  EXPECT_EQ(o.surface->entry(0)[2], 11);
  EXPECT_EQ(_dos_tell(o.fptr->fh), static_cast<int32_t>(128 + 16 + FLI_FRAME_BUFFER_SIZE + extra));
  EXPECT_EQ(o.Next(), 1);
  EXPECT_EQ(o.surface->entry(0)[2], 12);
}

TEST(FrameReader, OneBodyReadPerFrame) {
  Bytes body = Pattern(150000);
  Opened o(FliFile(8, 8, {RawFrame(static_cast<int32_t>(16 + body.size()), 0xF1FA, 0, body)}));
  unsigned long before = host::DosReadCalls();
  o.Next();
  EXPECT_EQ(host::DosReadCalls() - before, 1u + 3u);  // header, then 65535 + 65535 + 18930
  EXPECT_TRUE(std::equal(body.begin(), body.end(), o.fptr->frame_buffer));
}

TEST(FrameReader, BodiesPastTheClassicBufferUpToThePicturesBound) {
  // An 800 x 600 picture: its bound is 2 x 800 x 600 + 64 KiB = 1,025,536 bytes.
  constexpr int kW = 800, kH = 600;
  constexpr int32_t kBound = 2 * kW * kH + 65536;
  flicw::Picture pic(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) pic.at(x, y) = static_cast<uint8_t>(1 + (x + 3 * y) % 250);
  const Bytes copy = flicw::Copy(pic);  // 480,006 bytes
  auto padded = [&](int32_t body) {     // the COPY chunk, then an unknown chunk up to `body`
    const size_t pad = size_t(body) - copy.size();
    return Frame({copy, RawChunk(static_cast<int32_t>(pad), 99, Bytes(pad - 6, 0x55))});
  };
  auto file = [&](uint16_t type, std::vector<Bytes> frames, size_t cut) {
    flicw::File f;
    f.header.type = type;
    f.header.width = kW;
    f.header.height = kH;
    f.header.frames = static_cast<uint16_t>(frames.size());
    f.frames = std::move(frames);
    Bytes b = f.Build();
    b.resize(b.size() - cut);
    return b;
  };
  // The rows the first frame leaves whole, and the buffer it needs.
  const int32_t classicRows = (FLI_FRAME_BUFFER_SIZE - 6) / kW;  // 392 rows and part of the next
  struct Case {
    const char *name;
    Bytes file;
    int wholeRows;     // rows 0 .. wholeRows - 1 hold the picture, the rows after 0
    int16_t ymax;      // the dirty rectangle's last row
    DWORD buffer;      // the frame buffer's size after the first frame
    bool markNext;     // a second frame sets colour 0 to 12 from where the first's size says
  } cases[] = {
      {"FLC of one COPY chunk", file(flicw::kFlc, {Frame({copy})}, 0), kH, kH - 1, DWORD(copy.size()), false},
      {"FLI body at the bound", file(flicw::kFli, {padded(kBound), MarkFrame(12)}, 0), kH, kH - 1, DWORD(kBound),
       true},
      {"body past the bound: cut to the classic buffer", file(flicw::kFli, {padded(kBound + 1), MarkFrame(12)}, 0),
       classicRows, classicRows, DWORD(FLI_FRAME_BUFFER_SIZE), true},
      {"body within the bound, cut by the end of the file", file(flicw::kFlc, {Frame({copy})}, 100 * kW),
       kH - 100, kH - 101, DWORD(copy.size() - 100 * kW), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.file);
    ASSERT_NE(o.fptr, nullptr);
    EXPECT_EQ(GlobalSize(o.fptr->frame_buffer_handle), DWORD(FLI_FRAME_BUFFER_SIZE));
    EXPECT_EQ(o.Next(), 0);
    flicw::Picture got = o.surface->Picture();
    int firstWrongRow = -1;
    for (int y = 0; y < kH && firstWrongRow < 0; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t want = y < c.wholeRows ? pic.at(x, y) : 0;
        if (y == classicRows && c.wholeRows == classicRows && x < (FLI_FRAME_BUFFER_SIZE - 6) % kW) continue;
        if (got.at(x, y) != want) firstWrongRow = y;
      }
    EXPECT_EQ(firstWrongRow, -1);
    EXPECT_EQ(Dirty().ymax, c.ymax);
    EXPECT_EQ(GlobalSize(o.fptr->frame_buffer_handle), c.buffer);
    if (c.markNext) {
      EXPECT_EQ(o.Next(), 1);
      EXPECT_EQ(o.surface->entry(0)[2], 12);
    }
  }
  // A classic-sized file keeps the classic buffer through all its frames.
  Opened small(FliFile(320, 200, {Frame({flicw::Copy(flicw::Picture(320, 200, 9))}), MarkFrame(3, 200000)}));
  ASSERT_NE(small.fptr, nullptr);
  EXPECT_EQ(small.Next(), 0);
  EXPECT_EQ(small.Next(), 1);
  EXPECT_EQ(GlobalSize(small.fptr->frame_buffer_handle), DWORD(FLI_FRAME_BUFFER_SIZE));
}
