// SPDX-License-Identifier: MIT
// DELTA_FLC, called directly on a surface.
#include <gtest/gtest.h>

#include "bytes.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

// Each case decodes one payload onto a fresh 200-line surface, then checks both the pixels and the
// dirty rectangle. The two can differ, because the rectangle follows the decoder's position even
// where clipping stops the write. A repeat of 128 pairs from column 255 draws up to 319 but marks
// 510, and 0xC000 (65536 - 49152 = 16384 lines down) draws nothing yet marks bottom 16384.
TEST(DeltaFlc, DecodesOpcodesAndPackets) {
  struct Case {
    const char *name;
    // 321 is for the last-pixel cases: word 0x8007 puts its low byte 7 at column 320, which
    // two-pixel words from column 0 cannot fill alone.
    uint16_t width;
    Bytes payload;
    // Lists the changed pixels as x, y, value; the rest is expected to keep the 0xEE fill. Words
    // land low byte first, so 0x0201 gives 1, then 2.
    std::vector<Px> writes;
    // Left, top, right, bottom, inclusive. Untouched, it stays inverted at {319, 199, 0, 0}, which
    // is why a write only below the surface still reports top 199.
    Rect dirty;
  };
  const Case cases[] = {
      {"line count 0", 320, Cat({W(0), W(1), B({0, 1}), W(0x0909)}), {}, {319, 199, 0, 0}},
      {"packet count 0 uses up a line", 320, Cat({W(2), W(0), W(1), B({0, 1}), W(0x0605)}),
       {{0, 1, 5}, {1, 1, 6}}, {0, 1, 1, 1}},
      {"skips are not lines", 320, Cat({W(1), W(0xFFFB), W(1), B({0, 1}), W(0x0201)}), {{0, 5, 1}, {1, 5, 2}},
       {0, 5, 1, 5}},
      {"0xFFFF moves one line", 320, Cat({W(1), W(0xFFFF), W(1), B({0, 1}), W(0x0201)}), {{0, 1, 1}, {1, 1, 2}},
       {0, 1, 1, 1}},
      {"0xC000 moves 16384 lines", 320, Cat({W(1), W(0xC000), W(1), B({0, 1}), W(0x0201)}), {}, {0, 199, 1, 16384}},
      {"line number wraps at 16 bits", 320,
       Cat({W(1), W(0xC000), W(0xC000), W(0xC000), W(0xC000), W(0xFFFD), W(1), B({0, 1}), W(0x0201)}),
       {{0, 3, 1}, {1, 3, 2}}, {0, 3, 1, 3}},
      {"repeat packet", 320, Cat({W(1), W(1), B({3, 0xFE}), W(0x0201)}),
       {{3, 0, 1}, {4, 0, 2}, {5, 0, 1}, {6, 0, 2}}, {3, 0, 6, 0}},
      {"repeat of 128 pairs", 320, Cat({W(1), W(1), B({0, 0x80}), W(0x0404)}), Span(0, 255, 0, 4), {0, 0, 255, 0}},
      {"127 words copied", 320, Cat({W(1), W(1), B({0, 127}), Seq(254)}), [] {
         std::vector<Px> v;
         // 127 words are 254 pixels, valued 1 to 254.
         for (int i = 0; i < 254; ++i) v.push_back({i, 0, static_cast<BYTE>(1 + i)});
         return v;
       }(),
       {0, 0, 253, 0}},
      {"copy of 0 moves by its skip", 320, Cat({W(1), W(2), B({4, 0, 3, 1}), W(0x0807)}), {{7, 0, 7}, {8, 0, 8}},
       {4, 0, 8, 0}},
      {"skips add up", 320, Cat({W(1), W(2), B({4, 1}), W(0x0201), B({2, 1}), W(0x0403)}),
       {{4, 0, 1}, {5, 0, 2}, {8, 0, 3}, {9, 0, 4}}, {4, 0, 9, 0}},
      {"last pixel of an odd width", 321, Cat({W(2), W(0x8007), W(0), W(1), B({0, 1}), W(0x0201)}),
       {{320, 0, 7}, {0, 1, 1}, {1, 1, 2}}, {0, 0, 320, 1}},
      // After the last-pixel word the next word is the count whatever its
      // top bits: 0xC001 packets, of which the payload holds one.
      {"count after last pixel taken whole", 321, Cat({W(1), W(0x8007), W(0xC001), B({0, 1}), W(0x0201)}),
       {{320, 0, 7}, {0, 0, 1}, {1, 0, 2}}, {0, 0, 320, 0}},
      {"top bits 01 end the chunk", 320, Cat({W(2), W(1), B({0, 1}), W(0x0201), W(0x4001), B({0, 1}), W(0x0303)}),
       {{0, 0, 1}, {1, 0, 2}}, {0, 0, 1, 0}},
      {"clipped at the right edge", 320, Cat({W(1), W(1), B({255, 0x80}), W(0x0202)}), Span(255, 319, 0, 2),
       {255, 0, 510, 0}},
      {"lines below the surface", 320, Cat({W(1), W(0xFF38), W(1), B({0, 1}), W(0x0202)}), {}, {0, 199, 1, 200}},
      {"payload ends inside a packet", 320, Cat({W(1), W(2), B({0, 1}), W(0x0201), B({0, 2}), W(0x0303)}),
       {{0, 0, 1}, {1, 0, 2}}, {0, 0, 1, 0}},
  };
  for (const Case &c : cases) {
    Surface s(c.width, 200, 0xEE);
    // The rectangle is shared between calls and only grows, so without this a case would inherit
    // the previous one's bounds.
    s.ResetDirty();
    Flc_DoDeltaFcl(c.payload.data(), c.width, s.bi(), c.payload.data() + c.payload.size());
    ExpectPixels(s, c.width, 200, 0xEE, c.writes, c.name);
    EXPECT_EQ(Dirty(), c.dirty) << c.name;
  }
}
