# SPDX-License-Identifier: MIT
"""Kavrel's Python module beside Pillow's FLI reader on the same files, each
reader in a process of its own, one run for all:

    build/venv/bin/python bench/python_readers.py ../shared/bench/*.fl?

(or any Python where `make python` installed kavrel). For each file and
reader: the time to decode every frame (best of 5 runs, each opening the file
anew), the time from opening to the first frame's pixels, and the process's
peak resident set. The rows print as a Markdown table.
"""
import subprocess
import sys

READERS = {
    # Every frame as a Frame (its own pixels and palette).
    "kavrel": """
import kavrel
def play(path):
    with kavrel.open(path) as anim:
        for frame in anim:
            memoryview(frame)
def first(path):
    memoryview(kavrel.open(path).seek(0))
""",
    # Every frame as a view of the decoder's picture, as Pillow's seek gives.
    "kavrel view": """
import kavrel
def play(path):
    with kavrel.open(path) as anim:
        for frame in anim.frames(copy=False):
            memoryview(frame)
def first(path):
    memoryview(kavrel.open(path).seek(0, copy=False))
""",
    # Every frame as a loaded Pillow image, through kavrel.pillow.
    "kavrel.pillow": """
from PIL import Image
import kavrel.pillow
def play(path):
    with Image.open(path) as im:
        for n in range(im.n_frames):
            im.seek(n)
            im.load()
def first(path):
    Image.open(path).load()
""",
    # Pillow's own reader, run as it is.
    "Pillow FLI": """
from PIL import FliImagePlugin
def play(path):
    im = FliImagePlugin.FliImageFile(path)
    for n in range(im.n_frames):
        im.seek(n)
        im.load()
    im.close()
def first(path):
    FliImagePlugin.FliImageFile(path).load()
""",
}

MEASURE = """
import resource, sys, time
path = sys.argv[1]
frames = None
best = first_best = float("inf")
for _ in range(5):
    t = time.perf_counter(); first(path); first_best = min(first_best, time.perf_counter() - t)
    t = time.perf_counter(); play(path); best = min(best, time.perf_counter() - t)
print(best, first_best, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
"""


def frame_count(path):
    import kavrel
    return len(kavrel.open(path))


def main(paths):
    print("| file | frames | reader | every frame | per frame | first frame | peak RSS |")
    print("|---|---|---|---|---|---|---|")
    for path in paths:
        n = frame_count(path)
        times = {}
        for name, code in READERS.items():
            run = subprocess.run([sys.executable, "-c", code + MEASURE, path], capture_output=True, text=True)
            if run.returncode != 0:
                why = (run.stderr.strip().splitlines() or ["no message"])[-1]
                print(f"| {path.split('/')[-1]} | {n} | {name} | fails: {why} | | | |")
                continue
            out = run.stdout.split()
            whole, first, rss_kib = float(out[0]), float(out[1]), int(out[2])
            times[name] = whole
            print(f"| {path.split('/')[-1]} | {n} | {name} | {whole * 1e3:.1f} ms | {whole / n * 1e6:.1f} us "
                  f"| {first * 1e3:.2f} ms | {rss_kib / 1024:.1f} MiB |")
        if "Pillow FLI" in times:
            print(f"| | | Pillow FLI / kavrel | {times['Pillow FLI'] / times['kavrel']:.1f}x, view "
                  f"{times['Pillow FLI'] / times['kavrel view']:.1f}x | | | |")


if __name__ == "__main__":
    main(sys.argv[1:])
