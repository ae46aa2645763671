// SPDX-License-Identifier: MIT
// flictool check on hi-colour files: their chunks walked by pixel at each
// depth, damaged payloads and writes past the picture found, palettes noted
// as skipped, the ring frame compared pixel by pixel, a depth that does not
// play refused.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "check/check.h"
#include "flicwriter.h"

namespace {

using flicw::Bytes;
using Found = std::set<std::pair<std::string, uint32_t>>;  // (kind, frame)

constexpr uint16_t kW = 5, kH = 3;

Bytes Pixels(int n, int b, uint8_t first) {
  Bytes out;
  for (int i = 0; i < n * b; ++i) out.push_back(uint8_t(first + i));
  return out;
}

// DTA_BRUN of lines that each hold one run of the line's pixel.
Bytes Brun(int b) {
  Bytes out;
  for (int y = 0; y < kH; ++y) {
    out.insert(out.end(), {0, kW});
    flicw::Append(out, Pixels(1, b, uint8_t(10 * y + 1)));
  }
  return out;
}

// Changes pixel (1, 1), and with `back` puts it back as frame 1 had it.
Bytes Lc(int b, bool back) {
  Bytes out = {1, 0, 0xFF, 0xFF, 1, 0, 1, 1};
  flicw::Append(out, back ? Pixels(1, b, 11) : Pixels(1, b, 99));
  return out;
}

struct Case {
  const char *name;
  uint16_t bits;
  std::vector<Bytes> frames;  // the ring frame last
  Found found;
  std::string note;  // a note the report holds, if any
};

Bytes File(uint16_t bits, const std::vector<Bytes> &frames, uint16_t type = FLC_HICOLOR_TYPE) {
  flicw::File f;
  f.header.type = type;
  f.header.bits_a_pixel = bits;
  f.header.width = kW;
  f.header.height = kH;
  f.header.frames = uint16_t(frames.size() - 1);
  f.frames = frames;
  return f.Build();
}

}  // namespace

TEST(CheckHiColour, WalksTheChunksByPixel) {
  std::vector<Case> cases;
  for (uint16_t bits : {15, 16, 24}) {
    const int b = bits == 24 ? 3 : 2;
    const Bytes brun = flicw::Chunk(DTA_BRUN, Brun(b));
    const Bytes copy = flicw::Chunk(DTA_COPY, Pixels((kW + 1) * kH, b, 1));
    using flicw::Frame;
    cases.push_back({"well formed", bits,
                     {Frame({brun}), Frame({flicw::Chunk(DTA_LC, Lc(b, false))}),
                      Frame({flicw::Chunk(FLC_DELTA, Lc(b, true))})},
                     {}, ""});
    cases.push_back({"a full COPY, its last line without the extra pixel", bits,
                     {Frame({flicw::Chunk(FLI_COPY, Pixels((kW + 1) * kH - 1, b, 1))}), Frame({copy})}, {}, ""});
    cases.push_back({"a palette chunk is skipped", bits,
                     {Frame({flicw::Color256({{0, {{1, 2, 3}}}}), brun}), Frame({})}, {},
                     "chunk type 4 is skipped by the player"});
    Bytes cut = Brun(b);
    cut.pop_back();
    cases.push_back({"DTA_BRUN cut inside a run; the ring frame draws the line it lost", bits,
                     {Frame({flicw::Chunk(DTA_BRUN, cut)}), Frame({brun})}, {{"chunk_data", 1}, {"ring_frame", 2}},
                     ""});
    cases.push_back({"DTA_COPY short of its lines", bits,
                     {Frame({flicw::Chunk(DTA_COPY, Pixels((kW + 1) * kH - 2, b, 1))}), Frame({})},
                     {{"chunk_data", 1}}, ""});
    Bytes past = {1, 0, 1, 0, 4, 0xFE};  // line 0, from column 4 two pixels: one past the width
    flicw::Append(past, Pixels(1, b, 7));
    cases.push_back({"DTA_LC run past the width", bits, {Frame({brun}), Frame({flicw::Chunk(DTA_LC, past)})},
                     {{"outside_picture", 2}, {"ring_frame", 2}}, ""});
    Bytes byterun;  // a line of more bytes than width x bytes a pixel
    for (int y = 0; y < kH; ++y) byterun.insert(byterun.end(), {0, uint8_t(kW * b + 1), 5});
    cases.push_back({"BYTE_RUN run past the line's bytes", bits,
                     {Frame({flicw::Chunk(FLI_BYTE_RUN, byterun)}), Frame({})}, {{"outside_picture", 1}}, ""});
    cases.push_back({"the ring frame leaves one pixel changed", bits,
                     {Frame({brun}), Frame({flicw::Chunk(DTA_LC, Lc(b, false))}), Frame({})},
                     {{"ring_frame", 3}}, ""});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(c.bits));
    flicw::TempFile t(File(c.bits, c.frames));
    const CheckReport r = CheckFile(t.path());
    Found found;
    for (const CheckProblem &p : r.problems) found.insert({p.kind, p.frame});
    EXPECT_EQ(found, c.found) << ReportLine(r);
    if (!c.note.empty()) {
      bool noted = false;
      for (const std::string &n : r.notes) noted = noted || n.find(c.note) != std::string::npos;
      EXPECT_TRUE(noted) << ReportLine(r);
    }
    if (c.found.count({"ring_frame", 3})) {
      EXPECT_NE(ReportLine(r).find("1 pixels differ from frame 1's, the first at column 1, line 1"),
                std::string::npos)
          << ReportLine(r);
    }
  }
}

TEST(CheckHiColour, DepthsThatDoNotPlayAreNoAnimation) {
  struct Case {
    uint16_t type, bits;
    bool refused;
    int depth;  // what the JSON report gives
  } cases[] = {{FLC_HICOLOR_TYPE, 9, true, 0},  {FLC_HICOLOR_TYPE, 32, true, 0}, {FLC_HI15_TYPE, 24, true, 0},
               {FLC_HICOLOR_TYPE, 0, false, 8}, {FLC_HI15_TYPE, 16, false, 15},  {FLC_HICOLOR_TYPE, 24, false, 24},
               {FLC_TYPE, 16, false, 15}};
  for (const Case &c : cases) {
    flicw::TempFile t(File(c.bits, {flicw::Frame({}), flicw::Frame({})}, c.type));
    const CheckReport r = CheckFile(t.path());
    const bool refused = r.problems.size() == 1 && std::string(r.problems[0].kind) == "not_animation";
    EXPECT_EQ(refused, c.refused) << c.type << "/" << c.bits << ": " << ReportLine(r);
    const auto depth = ReportJson(r).at("depth");
    if (c.depth == 0) EXPECT_TRUE(depth.is_null()) << depth.dump();
    else EXPECT_EQ(depth, c.depth);
  }
}
