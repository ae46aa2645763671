// SPDX-License-Identifier: MIT
// The Python module's decoder, free of Python: an animation opened by name
// (frames from a mapping of the file) or from bytes the caller keeps, read in
// the player's order, each frame copied out as the picture the window shows:
// colour indices and a palette for an 8-bit file, the surface's own pixels
// (5-5-5 or 5-6-5 words, or blue, green, red bytes) for a hi-colour one.
// The decoder's dirty rectangle lives in globals, so every call that decodes
// takes one process-wide lock; the module releases the GIL around them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flic/play/playback.h"
#include "pixels.h"

namespace kavrel {

// One frame as the player leaves it after reading it.
struct FrameData {
  int32_t index = 0;              // 0 for frame 1
  int64_t delayMs = 0;            // its own delay word, else the header's speed
  bool paletteChanged = false;    // a palette chunk was read
  bool wrotePixels = false;       // the frame may have written a pixel
  std::array<int16_t, 4> dirty{}; // Xmin, Ymin, Xmax, Ymax as the frame left them
  int depth = 8;                  // 8, 15, 16 or 24 bits a pixel
  std::array<uint8_t, 768> rgb{}; // 8 bits: the colour table, 256 x (red, green, blue)
  // height rows of width pixels (Fli_depth_bytes(depth) bytes each), top
  // row first, rowStep bytes from one row to the next; a frame that wrote
  // no pixel shares those of the frame read before it.
  std::shared_ptr<const uint8_t[]> pixels;
  ptrdiff_t rowStep = 0;
};

class Decoder {
 public:
  Decoder() = default;
  Decoder(const Decoder &) = delete;
  Decoder &operator=(const Decoder &) = delete;
  ~Decoder();

  bool isOpen() const { return open_; }
  void Close();  // lets the file go; nothing else may be called but isOpen

  // Each returns an empty string, or why the file cannot be played; for a
  // name that cannot be opened or read, osError() then gives errno.
  std::string OpenFile(const char *name);
  std::string OpenBytes(const uint8_t *data, size_t size);  // the bytes stay the caller's

  uint16_t width() const { return p_.width; }
  uint16_t height() const { return p_.height; }
  uint16_t type() const { return p_.file->file_header.type; }
  int depth() const { return p_.depth; }
  int32_t frames() const;  // pictures to show: frame_count, and 1 for a count of 0
  int64_t speedMs() const;
  std::array<uint16_t, 2> aspect() const;     // a pixel's width and height
  std::array<int32_t, 2> shownSize() const;   // the picture with pixels of that shape
  int32_t next() const { return next_; }      // the index the next Read gives without a seek
  int osError() const { return osError_; }
  int32_t failedFrame() const { return failedFrame_; }  // the file's frame the last failed Read met

  // Reads frame `index` (0 to frames() - 1) into out, stepping forward from
  // where the last read left the file, or from the first frame. Returns an
  // empty string, or the read error naming the file's frame; the frames
  // before it stay read. With a `view` owner (the decoder's own), out's
  // pixels are the surface itself, which the next read changes; the owner
  // keeps the surface while they are held.
  std::string Read(int32_t index, FrameData &out, const std::shared_ptr<const Decoder> &view = nullptr);

 private:
  void Release();  // Close with the lock held
  std::string Opened(OpenResult r);
  void Snapshot(int16_t changed, FrameData &out, const std::shared_ptr<const Decoder> &view);
  void Stepped(bool wrote);  // one more step, which changed the rows its dirty rectangle gives, or every row

  Playback p_;
  bool open_ = false;
  int32_t next_ = 0;
  int osError_ = 0;
  int32_t failedFrame_ = 0;
  std::shared_ptr<const uint8_t[]> last_;  // the pixels of the frame read last
  std::unique_ptr<PixelStore> store_;
  int64_t step_ = 0;  // steps taken, each return to the first frame and failed read one
};

}  // namespace kavrel
