// SPDX-License-Identifier: MIT
// kavrel-thumbnailer -s SIZE INPUT OUTPUT: the thumbnail of an FLI or FLC
// animation for file managers (the freedesktop thumbnailer convention): a
// PNG of its first frame, scaled to fit SIZE x SIZE. It opens INPUT (a
// regular file only, never waited on), OUTPUT and OUTPUT's folder and nothing
// else. OUTPUT is written as flictool writes its outputs: whole or not at
// all, and never over INPUT, by any name. Where it cannot make a thumbnail it
// says why in one line, exits 1 and leaves OUTPUT as it was.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/output.h"
#include "thumbnail.h"

namespace {

constexpr int kMaxSize = 4096;

#ifndef KAVREL_VERSION
#error "the build passes KAVREL_VERSION"
#endif

void PrintUsage(FILE *to) {
  std::fprintf(to,
               "usage: kavrel-thumbnailer -s SIZE INPUT OUTPUT   (SIZE 1 to %d pixels)\n"
               "  writes OUTPUT, a PNG of the first frame of the FLI or FLC file INPUT,\n"
               "  at most SIZE x SIZE\n"
               "  kavrel-thumbnailer --help      this text\n"
               "  kavrel-thumbnailer --version   the version\n",
               kMaxSize);
}

int Usage() {
  PrintUsage(stderr);
  return 2;
}

// --help and --version, on standard output: -1 when argv asks for neither.
int AnswerInfoRequest(int argc, char **argv) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0)
    PrintUsage(stdout);
  else if (std::strcmp(argv[1], "--version") == 0)
    std::fputs("kavrel-thumbnailer " KAVREL_VERSION "\n", stdout);
  else
    return -1;
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

bool EncodePng(const thumbnail::Image &image, std::vector<uint8_t> *png) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  info.width = png_uint_32(image.width);
  info.height = png_uint_32(image.height);
  info.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  if (!png_image_write_to_memory(&info, nullptr, &bytes, 0, image.rgb.data(), 0, nullptr)) return false;
  png->resize(bytes);
  return png_image_write_to_memory(&info, png->data(), &bytes, 0, image.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  int answered = AnswerInfoRequest(argc, argv);
  if (answered >= 0) return answered;
  if (argc != 5 || std::strcmp(argv[1], "-s") != 0) return Usage();
  char *end = nullptr;
  errno = 0;
  long size = std::strtol(argv[2], &end, 10);
  if (errno != 0 || end == argv[2] || *end != '\0' || size < 1 || size > kMaxSize) return Usage();
  const char *input = argv[3], *output = argv[4];

  // Refused before anything is read when OUTPUT is INPUT.
  OutputFile out;
  gOutputProgram = "kavrel-thumbnailer";
  if (!OutputOpen(out, output, input)) return 1;
  thumbnail::Frame frame;
  std::string why;
  if (!thumbnail::FirstFrame(input, &frame, &why)) {
    std::fprintf(stderr, "kavrel-thumbnailer: %s: %s\n", input, why.c_str());
    OutputDiscard(out);
    return 1;
  }
  int w, h;
  thumbnail::FitSize(frame.width, frame.height, frame.across, frame.down, int(size), &w, &h);
  std::vector<uint8_t> png;
  if (!EncodePng(thumbnail::Scale(frame, w, h), &png)) {
    std::fprintf(stderr, "kavrel-thumbnailer: %s: can't encode the thumbnail\n", input);
    OutputDiscard(out);
    return 1;
  }
  return OutputCommit(out, png.data(), png.size()) ? 0 : 1;
}
