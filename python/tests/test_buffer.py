# SPDX-License-Identifier: MIT
"""The pixels reach numpy without a copy, frames stay as they were read, and
decoding lets other threads run."""
import sys
import threading

import numpy as np
import pytest

import kavrel
import support


def test_numpy_sees_the_frame_pixels_without_a_copy():
    frame = kavrel.open(support.DEMOS[0]).seek(0)
    a, b = np.asarray(frame), np.asarray(frame)
    assert a.shape == (frame.height, frame.width) and a.dtype == np.uint8
    assert np.shares_memory(a, b)  # two views of the frame's one buffer
    assert not a.flags.writeable
    view = memoryview(frame)
    assert view.readonly and view.obj is frame


def test_frames_keep_their_pixels_after_later_reads():
    path = support.DEMOS[0]
    frames = list(kavrel.open(path))
    assert [support.frame_sums(f) for f in frames] == support.sums(path)


def test_the_gil_is_released_while_decoding():
    # With a switch interval longer than the test, the other thread, woken
    # by `go`, can only take the GIL when this one lets it go. Each seek to
    # the last frame from the first decodes the whole file in one call.
    anim = kavrel.open(support.DEMOS[0])
    go, ran = threading.Event(), threading.Event()
    before = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        other = threading.Thread(target=lambda: go.wait() and ran.set())
        other.start()
        go.set()
        for _ in range(200):
            anim.seek(0)
            anim.seek(len(anim) - 1)
            if ran.is_set():
                break
        ran_while_decoding = ran.is_set()
        other.join()
    finally:
        sys.setswitchinterval(before)
    assert ran_while_decoding


def test_threads_decoding_at_once_each_get_their_own_frames():
    # The decoder's dirty rectangle is process-wide: unguarded, the threads'
    # frames would take each other's bounds, and reuse pixels on the way.
    paths = support.DEMOS * 4
    loops = 10
    expected = {p: support.sums(p) * loops for p in support.DEMOS}
    got = [None] * len(paths)

    def play(i):
        anim = kavrel.open(paths[i])
        got[i] = [support.frame_sums(f) for _ in range(loops) for f in anim]

    threads = [threading.Thread(target=play, args=(i,)) for i in range(len(paths))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == [expected[p] for p in paths]


def test_a_frame_that_wrote_nothing_shares_the_pixels_before_it():
    # chunks.flc: BYTE_RUN, BLACK, FLI_COPY, then a frame without chunks.
    path = next(p for p in support.FIXTURES if p.name == "chunks.flc")
    frames = [np.asarray(f) for f in kavrel.open(path)]
    assert np.shares_memory(frames[2], frames[3])
    assert not np.shares_memory(frames[1], frames[2])


@pytest.mark.parametrize("path", support.DEMOS + [p for p in support.FIXTURES if p.name == "odd.fli"],
                         ids=lambda p: p.name)
def test_views_show_each_frame_in_place_until_the_next_read(path):
    got, views = [], []
    for frame, own in zip(kavrel.open(path).frames(copy=False), kavrel.open(path)):
        got.append(support.frame_sums(frame))
        views.append(np.asarray(frame))
        assert np.array_equal(views[-1], np.asarray(own))
        assert np.array_equal(np.asarray(frame.to_rgb()), np.asarray(own.to_rgb()))
    assert got == support.sums(path)
    assert all(np.shares_memory(views[0], v) for v in views)  # one picture, changed in place


def test_a_view_keeps_the_picture_after_close():
    anim = kavrel.open(support.DEMOS[0])
    view = np.asarray(anim.seek(5, copy=False))
    want = np.asarray(kavrel.open(support.DEMOS[0]).seek(5)).copy()
    anim.close()
    with pytest.raises(ValueError, match="closed"):
        anim.seek(6)
    assert np.array_equal(view, want)
