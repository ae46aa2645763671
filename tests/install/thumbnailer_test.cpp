// SPDX-License-Identifier: MIT
// The installed thumbnailer, run as a file manager runs it: by the command
// line of its installed entry. Its thumbnails are the decoder's first frame
// scaled; damaged, huge and foreign files end fast and small, and where no
// thumbnail is made there is no output file; it opens no other file and no
// socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "flic/decode/fli.h"
#include "hicolour_file.h"
#include "install_command.h"
#include "read_file.h"
#include "samples.h"

extern char **environ;
namespace fs = std::filesystem;

namespace {

struct Ran {
  int status = -1;  // exit status, or 128 + signal
  double seconds = 0;
  long peakKb = 0;  // peak resident set size
};

// Runs argv with standard output and error to `log`, measuring wall time and
// peak RSS; killed after 30 s.
Ran Measured(const std::vector<std::string> &argv, const fs::path &log) {
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  Ran r;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) kill(pid, SIGKILL);
    usleep(2000);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // r, g, b
};

bool ReadPng(const fs::path &path, Rgb *out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = int(image.width);
  out->height = int(image.height);
  out->px.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->px.data(), 0, nullptr) != 0;
}

// The first frame as the decoder reads it, in colour.
Rgb DecoderFirstFrame(const std::string &file) {
  Rgb pic;
  Fli_fptr f = Fli_open(file.c_str());
  if (f == nullptr) return pic;
  pic.width = f->file_header.width;
  pic.height = f->file_header.height;
  const int stride = eight(uint16_t(pic.width));
  std::vector<BYTE> block(1064 + size_t(stride) * pic.height);
  const int32_t header[3] = {40, stride, pic.height};
  std::memcpy(block.data(), header, sizeof header);
  Fli_read_next_frame(f, block.data());
  Fli_close(f);
  for (int y = 0; y < pic.height; y++)
    for (int x = 0; x < pic.width; x++) {
      const BYTE *e = &block[40 + 4 * block[1064 + size_t(pic.height - 1 - y) * stride + x]];
      pic.px.insert(pic.px.end(), {e[2], e[1], e[0]});
    }
  return pic;
}

class Thumbnailer : public InstallSuite {
 protected:
  static void SetUpTestSuite() {
    InstallFresh("kavrel-thumbnailer");
    // The entry's command line, split at blanks (the prefix has none).
    std::istringstream entry(ReadFile(prefix_ / "share/thumbnailers/kavrel.thumbnailer"));
    for (std::string line; std::getline(entry, line);) {
      if (line.rfind("Exec=", 0) == 0) {
        std::istringstream words(line.substr(5));
        for (std::string w; words >> w;) exec_.push_back(w);
      }
      if (line.rfind("MimeType=", 0) == 0) mime_ = line.substr(9);
      if (line.rfind("TryExec=", 0) == 0) tryExec_ = line.substr(8);
    }
  }
  // The entry's command with %s, %i and %o given, run under `wrapper`.
  static Ran Thumbnail(int size, const std::string &in, const fs::path &out,
                       std::vector<std::string> wrapper = {}) {
    for (const auto &w : exec_)
      wrapper.push_back(w == "%s" ? std::to_string(size) : w == "%i" ? in : w == "%o" ? out.string() : w);
    return Measured(wrapper, root_ / "run.log");
  }

  static inline std::vector<std::string> exec_;
  static inline std::string mime_, tryExec_;
};

TEST_F(Thumbnailer, EntryRunsTheInstalledProgramForTheInstalledTypes) {
  const std::string program = (prefix_ / "bin/kavrel-thumbnailer").string();
  EXPECT_EQ(exec_, (std::vector<std::string>{program, "-s", "%s", "%i", "%o"}));
  EXPECT_EQ(tryExec_, program);
  EXPECT_EQ(access(program.c_str(), X_OK), 0);

  // Every type and alias the MIME package defines, and no other.
  std::string xml = ReadFile(prefix_ / "share/mime/packages/kavrel.xml");
  std::set<std::string> defined, named;
  for (const std::string tag : {"<mime-type type=\"", "<alias type=\""})
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
      size_t from = at + tag.size();
      defined.insert(xml.substr(from, xml.find('"', from) - from));
    }
  std::istringstream types(mime_);
  for (std::string t; std::getline(types, t, ';');) named.insert(t);
  EXPECT_FALSE(defined.empty());
  EXPECT_EQ(named, defined) << mime_;
}

// Each file's thumbnail at a few sizes: the expected size says how the
// picture's pixel shape and the fit come out; the pixels are the decoder's
// first frame, each taken from under the thumbnail pixel's centre.
// A copy of a demo animation as an FLC (its first frame at 128) whose header
// says aspectx:aspecty.
std::string WithAspect(const fs::path &dir, const std::string &demo, uint16_t ax, uint16_t ay) {
  std::string b = ReadFile(KAVREL_BUILD_DIR "/" + demo);
  const uint16_t flc = 0xAF12;
  const int32_t oframe1 = 128;
  std::memcpy(&b[4], &flc, 2);
  std::memcpy(&b[38], &ax, 2);
  std::memcpy(&b[40], &ay, 2);
  std::memcpy(&b[80], &oframe1, 4);
  fs::path out = dir / (demo + "-" + std::to_string(ax) + "-" + std::to_string(ay) + ".flc");
  std::ofstream(out, std::ios::binary) << b;
  return out.string();
}

// A copy of a demo animation under another name: the names of hi-colour
// files are the file manager's business, the thumbnailer reads any.
std::string Named(const fs::path &dir, const std::string &demo, const std::string &name) {
  fs::copy_file(KAVREL_BUILD_DIR "/" + demo, dir / name, fs::copy_options::overwrite_existing);
  return (dir / name).string();
}

// A copy of a demo animation that carries sound: a sound chunk of 2,205
// samples right after the header, before its first frame.
std::string WithSound(const fs::path &dir, const std::string &demo) {
  std::string b = ReadFile(KAVREL_BUILD_DIR "/" + demo);
  std::string chunk(FLI_SOUND_HEAD_SIZE, '\0');
  const uint32_t count = 2205;
  const uint16_t words[6] = {FLI_SOUND_TYPE, 0, 22050, 1, 10, 0};
  std::memcpy(&chunk[0], &count, 4);
  std::memcpy(&chunk[4], words, sizeof words);
  for (uint32_t i = 0; i < count; ++i) chunk.push_back(char(i * 7));
  b.insert(FLI_HEAD_SIZE, chunk);
  fs::path out = dir / ("sound-" + demo);
  std::ofstream(out, std::ios::binary) << b;
  return out.string();
}

TEST_F(Thumbnailer, ThumbnailIsTheDecodersFirstFrameScaled) {
  const std::string shared = samples::kShared + "/samples/";
  const struct {
    std::string file;
    int size, width, height;
    bool sample;
    std::string plain = "";  // the file whose first frame it shows, when not itself
  } cases[] = {
      {KAVREL_BUILD_DIR "/demo.flc", 128, 128, 80, false},   // 321 x 201, square pixels
      {KAVREL_BUILD_DIR "/demo.flc", 1024, 321, 201, false},  // never enlarged
      {KAVREL_BUILD_DIR "/demo.fli", 256, 256, 192, false},  // 320 x 200 FLI: 5:6 pixels, 320 x 240
      {KAVREL_BUILD_DIR "/demo.fli", 512, 320, 240, false},
      // The header's aspectx:aspecty where both are set: 1:2, pixels twice as
      // wide as high (642 x 201); 1:1 on 320 x 200, square; one of them 0, the
      // 320 x 200 rule again.
      {WithAspect(root_, "demo.flc", 1, 2), 256, 256, 80, false},
      {WithAspect(root_, "demo.fli", 1, 1), 256, 256, 160, false},
      {WithAspect(root_, "demo.fli", 1, 0), 256, 256, 192, false},
      {Named(root_, "demo.flc", "demo.flx"), 128, 128, 80, false},
      // A file with sound shows the picture of the same file without it.
      {WithSound(root_, "demo.fli"), 512, 320, 240, false, KAVREL_BUILD_DIR "/demo.fli"},
      {shared + "a.fli", 128, 128, 96, true},
      {shared + "2422.flc", 256, 256, 192, true},  // its header's 6:5, the same shape
      {shared + "hopper.fli", 64, 64, 64, true},
      {shared + "hopper_palette_chunk_second.fli", 256, 128, 128, true},
  };
  bool skipped = false;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file + " at " + std::to_string(c.size));
    if (c.sample && !samples::Missing().empty()) {
      skipped = true;
      continue;
    }
    fs::path out = root_ / "thumb.png";
    Ran r = Thumbnail(c.size, c.file, out);
    ASSERT_EQ(r.status, 0) << ReadFile(root_ / "run.log");
    Rgb thumb, frame = DecoderFirstFrame(c.plain.empty() ? c.file : c.plain);
    ASSERT_TRUE(ReadPng(out, &thumb));
    ASSERT_EQ(thumb.width, c.width);
    ASSERT_EQ(thumb.height, c.height);
    long wrong = 0;
    for (int y = 0; y < thumb.height; y++)
      for (int x = 0; x < thumb.width; x++) {
        int sx = int((x + 0.5) * frame.width / thumb.width), sy = int((y + 0.5) * frame.height / thumb.height);
        wrong += std::memcmp(&thumb.px[3 * (size_t(y) * thumb.width + x)],
                             &frame.px[3 * (size_t(sy) * frame.width + sx)], 3) != 0;
      }
    EXPECT_EQ(wrong, 0);
    fs::remove(out);
  }
  if (skipped) GTEST_SKIP() << samples::Missing() << "; the demo animations passed";
}

// A hi-colour file of each kind: the thumbnail's pixels are the colours of
// the file's pixels under their centres (square pixels, 301 x 150 to 128 x 64).
TEST_F(Thumbnailer, HiColourThumbnailsShowThePixelsOwnColours) {
  const int w = 301, h = 150;
  for (const hicolour::Kind &kind : hicolour::Kinds()) {
    SCOPED_TRACE(kind.name);
    const fs::path in = root_ / "deep.flc", out = root_ / "thumb.png";
    const flicw::Bytes bytes = hicolour::File(kind.type, kind.bits, kind.depth, w, h, 2);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    Ran r = Thumbnail(128, in.string(), out);
    ASSERT_EQ(r.status, 0) << ReadFile(root_ / "run.log");
    Rgb thumb;
    ASSERT_TRUE(ReadPng(out, &thumb));
    ASSERT_EQ(thumb.width, 128);
    ASSERT_EQ(thumb.height, 64);
    long wrong = 0;
    for (int y = 0; y < thumb.height; y++)
      for (int x = 0; x < thumb.width; x++) {
        const uint32_t c = hicolour::Rgb(kind.depth, int((x + 0.5) * w / 128), int((y + 0.5) * h / 64), 1);
        const uint8_t *p = &thumb.px[3 * (size_t(y) * thumb.width + x)];
        wrong += p[0] != uint8_t(c >> 16) || p[1] != uint8_t(c >> 8) || p[2] != uint8_t(c);
      }
    EXPECT_EQ(wrong, 0);
    fs::remove(out);
  }
}

// Within 2 s and 200 MB on every file; a thumbnail where it exits 0, and no
// output file where it does not.
TEST_F(Thumbnailer, EveryFileEndsFastAndSmallWithAThumbnailOrNone) {
  std::vector<std::string> files;
  // 200 bytes declaring 8192 x 8191 and 65535 frames.
  std::string huge(200, '\0');
  const uint16_t head[] = {200, 0, 0xAF12, 65535, 8192, 8191, 8};
  std::memcpy(huge.data(), head, sizeof head);
  std::ofstream(root_ / "huge.flc", std::ios::binary) << huge;
  std::ofstream(root_ / "notes.txt") << "no animation\n";
  mkfifo((root_ / "fifo.flc").c_str(), 0600);
  fs::create_directories(root_ / "folder.fli");
  for (const char *name : {"huge.flc", "notes.txt", "fifo.flc", "folder.fli", "missing.fli"})
    files.push_back((root_ / name).string());
  if (samples::Missing().empty())
    for (const auto &e : fs::directory_iterator(samples::kShared + "/samples/bad")) files.push_back(e.path());

  int made = 0;
  for (const auto &file : files) {
    SCOPED_TRACE(file);
    fs::path out = root_ / "out.png";
    Ran r = Thumbnail(256, file, out);
#ifndef KAVREL_SANITIZED
    EXPECT_LT(r.seconds, 2.0);
    EXPECT_LT(r.peakKb, 200 * 1024);
#endif
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << ReadFile(root_ / "run.log");
    Rgb thumb;
    if (r.status == 0) {
      EXPECT_TRUE(ReadPng(out, &thumb));
      EXPECT_TRUE(thumb.width <= 256 && thumb.height <= 256 && thumb.width > 0 && thumb.height > 0);
      made++;
    } else {
      EXPECT_FALSE(fs::exists(out));
      EXPECT_NE(ReadFile(root_ / "run.log").find(file), std::string::npos);
    }
    if (file.ends_with("huge.flc")) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(thumb.width, 256);
    }
    if (file.rfind(root_.string(), 0) == 0 && !file.ends_with("huge.flc")) {
      EXPECT_EQ(r.status, 1);  // no animation, a FIFO (not waited on), a folder, a missing name
    }
    fs::remove(out);
  }
  EXPECT_GE(made, 1);
  if (!samples::Missing().empty()) GTEST_SKIP() << samples::Missing() << "; the fixtures passed";
}

// OUTPUT naming INPUT, by the same name, a symlink or a hard link, is refused
// in one line with status 1 before anything is written: the animation stays
// as it was, with its links. An OUTPUT that is another file is replaced.
TEST_F(Thumbnailer, NeverWritesOverItsInput) {
  const fs::path dir = root_ / "self", in = dir / "v.fli";
  const std::string original = ReadFile(KAVREL_BUILD_DIR "/demo.fli");
  const struct {
    fs::path out;
    bool refused;
  } cases[] = {
      {in, true}, {dir / "sym.fli", true}, {dir / "link.fli", true}, {dir / "." / "v.fli", true},
      {dir / "other.png", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.out.string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(in, std::ios::binary) << original;
    fs::create_hard_link(in, dir / "link.fli");
    fs::create_symlink("v.fli", dir / "sym.fli");
    std::ofstream(dir / "other.png") << "an older thumbnail\n";
    Ran r = Thumbnail(64, in.string(), c.out);
    const std::string log = ReadFile(root_ / "run.log");
    EXPECT_TRUE(ReadFile(in) == original) << "the input changed";
    EXPECT_EQ(fs::hard_link_count(in), 2u);
    EXPECT_TRUE(fs::is_symlink(dir / "sym.fli"));
    Rgb thumb;
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find(c.out.string()), std::string::npos) << log;
      EXPECT_EQ(log.rfind("kavrel-thumbnailer: ", 0), 0u) << log;
    } else {
      EXPECT_EQ(r.status, 0) << log;
      EXPECT_TRUE(ReadPng(c.out, &thumb));
      EXPECT_EQ(thumb.width, 64);
    }
    // Nothing was left beside them.
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"v.fli", "link.fli", "sym.fli", "other.png"}));
  }
}

// Traced: the only files it opens itself are INPUT, OUTPUT and OUTPUT's
// folder, where the new file is made before it takes OUTPUT's name (besides
// what the dynamic loader and, in a sanitizer build, its runtime read), and
// it makes no socket.
TEST_F(Thumbnailer, OpensNothingButInputAndOutput) {
  if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is missing or may not trace here (scripts/setup.sh --test installs it)";
#ifdef KAVREL_SANITIZED
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak checker cannot run under a tracer
#endif
  fs::path trace = root_ / "trace.log", out = root_ / "traced.png";
  const std::string in = KAVREL_BUILD_DIR "/demo.flc";
  Ran r = Thumbnail(128, in, out, {"/usr/bin/strace", "-f", "-qq", "-e", "trace=%file,%network", "-o", trace});
  ASSERT_EQ(r.status, 0) << ReadFile(root_ / "run.log");
  ASSERT_TRUE(fs::exists(out));
  std::istringstream lines(ReadFile(trace));
  std::map<std::string, fs::path> opened;  // descriptor -> what it names, for openat
  std::set<fs::path> seen;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("socket("), std::string::npos) << line;
    // "PID open("PATH", ...) = FD" or openat(DIR, "PATH", ...), opened.
    size_t call = line.find("open");
    size_t quote = line.find('"', call), close = line.find('"', quote + 1), result = line.rfind(" = ");
    if (call == std::string::npos || quote == std::string::npos || close == std::string::npos ||
        result == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[result + 3])))
      continue;
    fs::path path = line.substr(quote + 1, close - quote - 1);
    if (line.compare(call, 7, "openat(") == 0 && path.is_relative()) {
      std::string dir = line.substr(call + 7, line.find(',', call) - call - 7);
      if (dir != "AT_FDCWD") path = opened[dir] / path;
    }
    path = path.lexically_normal();
    if (path.has_parent_path() && !path.has_filename()) path = path.parent_path();  // "dir/." names dir
    opened[line.substr(result + 3)] = path;
    // The dynamic loader's: its cache and the shared libraries.
    std::string name = path.filename();
    if (path.string().rfind("/etc/ld.so.", 0) == 0 ||
        (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos))
      continue;
#ifdef KAVREL_SANITIZED
    if (path.string().rfind("/proc/", 0) == 0 || path.string().rfind("/sys/", 0) == 0) continue;
#endif
    // The new file under a temporary name where it cannot be made unnamed.
    bool temporary = path.parent_path() == root_ && name.rfind(out.filename().string() + ".part-", 0) == 0;
    EXPECT_TRUE(path == in || path == out || path == root_ || temporary) << line;
    seen.insert(path);
  }
  EXPECT_TRUE(seen.count(in) && seen.count(root_)) << "INPUT and OUTPUT's folder opened";
}

}  // namespace
