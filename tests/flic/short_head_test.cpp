// SPDX-License-Identifier: MIT
// Files with a 12-byte header: frames from offset 12, 5/70 s a frame, and
// COLOR_256 components of 0 to 63, through the DOS reads and from memory.
#include <gtest/gtest.h>

#include "flic/decode/frame_in_memory.h"
#include "flic/play/open_bytes.h"
#include "testutil.h"

using flicw::Bytes;
using flicw::Picture;

namespace {

// Two pictures and the ring frame back to the first; frame 1's palette sets
// entry 1 to (63, 32, 1), frame 2's entry 2 to (10, 20, 30).
Picture Pic(bool second) {
  Picture p(9, 5, 1);
  if (second) p.at(4, 2) = 2, p.at(8, 4) = 2;
  else p.at(0, 0) = 2, p.at(8, 4) = 0;
  return p;
}

flicw::File ShortFile(uint16_t type) {
  const Picture a = Pic(false), b = Pic(true);
  flicw::File f;
  f.shortHead = true;
  f.header.type = type;
  f.header.width = 9;
  f.header.height = 5;
  f.header.frames = 2;
  f.frames = {flicw::Frame({flicw::Color256({{1, {{63, 32, 1}}}}), flicw::ByteRun(a)}),
              flicw::Frame({flicw::Color256({{2, {{10, 20, 30}}}}), flicw::DeltaFlc(a, b)}),
              flicw::Frame({flicw::DeltaFlc(b, a)})};
  return f;
}

// Reads frames one at a time, by name or from the bytes.
struct Reader {
  Reader(const Bytes &data, bool inMemory) : bytes(data), file(data), memory(inMemory) {
    fptr = memory ? Fli_open_bytes(bytes.data(), bytes.size(), &at.pos) : Fli_open(file.c_str());
    at.data = bytes.data();
    at.size = bytes.size();
  }
  ~Reader() {
    if (fptr) Fli_close(fptr);
  }
  int64_t Tell() const { return memory ? at.pos : _dos_tell(fptr->fh); }
  int16_t Next(BYTE *bi) { return memory ? Fli_read_frame_in_memory(fptr, bi, &at) : Fli_read_next_frame(fptr, bi); }

  Bytes bytes;
  flicw::TempFile file;
  bool memory;
  Fli_bytes at{};
  Fli_fptr fptr = nullptr;
};

TEST(ShortHead, PlaysFromOffsetTwelveWithColoursTimesFour) {
  for (uint16_t type : {flicw::kFli, flicw::kFlc}) {
    for (bool memory : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << std::hex << type << (memory ? " in memory" : " by name"));
      const flicw::File f = ShortFile(type);
      Reader r(f.Build(), memory);
      ASSERT_NE(r.fptr, nullptr);
      EXPECT_EQ(r.Tell(), FLI_SHORT_HEAD_SIZE);
      const Fli_head &h = r.fptr->file_header;
      EXPECT_EQ(h.width, 9);
      EXPECT_EQ(h.height, 5);
      EXPECT_EQ(h.frame_count, 2);
      const Fli_ms ms = Fli_speed_exact_ms(h.type, h.speed);
      EXPECT_EQ(ms.num * 70, ms.den * 5000) << "5/70 s a frame";
      EXPECT_EQ(Fli_file_depth(h.type, h.bits_a_pixel), 8);
      flictest::Surface s(9, 5);
      ASSERT_EQ(r.Next(s.bi()), 1);
      EXPECT_EQ(s.Picture(), Pic(false));
      const BYTE *e1 = s.entry(1);
      EXPECT_EQ((std::vector<int>{e1[2], e1[1], e1[0]}), (std::vector<int>{252, 128, 4}));
      ASSERT_EQ(r.Next(s.bi()), 1);
      const BYTE *e2 = s.entry(2);
      EXPECT_EQ((std::vector<int>{e2[2], e2[1], e2[0]}), (std::vector<int>{40, 80, 120}));
      EXPECT_EQ(s.Picture(), Pic(true));
      ASSERT_EQ(r.Next(s.bi()), 0);  // the ring frame
      EXPECT_EQ(s.Picture(), Pic(false));
      EXPECT_EQ(r.fptr->secondframe, int32_t(FLI_SHORT_HEAD_SIZE + f.frames[0].size()));
    }
  }
}

// Only an FLI or FLC type field makes the word at 16 a frame type; a full
// header's COLOR_256 keeps its components as they are.
TEST(ShortHead, OtherFilesReadAsBefore) {
  flicw::File other = ShortFile(FLC_TYPE + 1);
  Reader refused(other.Build(), false);
  EXPECT_EQ(refused.fptr, nullptr);

  flicw::File full = ShortFile(flicw::kFlc);
  full.shortHead = false;
  Reader r(full.Build(), true);
  ASSERT_NE(r.fptr, nullptr);
  EXPECT_EQ(r.Tell(), FLI_HEAD_SIZE);
  const int32_t speed = r.fptr->file_header.speed;  // a packed field, copied
  EXPECT_EQ(speed, 5);
  flictest::Surface s(9, 5);
  ASSERT_EQ(r.Next(s.bi()), 1);
  EXPECT_EQ(s.entry(1)[2], 63);
  EXPECT_EQ(s.entry(1)[0], 1);
}

}  // namespace
