// SPDX-License-Identifier: MIT
// flictool: looks into FLI and FLC animations and plays them without a window.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// Turns the command line into one call and that call's result into the exit status. main passes
// its arguments to Dispatch, which finds the first word in kCommands and runs the function beside
// it with the rest. Help and UsageError both print the text below, to stdout when it was asked for
// and to stderr after a mistake. Whatever a command leaves in stdout's buffer is flushed in main,
// which has the last word on the status. Nothing ties this text to kCommands, so a new command has
// to be added to both.
const char kUsage[] =
    "usage: flictool COMMAND ARGS...\n"
    "  info FILE                the kind of file, header, ids, dates, aspect, then each\n"
    "                           frame (offset, size, delay, chunks) and a count and\n"
    "                           bytes per chunk type\n"
    "  info --json FILE         the same as one JSON object\n"
    "  sums FILE [COUNT]        one line of sums per frame in playback order\n"
    "                           (COUNT frames, default frame_count + 1); for a\n"
    "                           hi-colour file the CRC-32 of its RGB rows and\n"
    "                           00000000 for the palette\n"
    "  frames FILE DIR [COUNT]  writes DIR/frame-0001.png and on, one per frame\n"
    "                           (DIR made if missing; older frame-N.png removed;\n"
    "                           RGB PNGs for a hi-colour file)\n"
    "  bench FILE [COUNT]       decodes COUNT frames (default: 0.3 s worth) and\n"
    "                           prints '<frames> frames <us> us/frame'\n"
    "  check [--json] [-j N] PATH...\n"
    "                           a damage report, one line per file ('PATH: ok' or\n"
    "                           its problems); a directory is searched for .fli and\n"
    "                           .flc files, each folder it cannot read reported;\n"
    "                           N worker processes (default: the processors);\n"
    "                           exit 0 all sound, 1 any damaged or unreadable, or a\n"
    "                           directory without animations\n"
    "  gif FILE OUT.gif         frames 1 to N as an animated GIF, exact, looping\n"
    "                           (hi-colour frames reduced to 256 colours each)\n"
    "  webp [--best] FILE OUT.webp\n"
    "                           the same as a lossless animated WebP; --best tries\n"
    "                           libwebp's most thorough search for a few per cent\n"
    "                           fewer bytes, in 14 to 115 times the time\n"
    "                           (OUT appears whole or not at all, never replaces\n"
    "                           FILE, keeps its mode; '-' is standard output)\n"
    "  unpack FILE DIR          DIR/frame-0001.png on (indexed PNGs; RGB for a hi-colour\n"
    "                           file) and DIR/flic.json\n"
    "                           with the header, prefix, delays and skipped chunks\n"
    "  pack [--fli] [--speed MS] [--quantize] SOURCE OUT\n"
    "                           an FLC (FLI for OUT.fli or --fli) from an unpacked\n"
    "                           DIR, PNG frames or an animated GIF, the smallest\n"
    "                           encoding per frame; --quantize reduces frames of\n"
    "                           more than 256 colours (said on stderr); a hi-colour\n"
    "                           DIR (flic.json's type and depth) at its depth\n"
    "  sound FILE OUT.wav       the samples of the file's sound chunks, in file\n"
    "                           order, as an unsigned 8-bit mono WAV at its rate\n"
    "  --help                   this text\n"
    "  --version                the version\n";

}  // namespace

#ifndef KAVREL_VERSION
#error "the build passes KAVREL_VERSION"
#endif

// Outside the unnamed namespace because commands in other files, such as CmdInfo, return its
// result directly. With a null `why` only the usage text is printed. The 2 keeps a wrong command
// line apart from the 1 that main gives for failed output.
int UsageError(const char *why) {
  if (why != nullptr) std::fprintf(stderr, "flictool: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

namespace {

int Help(int argc, char **) {
  if (argc != 0) return UsageError("--help takes no arguments");
  std::fputs(kUsage, stdout);
  return 0;
}

int Version(int argc, char **) {
  if (argc != 0) return UsageError("--version takes no arguments");
  // The version is joined to the text at compile time, so KAVREL_VERSION must be defined as a
  // quoted string literal.
  std::fputs("flictool " KAVREL_VERSION "\n", stdout);
  return 0;
}

// The command word and what runs it, with the arguments after the word.
const struct {
  const char *name;
  // Its return value becomes the exit status unless main finds that stdout failed.
  int (*run)(int, char **);
} kCommands[] = {
    {"info", CmdInfo},   {"sums", CmdSums}, {"frames", CmdFrames},
    {"bench", CmdBench}, {"check", CmdCheck}, {"gif", CmdGif},
    {"webp", CmdWebp},   {"unpack", CmdUnpack}, {"pack", CmdPack},
    {"sound", CmdSound},
    {"--help", Help},    {"-h", Help},         {"--version", Version},
};

int Dispatch(int argc, char **argv) {
  // Without a command word argv[1] is null or absent, so this has to come before the strcmp below.
  if (argc < 2) return UsageError(nullptr);
  for (const auto &c : kCommands) {
    // The whole word must match, case included. For `flictool info --json a.flc` argc is 4, so
    // CmdInfo gets argc 2 with "--json" as its argv[0], not a program name.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  // UsageError takes a fixed string, so the message with the word in it is printed here, with the
  // same status 2.
  std::fprintf(stderr, "flictool: unknown command '%s'\n", argv[1]);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// Every command ends here: output that could not be written (a full disk, a
// closed pipe) makes the run a failure, whatever the command returned.
int main(int argc, char **argv) {
  int rc = Dispatch(argc, argv);
  // Small outputs may still sit in the buffer, so a full disk can first show here. The flush has
  // to come before the status is chosen.
  bool failed = std::fflush(stdout) != 0;
  // Saved at once, since later library calls may change errno.
  int why = errno;
  // The flush can succeed although an earlier write failed; the stream's error flag still tells.
  // errno no longer belongs to that write, hence the general message.
  if (failed || std::ferror(stdout)) {
    std::fprintf(stderr, "flictool: cannot write the output: %s\n",
                 failed ? std::strerror(why) : "a write failed");
    return 1;
  }
  return rc;
}
