# SPDX-License-Identifier: MIT
"""Damaged files: what the decoder plays, then DecodeError naming the frame;
never a crash, and always within a time bound."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import kavrel
import support

# Opens FILE, reads every frame in RGB, then seeks back and reads them again twice;
# prints how it ended.
PLAY_THROUGH = """
import sys, kavrel
try:
    anim = kavrel.open(sys.argv[1])
    for frame in anim:
        frame.to_rgb()
    for _ in range(2):
        for frame in anim:
            pass
    print("decoded")
except kavrel.DecodeError as e:
    print("DecodeError", e)
"""


@pytest.mark.parametrize("path", support.shared_files("samples/bad"))
def test_bad_file_decodes_or_raises_within_time(path):
    run = subprocess.run([sys.executable, "-c", PLAY_THROUGH, str(path)], capture_output=True, text=True,
                         timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split()[0] in ("decoded", "DecodeError"), run.stdout


def test_file_cut_short_while_open_gives_its_frames_then_decode_error(tmp_path):
    path = tmp_path / "demo.flc"
    shutil.copy(support.DEMOS[0], path)
    expected = support.sums(path)
    anim = kavrel.open(path)
    first = support.frame_sums(anim.seek(0))
    os.truncate(path, path.stat().st_size // 2)
    got = [first]
    with pytest.raises(kavrel.DecodeError) as error:
        for frame in anim:
            got.append(support.frame_sums(frame))
    assert isinstance(error.value, ValueError)
    frame = error.value.frame
    assert 2 < frame < len(expected)
    assert f"can't read frame {frame}: " in str(error.value)
    # The frames before the one named, as a whole file gives them.
    assert got == [expected[0]] + expected[: frame - 1]


REFUSED = [
    (b"", "not an FLI or FLC animation"),
    (b"GIF89a" + bytes(200), "not an FLI or FLC animation"),
    ((support.ROOT / "fuzz/finds/flic/check-65534-wide").read_bytes(), "no columns"),
]


@pytest.mark.parametrize("data, words", REFUSED, ids=["empty", "gif", "no-surface-columns"])
def test_what_is_no_animation_is_refused(data, words, tmp_path):
    path = tmp_path / "file"
    path.write_bytes(data)
    for source in (data, path):
        with pytest.raises(kavrel.DecodeError, match=words) as error:
            kavrel.open(source)
        assert error.value.frame is None


def test_a_path_that_cannot_be_read_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        kavrel.open(tmp_path / "missing.flc")
    with pytest.raises(kavrel.DecodeError, match="not a regular file"):
        kavrel.open(tmp_path)


def test_a_closed_animation_refuses_to_read():
    anim = kavrel.open(support.DEMOS[0])
    frame = anim.seek(0)
    anim.close()
    with pytest.raises(ValueError, match="closed"):
        anim.seek(1)
    with pytest.raises(ValueError, match="closed"):
        len(anim)
    assert len(bytes(frame)) == frame.width * frame.height  # the frames read stay
