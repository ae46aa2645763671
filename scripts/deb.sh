#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package: dpkg-buildpackage -us -uc -b on a copy of the
# source tree in OUT/src (it writes its files into debian/, its build tree
# beside it and the package into the folder above), then moves the package
# and its records into OUT.
#   scripts/deb.sh OUT      (make deb: OUT = build/deb)
# It installs nothing: a missing build dependency stops it with its name.
# DEB_BUILD_OPTIONS is passed on; parallel=N defaults to the processors.
set -euo pipefail

out=${1:?usage: scripts/deb.sh OUT}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-buildpackage dh; do
  if ! command -v "$tool" >/dev/null; then
    echo "deb: no $tool: install dpkg-dev and debhelper (scripts/setup.sh --test, or make deps FOR=test)" >&2
    exit 1
  fi
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
case "$out/" in
  "$source_dir"/build*/ | "$source_dir"/build/*) ;;
  "$source_dir"/*)
    echo "deb: $out is in the source tree outside build/; its copy would copy itself" >&2
    exit 1
    ;;
esac
rm -rf "$out/src"
copy=$out/src/kavrel
mkdir -p "$copy"

# The tree as git sees it (tracked files and new ones not ignored), or else
# everything but the build trees.
cd "$source_dir"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$copy"
else
  tar --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -xf - -C "$copy"
fi

export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}"
(cd "$copy" && dpkg-buildpackage -us -uc -b)

# What dpkg-buildpackage wrote beside the copy.
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.buildinfo "$out"/*.changes
for f in "$out"/src/*.deb "$out"/src/*.ddeb "$out"/src/*.buildinfo "$out"/src/*.changes; do
  [ -e "$f" ] && mv "$f" "$out/"
done
ls "$out"/*.deb
