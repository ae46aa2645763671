# SPDX-License-Identifier: MIT
"""What the Python tests share: the build's programs and files, the sample
files beside the project (skipped with one line when missing), and
flictool's sums of a file to compare frames with."""
import os
import pathlib
import subprocess
import tempfile
import zlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("KAVREL_BUILD", ROOT / "build"))
SHARED = pathlib.Path(os.environ.get("KAVREL_SHARED_DIR", ROOT.parent / "shared"))
FLICTOOL = BUILD / "flictool"
DEMOS = [BUILD / "demo.flc", BUILD / "demo.fli"]


def _fixtures():
    """The web tests' and this suite's fixture files, written once a run."""
    out = pathlib.Path(tempfile.mkdtemp(prefix="kavrel-python-"))
    subprocess.run([str(BUILD / "web-fixtures"), str(out / "web")], check=True)
    subprocess.run([str(BUILD / "python-fixtures"), str(out)], check=True)
    return out


FIXTURE_DIR = _fixtures()
FIXTURES = sorted((FIXTURE_DIR / "web" / "play").iterdir()) + sorted(FIXTURE_DIR.glob("*.flc"))


def shared_files(sub, pattern="*"):
    """The animations under ../shared/SUB, or one case that skips saying why."""
    folder = SHARED / sub
    if not folder.is_dir():
        reason = f"no {folder} (the sample files live beside the project, not in a clone of it)"
        return [pytest.param(None, id=f"no_{sub}", marks=pytest.mark.skip(reason=reason))]
    found = [p for p in sorted(folder.glob(pattern)) if p.suffix.lower() in (".fli", ".flc")]
    return [pytest.param(p, id=p.name) for p in found]


def files_ids(paths):
    return [pytest.param(p, id=p.name) for p in paths]


# Every file that plays: the demos, the fixtures and the samples.
PLAYED = files_ids(DEMOS + FIXTURES) + shared_files("samples")


def sums(path):
    """flictool's lines for frames 1 to N: (crc of indices, crc of palette,
    (Xmin, Ymin, Xmax, Ymax), palette changed)."""
    out = subprocess.run([str(FLICTOOL), "sums", str(path)], check=True, capture_output=True, text=True).stdout
    lines = [line.split() for line in out.splitlines()]
    frames = max(int(lines[-1][0]) - 1, 1)
    return [(f[1], f[2], tuple(int(v) for v in f[3:7]), int(f[7])) for f in lines[:frames]]


def frame_sums(frame):
    """The same four for a kavrel.Frame: for a hi-colour file, whose sum is
    of its RGB rows, without a palette."""
    if frame.palette is None:
        return (f"{zlib.crc32(frame.to_rgb()):08x}", "00000000", frame.dirty, int(frame.palette_changed))
    return (f"{zlib.crc32(bytes(frame)):08x}", f"{zlib.crc32(frame.palette):08x}", frame.dirty,
            int(frame.palette_changed))
