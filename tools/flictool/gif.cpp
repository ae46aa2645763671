// flictool gif: frames 1 to N as an animated GIF that loops forever. Frame 1
// is whole; each later frame is the rectangle that changed against the
// picture before it. Frames that look the same as the one before are folded
// into it, their delays added.
//
// Colours are matched by value, not by palette index: the global table holds
// the colours the frames show, frame 1's first, then those of later frames in
// order of first use as long as all of a frame's fit in 256; it is only as
// large as it needs to be. A frame carries a local table only when the global
// one lacks a colour it shows, which can only happen after a palette change.
// Each frame is written the smaller of two ways: as it is, or with the
// unchanged pixels inside its rectangle made transparent (which needs an
// index none of its changed pixels uses).
#include <gif_lib.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "output.h"
#include "sequence.h"

namespace {

constexpr int64_t kMaxDelayCs = 65535;  // GIF delays are 16-bit centiseconds

uint32_t ColourOf(const Picture8 &pic, int index) {
  const uint8_t *c = &pic.rgb[3 * index];
  return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

// A GIF colour table: up to 256 colours, padded to a power of two.
struct Table {
  std::vector<uint32_t> colours;
  std::unordered_map<uint32_t, int> index;

  void Add(uint32_t c) {
    if (index.emplace(c, static_cast<int>(colours.size())).second) colours.push_back(c);
  }
  // log2 of the stored size, with room for `spare` more entries.
  int Bits(size_t spare) const {
    int bits = 1;
    while ((size_t{1} << bits) < colours.size() + spare) ++bits;
    return bits;
  }
};

// The palette entries `pic` shows.
void UsedIndices(const Picture8 &pic, bool used[256]) {
  for (int i = 0; i < 256; ++i) used[i] = false;
  for (uint8_t v : pic.pixels) used[v] = true;
}

// The first pass: the colours each frame shows, frame by frame; a frame's
// colours join the table only if all of them still fit.
void BuildGlobalTable(Sequence &s, Table &global) {
  Picture8 pic;
  while (SequenceNext(s, pic)) {
    bool used[256];
    UsedIndices(pic, used);
    Table more = global;
    for (int i = 0; i < 256; ++i) {
      if (used[i]) more.Add(ColourOf(pic, i));
    }
    if (more.colours.size() <= 256) global = std::move(more);
  }
}

// One GIF image: a rectangle of the canvas and what it is drawn with.
struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, top row first
  bool has_local = false;        // drawn with `local`, else with the global table
  Table local;
  int bits = 1;          // log2 of the size of the table it is drawn with
  int transparent = -1;  // the index that leaves the canvas as it is
  int64_t delay_cs = 0;
};

int AppendBytes(GifFileType *g, const GifByteType *data, int n) {
  auto *out = static_cast<std::vector<uint8_t> *>(g->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject *MakeMap(const Table &t, int bits) {
  std::vector<GifColorType> colours(size_t{1} << bits, GifColorType{0, 0, 0});
  for (size_t i = 0; i < t.colours.size(); ++i) {
    const uint32_t c = t.colours[i];
    colours[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  }
  return GifMakeMapObject(1 << bits, colours.data());
}

// The image descriptor, its local table if any, and the compressed indices.
// giflib masks the indices in place to the table's bits, which they fit.
bool PutImage(GifFileType *g, GifImage &im) {
  ColorMapObject *map = im.has_local ? MakeMap(im.local, im.bits) : nullptr;
  if (im.has_local && map == nullptr) return false;
  bool ok = EGifPutImageDesc(g, im.left, im.top, im.width, im.height, false, map) == GIF_OK &&
            EGifPutLine(g, im.indices.data(), im.width * im.height) == GIF_OK;
  GifFreeMapObject(map);
  // giflib keeps its own copy of a local table until the next image, and
  // forgets it unfreed if that one has none: free it once the image is out.
  GifFreeMapObject(g->Image.ColorMap);
  g->Image.ColorMap = nullptr;
  return ok;
}

bool PutFrame(GifFileType *g, GifImage &im) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.DelayTime = static_cast<int>(im.delay_cs);
  gcb.TransparentColor = im.transparent;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  return EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK && PutImage(g, im);
}

// The bytes `im` adds to the file, its descriptor and local table included
// (the control block before it has the same size whichever way it is drawn).
size_t EncodedSize(GifImage &im) {
  std::vector<uint8_t> bytes;
  int err = 0;
  GifFileType *g = EGifOpen(&bytes, AppendBytes, &err);
  if (g == nullptr) return SIZE_MAX;
  // The screen's table only sets the code size of an image without its own.
  ColorMapObject *screen = MakeMap(Table{}, im.bits);
  size_t size = SIZE_MAX;
  if (screen != nullptr && EGifPutScreenDesc(g, im.left + im.width, im.top + im.height, 8, 0, screen) == GIF_OK) {
    const size_t before = bytes.size();
    if (PutImage(g, im)) size = bytes.size() - before;
  }
  GifFreeMapObject(screen);
  EGifCloseFile(g, &err);
  return size;
}

// What changed from one picture to the next, within the bounding rectangle.
struct Change {
  Rect r;
  std::vector<uint8_t> pixels;  // the new picture's indices in the rectangle
  std::vector<bool> same;       // whether each shows the colour it showed before
  bool shown[256] = {};         // palette entries in the rectangle
  bool changed[256] = {};       // those of pixels whose colour changed
};

// When nothing changed (a frame kept apart only because the delays of one
// GIF frame would overflow), the change is the top left pixel as it is.
Change FindChange(const Picture8 &prev, const Picture8 &cur, int w, int h) {
  Rect r = ChangedRect(prev, cur, w, h);
  if (r.width == 0) r = Rect{0, 0, 1, 1};
  Change c;
  c.r = r;
  for (int y = r.top; y < r.top + r.height; ++y) {
    for (int x = r.left; x < r.left + r.width; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const uint8_t v = cur.pixels[i];
      const bool same = SameColour(prev, cur, i);
      c.pixels.push_back(v);
      c.same.push_back(same);
      c.shown[v] = true;
      if (!same) c.changed[v] = true;
    }
  }
  return c;
}

// The change drawn with the global table (nullptr: with a table of the
// colours it needs), transparent or not. False when the table lacks a colour
// or has no index free for transparency.
bool Draw(const Change &c, const Picture8 &cur, const Table *global, bool transparent, GifImage &im) {
  const bool *need = transparent ? c.changed : c.shown;
  im = GifImage{};
  im.has_local = global == nullptr;
  if (im.has_local) {
    for (int i = 0; i < 256; ++i) {
      if (need[i]) im.local.Add(ColourOf(cur, i));
    }
  }
  const Table &table = im.has_local ? im.local : *global;
  im.bits = table.Bits(im.has_local && transparent ? 1 : 0);
  if (im.bits > 8) return false;  // 256 colours and no room for a transparent one
  int to[256];
  bool taken[256] = {};
  for (int i = 0; i < 256; ++i) {
    if (!need[i]) continue;
    auto it = table.index.find(ColourOf(cur, i));
    if (it == table.index.end()) return false;
    to[i] = it->second;
    if (c.changed[i]) taken[to[i]] = true;
  }
  if (transparent) {
    int free_index = 0;
    while (free_index < (1 << im.bits) && taken[free_index]) ++free_index;
    if (free_index == 1 << im.bits) return false;
    im.transparent = free_index;
  }
  im.left = c.r.left;
  im.top = c.r.top;
  im.width = c.r.width;
  im.height = c.r.height;
  im.indices.resize(c.pixels.size());
  for (size_t k = 0; k < c.pixels.size(); ++k) {
    im.indices[k] = static_cast<uint8_t>(transparent && c.same[k] ? im.transparent : to[c.pixels[k]]);
  }
  return true;
}

// The smallest way to write the change from `prev` to `cur`, with the global
// table if it holds the colours, else with a table of the frame's own; false
// if giflib fails on every way.
bool ChangedImage(const Picture8 &prev, const Picture8 &cur, const Table &global, int w, int h,
                  GifImage &best) {
  const Change c = FindChange(prev, cur, w, h);
  size_t best_size = SIZE_MAX;
  GifImage im;
  for (const Table *table : {&global, static_cast<const Table *>(nullptr)}) {
    if (best_size != SIZE_MAX) break;  // the global table served
    for (bool transparent : {false, true}) {
      if (!Draw(c, cur, table, transparent, im)) continue;
      size_t size = EncodedSize(im);
      if (size < best_size) {
        best_size = size;
        best = std::move(im);
      }
    }
  }
  return best_size != SIZE_MAX;
}

// NETSCAPE2.0 application block: loop count 0, for ever.
bool PutLoopForever(GifFileType *g) {
  static const uint8_t kLoop[3] = {1, 0, 0};
  return EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(g, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(g, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(g) == GIF_OK;
}

// The second pass: encodes the animation into `bytes` with the global table.
// Returns false on a giflib failure.
bool EncodeGif(Sequence &s, const Table &global, std::vector<uint8_t> &bytes) {
  const int w = s.p.width, h = s.p.height;
  int err = 0;
  GifFileType *g = EGifOpen(&bytes, AppendBytes, &err);
  if (g == nullptr) return false;
  EGifSetGifVersion(g, true);
  const int global_bits = global.Bits(0);
  ColorMapObject *map = MakeMap(global, global_bits);
  bool ok = map != nullptr && EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_OK && PutLoopForever(g);
  GifFreeMapObject(map);
  Picture8 prev, cur;
  GifImage pending;
  TickClock clock;
  for (bool first = true; ok && SequenceNext(s, cur); first = false) {
    const int64_t cs = NextTicks(clock, s.delay, 10);
    if (first) {
      Change whole;  // frame 1 in full: every pixel counts as changed
      whole.r = Rect{0, 0, w, h};
      whole.pixels = cur.pixels;
      whole.same.assign(cur.pixels.size(), false);
      UsedIndices(cur, whole.shown);
      ok = Draw(whole, cur, &global, false, pending);
    } else if (pending.delay_cs + cs <= kMaxDelayCs && SameLook(prev, cur)) {
      pending.delay_cs += cs;
      continue;
    } else {
      ok = PutFrame(g, pending) && ChangedImage(prev, cur, global, w, h, pending);
    }
    pending.delay_cs = cs < kMaxDelayCs ? cs : kMaxDelayCs;
    prev.pixels.swap(cur.pixels);
    prev.rgb.swap(cur.rgb);
  }
  ok = ok && PutFrame(g, pending);
  return EGifCloseFile(g, &err) == GIF_OK && ok;
}

}  // namespace

int CmdGif(int argc, char **argv) {
  if (argc != 2) return UsageError("gif takes FILE OUT.gif");
  Sequence s;
  if (!SequenceOpen(s, argv[0])) return 1;
  Table global;
  BuildGlobalTable(s, global);
  SequenceClose(s);
  OutputFile out;
  if (!SequenceOpen(s, argv[0])) return 1;
  if (!OutputOpen(out, argv[1], argv[0])) {
    SequenceClose(s);
    return out.status;
  }
  std::vector<uint8_t> bytes;
  const bool encoded = EncodeGif(s, global, bytes);
  SequenceClose(s);
  if (!encoded) {
    std::fprintf(stderr, "flictool: %s: cannot encode the GIF\n", argv[1]);
    OutputDiscard(out);
    return 1;
  }
  return OutputCommit(out, bytes.data(), bytes.size()) ? 0 : 1;
}
