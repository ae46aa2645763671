# SPDX-License-Identifier: MIT
"""Builds kavrel._kavrel from the project's decoder sources (flic/, host/base/)
and this folder's bindings. Offline: pip install --no-build-isolation ./python
with Debian's python3-pybind11, python3-dev and python3-setuptools."""
import pathlib
import re

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

here = pathlib.Path(__file__).resolve().parent
root = here.parent


def project_version():
    """The one version of the project: its CMake project() line."""
    text = (root / "CMakeLists.txt").read_text()
    return re.search(r"project\(\s*Kavrel\s+VERSION\s+([0-9.]+)", text).group(1)


def sources():
    """The decoder and the player's order from bytes or a mapping, with the
    memory and file services they run on."""
    decoder = sorted((root / "flic" / "decode").glob("*.cpp"))
    play = [root / "flic" / "play" / n for n in ("playback.cpp", "open_bytes.cpp", "mapped.cpp")]
    host = [root / "host" / "base" / n for n in ("kernel.cpp", "dos.cpp", "dosfind.cpp")]
    own = sorted((here / "src").glob("*.cpp"))
    return [str(p.relative_to(here)) if p.is_relative_to(here) else str(p) for p in decoder + play + host + own]


ParallelCompile("KAVREL_BUILD_JOBS", default=4).install()
version = project_version()
setup(
    name="kavrel",
    version=version,
    description="An exact FLI/FLC decoder, with a Pillow plugin",
    packages=["kavrel"],
    package_data={"kavrel": ["py.typed", "*.pyi"]},
    python_requires=">=3.9",
    ext_modules=[
        Pybind11Extension(
            "kavrel._kavrel",
            sources(),
            include_dirs=[str(root)],
            define_macros=[("KAVREL_VERSION", f'"{version}"')],
            cxx_std=20,
            extra_compile_args=["-Wall", "-Wextra"],
        )
    ],
    zip_safe=False,
)
