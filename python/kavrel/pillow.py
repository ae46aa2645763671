# SPDX-License-Identifier: MIT
"""A Pillow plugin: after ``import kavrel.pillow``, ``Image.open`` reads FLI and
FLC files through Kavrel's decoder instead of Pillow's own.

Each frame is a "P" image with its own palette, or for a hi-colour file an
"RGB" image (its channels widened as ``Frame.to_rgb`` does); ``n_frames``,
``seek`` and ``tell`` walk the frames, and ``info["duration"]`` is the frame's delay in ms
(its own delay word, else the header's speed). imageio, which reads these
files through Pillow's "FLI" entry, reads them through this plugin too.
"""
from PIL import Image, ImageFile, ImagePalette

import kavrel
from . import _kavrel


def _accept(prefix):
    return _kavrel.accepts(prefix)


class KavrelImageFile(ImageFile.ImageFile):
    format = "FLI"
    format_description = "FLI/FLC animation (Kavrel)"
    _close_exclusive_fp_after_loading = False

    def _open(self):
        # By name, frames come from a mapping of the file; else its bytes are read.
        source = self.filename if isinstance(self.filename, str) and self.filename else self.fp.read()
        try:
            self.animation = kavrel.open(source)
        except kavrel.DecodeError as e:
            raise SyntaxError(str(e)) from e  # Image.open goes on to other plugins
        self._size = (self.animation.width, self.animation.height)
        self._rgb = self.animation.depth != 8
        self.mode = "RGB" if self._rgb else "P"
        self.n_frames = len(self.animation)
        self.is_animated = self.n_frames > 1
        self.tile = []
        self._frame = None
        self._index = -1
        self._read(0)

    def _read(self, index):
        self._frame = self.animation.seek(index)
        self._index = index
        self.info["duration"] = self._frame.delay

    def seek(self, frame):
        if self._seek_check(frame):
            self._read(frame)

    def tell(self):
        return self._index

    def load(self):
        frame, self._frame = self._frame, None
        if frame is not None:
            self.load_prepare()
            if self._rgb:
                self.frombytes(bytes(frame.to_rgb()))
            else:
                self.frombytes(bytes(frame))
                self.palette = ImagePalette.raw("RGB", frame.palette)
        return super().load()


def register():
    """Puts the plugin under Pillow's "FLI" entry, first in Image.open's
    order. Pillow's own plugins are loaded first, so that none of them
    registers over it later."""
    Image.init()
    while KavrelImageFile.format in Image.ID:
        Image.ID.remove(KavrelImageFile.format)
    Image.register_open(KavrelImageFile.format, KavrelImageFile, _accept)
    Image.ID.remove(KavrelImageFile.format)
    Image.ID.insert(0, KavrelImageFile.format)
    Image.register_extensions(KavrelImageFile.format, [".fli", ".flc"])


register()
