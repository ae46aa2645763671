# SPDX-License-Identifier: MIT
"""The Pillow plugin against flictool's frames, Pillow's own FLI reader on a
palette that changes at frame 2, GIF out of it, and imageio through it."""
import subprocess

import imageio
import numpy as np
import pytest
from PIL import FliImagePlugin, Image

import kavrel
import kavrel.pillow
import support


def flictool_frames(path, folder, count):
    subprocess.run([str(support.FLICTOOL), "frames", str(path), str(folder), str(count)], check=True)
    return sorted(folder.glob("frame-*.png"))


def fixture(name):
    return next(p for p in support.FIXTURES if p.name == name)


@pytest.mark.parametrize("path", support.PLAYED)
def test_each_frame_is_the_one_flictool_writes(path, tmp_path):
    with Image.open(path) as im:
        assert isinstance(im, kavrel.pillow.KavrelImageFile)
        pngs = flictool_frames(path, tmp_path, im.n_frames)
        assert len(pngs) == im.n_frames == len(kavrel.open(path))
        mode = "P" if kavrel.open(path).depth == 8 else "RGB"
        for index, png in enumerate(pngs):
            im.seek(index)
            assert im.tell() == index
            with Image.open(png) as want:
                assert im.mode == want.mode == mode
                assert im.tobytes() == want.tobytes(), index
                assert im.convert("RGB").tobytes() == want.convert("RGB").tobytes(), index
        with pytest.raises(EOFError):
            im.seek(im.n_frames)


def test_ahead_of_pillows_own_reader_for_paths_and_file_objects():
    Image.init()  # all of Pillow's plugins loaded: ours stays first
    for source in (support.DEMOS[1], support.DEMOS[1].open("rb")):
        with Image.open(source) as im:
            assert isinstance(im, kavrel.pillow.KavrelImageFile) and im.format == "FLI"
    # No header, and a header whose picture the decoder refuses.
    for refused in (support.FIXTURE_DIR / "web" / "refuse" / "text.flc",
                    support.ROOT / "fuzz/finds/flic/check-65534-wide"):
        with pytest.raises(Image.UnidentifiedImageError):
            Image.open(refused)


def test_pillows_own_reader_keeps_frame_1s_palette_where_ours_changes_it():
    path = fixture("palette-at-2.flc")
    want = [np.asarray(f.to_rgb()) for f in kavrel.open(path)]
    own = FliImagePlugin.FliImageFile(str(path))  # Pillow's reader, run as it is
    ours = Image.open(path)
    for index in range(3):
        own.seek(index)
        ours.seek(index)
        assert np.array_equal(np.asarray(ours.convert("RGB")), want[index])
        # Pillow's reader has frame 1's colours right, and frame 2's wrong.
        assert np.array_equal(np.asarray(own.convert("RGB")), want[index]) == (index == 0), index


def test_duration_is_the_frames_own_delay_else_the_header_speed():
    with Image.open(fixture("delays.flc")) as im:
        durations = []
        for index in range(im.n_frames):
            im.seek(index)
            durations.append(im.info["duration"])
    assert durations == [40, 100, 40]


@pytest.mark.parametrize("path", support.DEMOS + [fixture("palette-at-2.flc")], ids=lambda p: p.name)
def test_save_all_to_gif_keeps_every_frame(path, tmp_path):
    gif = tmp_path / "out.gif"
    with Image.open(path) as im:
        im.save(gif, save_all=True, loop=0)
    want = [np.asarray(f.to_rgb()) for f in kavrel.open(path)]
    with Image.open(gif) as back:
        assert back.n_frames == len(want)
        for index, rgb in enumerate(want):
            back.seek(index)
            assert np.array_equal(np.asarray(back.convert("RGB")), rgb), index


@pytest.mark.parametrize("path", support.DEMOS + [fixture("palette-at-2.flc")], ids=lambda p: p.name)
def test_imageio_reads_through_the_plugin(path):
    want = [np.asarray(f.to_rgb()) for f in kavrel.open(path)]
    got = list(imageio.get_reader(path, format="FLI"))
    assert len(got) == len(want)
    for index, (a, b) in enumerate(zip(got, want)):
        assert np.array_equal(np.asarray(a)[..., :3], b), index
