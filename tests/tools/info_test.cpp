// SPDX-License-Identifier: MIT
// flictool info as a person sorting files sees it: the kind of each file,
// plain and --json, the header's ids, dates and aspect, the frames' own
// delays and the census of chunk types; and a 12-byte-header file through
// info, check and sums.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "flicwriter.h"
#include "read_file.h"
#include "run_process.h"

namespace {

using flicw::Bytes;
using nlohmann::json;

// A 4 x 2 file of one BLACK frame and a ring frame.
flicw::File Plain(uint16_t type, uint16_t depth) {
  flicw::File f;
  f.header.type = type;
  f.header.bits_a_pixel = depth;
  f.header.width = 4;
  f.header.height = 2;
  f.header.frames = 1;
  f.frames = {flicw::Frame({flicw::Black()}), flicw::Frame({})};
  return f;
}

// A sound chunk of no samples right after the header (an FLC's oframe1
// pointing past it).
Bytes WithSound(flicw::File f) {
  Bytes sound;
  flicw::Put32(sound, 0);
  flicw::Put16(sound, FLI_SOUND_TYPE);
  sound.resize(FLI_SOUND_HEAD_SIZE, 0);
  if (f.header.type == FLI_TYPE) f.frames.insert(f.frames.begin(), sound);
  else f.prefix = sound;
  return f.Build();
}

struct Outputs {
  ProcessResult plain, json;
};

Outputs Info(const Bytes &bytes) {
  flicw::TempFile file(bytes);
  return {RunProcess({FLICTOOL, "info", file.path()}), RunProcess({FLICTOOL, "info", "--json", file.path()})};
}

TEST(FlictoolInfo, NamesTheKind) {
  flicw::File shortHead = Plain(FLC_TYPE, 8);
  shortHead.shortHead = true;
  const struct Case {
    const char *what;
    Bytes bytes;
    std::string line;  // the plain "kind" line
    const char *kind;
    int depth;
    bool sound;
  } cases[] = {
      {"FLI", Plain(FLI_TYPE, 8).Build(), "kind FLI\n", "FLI", 8, false},
      {"FLC", Plain(FLC_TYPE, 8).Build(), "kind FLC\n", "FLC", 8, false},
      {"FLC of depth 16", Plain(FLC_TYPE, 16).Build(), "kind hi-colour, 15-bit\n", "hi-colour", 15, false},
      {"hi-colour 15", Plain(FLC_HICOLOR_TYPE, 15).Build(), "kind hi-colour, 15-bit\n", "hi-colour", 15, false},
      {"hi-colour 16", Plain(FLC_HICOLOR_TYPE, 16).Build(), "kind hi-colour, 16-bit\n", "hi-colour", 16, false},
      {"hi-colour 24", Plain(FLC_HICOLOR_TYPE, 24).Build(), "kind hi-colour, 24-bit\n", "hi-colour", 24, false},
      {"hi-colour of depth 0", Plain(FLC_HICOLOR_TYPE, 0).Build(), "kind FLC\n", "FLC", 8, false},
      {"hi-colour of depth 9", Plain(FLC_HICOLOR_TYPE, 9).Build(), "kind hi-colour, depth 9 (not played)\n",
       "hi-colour", 0, false},
      {"a game's 16-bit", Plain(FLC_HI15_TYPE, 16).Build(), "kind hi-colour, 15-bit\n", "hi-colour", 15, false},
      {"12-byte header", shortHead.Build(), "kind 12-byte header: frame 1 at offset 12, speed 5 (1/70 s)\n",
       "12-byte header", 8, false},
      {"sound FLC", WithSound(Plain(FLC_TYPE, 8)), "kind FLC, sound-carrying\n", "FLC", 8, true},
      {"sound FLI", WithSound(Plain(FLI_TYPE, 8)), "kind FLI, sound-carrying\n", "FLI", 8, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outputs r = Info(c.bytes);
    ASSERT_EQ(r.plain.exit_code, 0) << r.plain.err;
    EXPECT_NE(r.plain.out.find("\n" + c.line), std::string::npos) << r.plain.out;
    ASSERT_EQ(r.json.exit_code, 0) << r.json.err;
    const json j = json::parse(r.json.out);
    EXPECT_EQ(j["kind"], c.kind);
    EXPECT_EQ(j["depth"], c.depth);
    EXPECT_EQ(j["sound"], c.sound);
    EXPECT_EQ(j["first_frame"], std::string(c.kind) == "12-byte header" ? 12 : 128);
  }
}

// Ids, dates and aspect as stored; delays only where one is set; the census
// counts every chunk of every frame walked, its bytes cut at its frame's end.
TEST(FlictoolInfo, HeaderFieldsDelaysAndCensus) {
  flicw::Picture a(4, 2, 1), b(4, 2, 1);
  b.at(3, 1) = 2;
  flicw::File f = Plain(FLC_TYPE, 8);
  f.header.frames = 2;
  const Bytes pal = flicw::Color256({{0, {{1, 2, 3}}}});  // 6 + 2 + 2 + 3 bytes
  Bytes second = flicw::Frame({pal, flicw::DeltaFlc(a, b)});
  second[FLI_FRAME_AT_DELAY] = 0xF4, second[FLI_FRAME_AT_DELAY + 1] = 0x01;  // 500 ms
  Bytes cut = flicw::RawFrame(16 + 6 + 4, FLI_FRAME_TYPE, 1, flicw::RawChunk(40, FLI_COPY, Bytes(4, 1)));
  f.frames = {flicw::Frame({pal, flicw::ByteRun(a)}), second, cut};
  Bytes bytes = f.Build();
  const uint8_t stored[] = {0x11, 0x22, 0x33, 0x44};
  std::copy(stored, stored + 4, bytes.begin() + FLI_HEAD_AT_CREATED);
  bytes[FLI_HEAD_AT_CREATOR] = 0x41;
  bytes[FLI_HEAD_AT_UPDATED + 3] = 0x7F;
  bytes[FLI_HEAD_AT_UPDATER] = 0x42;
  bytes[FLI_HEAD_AT_ASPECTX] = 5, bytes[FLI_HEAD_AT_ASPECTY] = 6;
  const size_t run = flicw::ByteRun(a).size(), delta = flicw::DeltaFlc(a, b).size();

  const Outputs r = Info(bytes);
  ASSERT_EQ(r.plain.exit_code, 0) << r.plain.err;
  for (const std::string &line :
       std::vector<std::string>{"creator 0x00000041\nupdater 0x00000042\ncreated 0x44332211\nupdated 0x7f000000\naspect 5:6\n",
        "chunks 2 delay 500 ms: COLOR_256", "chunks COLOR_256(4) count 2 bytes 26\n",
        "chunks DELTA_FLC(7) count 1 bytes " + std::to_string(delta) + "\n",
        "chunks BYTE_RUN(15) count 1 bytes " + std::to_string(run) + "\n", "chunks FLI_COPY(16) count 1 bytes 10\n"})
    EXPECT_NE(r.plain.out.find(line), std::string::npos) << line << " in\n" << r.plain.out;
  ASSERT_EQ(r.json.exit_code, 0) << r.json.err;
  const json j = json::parse(r.json.out);
  EXPECT_EQ(j["creator"], 0x41);
  EXPECT_EQ(j["updater"], 0x42);
  EXPECT_EQ(j["created"], 0x44332211);
  EXPECT_EQ(j["updated"], 0x7F000000);
  EXPECT_EQ(j["aspect"], json::array({5, 6}));
  EXPECT_EQ(j["delays"], json::array({0, 500, 0}));
  EXPECT_EQ(j["frames_found"], 3);
  const json census = {{{"type", FLI_COLOR_256}, {"name", "COLOR_256"}, {"count", 2}, {"bytes", 26}},
                       {{"type", FLC_DELTA}, {"name", "DELTA_FLC"}, {"count", 1}, {"bytes", delta}},
                       {{"type", FLI_BYTE_RUN}, {"name", "BYTE_RUN"}, {"count", 1}, {"bytes", run}},
                       {{"type", FLI_COPY}, {"name", "FLI_COPY"}, {"count", 1}, {"bytes", 10}}};
  EXPECT_EQ(j["chunks"], census);

  const Outputs none = Info(Plain(FLI_TYPE, 8).Build());  // no frame sets a delay
  EXPECT_FALSE(json::parse(none.json.out).contains("delays"));
  EXPECT_EQ(none.plain.out.find(" delay "), std::string::npos);
}

TEST(FlictoolInfo, UsageAndRefusals) {
  flicw::File other = Plain(FLC_TYPE, 8);
  other.header.type = FLC_TYPE + 1;  // no file type
  flicw::TempFile file(other.Build());
  EXPECT_EQ(RunProcess({FLICTOOL, "info", "--json"}).exit_code, 2);
  EXPECT_EQ(RunProcess({FLICTOOL, "info", "--json", file.path(), file.path()}).exit_code, 2);
  const ProcessResult r = RunProcess({FLICTOOL, "info", "--json", file.path()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("not an FLI or FLC animation"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// A 12-byte-header file with COLOR_256 components of 0 to 63: check finds it
// sound, sums plays it with the components x4, and unpack and pack turn it
// into an FLI that plays the same.
TEST(ShortHeadFile, CheckedAndPlayed) {
  for (uint16_t type : {FLI_TYPE, FLC_TYPE}) {
    SCOPED_TRACE(type);
    flicw::Picture a(4, 2, 1), b(4, 2, 1);
    b.at(2, 1) = 0;
    flicw::File f;
    f.shortHead = true;
    f.header.type = type;
    f.header.width = 4;
    f.header.height = 2;
    f.header.frames = 2;
    f.frames = {flicw::Frame({flicw::Color256({{1, {{63, 1, 0}}}}), flicw::ByteRun(a)}),
                flicw::Frame({flicw::DeltaFlc(a, b)}), flicw::Frame({flicw::DeltaFlc(b, a)})};
    flicw::TempFile file(f.Build());
    const ProcessResult check = RunProcess({FLICTOOL, "check", file.path()});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find(": ok"), std::string::npos) << check.out;
    // Frame 1's sums match those of the same frame in a full FLI with COLOR_64.
    flicw::File full;
    full.header.width = 4;
    full.header.height = 2;
    full.header.frames = 2;
    full.frames = f.frames;
    full.frames[0] = flicw::Frame({flicw::Color64({{1, {{63, 1, 0}}}}), flicw::ByteRun(a)});
    flicw::TempFile fullFile(full.Build());
    const ProcessResult sums = RunProcess({FLICTOOL, "sums", file.path()});
    const ProcessResult want = RunProcess({FLICTOOL, "sums", fullFile.path()});
    ASSERT_EQ(sums.exit_code, 0) << sums.err;
    EXPECT_EQ(sums.out, want.out);
    EXPECT_EQ(std::count(sums.out.begin(), sums.out.end(), '\n'), 3);
    // unpack takes it as the FLI it plays as; pack makes that FLI of it.
    const std::string dir = file.path() + ".unpacked", packed = file.path() + ".fli";
    const ProcessResult unpack = RunProcess({FLICTOOL, "unpack", file.path(), dir});
    ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    EXPECT_EQ(unpack.err, "");
    const json j = json::parse(ReadFile(dir + "/flic.json"));
    EXPECT_EQ(j["type"], "FLI");
    EXPECT_EQ(j["speed"], 5);
    ASSERT_EQ(RunProcess({FLICTOOL, "pack", dir, packed}).exit_code, 0);
    // The same pictures and palettes (the dirty rectangles follow the chunks).
    auto pictures = [](const std::string &sums) {
      std::istringstream in(sums);
      std::string out, n, pic, pal, rest;
      while (in >> n >> pic >> pal && std::getline(in, rest)) out += n + " " + pic + " " + pal + "\n";
      return out;
    };
    EXPECT_EQ(pictures(RunProcess({FLICTOOL, "sums", packed}).out), pictures(want.out));
    std::filesystem::remove_all(dir);
    std::filesystem::remove(packed);
  }
}

}  // namespace
