// SPDX-License-Identifier: MIT
// flictool unpack and pack from outside: pack(unpack(F)) plays what F plays,
// frame for frame with the ring frame, and no larger; a second round trip
// gives the same bytes; bad folders are refused with one line and no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "pack_support.h"
#include "samples.h"

namespace {

using namespace packtest;

// Every file of a folder, by name.
std::map<std::string, std::string> Contents(const std::string &dir) {
  std::map<std::string, std::string> m;
  // The map sorts by leaf name, so two folders compare equal whatever order directory_iterator
  // lists them in.
  for (const auto &e : fs::directory_iterator(dir)) m[e.path().filename().string()] = ReadFile(e.path().string());
  return m;
}

// flic.json without its "size" line: the header's size is the file's, and
// the packed file is another size.
std::string WithoutSize(std::string json) {
  // Matching from the line break and the two-space indent keeps a "size" nested deeper from being
  // taken. The erase runs from that break up to the next one, which stays, so the lines around it
  // remain separate.
  size_t at = json.find("\n  \"size\":");
  if (at != std::string::npos) json.erase(at, json.find('\n', at + 1) - at);
  return json;
}

// The type flic.json gives, as the output's extension.
std::string Extension(const std::string &dir) {
  // Text that is missing or spelled otherwise falls through to .flc.
  return ReadFile(dir + "/flic.json").find("\"type\": \"FLI\"") != std::string::npos ? ".fli" : ".flc";
}

// unpack, pack, and again: returns the packed size.
uintmax_t ExpectRoundTrip(const std::string &file, const OutDir &out) {
  // The folder names are fixed, and unpack refuses a folder that already has frames, so each call
  // needs an OutDir of its own. The u1 folder is left behind for the caller to look into.
  const std::string u1 = out / "u1", u2 = out / "u2";
  ProcessResult r = Tool({"unpack", file, u1});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string packed = out / ("packed" + Extension(u1)), again = out / ("again" + Extension(u1));
  r = Tool({"pack", u1, packed});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(PicturesAndPalettes(packed), PicturesAndPalettes(file));
  // A sound file packs into a sound file: no packet outside the picture, no
  // chunk past its frame, the ring frame back to frame 1.
  if (Tool({"check", file}).exit_code == 0) {
    EXPECT_EQ(Tool({"check", packed}).out, packed + ": ok\n");
  }
  r = Tool({"unpack", packed, u2});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto a = Contents(u1), b = Contents(u2);
  // flic.json is compared by itself with its size taken out, then dropped from both maps, so that
  // the comparison below is about the PNGs alone.
  EXPECT_EQ(WithoutSize(a["flic.json"]), WithoutSize(b["flic.json"]));
  a.erase("flic.json"), b.erase("flic.json");
  EXPECT_EQ(a.size(), b.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing the raw PNG bytes; the count above
  // already tells of a missing or extra file.
  EXPECT_TRUE(a == b) << "the PNGs differ";
  r = Tool({"pack", u2, again});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // u2 may differ from u1 in the "size" line alone, so the same bytes here show that pack's output
  // does not depend on that line.
  EXPECT_TRUE(ReadFile(packed) == ReadFile(again)) << "the second round trip gives other bytes";
  return fs::file_size(packed);
}

// The name becomes part of the gtest name, so it must be unique and hold just letters, digits and
// underscores. The ring.png check also compares it.
struct Fixture {
  const char *name;
  flicw::Bytes bytes;
};

// Tests below pick entries by position: 1 is odd_width_FLC and 2 is new_palette_every_frame. Add
// new fixtures after these, or change those indexes too. The list is built anew on each call, so
// equal calls must give equal lists.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> out;
  for (uint16_t type : {flicw::kFli, flicw::kFlc}) {
    auto pics = Wandering(13, 7, 9, 5, type);
    Palette pal = RandomPalette(7);
    // Clearing the low two bits leaves multiples of 4, which COLOR_64's 6-bit components can hold:
    // 255 becomes 252. Without it the FLI fixture could not keep its palette exactly.
    for (auto &c : pal) c = {uint8_t(c.r & 0xFC), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xFC)};
    out.push_back({type == flicw::kFli ? "odd_width_FLI" : "odd_width_FLC",
                   flicw::Encode(type, pics, std::vector<Palette>(pics.size(), pal)).Build()});
  }
  {
    Picture all(16, 16);
    // Each index from 0 to 255 appears once, so the picture uses the whole palette.
    for (int i = 0; i < 256; ++i) all.pixels[i] = uint8_t(i);
    std::vector<Picture> pics;
    std::vector<Palette> pals;
    for (int n = 0; n < 4; ++n) {
      Picture p = all;
      // Each frame starts from the full picture again, so the changes do not add up. The pixel at
      // (n, n) held 17 * n: frame 2 loses index 17, frame 3 index 34, while the first frame stays
      // as it was.
      p.at(n, n) = 0;
      pics.push_back(p);
      pals.push_back(RandomPalette(100 + n));
    }
    out.push_back({"new_palette_every_frame", flicw::Encode(flicw::kFlc, pics, pals).Build()});
  }
  {
    Palette pal = RandomPalette(3);
    for (auto &c : pal) c = {uint8_t(c.r & 0xFC), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xFC)};
    auto pics = Wandering(9, 6, 3, 4, 11);
    flicw::File f;
    f.header.type = flicw::kFli;
    f.header.width = 9;
    f.header.height = 6;
    // The order matters: the delta in frame 3 is made against pics[0], which is still on screen
    // because frame 2 draws nothing. After the BLACK in frame 5, frame 6 brings a whole picture
    // and needs nothing from before.
    f.frames = {flicw::Frame({flicw::Color64All(pal), flicw::ByteRun(pics[0])}),
                flicw::Frame({}),
                flicw::Frame({flicw::DeltaFli(pics[0], pics[1])}),
                flicw::Frame({}),
                flicw::Frame({flicw::Black()}),
                flicw::Frame({flicw::ByteRun(pics[2])}),
                flicw::Frame({flicw::Black()})};
    // The header counts all seven frames, the last BLACK included, so this file has no ring frame.
    f.header.frames = uint16_t(f.frames.size());
    out.push_back({"empty_and_BLACK_frames", f.Build()});
    // Frame 1 carries its own palette and a whole picture, so it can stand alone. The header's
    // count has to be lowered with it.
    f.frames.resize(1);
    f.header.frames = 1;
    out.push_back({"one_frame", f.Build()});
  }
  {
    // Chunks the decoder skips, before and after the picture, and an FLC
    // prefix area (a 0xF100 chunk) between the header and frame 1.
    auto pics = Wandering(21, 11, 4, 9, 5);
    Palette pal = RandomPalette(9);
    flicw::File f = flicw::Encode(flicw::kFlc, pics, std::vector<Palette>(pics.size(), pal));
    f.header.speed = 40;
    // Replacing the frame drops what Encode put there, so the palette and the whole picture are
    // given again after the skipped chunk.
    f.frames[0] = flicw::Frame({flicw::Chunk(flicw::kPostageStamp, {1, 2, 3, 4, 5}), flicw::Color256All(pal),
                                flicw::ByteRun(pics[0])});
    // The delta goes from pics[1], the picture frame 2 leaves on screen, to pics[2]; the chunk of
    // type 5 follows it.
    f.frames[2] = flicw::Frame({flicw::DeltaFlc(pics[1], pics[2]), flicw::Chunk(5, {9, 9})});
    out.push_back({"skipped_chunks", f.Build()});
    // The chunk's size field counts the whole chunk, least significant byte first: 4 bytes of
    // size, 2 of type and 4 of data make 10.
    f.prefix = flicw::Concat({{10, 0, 0, 0}, {0x00, 0xF1}, {0, 0, 7, 7}});
    out.push_back({"FLC_prefix", f.Build()});
  }
  {
    // A ring frame that does not bring frame 1 back: unpack keeps it as ring.png.
    auto pics = Wandering(12, 6, 3, 6, 17);
    flicw::File f = flicw::Encode(flicw::kFlc, pics, std::vector<Palette>(pics.size(), RandomPalette(2)));
    f.frames.back() = flicw::Frame({flicw::Black()});
    out.push_back({"ring_frame_of_its_own", f.Build()});
  }
  out.push_back({"repeated_frames", RepeatedFrames()});  // unpack writes five PNGs of nine
  return out;
}

// The parameter is an index into Fixtures().
class WriterFixtures : public testing::TestWithParam<size_t> {};

TEST_P(WriterFixtures, RoundTripIsExactAndNoLarger) {
  const Fixture f = Fixtures()[GetParam()];
  OutDir out;
  flicw::TempFile file(f.bytes);
  // Bytes 4 and 5 of the header hold the type, low byte first, so 0x11 then 0xAF is 0xAF11, an
  // FLI.
  const std::string path = out / (std::string(f.name) + (f.bytes[5] == 0xAF && f.bytes[4] == 0x11 ? ".fli" : ".flc"));
  fs::copy_file(file.path(), path);
  EXPECT_LE(ExpectRoundTrip(path, out), f.bytes.size());
  // This looks into the u1 folder that ExpectRoundTrip has just filled, so it must come after that
  // call.
  EXPECT_EQ(fs::exists(out / "u1/ring.png"), std::string(f.name) == "ring_frame_of_its_own");
}

// Range leaves out its end, so the last index is size() - 1.
INSTANTIATE_TEST_SUITE_P(Pack, WriterFixtures, testing::Range(size_t(0), Fixtures().size()),
                         [](const testing::TestParamInfo<size_t> &i) { return std::string(Fixtures()[i.param].name); });

TEST(PackDemo, DemoAnimationsRoundTrip) {
  for (const char *leaf : {"demo.fli", "demo.flc"}) {
    SCOPED_TRACE(leaf);
    // A new folder on each pass, since both files would otherwise unpack into the same u1.
    OutDir out;
    ExpectRoundTrip(std::string(KAVREL_BUILD_DIR) + "/" + leaf, out);
  }
}

// The originals were written by their own encoders; ours must be smaller.
class PackSamples : public testing::TestWithParam<std::string> {};

TEST_P(PackSamples, RoundTripIsExact) {
  if (GetParam() == samples::kNone) GTEST_SKIP() << samples::Missing();
  // With position 0, rfind can match at the very start alone, which makes this a test for the
  // prefix.
  const bool bench = GetParam().rfind("bench/", 0) == 0;
  if (bench) SKIP_WITHOUT_SAMPLES("bench");
  const std::string file = samples::kShared + "/" + GetParam();
  OutDir out;
  const uintmax_t packed = ExpectRoundTrip(file, out);
  // The hopper files need to come back exactly but are not held to a smaller size; the others must
  // shrink, and an equal size fails.
  if (GetParam().find("hopper") == std::string::npos) {
    EXPECT_LT(packed, fs::file_size(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Pack, PackSamples,
                         testing::ValuesIn(samples::OrNone({"samples/a.fli", "samples/2422.flc", "samples/hopper.fli",
                                                            "samples/hopper_palette_chunk_second.fli",
                                                            "bench/fli320.fli", "bench/flc640.flc"})),
                         [](const testing::TestParamInfo<std::string> &i) { return samples::TestName(i.param); });

// An unpacked fixture to spoil: 13 x 7, nine frames.
std::string Unpacked(const OutDir &out, const char *leaf = "u") {
  // The spoiling cases search for this fixture's exact values in flic.json, such as "speed": 5 and
  // "frames": 9, so a change to fixture 1 must be carried over to them.
  flicw::TempFile file(Fixtures()[1].bytes);
  ProcessResult r = Tool({"unpack", file.path(), out / leaf});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return out / leaf;
}

// A PNG that declares its size and has no pixels: a reader that allocates
// before it checks the size takes 1 GiB for it.
std::string PngHeaderOnly(uint32_t w, uint32_t h) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // A PNG chunk is its length, type, data and CRC, with numbers most significant byte first. The
  // CRC covers type and data but not the length, so those two are joined first.
  auto chunk = [&](const char *type, const std::string &data) {
    std::string c(type, 4);
    c += data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(c.data()), uInt(c.size()));
    for (uint32_t v : {uint32_t(data.size())}) png += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    png += c;
    png += {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
  };
  // After the sides come bit depth 8 and colour type 3, an indexed picture at one byte a pixel:
  // 32760 x 32767 would take 1,073,446,920 bytes.
  std::string ihdr = {char(w >> 24), char(w >> 16), char(w >> 8), char(w), char(h >> 24), char(h >> 16),
                      char(h >> 8), char(h), 8, 3, 0, 0, 0};
  chunk("IHDR", ihdr);
  // An indexed PNG must have a palette before its IDAT; one black entry is enough.
  chunk("PLTE", std::string(3, '\0'));
  chunk("IDAT", "");
  chunk("IEND", "");
  return png;
}

// Changes the first match alone, so "delay": 0 spoils the first entry that has it. A text that is
// not found fails the test, rather than leaving the folder unspoiled unnoticed.
void Replace(const std::string &path, const std::string &from, const std::string &to) {
  std::string s = ReadFile(path);
  size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  WriteAll(path, s.replace(at, from.size(), to));
}

TEST(PackBadInput, OneLineNamingFileAndFieldNoOutput) {
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas below cannot capture; what they need comes through
    // dir.
    void (*spoil)(const std::string &dir);
    const char *file, *field;
  } cases[] = {
      {"missing frame", [](const std::string &d) { fs::remove(d + "/frame-0004.png"); }, "frame-0004.png", "missing"},
      {"missing last frame", [](const std::string &d) { fs::remove(d + "/frame-0009.png"); }, "frame-0009.png", "missing"},
      {"different size",
       [](const std::string &d) { WriteRgbPng(d + "/frame-0003.png", 13, 8, std::vector<uint8_t>(13 * 8 * 3)); },
       "frame-0003.png", "height"},
      {"not a picture", [](const std::string &d) { WriteAll(d + "/frame-0002.png", "GIF89a, not a PNG"); },
       "frame-0002.png", "not a PNG"},
      {"cut PNG", [](const std::string &d) { fs::resize_file(d + "/frame-0002.png", 60); }, "frame-0002.png", "not a PNG"},
      {"speed of wrong type", [](const std::string &d) { Replace(d + "/flic.json", "\"speed\": 5", "\"speed\": \"5\""); },
       "flic.json", "\"speed\""},
      {"ring_frame of wrong type",
       [](const std::string &d) { Replace(d + "/flic.json", "\"ring_frame\": true", "\"ring_frame\": 1"); }, "flic.json",
       "\"ring_frame\""},
      {"delay of wrong type", [](const std::string &d) { Replace(d + "/flic.json", "\"delay\": 0", "\"delay\": [0]"); },
       "flic.json", "\"delay\""},
      {"reserved bytes not hex",
       [](const std::string &d) { Replace(d + "/flic.json", "\"reserved1\": \"0000\"", "\"reserved1\": \"zz\""); },
       "flic.json", "\"reserved1\""},
      {"not JSON", [](const std::string &d) { WriteAll(d + "/flic.json", "{\"type\": "); }, "flic.json", "JSON"},
      {"width the format cannot hold",
       [](const std::string &d) { Replace(d + "/flic.json", "\"width\": 13", "\"width\": 40000"); }, "flic.json",
       "\"width\""},
      {"PNG wider than the format holds",
       [](const std::string &d) {
         // flic.json goes too, so the size can come from nothing but the PNG. 32761 is one more
         // than the width used in the next case, which gets past the side limits.
         for (const auto &e : fs::directory_iterator(d)) fs::remove(e.path());
         WriteRgbPng(d + "/frame-0001.png", 32761, 1, std::vector<uint8_t>(32761 * 3));
       },
       "frame-0001.png", "width"},
      {"PNG larger than the frame surface",
       [](const std::string &d) {
         for (const auto &e : fs::directory_iterator(d)) fs::remove(e.path());
         // Both sides fit the format here, so the refusal has to come from the area, about 16
         // times the 64 MiB allowed.
         WriteAll(d + "/frame-0001.png", PngHeaderOnly(32760, 32767));
       },
       "frame-0001.png", "64 MiB"},
      {"frames count beyond the folder",
       [](const std::string &d) { Replace(d + "/flic.json", "\"frames\": 9", "\"frames\": 10"); }, "frame-0010.png",
       "missing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OutDir out;
    const std::string dir = Unpacked(out);
    c.spoil(dir);
    ProcessResult r = Tool({"pack", dir, out / "x.flc"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.field), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "x.flc"));
    // No entry with .part in its path may stay beside OUT either. This looks at the top level of
    // out, not inside the unpacked folder.
    for (const auto &e : fs::directory_iterator(out.path)) EXPECT_EQ(e.path().string().find(".part"), std::string::npos);
  }
}

// OUT naming a file the folder is read from, directly or through a link, is
// refused before anything is written: the source stays whole.
TEST(PackBadInput, OutputIsOneOfTheFolderFiles) {
  OutDir out;
  const std::string dir = Unpacked(out);
  // The link has another name and lies outside the folder, so comparing paths as text would not
  // find that it leads to flic.json.
  fs::create_symlink(dir + "/flic.json", out / "link.flc");
  for (const std::string &target : {dir + "/frame-0001.png", dir + "/flic.json", out / "link.flc"}) {
    SCOPED_TRACE(target);
    const std::string png = ReadFile(dir + "/frame-0001.png"), json = ReadFile(dir + "/flic.json");
    ProcessResult r = Tool({"pack", dir, target});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("the output is the input file"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir + "/frame-0001.png"), png);
    EXPECT_EQ(ReadFile(dir + "/flic.json"), json);
  }
  EXPECT_EQ(Tool({"pack", dir, out / "packed.flc"}).exit_code, 0);  // the folder still packs
}

// A colour COLOR_64 cannot hold names the frame and the entry.
TEST(PackBadInput, FliColourNotAMultipleOfFour) {
  OutDir out;
  flicw::TempFile file(Fixtures()[2].bytes);  // FLC, random palettes
  ASSERT_EQ(Tool({"unpack", file.path(), out / "u"}).exit_code, 0);
  // No --fli is given and flic.json says FLC, so the .fli ending of OUT is what asks for the
  // conversion.
  ProcessResult r = Tool({"pack", out / "u", out / "x.fli"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("frame 1: colour entry"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "x.fli"));
}

// FLC to FLI: the same pictures and palettes, COLOR_64, the speed in 1/70 s.
TEST(PackConvert, FlcFolderToFli) {
  OutDir out;
  auto pics = Wandering(13, 7, 5, 5, 3);
  Palette pal = RandomPalette(7);
  // Without this the conversion would be refused, as in the test above.
  for (auto &c : pal) c = {uint8_t(c.r & 0xFC), uint8_t(c.g & 0xFC), uint8_t(c.b & 0xFC)};
  flicw::File f = flicw::Encode(flicw::kFlc, pics, std::vector<Palette>(pics.size(), pal));
  // FLC counts in milliseconds and FLI in 1/70 s: 100 * 70 / 1000 is 7, the speed looked for
  // below.
  f.header.speed = 100;
  flicw::TempFile file(f.Build());
  ASSERT_EQ(Tool({"unpack", file.path(), out / "u"}).exit_code, 0);
  ProcessResult r = Tool({"pack", out / "u", out / "x.fli"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(PicturesAndPalettes(out / "x.fli"), PicturesAndPalettes(file.path()));
  ASSERT_EQ(Tool({"unpack", out / "x.fli", out / "v"}).exit_code, 0);
  const std::string json = ReadFile(out / "v/flic.json");
  EXPECT_NE(json.find("\"type\": \"FLI\""), std::string::npos);
  // The comma closes the number, so a speed of 70 would not match.
  EXPECT_NE(json.find("\"speed\": 7,"), std::string::npos) << json;  // 100 ms
  EXPECT_NE(json.find("\"palette_chunk\": \"COLOR_64\""), std::string::npos);
}

TEST(Unpack, RefusesAFolderWithFramesAndTellsOfDamage) {
  OutDir out;
  const std::string dir = Unpacked(out);
  flicw::TempFile file(Fixtures()[1].bytes);
  ProcessResult r = Tool({"unpack", file.path(), dir});
  // Status 1 here, where the refusals of pack above give 2.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("already"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // Cut in frame 5: frames 1 to 4 as they were, the rest as the decoder plays them.
  flicw::Bytes cut = Fixtures()[1].bytes;
  // The header is kept and still promises nine frames, while the last third of the bytes is gone.
  cut.resize(cut.size() * 2 / 3);
  flicw::TempFile damaged(cut);
  r = Tool({"unpack", damaged.path(), out / "d"});
  // Damage is told on standard error but does not fail the run: what could be decoded is still
  // unpacked.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("damaged at frame"), std::string::npos) << r.err;
  // Frames past the cut are empty: frame 9 repeats the last picture the file has.
  const std::string json = ReadFile(out / "d/flic.json");
  EXPECT_FALSE(fs::exists(out / "d/frame-0009.png"));
  // The search starts at the last "delay", which lies in the last frame's entry, so a "same_as" of
  // an earlier frame cannot satisfy it. It relies on "delay" being written before "same_as".
  EXPECT_NE(json.find("\"same_as\"", json.rfind("\"delay\"")), std::string::npos) << json;
  const std::string packed = out / "d.flc";
  ASSERT_EQ(Tool({"pack", out / "d", packed}).exit_code, 0);
  // The measure is the damaged file as the decoder plays it, not the whole fixture.
  EXPECT_EQ(PicturesAndPalettes(packed), PicturesAndPalettes(damaged.path()));
}

}  // namespace
