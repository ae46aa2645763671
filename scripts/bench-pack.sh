#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The writer's sizes and speed: for each file, unpack it, pack the folder
# again (on one core, best of 5 runs) and print the bytes side by side.
#   bash scripts/bench-pack.sh [FILE...]   (default: the samples and timing files)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tool=${FLICTOOL:-$here/build/flictool}
shared=${KAVREL_SHARED_DIR:-$here/../shared}
files=("$@")
[ ${#files[@]} -gt 0 ] || files=("$shared/samples/a.fli" "$shared/samples/2422.flc" \
  "$shared/bench/fli320.fli" "$shared/bench/flc640.flc" "$here/build/demo.fli" "$here/build/demo.flc")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| file | original bytes | packed bytes | packed / original | frames packed | pack s (best of 5, one core) | frames/s |"
echo "|---|---|---|---|---|---|---|"
for f in "${files[@]}"; do
  name=$(basename "$f")
  ext=.${name##*.}
  "$tool" unpack "$f" "$work/$name" 2>/dev/null
  frames=$(grep -c '"delay":' "$work/$name/flic.json")  # frame_list entries: repeats have no PNG
  grep -q '"ring_frame": true' "$work/$name/flic.json" && frames=$((frames + 1))
  best=
  for _ in 1 2 3 4 5; do
    start=$(date +%s.%N)
    taskset -c 0 "$tool" pack "$work/$name" "$work/packed$ext"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  a=$(stat -c %s "$f")
  b=$(stat -c %s "$work/packed$ext")
  printf '| %s | %s | %s | %.3f | %s | %.3f | %.0f |\n' "$name" "$a" "$b" \
    "$(echo "$b / $a" | bc -l)" "$frames" "$best" "$(echo "$frames / $best" | bc -l)"
done
