#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that Kavrel needs, and only those missing.
#   scripts/setup.sh          what building and running need (make run, make install)
#   scripts/setup.sh --test   that and what the tests need (make test)
#   scripts/setup.sh --python that and what the Python module needs (make python)
# SKIP_SETUP=1 skips it all, for whoever manages the packages themselves.
# Runs apt-get as root, or through sudo; waits for apt's lock when another
# package manager holds it.
set -euo pipefail

# Building and running.
build_packages=(
  make cmake g++ pkg-config
  libpng-dev zlib1g-dev nlohmann-json3-dev libgif-dev libwebp-dev libimagequant-dev nettle-dev
  qt6-base-dev libxcb1-dev libxcb-shm0-dev
  libpulse-dev  # the window's sound, through PulseAudio's simple API
  shared-mime-info desktop-file-utils
)
# The tests, the sanitizer builds, the fuzzer and the benchmarks.
test_packages=(
  clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps openbox libglib2.0-bin strace libfuse3-dev fuse3
  emscripten chromium
  pulseaudio pulseaudio-utils  # a private sound server with a null sink, and parec to record it
  ffmpeg  # the black-box oracle of the hi-colour decoder and pack tests' raw pixels and of flictool sound's samples
  weston qt6-wayland  # the window under a headless Wayland compositor
  # The Debian package's build and its check.
  dpkg-dev debhelper lintian
  # AppStream metainfo validation.
  appstream
  # Packaging steps the start-up check must survive.
  patchelf debugedit
  # flictool's zsh completion.
  zsh
)
# The Python module (make python) and its tests: Debian's Python with pybind11,
# and what the tests compare with (Pillow, numpy, imageio) and run in (pytest).
python_packages=(
  python3-dev python3-pybind11 python3-setuptools python3-venv
  python3-pil python3-numpy python3-imageio python3-pytest
)

LOCK_TIMEOUT=600

if [ "${SKIP_SETUP:-}" = 1 ]; then
  echo "setup: SKIP_SETUP=1, packages not checked"
  exit 0
fi
packages=("${build_packages[@]}")
if [ "${1:-}" = --python ]; then
  packages+=("${python_packages[@]}")
fi
if [ "${1:-}" = --test ]; then
  packages+=("${test_packages[@]}" "${python_packages[@]}")
  # node and npm for the web tests: Debian's, unless the machine has its own.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

# Present: installed, or unpacked with only its triggers or configuration
# left to finish (another package manager may be doing that right now).
present() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  case "$status" in
    "install ok installed" | "install ok triggers-pending" | \
      "install ok triggers-awaited" | "install ok half-configured") return 0 ;;
  esac
  return 1
}

missing=()
for p in "${packages[@]}"; do
  present "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "setup: if another package manager holds apt's lock, waiting for it up to ${LOCK_TIMEOUT} s"
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o "DPkg::Lock::Timeout=$LOCK_TIMEOUT")
"${apt[@]}" update
"${apt[@]}" install -y --no-install-recommends "${missing[@]}"
