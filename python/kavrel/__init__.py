# SPDX-License-Identifier: MIT
"""Kavrel's FLI/FLC decoder for Python: every frame exactly as the player shows it.

    import kavrel
    with kavrel.open("intro.flc") as anim:
        for frame in anim:
            pixels = numpy.asarray(frame)   # (height, width) colour indices, no copy
                                            # (hi-colour: uint16 words, or B, G, R bytes)
            rgb = numpy.asarray(frame.to_rgb())

``import kavrel.pillow`` makes Pillow's ``Image.open`` read FLI/FLC files through it.
"""
import os

from ._kavrel import Animation, DecodeError, Frame, __version__

__all__ = ["Animation", "DecodeError", "Frame", "open", "__version__"]


def open(source):  # noqa: A001 - the module's one way in, as Image.open is Pillow's
    """Opens an FLI or FLC animation.

    `source` is a path (str or os.PathLike; frames are read from a mapping of
    the file), the file's bytes (any bytes-like object), or a binary file
    object, read whole. Raises DecodeError for what is no animation, OSError
    for a path that cannot be read.
    """
    if isinstance(source, (str, os.PathLike)):
        return Animation.from_file(os.fsdecode(source))
    if hasattr(source, "read"):
        source = source.read()
    return Animation.from_bytes(source)
