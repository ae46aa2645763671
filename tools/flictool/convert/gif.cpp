// SPDX-License-Identifier: MIT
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
// index none of its changed pixels uses). A frame that changes only colours
// over the rectangle of the image before is that image again, its coded
// indices reused, with a table of its own; after an image drawn with the
// global table, larger than its colours need, it is coded once with a table
// of its own colours first, for the frames after it to reuse.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "ordered_work.h"
#include "output/output.h"
#include "sequence.h"

namespace {

constexpr int64_t kMaxDelayCs = 65535;  // GIF delays are 16-bit centiseconds
// The most pixels of changes waiting to be encoded or written at once (each
// holds some 4 bytes a pixel); one larger change is still taken, alone.
constexpr size_t kHeldPixels = size_t{1} << 24;

// Entry `index` of a colour table of 256 (red, green, blue) triples.
uint32_t ColourOf(const std::vector<uint8_t> &rgb, int index) {
  const uint8_t *c = &rgb[3 * index];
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

// How many pixels of each palette entry a picture shows, kept up to date
// from the rows each frame changes.
struct Counts {
  size_t n[256] = {};
  void Rows(const Picture8 &pic, int w, Rows rows, int sign) {
    if (rows.Empty()) return;
    const uint8_t *p = &pic.pixels[static_cast<size_t>(rows.first) * w];
    const uint8_t *end = &pic.pixels[0] + static_cast<size_t>(rows.last + 1) * w;
    for (; p < end; ++p) n[*p] += static_cast<size_t>(sign);
  }
};

// The palette entries `pic` shows.
void UsedIndices(const Picture8 &pic, bool used[256]) {
  for (int i = 0; i < 256; ++i) used[i] = false;
  for (uint8_t v : pic.pixels) used[v] = true;
}

// The first pass: the colours each frame shows, frame by frame; a frame's
// colours join the table only if all of them still fit. A frame that
// changed nothing shows the colours of the one before, already weighed.
bool BuildGlobalTable(Sequence &s, Table &global) {
  const int w = s.p.width;
  Picture8 prev, pic;
  Counts counts;
  Rows rows;
  while (SequenceNext(s, pic, rows)) {
    if (rows.Empty()) continue;
    // Only rows whose indices changed change the counts.
    if (!prev.pixels.empty()) counts.Rows(prev, w, s.indexRows, -1);
    counts.Rows(pic, w, s.indexRows, +1);
    CatchUp(prev, pic, w, s.indexRows);
    Table more = global;
    for (int i = 0; i < 256; ++i) {
      if (counts.n[i] > 0) more.Add(ColourOf(pic.rgb, i));
    }
    if (more.colours.size() <= 256) global = std::move(more);
  }
  return !s.failed;
}

// One GIF image: a rectangle of the canvas and what it is drawn with.
struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, top row first
  std::vector<uint8_t> encoded;  // what the image adds to the file, once encoded
  bool has_local = false;        // drawn with `local`, else with the global table
  Table local;
  int bits = 1;          // log2 of the size of the table it is drawn with
  int transparent = -1;  // the index that leaves the canvas as it is
  int64_t delay_cs = 0;
  int16_t drawn_as[256];  // opaque: the index each palette entry shown is drawn with, else -1
  size_t coded_at = 0;    // where in `encoded` the coded indices begin, past the descriptor

  GifImage() { std::fill(std::begin(drawn_as), std::end(drawn_as), int16_t{-1}); }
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

// The image descriptor, its local table if any, and the compressed indices
// (with no indices to give, only the descriptor and table).
// giflib masks the indices in place to the table's bits, which they fit.
bool PutImage(GifFileType *g, GifImage &im, const std::vector<uint8_t> &out) {
  ColorMapObject *map = im.has_local ? MakeMap(im.local, im.bits) : nullptr;
  if (im.has_local && map == nullptr) return false;
  bool ok = EGifPutImageDesc(g, im.left, im.top, im.width, im.height, false, map) == GIF_OK;
  im.coded_at = out.size();
  if (ok && !im.indices.empty()) ok = EGifPutLine(g, im.indices.data(), im.width * im.height) == GIF_OK;
  GifFreeMapObject(map);
  // giflib keeps its own copy of a local table until the next image, and
  // forgets it unfreed if that one has none: free it once the image is out.
  GifFreeMapObject(g->Image.ColorMap);
  g->Image.ColorMap = nullptr;
  return ok;
}

// The image's bytes, encoded once (see Encode), after its control block.
bool PutFrame(GifFileType *g, const GifImage &im) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.DelayTime = static_cast<int>(im.delay_cs);
  gcb.TransparentColor = im.transparent;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_OK) return false;
  auto *out = static_cast<std::vector<uint8_t> *>(g->UserData);
  out->insert(out->end(), im.encoded.begin(), im.encoded.end());
  return true;
}

// Encodes `im` into im.encoded: the bytes it adds to the file, its
// descriptor and local table included, exactly as giflib writes them in the
// file (the code size of an image without its own table comes from the
// screen's table, which has the same bits). The indices are let go. With
// `coded` given in place of the indices, those coded indices follow the
// descriptor as they are.
bool Encode(GifImage &im, const uint8_t *coded = nullptr, size_t coded_size = 0) {
  im.encoded.clear();
  int err = 0;
  GifFileType *g = EGifOpen(&im.encoded, AppendBytes, &err);
  if (g == nullptr) return false;
  ColorMapObject *screen = MakeMap(Table{}, im.bits);
  bool ok = false;
  size_t before = 0, after = 0;
  if (screen != nullptr && EGifPutScreenDesc(g, im.left + im.width, im.top + im.height, 8, 0, screen) == GIF_OK) {
    before = im.encoded.size();
    ok = PutImage(g, im, im.encoded);
    after = im.encoded.size();
  }
  GifFreeMapObject(screen);
  EGifCloseFile(g, &err);  // writes the trailer, which is not kept
  im.encoded.resize(after);
  im.encoded.erase(im.encoded.begin(), im.encoded.begin() + static_cast<std::ptrdiff_t>(before));
  im.coded_at -= before;
  if (coded != nullptr) im.encoded.insert(im.encoded.end(), coded, coded + coded_size);
  std::vector<uint8_t>().swap(im.indices);
  return ok;
}

// log2 of the smallest table that holds the indices `im` draws with.
int DrawnBits(const GifImage &im) {
  bool used[256] = {};
  size_t n = 0;
  for (int16_t j : im.drawn_as)
    if (j >= 0 && !used[j]) used[j] = true, ++n;
  int bits = 1;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

// The image `before` again over the same palette indices, now of colour
// table `rgb`: its rectangle and coded indices, with a table of its own that
// gives each index the new colour of the entries drawn with it. False where
// that would not be exact: `before` has transparent pixels, or two entries
// it draws with one index now differ in colour.
bool Recolour(const GifImage &before, const std::vector<uint8_t> &rgb, GifImage &im) {
  if (before.transparent >= 0 || before.encoded.empty()) return false;
  im = GifImage{};
  im.local.colours.assign(size_t{1} << before.bits, 0);
  bool set[256] = {};
  for (int i = 0; i < 256; ++i) {
    const int j = before.drawn_as[i];
    if (j < 0) continue;
    const uint32_t c = ColourOf(rgb, i);
    if (set[j] && im.local.colours[j] != c) return false;
    im.local.colours[j] = c;
    set[j] = true;
  }
  im.has_local = true;
  im.bits = before.bits;
  std::copy(std::begin(before.drawn_as), std::end(before.drawn_as), im.drawn_as);
  im.left = before.left;
  im.top = before.top;
  im.width = before.width;
  im.height = before.height;
  return Encode(im, before.encoded.data() + before.coded_at, before.encoded.size() - before.coded_at);
}

// What changed from one picture to the next, within the bounding rectangle.
struct Change {
  Rect r;
  std::vector<uint8_t> pixels;  // the new picture's indices in the rectangle
  std::vector<uint8_t> same;    // 1 where a pixel shows the colour it showed before
  bool shown[256] = {};         // palette entries in the rectangle
  bool changed[256] = {};       // those of pixels whose colour changed
};

// The change within rectangle r, which is not empty: when nothing changed
// (a frame kept apart only because the delays of one GIF frame would
// overflow), the caller gives the top left pixel as it is.
Change FindChange(const Picture8 &prev, const Picture8 &cur, int w, Rect r) {
  Change c;
  c.r = r;
  const size_t n = static_cast<size_t>(r.width) * r.height;
  c.pixels.resize(n);
  c.same.resize(n);
  // With one colour table the same index is the same colour; only other
  // indices need their colours compared.
  const bool same_table = prev.rgb == cur.rgb;
  uint8_t *pixels = c.pixels.data(), *same = c.same.data();
  for (int y = r.top; y < r.top + r.height; ++y) {
    const size_t row = static_cast<size_t>(y) * w + r.left;
    const uint8_t *a = &prev.pixels[row], *b = &cur.pixels[row];
    std::memcpy(pixels, b, static_cast<size_t>(r.width));
    for (int x = 0; x < r.width; ++x) {
      const bool alike = (same_table && a[x] == b[x]) || SameColour(prev, cur, row + x);
      same[x] = alike;
      c.shown[b[x]] = true;
      if (!alike) c.changed[b[x]] = true;
    }
    pixels += r.width;
    same += r.width;
  }
  return c;
}

// The change drawn with the global table (nullptr: with a table of the
// colours it needs), transparent or not; `rgb` is the new picture's colour
// table. False when the table lacks a colour or has no index free for
// transparency.
bool Draw(const Change &c, const std::vector<uint8_t> &rgb, const Table *global, bool transparent, GifImage &im) {
  const bool *need = transparent ? c.changed : c.shown;
  im = GifImage{};
  im.has_local = global == nullptr;
  if (im.has_local) {
    for (int i = 0; i < 256; ++i) {
      if (need[i]) im.local.Add(ColourOf(rgb, i));
    }
  }
  const Table &table = im.has_local ? im.local : *global;
  im.bits = table.Bits(im.has_local && transparent ? 1 : 0);
  if (im.bits > 8) return false;  // 256 colours and no room for a transparent one
  int to[256];
  bool taken[256] = {};
  for (int i = 0; i < 256; ++i) {
    if (!need[i]) continue;
    auto it = table.index.find(ColourOf(rgb, i));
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
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(need[i] ? to[i] : 0);
  for (int i = 0; i < 256; ++i) im.drawn_as[i] = static_cast<int16_t>(need[i] && !transparent ? to[i] : -1);
  const size_t n = c.pixels.size();
  im.indices.resize(n);
  uint8_t *out = im.indices.data();
  const uint8_t *in = c.pixels.data(), *same = c.same.data();
  if (transparent) {
    const uint8_t clear = static_cast<uint8_t>(im.transparent);
    for (size_t k = 0; k < n; ++k) out[k] = same[k] ? clear : map[in[k]];
  } else {
    for (size_t k = 0; k < n; ++k) out[k] = map[in[k]];
  }
  return true;
}

// The smallest way to write the change `c` to a picture of colour table
// `rgb`, with the global table if it holds the colours, else with a table
// of the frame's own: as it is, or with transparency where that is smaller.
// False if giflib fails on every way.
bool ChangedImage(const Change &c, const std::vector<uint8_t> &rgb, const Table &global, GifImage &best) {
  size_t best_size = SIZE_MAX;
  GifImage im;
  for (const Table *table : {&global, static_cast<const Table *>(nullptr)}) {
    if (best_size != SIZE_MAX) break;  // the global table served
    for (bool transparent : {false, true}) {
      if (!Draw(c, rgb, table, transparent, im) || !Encode(im)) continue;
      const size_t size = im.encoded.size();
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

// An image encoded on another thread, or the failure to.
struct Encoded {
  bool ok = false;
  GifImage im;
};

// The images on their way into the file, in order: each is encoded on
// another thread as soon as its change is known, and written once the
// images before it are; the last one given can still take the delays of
// frames that change nothing.
struct ImageQueue {
  GifFileType *g;
  bool ok;
  OrderedWork<Encoded> work{std::clamp(std::thread::hardware_concurrency(), 1u, 8u)};
  const size_t depth = 2 * std::max<size_t>(work.Threads(), 1);
  // Per image given, in order: its delay (the last one's can still grow)
  // and the pixels its change holds, all of them counted in `held`.
  std::deque<std::pair<int64_t, size_t>> given;
  size_t held = 0;
  GifImage last;  // the image written last

  ImageQueue(GifFileType *gif, bool header_ok) : g(gif), ok(header_ok) {}

  void WriteOldest() {
    Encoded e = work.Take();
    e.im.delay_cs = given.front().first;
    held -= given.front().second;
    given.pop_front();
    ok = ok && e.ok && PutFrame(g, e.im);
    last = std::move(e.im);
  }
  void WriteAll() {
    while (!given.empty()) WriteOldest();
  }
  // Before an image of `pixels` is given, the oldest are written while more
  // than `depth` wait or they would hold more than kHeldPixels, so that
  // large pictures are not held many at a time.
  void MakeRoom(size_t pixels) {
    while (!given.empty() && (given.size() >= depth || held + pixels > kHeldPixels)) WriteOldest();
  }
  void Given(int64_t cs, size_t pixels) {
    given.push_back({cs < kMaxDelayCs ? cs : kMaxDelayCs, pixels});
    held += pixels;
  }

  // A frame that changes only colours over rectangle r, of colour table
  // `rgb`: how the image before was drawn is known once it is written. The
  // image written last again with a table of its own, in `again` (again.ok);
  // or, where that one was drawn with a table larger than its colours need
  // (the global one), *own_table: the change is to be coded once more with a
  // table of its own, which the frames after it then reuse.
  void RecolourLast(const Rect &r, const std::vector<uint8_t> &rgb, Encoded &again, bool *own_table) {
    WriteAll();
    if (ok && last.left == r.left && last.top == r.top && last.width == r.width && last.height == r.height) {
      *own_table = last.transparent < 0 && DrawnBits(last) < last.bits;
      again.ok = !*own_table && Recolour(last, rgb, again.im);
    }
  }
};

// The screen with the global table, and the loop for ever.
bool PutHeader(GifFileType *g, int w, int h, const Table &global) {
  EGifSetGifVersion(g, true);
  ColorMapObject *map = MakeMap(global, global.Bits(0));
  const bool ok = map != nullptr && EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_OK && PutLoopForever(g);
  GifFreeMapObject(map);
  return ok;
}

// Frame 1 in full, drawn as it is (so with no pixel marked the same), here:
// its pixels are lent to the change and taken back, not copied.
void GiveWhole(OrderedWork<Encoded> &work, Picture8 &cur, const Rect &r, const Table &global) {
  Change whole;
  whole.r = r;
  UsedIndices(cur, whole.shown);
  whole.pixels.swap(cur.pixels);
  Encoded e;
  e.ok = Draw(whole, cur.rgb, &global, false, e.im);
  whole.pixels.swap(cur.pixels);
  e.ok = e.ok && Encode(e.im);
  work.GiveDone(std::move(e));
}

// A later frame's change, encoded on another thread: with a table of its
// own colours (own_table), else the smallest way ChangedImage finds.
void GiveChange(OrderedWork<Encoded> &work, Change c, const std::vector<uint8_t> &rgb, const Table &global,
                bool own_table) {
  work.Give([c = std::move(c), rgb, &global, own_table] {
    Encoded e;
    if (own_table) e.ok = Draw(c, rgb, nullptr, false, e.im) && Encode(e.im);
    else e.ok = ChangedImage(c, rgb, global, e.im);
    return e;
  });
}

void SayDelaysCut(const Sequence &s, int64_t cs) {
  ProgressClear();
  std::fprintf(stderr, "flictool: %s: frames show for %lld.%02lld s; GIF stores 655.35 s at most, so they are cut to that\n",
               s.name.c_str(), static_cast<long long>(cs / 100), static_cast<long long>(cs % 100));
}

// The second pass: encodes the animation into `bytes` with the global table,
// through an ImageQueue. Returns false on a giflib failure or a read error.
bool EncodeGif(Sequence &s, const Table &global, std::vector<uint8_t> &bytes) {
  const int w = s.p.width, h = s.p.height;
  int err = 0;
  GifFileType *g = EGifOpen(&bytes, AppendBytes, &err);
  if (g == nullptr) return false;
  ImageQueue q(g, PutHeader(g, w, h, global));
  Picture8 prev, cur;
  TickClock clock;
  Rows rows;
  bool said_cut = false;
  bool same_indices = false;  // the picture's indices are those of the last image given
  for (bool first = true; q.ok && SequenceNext(s, cur, rows); first = false) {
    const int64_t cs = NextTicks(clock, s.delay, 10);
    const Rect r = first ? Rect{0, 0, w, h} : ChangedRect(prev, cur, w, rows);
    if (!s.indexRows.Empty()) same_indices = false;
    if (!first && r.width == 0 && q.given.back().first + cs <= kMaxDelayCs) {
      q.given.back().first += cs;
      CatchUp(prev, cur, w, s.indexRows);
      continue;
    }
    const Rect area = first ? r : r.width > 0 ? r : Rect{0, 0, 1, 1};
    size_t pixels = static_cast<size_t>(area.width) * area.height;
    Encoded again;
    bool own_table = false;
    if (!first && same_indices && r.width > 0) q.RecolourLast(r, cur.rgb, again, &own_table);
    if (again.ok) {
      pixels = 0;
      q.work.GiveDone(std::move(again));
    } else {
      q.MakeRoom(pixels);
      if (first) GiveWhole(q.work, cur, r, global);
      else GiveChange(q.work, FindChange(prev, cur, w, area), cur.rgb, global, own_table);
    }
    q.Given(cs, pixels);
    same_indices = true;
    if (cs > kMaxDelayCs && !said_cut) {
      SayDelaysCut(s, cs);
      said_cut = true;
    }
    CatchUp(prev, cur, w, s.indexRows);
  }
  q.ok = q.ok && !s.failed;
  q.WriteAll();
  return EGifCloseFile(g, &err) == GIF_OK && q.ok;
}

}  // namespace

int CmdGif(int argc, char **argv) {
  if (argc != 2) return UsageError("gif takes FILE OUT.gif");
  // The output first, so that an OUT which is the input is refused before
  // the input is decoded twice.
  OutputFile out;
  if (!OutputOpen(out, argv[1], argv[0])) return out.status;
  Sequence s;
  if (!SequenceOpen(s, argv[0])) {
    OutputDiscard(out);
    return 1;
  }
  if (s.p.depth != 8)
    std::fprintf(stderr, "flictool: %s: hi-colour frames are reduced to 256 colours each (libimagequant)\n", argv[0]);
  SaySoundLeftOut(s, "GIF");
  s.task = "gif, pass 1 of 2";
  s.quantize = true;
  Table global;
  const bool read = BuildGlobalTable(s, global);
  SequenceClose(s);
  if (!read || !SequenceOpen(s, argv[0])) {
    OutputDiscard(out);
    return 1;
  }
  s.task = "gif, pass 2 of 2";
  s.quantize = true;
  std::vector<uint8_t> bytes;
  const bool encoded = EncodeGif(s, global, bytes);
  const bool failed = s.failed;  // said already
  SequenceClose(s);
  if (!encoded) {
    if (!failed) std::fprintf(stderr, "flictool: %s: cannot encode the GIF\n", argv[1]);
    OutputDiscard(out);
    return 1;
  }
  return OutputCommit(out, bytes.data(), bytes.size()) ? 0 : 1;
}
