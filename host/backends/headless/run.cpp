// SPDX-License-Identifier: MIT
// Running a WinMain headless, and reading the run back.
#include <cstdio>
#include <cstdlib>
#include <png.h>

#include "backend.h"
#include "host/testing.h"

namespace host::headless {

// Runs a WinMain on the headless backend and keeps what was observed in a Run. The backend gets a
// pointer to the Run and fills it while RunProgram works; Count and SavePng then only read it.
// MakeBackend builds the same backend without handing its record to the caller.
Run RunWinMain(const std::vector<std::string> &argv, const RESMODULE *resources,
               WINMAINPROC winMain, const Script &script, const Options &options) {
  Run run;
  std::vector<std::string> args = argv.empty() ? std::vector<std::string>{"program"} : argv;
  std::vector<char *> ptrs;
  // The pointers aim into the strings of args, so args must not change from here on; the closing
  // null is not counted in argc.
  for (std::string &a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  auto backend = std::make_unique<HeadlessBackend>(script, options, &run);
  SetModuleFileName(options.modulePath);
  RunProgram(static_cast<int>(args.size()), ptrs.data(), resources, winMain, std::move(backend));
  SetModuleFileName("");
  return run;
}

// With Options::recordMessages off there are no records, so the count is 0.
unsigned Run::Count(UINT message, HWND hwnd) const {
  unsigned n = 0;
  for (const MessageRecord &m : messages)
    if (m.message == message && (hwnd == 0 || m.hwnd == hwnd)) ++n;
  return n;
}

bool Run::SavePng(const std::string &path) const {
  if (main.clientWidth <= 0 || main.clientHeight <= 0) return false;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Allocated before setjmp, so that a libpng error, which jumps back there, skips no destructor.
  std::vector<png_byte> row(size_t(main.clientWidth) * 3);
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, main.clientWidth, main.clientHeight, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < main.clientHeight; ++y) {
      for (int x = 0; x < main.clientWidth; ++x) {
        uint32_t c = main.Pixel(x, y);
        // A pixel 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
        row[3 * x] = png_byte(c >> 16), row[3 * x + 1] = png_byte(c >> 8), row[3 * x + 2] = png_byte(c);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose writes out what is still buffered, so its failure counts too; it runs first so that the
  // file is closed even when ok is false.
  return std::fclose(f) == 0 && ok;
}

std::unique_ptr<Backend> MakeBackend(const std::string &programName) {
  // A run record that outlives the backend: nobody reads it back.
  static Run sink;
  Script script;
  const char *s = std::getenv("KAVREL_HEADLESS_TICKS");
  // Text that is no number reads as 0, which means no tick limit.
  script.StopAfterTicks(s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 100);
  Options options;
  options.recordMessages = false;
  options.maxVirtualMs = kNoDeadline;  // the tick limit ends it
  options.reportName = programName;
  return std::make_unique<HeadlessBackend>(script, options, &sink);
}

}  // namespace host::headless
