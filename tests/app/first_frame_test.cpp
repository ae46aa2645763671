// SPDX-License-Identifier: MIT
// Going back to the first frame (Home, and Left past the first) shows the
// picture the decoder reads first, also in an FLC file whose oframe1 cannot
// be sought: opening then reads on from the header's end, and so must the
// way back.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "flic/decode/fli.h"
#include "host/base/kernel.h"
#include "host/testing.h"
#include "probe.h"

using probe::Live;
using probe::Script;

namespace {

constexpr int kW = 64, kH = 40, kN = 30;

// 30 frames over a grey ground, frame k drawing a bar of colour k at row k,
// so that every picture differs; as an FLC with the given oframe1.
fixture::Bytes Bars(int32_t oframe1) {
  std::vector<fixture::Frame> frames;
  frames.push_back({fixture::Palette(fixture::KColour), fixture::Fill(kW, kH, 200),
                    fixture::Block(0, 1, kW, 1, 1)});
  for (int k = 2; k <= kN; k++) frames.push_back({fixture::Block(k, k, kW - 2 * k, 1, uint8_t(k))});
  frames.push_back(frames[0]);  // the ring frame
  fixture::Bytes b = fixture::Fli(kW, kH, kN, frames);
  b[4] = 0x12, b[5] = 0xAF;
  std::memcpy(&b[80], &oframe1, 4);
  return b;
}

// The client pixels of frames 1 to kN as the decoder reads them from the
// file in order.
std::vector<std::vector<uint32_t>> DecoderPictures(const std::string &file) {
  std::vector<std::vector<uint32_t>> pictures;
  Fli_fptr f = Fli_open(file.c_str());
  if (f == nullptr) return pictures;
  const int stride = eight(kW);
  std::vector<BYTE> block(1064 + size_t(stride) * kH);
  const int32_t header[3] = {40, stride, kH};  // the surface's size, as the player sets it
  std::memcpy(block.data(), header, sizeof header);
  for (int k = 1; k <= kN; k++) {
    Fli_read_next_frame(f, block.data());
    std::vector<uint32_t> px(kW * kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        const BYTE *e = &block[40 + 4 * block[1064 + size_t(kH - 1 - y) * stride + x]];
        px[y * kW + x] = uint32_t(e[2]) << 16 | e[1] << 8 | e[0];
      }
    pictures.push_back(px);
  }
  Fli_close(f);
  return pictures;
}

TEST(FirstFrame, HomeAndLeftGoWhereOpeningWent) {
  const struct {
    const char *name;
    int32_t oframe1;
  } cases[] = {
      {"oframe1 after the header", 128},
      {"oframe1 of -1", -1},
      {"oframe1 far below 0", INT32_MIN},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, fixture::InChild([&] {
      std::string file = fixture::WriteTemp("bars.flc", Bars(c.oframe1));
      std::vector<std::vector<uint32_t>> decoded = DecoderPictures(file);
      ASSERT_EQ(decoded.size(), size_t(kN));
      ASSERT_NE(decoded[0], decoded[1]);
      Script s;
      auto expect = [&s, &decoded](int k) {
        s.Call([k, &decoded](const Live &live) {
          EXPECT_TRUE(live.main.pixels == decoded[k - 1]) << "not frame " << k;
          EXPECT_EQ(live.main.title, "Kavrel [bars.flc] - frame " + std::to_string(k) + " of 30, paused");
        });
      };
      // Play, pause, Home; then a step on, and back past the first to the last.
      s.AfterTicks(5).Key(VK_SPACE);
      expect(6);
      s.Key(VK_HOME);
      expect(1);
      s.Key(VK_RIGHT);
      expect(2);
      s.Key(VK_LEFT);
      expect(1);
      s.Key(VK_LEFT);
      expect(30);
      s.Close();
      probe::Run r = probe::Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

}  // namespace
