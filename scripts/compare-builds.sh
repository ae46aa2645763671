#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares what two builds of flictool and the thumbnailer write, byte for
# byte, over the same inputs: a restructuring must leave every output as it was.
#   usage: scripts/compare-builds.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [FILE...]
# Without FILEs the inputs are the demo animations of AFTER_BUILD_DIR and, where
# they are, the shared samples, their malformed files and the benchmark files.
# For each input: info, sums, check (plain and --json), frames, gif, webp,
# unpack, pack of that unpacked folder (the writer), pack of the frames as
# plain PNGs and of the GIF, and the thumbnail. Exit 0 when all are equal.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BEFORE_BUILD_DIR AFTER_BUILD_DIR [FILE...]" >&2
  exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  inputs=("$after/demo.fli" "$after/demo.flc")
  for f in "$shared"/samples/*.fl? "$shared"/samples/bad/* "$shared"/bench/*.fl?; do
    [ -f "$f" ] && inputs+=("$f")
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs every command of one build over one input into DIR; each command's
# standard output, standard error and exit status land in files of their own.
outputs() {
  local build=$1 in=$2 dir=$3 tool=$1/flictool
  mkdir -p "$dir"
  run() {
    local name=$1; shift
    (cd "$dir" && "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.rc")
    # Error lines name the build's own paths: keep them comparable.
    sed -i "s|$build|BUILD|g; s|$dir|DIR|g" "$dir/$name.err" "$dir/$name.out"
  }
  run info "$tool" info "$in"
  run sums "$tool" sums "$in"
  run check "$tool" check -j 1 "$in"
  run check-json "$tool" check --json -j 1 "$in"
  run frames "$tool" frames "$in" frames
  run gif "$tool" gif "$in" out.gif
  run webp "$tool" webp "$in" out.webp
  run unpack "$tool" unpack "$in" unpacked
  [ -d "$dir/unpacked" ] && run pack-folder "$tool" pack unpacked packed.flc
  [ -d "$dir/unpacked" ] && run pack-fli "$tool" pack --fli unpacked packed.fli
  if [ -d "$dir/frames" ] && ls "$dir"/frames/*.png >/dev/null 2>&1; then
    mkdir -p "$dir/plain"
    cp "$dir"/frames/*.png "$dir/plain/"
    run pack-plain "$tool" pack --speed 70 plain plain.flc
  fi
  [ -f "$dir/out.gif" ] && run pack-gif "$tool" pack out.gif from-gif.flc
  [ -x "$build/kavrel-thumbnailer" ] && run thumb "$build/kavrel-thumbnailer" -s 128 "$in" thumb.png
  return 0
}

differ=0
count=0
for original in "${inputs[@]}"; do
  n=$((count++))
  # A copy outside both builds, so that no output names either build's folder.
  mkdir -p "$work/in/$n"
  in=$work/in/$n/$(basename "$original")
  cp "$original" "$in"
  outputs "$before" "$in" "$work/before/$n" &
  outputs "$after" "$in" "$work/after/$n" &
  wait
  if ! diff -r -q "$work/before/$n" "$work/after/$n" >"$work/diff" 2>&1; then
    differ=$((differ + 1))
    echo "DIFFERENT: $original"
    sed 's/^/  /' "$work/diff"
  fi
  rm -rf "$work/before/$n" "$work/after/$n" "$work/in/$n"
done
echo "compared $count inputs: $((count - differ)) the same, $differ different"
[ "$differ" -eq 0 ]
