// SPDX-License-Identifier: MIT
// kavrel --help and kavrel --version. The usage text lives here alone: keys
// and variables the program learns are added to it here.
#include <cstring>

#include "app/kavrel.h"

#ifndef KAVREL_VERSION
#error "the build passes KAVREL_VERSION"
#endif

// Answers a command line that is a lone --help or --version by writing fixed text to a stream the
// caller chooses, and reports the outcome as a number. The usage text is one constant string
// joined from its lines when compiled, and AnswerInfoRequest writes it with fputs, not as a
// format, so the % in "50%" stands single and must not be doubled. No state is kept between calls.
static const char szUsage[] =
    "Usage: kavrel [FILE]\n"
    "       kavrel FILE1 FILE2...\n"
    "Plays an FLI or FLC animation (8 bits a pixel, 256 colours, or a hi-colour\n"
    "file of 15, 16 or 24 bits) in a window, over and over, with the sound of a\n"
    "file that carries it. The whole command line is the name of the file; without one the\n"
    "window opens empty. When it names no file, the words are a list of files\n"
    "(a folder: its animations in name order), those that cannot play said in\n"
    "the title; otherwise the list is the animations in the file's folder. A\n"
    "file dropped on the window opens as File > Open would; several, or a\n"
    "folder, are a list.\n"
    "\n"
    "Menus:\n"
    "  Alt+F O   File > Open... (Ctrl+O): choose the animation to play\n"
    "  Alt+F 1   File > 1 to 5: the files opened last\n"
    "  Alt+F X   File > Exit (Ctrl+Q)\n"
    "  Alt+S A   Size > Actual: the window fits the picture (the start mode)\n"
    "  Alt+S S   Size > Stretchable: the picture fills the window\n"
    "  Alt+S D   Size > Double, Alt+S T Triple: Actual at 2x and 3x (greyed\n"
    "            where the screen shows the picture no larger)\n"
    "  Alt+S K   Size > Keep aspect: Stretchable keeps the picture's shape,\n"
    "            centred (fullscreen always keeps it)\n"
    "  Alt+S C   Size > Correct aspect: pixels in the shape of the file's display\n"
    "            (the FLC header's aspect, else 5:6 for 320 x 200, else square)\n"
    "  Alt+S F   Size > Fullscreen (F11)\n"
    "  Alt+P     Play: Pause, Next frame, Previous frame, First frame, Last\n"
    "            frame; Classic pace (one frame a tick, the start pace) or\n"
    "            File's own speed; Slower and Faster (1/8x to 8x); Sound (M:\n"
    "            a file's sound at File's own speed and 1x); Next file,\n"
    "            Previous file\n"
    "  Alt+H I   Help > Index: the help file\n"
    "  Alt+H A   Help > About Kavrel...\n"
    "\n"
    "Keys while an animation is loaded:\n"
    "  Space     pause, and play on\n"
    "  Right     while paused: the next frame\n"
    "  Left      while paused: the frame before (before the first: the last)\n"
    "  Home      the first frame\n"
    "  End       the last frame\n"
    "  [ and ]   slower and faster: half and twice the pace, 1/8x to 8x\n"
    "  PgDn      the next file of the list; PgUp the one before\n"
    "  M         sound off and on\n"
    "  F11       fullscreen, and back (also a double-click in the picture);\n"
    "            Esc leaves it; Alt shows the menu bar there\n"
    "\n"
    "A picture larger than the screen is shown scaled down to fit it, the title\n"
    "saying the scale (\"Kavrel [big.flc] - 50%\").\n"
    "\n"
    "Quit with Ctrl+Q or Ctrl+W, or close the window (Alt+F4). The pace, the\n"
    "speed, the sound switch, the size choices and the files opened last are\n"
    "remembered for the next run\n"
    "($XDG_CONFIG_HOME/kavrel/kavrel.conf, ~/.config when unset).\n"
    "\n"
    "Environment:\n"
    "  KAVREL_TICK_MS=N  the timer tick in ms (55 when unset: about 18 frames a\n"
    "                    second; 0 plays as fast as it can)\n"
    "  KAVREL_SPEED=file each file at the speed its header asks for, to the ms;\n"
    "                    any other value: one frame a tick; both at 1x, for\n"
    "                    this run (unset: the pace chosen last)\n"
    "  KAVREL_DEBUG=1    the program's debug output on standard error\n"
    "  KAVREL_NO_X_DIRECT=1  on X, paint the picture through Qt instead of\n"
    "                    putting it straight into the window\n"
    "\n"
    "  kavrel --help     this text\n"
    "  kavrel --version  the version\n";

// Returns -1 when the arguments are no such request, with nothing written to out, 0 when the
// answer was written, and 1 when writing it failed. The option must be the single argument and
// match exactly: "kavrel --help" has argc 2 and is answered, while "kavrel --help big.flc" has
// argc 3 and gives -1, as do "--HELP" and no argument at all. The count and NULL tests come first
// because strcmp needs a real string. The version line is joined from literals, so KAVREL_VERSION
// has to be defined as a quoted string.
int16_t AnswerInfoRequest(int argc, char **argv, FILE *out) {
  if (argc != 2 || argv[1] == NULL) return -1;
  if (std::strcmp(argv[1], "--help") == 0)
    std::fputs(szUsage, out);
  else if (std::strcmp(argv[1], "--version") == 0)
    std::fputs("kavrel " KAVREL_VERSION "\n", out);
  else
    return -1;
  // The results of fputs are not looked at above, since a failed write leaves the stream's error
  // flag set and ferror finds it here. The flush is needed because short text may still sit in the
  // buffer, where a full disk or a closed pipe would not show yet. An error already set on out
  // before the call also gives 1.
  return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}
