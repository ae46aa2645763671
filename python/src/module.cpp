// SPDX-License-Identifier: MIT
// kavrel._kavrel: Animation and Frame over the decoder in decoder.h. Each
// read runs with the GIL released; a frame holds its pixels, which the
// buffer protocol hands out without a copy.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "decoder.h"
#include "rgb.h"

namespace py = pybind11;

namespace {

// Set once when the module is initialised below, which comes before any call from Python that
// could raise it.
py::object decodeError;

// Builds the exception object first, rather than raising the class with a message, so that `frame`
// can be set on it; error_already_set then picks up the pending error for pybind11 to hand to
// Python. It needs the GIL, so callers leave their gil_scoped_release block before they come here.
[[noreturn]] void RaiseDecodeError(const std::string &why, std::optional<int32_t> frame) {
  py::object e = decodeError(why);
  e.attr("frame") = frame ? py::cast(*frame) : py::none();
  PyErr_SetObject(decodeError.ptr(), e.ptr());
  throw py::error_already_set();
}

// Width and height are copied in because FrameData has neither: the frame answers for its size and
// shape after the animation is closed.
struct Frame {
  kavrel::FrameData data;
  uint16_t width = 0, height = 0;

  // The changed area as a box (left, top, right, bottom), clipped to the
  // picture; None when the frame cannot have written a pixel.
  py::object Rect() const {
    // The dirty bounds are inclusive and the box is not, hence the + 1, done in int so that it
    // cannot overflow 16 bits. On a 13 x 7 picture, bounds of (4, 2, 8, 4) give the box (4, 2, 9,
    // 5), and an Xmax of 15 is cut to a right edge of 13.
    const auto &d = data.dirty;
    int left = std::max<int>(d[0], 0), top = std::max<int>(d[1], 0);
    int right = std::min<int>(d[2] + 1, width), bottom = std::min<int>(d[3] + 1, height);
    // Bounds that are inverted or lie wholly outside the picture leave an empty box, which is
    // answered like a frame without writes.
    if (!data.wrotePixels || left >= right || top >= bottom) return py::none();
    return py::make_tuple(left, top, right, bottom);
  }

  // The picture as RGB triples: (height, width, 3) bytes.
  py::object ToRgb() const {
    // Widened before the multiplication: two 16-bit sides multiply as int, and 65535 x 65535 would
    // not fit one.
    const size_t n = size_t{width} * height;
    // With no source given the bytes object comes uninitialised. It may be written to only because
    // nothing else has seen it yet, and FrameRgb has to fill all n * 3 bytes.
    PyObject *raw = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(n * 3));
    if (raw == nullptr) throw py::error_already_set();
    auto out = py::reinterpret_steal<py::bytes>(raw);
    {
      // The conversion touches no Python object's state, only the new buffer and this frame's
      // pixels, both held for the whole call. The GIL is back at the closing brace, before the
      // memoryview is made.
      py::gil_scoped_release free;
      kavrel::FrameRgb(data, width, height, reinterpret_cast<uint8_t *>(PyBytes_AS_STRING(raw)));
    }
    py::tuple shape = py::make_tuple(height, width, 3);
    // The memoryview holds the bytes object, so the triples live as long as the view, and it is
    // read-only because bytes are.
    return py::memoryview(out).attr("cast")("B", shape);
  }

  // The pixels as the surface holds them: (height, width) indices or 16-bit
  // words, or (height, width, 3) bytes blue, green, red.
  py::buffer_info Buffer() const {
    // buffer_info takes a pointer to non-const, but each return below passes true for read-only.
    // That must stay: a frame that wrote no pixel shares this memory with the frame before it.
    auto *at = const_cast<uint8_t *>(data.pixels.get());
    const auto h = static_cast<py::ssize_t>(height), w = static_cast<py::ssize_t>(width);
    // Taken from the frame, not worked out from the width: a view's rows are the surface's own,
    // which are stored bottom row first and p.rowBytes apart, as Capture in pixels.cpp reads them.
    const py::ssize_t row = data.rowStep;
    // For a 13 x 7 picture the shape is (7, 13, 3), and channel c of pixel x in row y lies at y *
    // row + x * 3 + c.
    if (data.depth == 24)
      return py::buffer_info(at, 1, "B", 3, {h, w, py::ssize_t{3}}, {row, py::ssize_t{3}, py::ssize_t{1}}, true);
    if (data.depth == 8) return py::buffer_info(at, 1, "B", 2, {h, w}, {row, py::ssize_t{1}}, true);
    // The words are little-endian: native on such a machine, so that a
    // memoryview indexes them too.
    return py::buffer_info(at, 2, PY_LITTLE_ENDIAN ? "H" : "<H", 2, {h, w}, {row, py::ssize_t{2}}, true);
  }
};

// The decoder is shared between the animation, a read under way and the views of its picture.
// Close gives up the animation's share for good, so a null dec_ means closed, and methods reach
// the decoder through decoder(), which checks for that.
class Animation {
 public:
  // From the name of a file, or from bytes (a bytes object is kept as it is,
  // any other buffer copied once).
  static std::unique_ptr<Animation> FromFile(const std::string &name) {
    auto a = std::make_unique<Animation>();
    std::string why;
    {
      py::gil_scoped_release free;
      why = a->dec_->OpenFile(name.c_str());
    }
    if (!why.empty()) {
      // An errno means the file could not be opened or read and becomes an OSError, of the
      // subclass that fits it (FileNotFoundError for ENOENT). Without one the contents are at
      // fault, and DecodeError is raised with `frame` None.
      if (a->dec_->osError() != 0) {
        // Put back right before the call that reads it, as taking the GIL again may have changed
        // errno since the open failed.
        errno = a->dec_->osError();
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, name.c_str());
        throw py::error_already_set();
      }
      RaiseDecodeError(name + ": " + why, std::nullopt);
    }
    return a;
  }

  static std::unique_ptr<Animation> FromBytes(const py::buffer &source) {
    auto a = std::make_unique<Animation>();
    // A bytes object cannot change, so holding a reference is enough. Another buffer, such as a
    // bytearray, could be altered or resized while the decoder reads it, so Python's own bytes()
    // makes a fixed copy.
    a->bytes_ = py::isinstance<py::bytes>(source) ? py::reinterpret_borrow<py::bytes>(source)
                                                   : py::bytes(py::module_::import("builtins").attr("bytes")(source));
    char *data = nullptr;
    Py_ssize_t size = 0;
    // Asking for the size as well lets the data hold zero bytes. The pointer is good for as long
    // as bytes_ holds the object, which matters because the decoder makes no copy.
    PyBytes_AsStringAndSize(a->bytes_.ptr(), &data, &size);
    std::string why;
    {
      py::gil_scoped_release free;
      why = a->dec_->OpenBytes(reinterpret_cast<const uint8_t *>(data), static_cast<size_t>(size));
    }
    if (!why.empty()) RaiseDecodeError(why, std::nullopt);
    return a;
  }

  // Frame `index`, with pixels of its own, or with copy false a view of
  // the decoder's picture, which the next read changes.
  Frame Seek(int32_t index, bool copy) {
    const kavrel::Decoder &d = decoder();
    // A negative index is refused, not counted from the end. With 4 frames, index 4 reports "frame
    // 4 out of 0 to 3".
    if (index < 0 || index >= d.frames())
      throw py::index_error("frame " + std::to_string(index) + " out of 0 to " + std::to_string(d.frames() - 1));
    Frame f;
    f.width = d.width();
    f.height = d.height();
    // Held while the GIL is let go: a close() from another thread meanwhile
    // leaves the decoder to this read.
    std::shared_ptr<kavrel::Decoder> keep = dec_;
    std::string why;
    {
      py::gil_scoped_release free;
      // Handing over `keep` as the view's owner makes the frame's pixels count as a share of the
      // decoder, which Close sees in use_count.
      why = keep->Read(index, f.data, copy ? nullptr : keep);
    }
    // Asked of `keep`, not dec_: a close() in another thread may have reset dec_ during the read.
    if (!why.empty()) RaiseDecodeError(why, keep->failedFrame());
    return f;
  }

  // The decoder of an animation still open.
  const kavrel::Decoder &decoder() const {
    if (!decoder_open()) throw py::value_error("the animation is closed");
    return *dec_;
  }
  bool decoder_open() const { return dec_ != nullptr && dec_->isOpen(); }
  // Lets the file go, or, while views of its picture are held, leaves that
  // to the last of them.
  void Close() {
    if (dec_ == nullptr) return;
    // Closing takes the decoder's process-wide lock, which a read in another thread may hold for a
    // while; waiting for it with the GIL would stop the other Python threads too.
    py::gil_scoped_release free;
    // A count above 1 means a running read or a held view. Then only this share is dropped, and
    // the decoder goes with its last holder.
    if (dec_.use_count() == 1) dec_->Close();
    dec_.reset();
  }

 private:
  std::shared_ptr<kavrel::Decoder> dec_ = std::make_shared<kavrel::Decoder>();
  // Close leaves this set, so a read still running in another thread keeps its input.
  py::object bytes_;  // the bytes the decoder reads, when opened from bytes
};

// Iterating an animation: frames 0 to len - 1 from the first.
struct Frames {
  // A plain pointer into the Python object that `keep` holds, so the animation outlives its
  // iterator. Each iterator has its own `next`, so two over one animation do not disturb each
  // other's order.
  Animation *anim;
  py::object keep;
  bool copy = true;
  int32_t next = 0;
};

}  // namespace

PYBIND11_MODULE(_kavrel, m) {
  m.doc() = "The FLI/FLC decoder of Kavrel: frames in the player's order, exactly as it shows them.";
  m.attr("__version__") = KAVREL_VERSION;
  // Derived from ValueError, so a caller catching that also gets the error for a closed animation.
  decodeError = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("kavrel.DecodeError",
                                "The file cannot be played on: `frame` is the file's frame (1 for its "
                                "first) that could not be read, or None when the file cannot be opened.",
                                PyExc_ValueError, nullptr));
  m.attr("DecodeError") = decodeError;
  m.def("accepts", [](const py::bytes &prefix) {
    std::string_view b = prefix;
    // The type word must be there in full; a shorter prefix is answered with false, not an error.
    // Only that word is looked at, so true does not promise that the file opens.
    if (b.size() < FLI_HEAD_AT_TYPE + 2) return false;
    uint16_t type = Fli_le16(reinterpret_cast<const uint8_t *>(b.data()) + FLI_HEAD_AT_TYPE);
    return type == FLI_TYPE || type == FLC_TYPE || type == FLC_HICOLOR_TYPE || type == FLC_HI15_TYPE;
  }, py::arg("prefix"), "Whether a file's first bytes are an FLI, FLC or hi-colour header's.");

  // A memoryview or array made from the buffer holds the Frame, and through it the pixels.
  py::class_<Frame>(m, "Frame", py::buffer_protocol(),
                    "One frame as the player shows it. Its pixels, top row first, are read through the "
                    "buffer protocol without a copy: (height, width) colour indices (uint8) for 8 bits, "
                    "(height, width) little-endian words (uint16, 5-5-5 or 5-6-5) for 15 and 16 bits, "
                    "(height, width, 3) bytes blue, green, red for 24 bits.")
      .def_buffer([](Frame &f) { return f.Buffer(); })
      .def_property_readonly("index", [](const Frame &f) { return f.data.index; }, "0 for the first frame.")
      .def_property_readonly("delay", [](const Frame &f) { return f.data.delayMs; },
                             "How long it shows in ms: its own delay word, else the header's speed.")
      .def_property_readonly("rect", &Frame::Rect,
                             "The changed area as a (left, top, right, bottom) box, None when nothing changed.")
      .def_property_readonly("dirty", [](const Frame &f) { return std::tuple_cat(f.data.dirty); },
                             "The decoder's dirty bounds (Xmin, Ymin, Xmax, Ymax), inclusive, as the frame left them.")
      .def_property_readonly("palette", [](const Frame &f) -> py::object {
            if (f.data.depth != 8) return py::none();
            return py::bytes(reinterpret_cast<const char *>(f.data.rgb.data()), f.data.rgb.size());
          }, "The 256-colour palette as 768 bytes of (red, green, blue); None for a hi-colour file, "
             "which has none.")
      .def_property_readonly("palette_changed", [](const Frame &f) { return f.data.paletteChanged; },
                             "Whether the frame held a palette chunk.")
      .def_property_readonly("width", [](const Frame &f) { return f.width; })
      .def_property_readonly("height", [](const Frame &f) { return f.height; })
      .def_property_readonly("depth", [](const Frame &f) { return f.data.depth; },
                             "Bits a pixel of the file: 8, 15, 16 or 24.")
      .def("to_rgb", &Frame::ToRgb,
           "The picture as the window shows it: a (height, width, 3) memoryview of red, green, blue bytes; "
           "5- and 6-bit channels widen to 8 bits by repeating their high bits.")
      .def("__repr__", [](const Frame &f) {
        return "<kavrel.Frame " + std::to_string(f.data.index) + " " + std::to_string(f.width) + "x" +
               std::to_string(f.height) + ">";
      });

  py::class_<Frames>(m, "_Frames")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](Frames &it) {
        // The index moves on before the read, so after a frame that fails the next call asks for
        // the one behind it. With 3 frames, `next` runs 0, 1, 2 and stops at 3. Closing the
        // animation midway raises ValueError here, not a quiet end.
        if (it.next >= it.anim->decoder().frames()) throw py::stop_iteration();
        return it.anim->Seek(it.next++, it.copy);
      });

  // No constructor is bound, so Python gets an Animation only from the two static methods, already
  // open.
  py::class_<Animation>(m, "Animation",
                        "An FLI or FLC animation, read in the player's order. Open it with kavrel.open().")
      .def_static("from_file", &Animation::FromFile, py::arg("path"),
                  "Opens the file at `path`; frames are read from a mapping of it.")
      .def_static("from_bytes", &Animation::FromBytes, py::arg("data"),
                  "Opens an animation held in memory (any bytes-like object).")
      .def_property_readonly("width", [](const Animation &a) { return a.decoder().width(); })
      .def_property_readonly("height", [](const Animation &a) { return a.decoder().height(); })
      .def_property_readonly("depth", [](const Animation &a) { return a.decoder().depth(); },
                             "Bits a pixel: 8 (indices into each frame's palette), or 15, 16 or 24 for a hi-colour file.")
      .def_property_readonly("kind", [](const Animation &a) { return a.decoder().type() == FLI_TYPE ? "fli" : "flc"; },
                             "'fli' (speed in 1/70 s) or 'flc' (speed in ms; hi-colour files too).")
      .def_property_readonly("frame_count", [](const Animation &a) { return a.decoder().frames(); },
                             "The frames it shows: the header's count, and 1 for a count of 0.")
      .def_property_readonly("speed_ms", [](const Animation &a) { return a.decoder().speedMs(); },
                             "The header's speed in ms, to the nearest (0 or less: none).")
      .def_property_readonly("aspect", [](const Animation &a) {
            // Made a tuple by hand, since pybind11 turns a std::array into a list.
            auto x = a.decoder().aspect();
            return py::make_tuple(x[0], x[1]);
          },
                             "A pixel's (width, height) on the display the file was made for.")
      .def_property_readonly("shown_size", [](const Animation &a) {
            auto s = a.decoder().shownSize();
            return py::make_tuple(s[0], s[1]);
          },
                             "(width, height) of the picture with pixels of that shape.")
      .def("__len__", [](const Animation &a) { return a.decoder().frames(); })
      .def("seek", &Animation::Seek, py::arg("index"), py::arg("copy") = true,
           "Frame `index` (0 for the first), read forward from the frame read last, else from the first "
           "frame. With copy=False its pixels are a view of the decoder's picture, which the next read "
           "changes: no copy is made, as Pillow's seek overwrites its image.")
      .def("__iter__", [](py::object self) {
        return Frames{self.cast<Animation *>(), self, true, 0};
      }, "The frames from the first, in order, each with pixels of its own.")
      .def("frames", [](py::object self, bool copy) {
        return Frames{self.cast<Animation *>(), self, copy, 0};
      }, py::arg("copy") = true, "The frames from the first; with copy=False as views (see seek).")
      .def("close", &Animation::Close, "Lets the file go; the frames read stay.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Animation &a, py::args) { a.Close(); })
      .def("__repr__", [](const Animation &a) {
        // Tested first because decoder() raises for a closed animation, and a repr should still
        // print.
        if (!a.decoder_open()) return std::string("<kavrel.Animation closed>");
        const auto &d = a.decoder();
        return "<kavrel.Animation " + std::string(d.type() == FLI_TYPE ? "fli" : "flc") + " " +
               std::to_string(d.width()) + "x" + std::to_string(d.height()) + ", " +
               std::to_string(d.frames()) + " frames>";
      });
}
