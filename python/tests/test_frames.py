# SPDX-License-Identifier: MIT
"""Every frame the module gives against flictool's sums, and the header's
fields it reports."""
import numpy as np
import pytest

import kavrel
import support


@pytest.mark.parametrize("path", support.PLAYED)
def test_every_frame_matches_flictool(path):
    expected = support.sums(path)
    with kavrel.open(path) as anim:
        got = [support.frame_sums(f) for f in anim]
    assert got == expected


@pytest.mark.parametrize("path", support.PLAYED[:3])
def test_bytes_and_file_objects_play_as_the_path_does(path):
    expected = support.sums(path)
    data = path.read_bytes()
    for source in (data, bytearray(data), memoryview(data), path.open("rb")):
        assert [support.frame_sums(f) for f in kavrel.open(source)] == expected


def test_seek_in_any_order_gives_the_frames_of_a_run():
    path = support.DEMOS[0]
    expected = support.sums(path)
    anim = kavrel.open(path)
    for index in (7, 3, 3, 0, len(anim) - 1, 1, 0):
        assert support.frame_sums(anim.seek(index)) == expected[index], index
    for index in (-1, len(anim)):
        with pytest.raises(IndexError):
            anim.seek(index)


def fixture(name):
    return next(p for p in support.FIXTURES if p.name == name)


@pytest.mark.parametrize("path, fields", [
    (support.DEMOS[0], dict(width=321, height=201, kind="flc", depth=8, aspect=(1, 1), shown_size=(321, 201))),
    (support.DEMOS[1], dict(width=320, height=200, kind="fli", depth=8, aspect=(5, 6), shown_size=(320, 240))),
    # Frame count 0 still shows one frame.
    (fixture("zero.fli"), dict(width=16, height=4, kind="fli", frame_count=1)),
    # Header aspect 5:6: pixels 6 wide and 5 high.
    (fixture("wide-pixels.flc"), dict(width=24, height=9, aspect=(6, 5), shown_size=(29, 9))),
    (fixture("chunks.flc"), dict(frame_count=4, speed_ms=40)),
], ids=lambda v: v.name if hasattr(v, "name") else "")
def test_header_fields(path, fields):
    anim = kavrel.open(path)
    assert {k: getattr(anim, k) for k in fields} == fields
    assert len(anim) == anim.frame_count


def test_frame_delay_is_its_own_else_the_header_speed():
    assert [f.delay for f in kavrel.open(fixture("delays.flc"))] == [40, 100, 40]
    fli = kavrel.open(support.DEMOS[1])
    assert fli.speed_ms == fli.seek(0).delay


def test_rect_is_the_changed_box_or_none():
    # chunks.flc: BYTE_RUN, BLACK, FLI_COPY, then a frame without chunks.
    rects = [f.rect for f in kavrel.open(fixture("chunks.flc"))]
    assert rects == [(0, 0, 24, 9), (0, 0, 24, 9), (0, 0, 24, 9), None]


@pytest.mark.parametrize("path", support.DEMOS)
def test_to_rgb_is_each_index_through_the_frame_palette(path):
    for frame in kavrel.open(path):
        palette = np.frombuffer(frame.palette, np.uint8).reshape(256, 3)
        rgb = np.asarray(frame.to_rgb())
        assert rgb.shape == (frame.height, frame.width, 3)
        assert np.array_equal(rgb, palette[np.asarray(frame)])
