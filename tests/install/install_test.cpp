// SPDX-License-Identifier: MIT
// cmake --install into a fresh prefix: the program started through PATH and
// through symlinks passes its integrity check and finds the help file beside
// its program file; the desktop entry, the MIME types of FLI and FLC and the
// icon lie where desktops look for them.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/kavrel.h"
#include "install_command.h"
#include "tests/support/program_code.h"
#include "tests/support/read_file.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

bool Found(const std::string &tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Output {
  int status = -1;  // exit status, or -1: still running after the line came (then killed)
  std::string text;  // standard output and error
};

// Runs a shell command; when `until` shows up in its output, a program still
// running is ended (the windowed one plays on until closed).
Output Shell(const std::string &command, const std::string &until = "") {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // A process group of its own, so that the program goes with the shell.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[1]);
  Output out;
  if (spawned != 0) {
    close(fds[0]);
    return out;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  bool killed = false;
  for (;;) {
    if (!killed && !until.empty() && out.text.find(until) != std::string::npos) {
      kill(-pid, SIGTERM);
      killed = true;
    }
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      kill(-pid, SIGKILL);
      killed = true;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.text.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.status = killed ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

class Installed : public InstallSuite {
 protected:
  static void SetUpTestSuite() {
    manifestBefore_ = ReadFile(kManifest);
    InstallFresh("kavrel-install");
  }
  // The build's manifest is make install's, for make uninstall; the tests
  // install one component, which lists its files in a manifest of its own.
  static constexpr const char *kManifest = KAVREL_BUILD_DIR "/install_manifest.txt";
  static constexpr const char *kTestManifest = KAVREL_BUILD_DIR "/install_manifest_kavrel.txt";

  // The program, started from the folder dir (under root_) by the name
  // `program`, with the installed bin first on PATH, the demo animation and
  // its debug output on.
  static Output Start(const std::string &dir, const std::string &program) {
    return Shell("cd '" + (root_ / dir).string() +
                     "' && exec env KAVREL_DEBUG=1 QT_QPA_PLATFORM=offscreen KAVREL_HEADLESS_TICKS=3 "
                     "PATH='" + (prefix_ / "bin").string() + ":'\"$PATH\" " + program + " '" +
                     KAVREL_BUILD_DIR "/demo.flc'",
                 "Help file: ");
  }

  static inline std::string manifestBefore_;
};

TEST_F(Installed, LeavesTheBuildsManifestAloneAndUninstallsWithoutALeftover) {
  EXPECT_EQ(ReadFile(kManifest), manifestBefore_) << "the test's install overwrote " << kManifest;

  // A second prefix, installed and removed again (the suite runs alone: no
  // other install rewrites the test manifest meanwhile).
  fs::path other = root_ / "other";
  ASSERT_TRUE(Install(other)) << Log();
  EXPECT_NE(ReadFile(kTestManifest).find((other / "bin/kavrel").string() + "\n"), std::string::npos);
  fs::create_directories(other / "bin");
  std::ofstream(other / "bin/someone-elses") << "kept";
  Output o = Shell(std::string("'" KAVREL_CMAKE "' -DMANIFEST='") + kTestManifest +
                   "' -P '" KAVREL_SOURCE_DIR "/tools/desktop/uninstall.cmake'");
  EXPECT_EQ(o.status, 0) << o.text;
  std::vector<std::string> left;
  for (const auto &e : fs::recursive_directory_iterator(other))
    if (!e.is_directory() || e.path().filename() == "kavrel") left.push_back(e.path().string());
  // The desktop's caches that installing built held only Kavrel: they go too.
  EXPECT_EQ(left, std::vector<std::string>{(other / "bin/someone-elses").string()});
}

TEST_F(Installed, StartedThroughPathOrALinkItPassesItsCheckAndFindsItsHelp) {
  fs::path program = fs::canonical(prefix_ / "bin/kavrel");
  EXPECT_EQ(program.filename(), "kavrel");
  EXPECT_TRUE(fs::is_symlink(prefix_ / "bin/kavrel"));
  EXPECT_TRUE(fs::is_regular_file(program.parent_path() / "kavrel.hlp"));
  // Installed stripped, as make install does: smaller than built, still
  // passing its check below.
  EXPECT_LT(ReadFile(program).size(), ReadFile(KAVREL_PROGRAM).size()) << "not stripped";

  fs::create_directories(root_ / "elsewhere");
  fs::create_symlink(prefix_ / "bin/kavrel", root_ / "elsewhere/kv");
  const std::string help = "Help file: " + (program.parent_path() / "kavrel.hlp").string() + "\n";
  const struct {
    const char *how, *dir;
    std::string program;
  } cases[] = {
      {"through PATH", ".", "kavrel"},
      {"through a link to the link on PATH", ".", (root_ / "elsewhere/kv").string()},
      {"through a link, by a relative name", "elsewhere", "./kv"},
      {"by the program file's own path", "/", program.string()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    Output o = Start(c.dir, c.program);
    EXPECT_NE(o.text.find(help), std::string::npos) << o.text;
    EXPECT_TRUE(o.status == 0 || o.status == -1) << o.status << " " << o.text;
  }

  // The same start with an instruction changed: the check fails, says so
  // and ends with status 1 before saying where help is.
  std::string bytes = ReadFile(program);
  // An instruction that runs only once the check has passed; stripping
  // keeps the built program's layout.
  size_t code = program_code::FunctionOffset(KAVREL_PROGRAM, "BuildHelpPath(");
  ASSERT_NE(code, std::string::npos);
  bytes[code] ^= 1;
  fs::path changed = program.parent_path() / "kavrel-changed";
  std::ofstream(changed, std::ios::binary) << bytes;
  fs::permissions(changed, fs::perms::owner_all);
  Output o = Start(".", changed.string());
  EXPECT_EQ(o.status, 1) << o.text;
  EXPECT_NE(o.text.find("kavrel: the program file " + changed.string() +
                        " has changed since it was built; reinstall it\n"),
            std::string::npos) << o.text;
  EXPECT_EQ(o.text.find("Help file: "), std::string::npos) << o.text;
}

TEST_F(Installed, FlictoolRunsFromPath) {
  Output o = Shell("PATH='" + (prefix_ / "bin").string() + ":'\"$PATH\" flictool info '" +
                   KAVREL_BUILD_DIR "/demo.fli'");
  EXPECT_EQ(o.status, 0) << o.text;
  EXPECT_EQ(o.text.rfind("type 0xaf11 FLI\n", 0), 0u) << o.text;
}

TEST_F(Installed, DesktopEntryOpensFliAndFlcWithKavrel) {
  std::string entry = ReadFile(prefix_ / "share/applications/kavrel.desktop");
  std::istringstream lines(entry);
  std::string line, mime, exec, icon;
  while (std::getline(lines, line)) {
    if (line.rfind("MimeType=", 0) == 0) mime = line;
    if (line.rfind("Exec=", 0) == 0) exec = line;
    if (line.rfind("Icon=", 0) == 0) icon = line;
  }
  EXPECT_NE(mime.find("video/x-fli;"), std::string::npos) << mime;
  EXPECT_NE(mime.find("video/x-flc;"), std::string::npos) << mime;
  // The installed program by its path, whatever PATH the desktop has, given
  // all the files chosen at once (one window plays them as a list).
  EXPECT_EQ(exec, "Exec=" + (prefix_ / "bin/kavrel").string() + " %F");
  EXPECT_EQ(access((prefix_ / "bin/kavrel").c_str(), X_OK), 0);
  EXPECT_EQ(icon, "Icon=kavrel");
  if (!Found("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
  Output o = Shell("desktop-file-validate '" + (prefix_ / "share/applications/kavrel.desktop").string() + "'");
  EXPECT_EQ(o.status, 0) << o.text;
  EXPECT_EQ(o.text, "");
}

// With only the installed MIME package known, files are recognised by their
// names and, without one, by the type word at offset 4.
TEST_F(Installed, MimePackageRecognisesFliAndFlcByNameAndByContent) {
  if (!Found("update-mime-database") || !Found("gio"))
    GTEST_SKIP() << "update-mime-database (shared-mime-info) or gio (libglib2.0-bin) is not installed";
  fs::path data = root_ / "mime-only", home = root_ / "home";
  fs::create_directories(data / "mime/packages");
  fs::create_directories(home);
  fs::copy_file(prefix_ / "share/mime/packages/kavrel.xml", data / "mime/packages/kavrel.xml");
  ASSERT_EQ(Shell("update-mime-database '" + (data / "mime").string() + "'").status, 0);

  std::string fli = ReadFile(KAVREL_BUILD_DIR "/demo.fli"), flc = ReadFile(KAVREL_BUILD_DIR "/demo.flc");
  // The file type word at offset 0, not at 4.
  std::string swapped = fli.substr(4, 2) + fli.substr(0, 4) + fli.substr(6);
  const struct {
    const char *name;
    std::string bytes;
    bool flic;
  } cases[] = {
      {"a.fli", fli, true},         {"b.flc", flc, true},          {"c.FLI", "no animation", true},
      {"d.flx", "no animation", true}, {"e.FLH", "no animation", true},
      {"no-name-fli", fli, true},   {"no-name-flc", flc, true},    {"swapped", swapped, false},
      {"notes.txt", "words\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = root_ / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    Output o = Shell("XDG_DATA_HOME='" + home.string() + "' XDG_DATA_DIRS='" + data.string() +
                     "' gio info -a standard::content-type '" + file.string() + "'");
    EXPECT_EQ(o.text.find("video/x-flic") != std::string::npos, c.flic) << o.text;
  }
}

// The icon in the hicolor theme: each PNG size shows the program's 32 x 32
// icon with each pixel taken from under its centre, transparent where the
// mask is; the SVG's squares paint exactly the icon.
TEST_F(Installed, IconIsTheProgramsIconAtEverySizeAndAsSvg) {
  // Pixel (x, y) of the icon as 0xAARRGGBB, transparent as 0.
  auto icon = [](int x, int y) -> uint32_t {
    size_t i = size_t(y) * 32 + x;
    return icon1.mask[i] ? 0 : 0xFF000000u | (icon1.palette[icon1.pixels[i]] & 0xFFFFFF);
  };
  for (int n : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(n);
    fs::path path = prefix_ / ("share/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/kavrel.png");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(image.width, unsigned(n));
    ASSERT_EQ(image.height, unsigned(n));
    int wrong = 0, clear = 0;
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        const png_byte *p = &rgba[4 * (size_t(y) * n + x)];
        uint32_t want = icon(int((x + 0.5) * 32 / n), int((y + 0.5) * 32 / n));
        uint32_t got = p[3] == 0 ? 0 : uint32_t(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
        clear += got == 0;
        wrong += got != want;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(clear, 0);
  }

  std::string svg = ReadFile(prefix_ / "share/icons/hicolor/scalable/apps/kavrel.svg");
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
  std::vector<uint32_t> painted(32 * 32, 0);
  std::istringstream lines(svg);
  int rects = 0;
  for (std::string line; std::getline(lines, line);) {
    int x, y, w, n = 0;
    unsigned rgb;
    if (std::sscanf(line.c_str(), "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%6x\"/>%n", &x, &y,
                    &w, &rgb, &n) != 4 || n != int(line.size()))
      continue;
    rects++;
    ASSERT_TRUE(x >= 0 && y >= 0 && w > 0 && y < 32 && x + w <= 32) << line;
    for (int k = x; k < x + w; k++) painted[y * 32 + k] = 0xFF000000u | rgb;
  }
  EXPECT_GT(rects, 0);
  int wrong = 0;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) wrong += painted[y * 32 + x] != icon(x, y);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
