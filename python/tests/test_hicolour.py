# SPDX-License-Identifier: MIT
"""Hi-colour files: the header's depth, pixels through the buffer protocol as
the surface holds them (no copy), and to_rgb widening them as flictool does
(every frame against its sums, in test_frames)."""
import numpy as np
import pytest

import kavrel
import support

# name: (depth, numpy's view of a frame)
FILES = {
    "hi15.flc": (15, np.uint16, ()),
    "hi16.flc": (16, np.uint16, ()),
    "hi24.flc": (24, np.uint8, (3,)),
    "flc-depth16.flc": (15, np.uint16, ()),  # an FLC of depth 16 holds 5-5-5 pixels
}


def fixture(name):
    return next(p for p in support.FIXTURES if p.name == name)


def wide(v, bits):
    return (v << (8 - bits) | v >> (2 * bits - 8)).astype(np.uint8)


def rgb_of(pixels, depth):
    """The pixels widened to RGB here, apart from the module's own code."""
    if depth == 24:
        return pixels[..., ::-1]
    p = pixels.astype(np.uint32)
    if depth == 16:
        channels = (wide(p >> 11, 5), wide(p >> 5 & 0x3F, 6), wide(p & 0x1F, 5))
    else:
        channels = (wide(p >> 10 & 0x1F, 5), wide(p >> 5 & 0x1F, 5), wide(p & 0x1F, 5))
    return np.stack(channels, axis=-1)


@pytest.mark.parametrize("name", FILES)
def test_header_and_frames_say_the_depth_and_have_no_palette(name):
    depth = FILES[name][0]
    anim = kavrel.open(fixture(name))
    assert (anim.depth, anim.kind) == (depth, "flc")
    for frame in anim:
        assert (frame.depth, frame.palette, frame.palette_changed) == (depth, None, False)


@pytest.mark.parametrize("copy", [True, False], ids=["own", "view"])
@pytest.mark.parametrize("name", FILES)
def test_the_buffer_holds_the_surface_pixels_that_to_rgb_widens(name, copy):
    depth, dtype, channels = FILES[name]
    anim = kavrel.open(fixture(name))
    pictures = []
    for frame in anim.frames(copy=copy):
        pixels = np.asarray(frame)
        assert (pixels.dtype, pixels.shape) == (dtype, (anim.height, anim.width) + channels)
        assert np.shares_memory(pixels, np.asarray(frame)) and not pixels.flags.writeable
        assert np.array_equal(rgb_of(pixels, depth), np.asarray(frame.to_rgb()))
        pictures.append(pixels.copy())
    # The frames differ, so a picture left unchanged or half-copied shows.
    assert all(not np.array_equal(a, b) for a, b in zip(pictures, pictures[1:]))


def test_a_memoryview_indexes_the_words():
    frame = kavrel.open(fixture("hi16.flc")).seek(1)
    view = memoryview(frame)
    assert (view.format, view.itemsize, view.shape) == ("H", 2, (frame.height, frame.width))
    assert view[3, 5] == int(np.asarray(frame)[3, 5])
